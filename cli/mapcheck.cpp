// mapcheck: the analysis run of the window on one or more maps, printed for people or machines.
#include "analysis/OpcSignalIndex.h"
#include "cli/BaselineMapPath.h"
#include "cli/BaselineTarget.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleProgress.h"
#include "cli/ConsoleSetup.h"
#include "cli/DiffCommand.h"
#include "cli/MapInputs.h"
#include "cli/StandardStreams.h"
#include "map/AtomicFile.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "output/Baseline.h"
#include "output/HtmlReport.h"
#include "output/JsonReport.h"
#include "output/LinesReport.h"
#include "output/SarifReport.h"
#include "output/SignalsReport.h"
#include "output/TextReport.h"
#include "repair/ObjectIdRepair.h"
#include "session/AnalysisSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace mapanalyzer;

namespace {

// One map's run and what it has to say on standard error, in order.
struct MapJob {
    MapReport report;
    std::string messages;
};

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// FixObjID's account: the count, where the backup went, a line per identifier given out and one
// per identifier it cannot change, at the lines of the map as the run left it.
void reportIdRepair(std::ostream &err, const std::string &file, const ObjectIdRepairResult &fixed, bool dryRun)
{
    err << "mapcheck: " << file << ": " << (dryRun ? "would replace " : "replaced ") << fixed.replaced
        << " object identifier(s)";
    if (fixed.written)
        err << "; backup: " << QFileInfo(QString::fromStdString(fixed.backupPath)).absoluteFilePath().toStdString();
    else
        err << "; the file was not changed";
    err << '\n';
    for (const ObjectIdChange &c : fixed.changes) {
        err << "  line " << c.line << ": ";
        if (c.missing)
            err << "no id, ";
        else
            err << "id \"" << c.oldId.toStdString() << "\", ";
        err << (dryRun ? "would get " : "now ") << c.newId.toStdString() << '\n';
    }
    for (const EntityObjectId &kept : fixed.fromEntities) {
        err << "  line " << kept.line << ": ";
        if (kept.missing)
            err << "no id, comes from an entity of the map's DTD and cannot be given one here\n";
        else
            err << "id \"" << kept.id.toStdString() << "\" comes from an entity of the map's DTD and cannot be changed here\n";
    }
}

// A later argument naming a file already named is not run again.
MapJob skippedMap(std::size_t i, const CommandLine &options, const MapInputs &inputs)
{
    MapJob job;
    job.report.file = inputs.shownName(i);
    job.report.sameAs = inputs.shownName(*inputs.firstOfFile(i));
    job.report.disabled = options.disabled;
    job.report.result.registry = options.registry;
    job.report.result.rules = options.rules();
    job.messages = "mapcheck: " + job.report.file + ": " + job.report.skipNote() + '\n';
    return job;
}

MapJob failedMap(const std::string &file, const CommandLine &options, const std::string &cause)
{
    MapJob job;
    job.report.file = file;
    job.report.disabled = options.disabled;
    job.report.result.registry = options.registry;
    job.report.result.rules = options.rules();
    job.report.result.error = file + ": " + cause;
    job.report.result.failure = MapError(cause);
    job.messages = "mapcheck: " + job.report.result.error + '\n';
    return job;
}

// A note for a stream map whose faulty references stay, since it is never written back.
std::string streamNote(const MapInputs &inputs, std::size_t i, std::int64_t faultyReferences)
{
    return "mapcheck: " + inputs.shownName(i) + ": " + std::to_string(faultyReferences)
        + " faulty view reference(s) left in place: "
        + (inputs.isStandardInput(i) ? "a map from standard input" : "a map that is not a regular file")
        + " is only analysed\n";
}

MapJob analyseMap(std::size_t i, const CommandLine &options, const MapInputs &inputs, ConsoleProgress &progress)
{
    if (inputs.firstOfFile(i))
        return skippedMap(i, options, inputs);
    const std::string &file = inputs.argument(i);
    if (!inputs.readError(i).empty())
        return failedMap(inputs.shownName(i), options, inputs.readError(i));
    MapJob job;
    MapReport &report = job.report;
    report.file = inputs.shownName(i);
    report.disabled = options.disabled;
    report.result.registry = options.registry;
    report.result.rules = options.rules();
    const std::string &path = inputs.pathOf(i);
    std::ostringstream err;

    RunOptions runOptions;
    runOptions.writeRepairs = !options.dryRun && !inputs.isStream(i);
    runOptions.registry = options.registry;
    runOptions.rules = options.rules();
    runOptions.progress = progress.reporter(report.file);
    AnalysisSession session(runOptions);
    // A missing map is told in a run's words, whichever action was asked for.
    if (options.fixIds && mapFileExists(path)) {
        try {
            report.result = session.fixObjectIdsThenRun(path);
            const std::optional<ObjectIdRepairResult> &repair = report.result.idRepair;
            // A refused repair is told once, after the run; one that changed nothing is not
            // told beside the run's failure, which says all there is to say.
            if (repair && !repair->readOnly && !repair->refusal && (repair->written || report.result.completed()))
                reportIdRepair(err, file, *repair, options.dryRun);
        } catch (const MapError &e) {
            err << "mapcheck: " << file << ": " << e.what() << '\n';
            report.result.error = file + ": " + e.what();
            report.result.failure = e;
            job.messages = err.str();
            return job;
        }
    } else {
        report.result = session.run(path);
    }
    RunResult &result = report.result;
    if (path != file)
        result.error = replaceAll(result.error, path, report.file);
    if (result.outcome == RunResult::Outcome::MapNotFound)
        err << "mapcheck: " << report.file << ": " << result.error << '\n';
    else if (!result.completed())
        err << "mapcheck: " << result.error << '\n';
    if (result.mapReadOnly)
        err << "mapcheck: " << file << ": the map is read-only; nothing was changed\n";
    else if (result.writeRefusal)
        err << "mapcheck: " << file << ": " << result.writeRefusal->what() << '\n';
    if (result.repairsWritten)
        err << "mapcheck: " << file << ": removed " << result.faultyReferenceCount
            << " faulty view reference(s) and saved the map " << result.savedMapPath
            << "; backup: " << QFileInfo(QString::fromStdString(result.backupPath)).absoluteFilePath().toStdString()
            << '\n';
    if (inputs.isStream(i) && result.faultyReferenceCount > 0)
        err << streamNote(inputs, i, result.faultyReferenceCount);
    if (options.log && result.completed())
        report.log = session.log().lines();
    job.messages = err.str();
    return job;
}

// Each map on its own session, as many at once as there are cores; results in argument order.
std::vector<MapJob> analyseMaps(const CommandLine &options, const MapInputs &inputs, ConsoleProgress &progress)
{
    std::vector<MapJob> jobs(inputs.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i] = analyseMap(i, options, inputs, progress);
            } catch (const std::exception &e) { // one map's failure must not end the others
                jobs[i] = failedMap(inputs.shownName(i), options, e.what());
            }
        }
    };
    const std::size_t threads = std::min<std::size_t>(jobs.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &thread : pool)
        thread.join();
    progress.clear();
    return jobs;
}

void writeReports(std::ostream &out, const CommandLine &options, const std::vector<MapReport> &reports)
{
    switch (options.format) {
    case OutputFormat::Text: options.summary ? writeTextSummary(out, reports) : writeTextReports(out, reports); break;
    case OutputFormat::Json: options.summary ? writeJsonSummary(out, reports) : writeJsonReports(out, reports); break;
    case OutputFormat::Sarif: writeSarif(out, reports); break;
    case OutputFormat::Lines: writeLines(out, reports); break;
    case OutputFormat::Html: writeHtml(out, reports); break;
    }
}

int fail(const std::string &file, const std::string &message)
{
    std::cerr << "mapcheck: " << file << ": " << message << '\n';
    return 2;
}

int printSignals(const MapInputs &inputs, const CommandLine &options, ConsoleProgress &progress)
{
    const std::string file = inputs.shownName(0);
    if (!inputs.readError(0).empty())
        return fail(file, inputs.readError(0));
    const std::string &path = inputs.pathOf(0);
    if (!inputs.isStream(0) && !mapFileExists(path))
        return fail(file, "Файл карты не найден"); // in the words of a run
    RunOptions runOptions;
    runOptions.progress = progress.reporter(file);
    AnalysisSession session(runOptions);
    try {
        session.rebuildSignalIndex(path);
        progress.clear();
    } catch (const MapError &e) {
        progress.clear();
        return fail(file, path == file ? std::string(e.what()) : replaceAll(e.what(), path, file));
    }
    if (options.format == OutputFormat::Json)
        writeSignalsJson(std::cout, *session.signalIndex());
    else
        writeSignalsCsv(std::cout, *session.signalIndex());
    return 0;
}

std::optional<Baseline> readBaseline(const std::string &file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly)) {
        fail(file, "cannot read the baseline: " + in.errorString().toStdString());
        return std::nullopt;
    }
    try {
        Baseline baseline = Baseline::parse(in.readAll());
        if (baseline.olderFormat())
            std::cerr << "mapcheck: " << file << ": a baseline of the older format (no maps, no counts): "
                      << "write it again with --write-baseline\n";
        return baseline;
    } catch (const std::invalid_argument &e) {
        fail(file, e.what());
        return std::nullopt;
    }
}

// Written only when every map was analysed, so that a failure never leaves a partial record.
int writeBaseline(const std::string &file, const std::vector<MapReport> &reports, const MapInputs &inputs)
{
    if (!std::all_of(reports.begin(), reports.end(), [](const MapReport &r) { return r.skipped() || r.result.completed(); }))
        return fail(file, "baseline not written: not every map could be analysed");
    Baseline baseline;
    for (std::size_t i = 0; i < reports.size(); ++i)
        baseline.record(reports[i], baselineMapPath(file, inputs.argument(i)));
    try {
        writeFileAtomically(QString::fromStdString(file), baseline.serialize());
    } catch (const MapError &e) {
        return fail(file, e.what());
    }
    return 0;
}

// What must not start at all: a baseline that would replace what is not one, or FixObjID on a
// map that cannot be written back. Checked before any map is read or analysed.
std::optional<int> refusal(const CommandLine &options, const MapInputs &inputs)
{
    if (options.writeBaseline)
        if (const std::optional<std::string> why = baselineTargetRefusal(*options.writeBaseline, inputs))
            return fail(*options.writeBaseline, "--write-baseline will not replace it: " + *why + "; nothing was written");
    if (options.fixIds)
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs.isStream(i))
                return fail(inputs.shownName(i), "--fix-ids rewrites the map file; a map that is not a regular file "
                                                 "cannot be rewritten; nothing was written");
    return std::nullopt;
}

int runMapcheck(const CommandLine &options)
{
    std::optional<Baseline> baseline;
    if (options.baseline && !(baseline = readBaseline(*options.baseline)))
        return 2;
    MapInputs inputs(options.files);
    if (const std::optional<int> refused = refusal(options, inputs))
        return *refused;
    inputs.readStreams();
    // Standard error carries the progress only for a person at a terminal.
    ConsoleProgress progress(ConsoleProgress::standardErrorIsTerminal());
    if (options.signalsWanted)
        return printSignals(inputs, options, progress);

    std::vector<MapJob> jobs = analyseMaps(options, inputs, progress);
    std::vector<MapReport> reports;
    int status = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        MapJob &job = jobs[i];
        std::cerr << job.messages;
        if (baseline)
            baseline->apply(job.report, baselineMapPath(*options.baseline, inputs.argument(i)));
        status = std::max(status, job.report.exitStatus());
        reports.push_back(std::move(job.report));
    }
    // One map that could not be analysed prints nothing, as it always has; but a SARIF upload
    // needs a log, which carries the failure as a notification.
    if (reports.size() > 1 || status < 2 || options.format == OutputFormat::Sarif)
        writeReports(std::cout, options, reports);
    if (options.writeBaseline)
        status = std::max(status, writeBaseline(*options.writeBaseline, reports, inputs));
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    StandardStreams streams; // before any file is opened
    QCoreApplication app(argc, argv);
    setUpConsole(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "diff")
        return streams.finish(runDiffCommand(std::vector<std::string>(argv + 2, argv + argc)));
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                      "..\\settings\\map.conf");
    std::cout << parsed.output;
    std::cerr << parsed.error;
    return streams.finish(parsed.options ? runMapcheck(*parsed.options) : parsed.exitCode);
}
