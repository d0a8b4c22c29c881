// mapcheck: the analysis run of the window on one or more maps, printed for people or machines.
#include "analysis/OpcSignalIndex.h"
#include "cli/BaselineTarget.h"
#include "cli/CallReports.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleProgress.h"
#include "cli/ConsoleSetup.h"
#include "cli/DiffCommand.h"
#include "cli/MapInputs.h"
#include "cli/Message.h"
#include "cli/OrderedJobs.h"
#include "cli/ProgressPause.h"
#include "cli/StandardStreams.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "output/Baseline.h"
#include "output/SignalsReport.h"
#include "output/StreamEscape.h"
#include "repair/ObjectIdRepair.h"
#include "session/AnalysisSession.h"
#include "session/FreedMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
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
    // Collected here rather than printed, because jobs run on several threads; runMapcheck prints
    // them in argument order once all are done.
    std::string messages;
};

// The search resumes after the inserted text, so a replacement that contains the searched text
// cannot loop: "a" to "aa" in "aba" gives "aabaa". An empty search text leaves the input as it is,
// since it would match at every position.
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

constexpr const char *kTool = "mapcheck";

std::string absolutePath(const std::string &path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

// FixObjID's account: the count, where the backup went, a line per identifier given out and one
// per identifier it cannot change, at the lines of the map as the run left it.
void reportIdRepair(std::ostream &err, const std::string &file, const ObjectIdRepairResult &fixed, bool dryRun)
{
    Message account(kTool);
    account.about(file).text((dryRun ? "would replace " : "replaced ") + std::to_string(fixed.replaced)
                             + " object identifier(s)");
    if (fixed.written)
        account.text("; backup: ").name(absolutePath(fixed.backupPath));
    else
        account.text("; the file was not changed");
    err << account.line();
    for (const ObjectIdChange &c : fixed.changes) {
        err << "  line " << c.line << ": ";
        if (c.missing)
            err << "no id, ";
        else
            err << "id \"" << EscapedText{c.oldId.toStdString()} << "\", ";
        err << (dryRun ? "would get " : "now ") << EscapedText{c.newId.toStdString()} << '\n';
    }
    for (const EntityObjectId &kept : fixed.fromEntities) {
        err << "  line " << kept.line << ": ";
        if (kept.missing)
            err << "no id, comes from an entity of the map's DTD and cannot be given one here\n";
        else
            err << "id \"" << EscapedText{kept.id.toStdString()} << "\" comes from an entity of the map's DTD and cannot be changed here\n";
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
    job.messages = Message(kTool).about(job.report.file).text("the same file as ").name(job.report.sameAs)
                       .text("; skipped").line();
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
    job.messages = fileMessage(kTool, file, cause);
    return job;
}

// Why the run did not complete, the map named as the user named it (a stream's copy is not).
std::string failureCause(const RunResult &result, const std::string &path, const std::string &shown)
{
    if (!result.failure)
        return result.error;
    return path == shown ? std::string(result.failure->what()) : replaceAll(result.failure->what(), path, shown);
}

// A note for a stream map whose faulty references stay, since it is never written back.
std::string streamNote(const MapInputs &inputs, std::size_t i, std::int64_t faultyReferences)
{
    return fileMessage(kTool, inputs.shownName(i),
                       std::to_string(faultyReferences) + " faulty view reference(s) left in place: "
                           + inputs.streamKind(i) + " is only analysed");
}

MapJob analyseMap(std::size_t i, const CommandLine &options, const MapInputs &inputs, ProgressPause &progress)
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
                reportIdRepair(err, report.file, *repair, options.dryRun);
        } catch (const MapError &e) {
            err << fileMessage(kTool, report.file, e.what());
            report.result.error = report.file + ": " + e.what();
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
    if (!result.completed())
        err << fileMessage(kTool, report.file, failureCause(result, path, report.file));
    if (result.mapReadOnly)
        err << fileMessage(kTool, report.file, "the map is read-only; nothing was changed");
    else if (result.writeRefusal)
        err << fileMessage(kTool, report.file, result.writeRefusal->what());
    if (result.repairsWritten)
        err << Message(kTool)
                   .about(report.file)
                   .text("removed " + std::to_string(result.faultyReferenceCount)
                         + " faulty view reference(s) and saved the map ")
                   .name(result.savedMapPath)
                   .text("; backup: ")
                   .name(absolutePath(result.backupPath))
                   .line();
    if (inputs.isStream(i) && result.faultyReferenceCount > 0)
        err << streamNote(inputs, i, result.faultyReferenceCount);
    if (options.log && result.completed())
        report.log = session.log().lines();
    job.messages = err.str();
    return job;
}

MapJob analyseOrFail(std::size_t i, const CommandLine &options, const MapInputs &inputs, ProgressPause &progress)
{
    try {
        return analyseMap(i, options, inputs, progress);
    } catch (const std::bad_alloc &) { // one map's failure must not end the others
        return failedMap(inputs.shownName(i), options, "not enough memory to analyse the map");
    } catch (const std::exception &e) {
        return failedMap(inputs.shownName(i), options, e.what());
    }
}

// Each map on its own session, --jobs of them at once; each map's messages, then its report,
// in argument order as soon as it and those before it are done. Its run goes then.
void analyseMaps(const CommandLine &options, const MapInputs &inputs, ConsoleProgress &console, CallReports &reports)
{
    ProgressPause progress(console);
    const std::size_t jobs = options.jobs ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    runInOrder<MapJob>(
        inputs.size(), jobs, [&](std::size_t i) { return analyseOrFail(i, options, inputs, progress); },
        [&](std::size_t i, MapJob job) {
            progress.pause();
            std::cerr << job.messages;
            reports.take(i, std::move(job.report));
            std::cout.flush(); // on a terminal, before the line comes back
            progress.resume();
            if (i + 1 < inputs.size()) // the report is gone, and so are the runs the workers ended
                returnFreedMemory();
        });
    console.clear();
}

int fail(const std::string &file, const std::string &message)
{
    std::cerr << fileMessage(kTool, file, message);
    return 2;
}

int printSignals(const MapInputs &inputs, const CommandLine &options, ConsoleProgress &progress)
{
    const std::string file = inputs.shownName(0);
    if (const std::string why = inputs.cannotRead(0); !why.empty())
        return fail(file, why);
    const std::string &path = inputs.pathOf(0);
    RunOptions runOptions;
    runOptions.progress = progress.reporter(file);
    AnalysisSession session(runOptions);
    try {
        session.rebuildSignalIndex(path);
        progress.clear();
    } catch (const MapError &e) {
        progress.clear();
        return fail(file, path == file ? std::string(e.what()) : replaceAll(e.what(), path, file));
    } catch (const std::bad_alloc &) {
        progress.clear();
        return fail(file, "not enough memory to analyse the map");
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
            std::cerr << fileMessage(kTool, file, "a baseline of the older format (no maps, no counts): "
                                                  "write it again with --write-baseline");
        return baseline;
    } catch (const std::invalid_argument &e) {
        fail(file, e.what());
        return std::nullopt;
    }
}

// The maps that cannot be found, told when the call ends before any map is read.
void reportAbsentMaps(const MapInputs &inputs)
{
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (const std::string why = inputs.cannotRead(i); !why.empty() && !inputs.firstOfFile(i))
            std::cerr << fileMessage(kTool, inputs.shownName(i), why);
}

// What must not start at all: a baseline that would replace what is not one or cannot be
// made, or FixObjID on a map that cannot be written back. Checked before any map is read.
std::optional<int> refusal(const CommandLine &options, const MapInputs &inputs,
                           const std::optional<BaselineTarget> &baselineTarget)
{
    if (baselineTarget && baselineTarget->refusal())
        return fail(baselineTarget->path(), *baselineTarget->refusal());
    if (options.fixIds)
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs.isStream(i))
                return fail(inputs.shownName(i), "--fix-ids rewrites the map file; " + inputs.streamKind(i)
                                                     + " cannot be rewritten; nothing was written");
    return std::nullopt;
}

int runMapcheck(const CommandLine &options)
{
    std::optional<Baseline> baseline;
    MapInputs inputs(options.files);
    if (options.baseline && !(baseline = readBaseline(*options.baseline))) {
        reportAbsentMaps(inputs); // every file of the call that cannot be found is told
        return 2;
    }
    std::optional<BaselineTarget> baselineTarget;
    if (options.writeBaseline)
        baselineTarget.emplace(*options.writeBaseline, inputs);
    if (const std::optional<int> refused = refusal(options, inputs, baselineTarget))
        return *refused;
    inputs.readStreams();
    // Standard error carries the progress only for a person at a terminal.
    ConsoleProgress progress(ConsoleProgress::standardErrorIsTerminal());
    if (options.signalsWanted)
        return printSignals(inputs, options, progress);

    CallReports reports(options, inputs, baseline, baselineTarget, std::cout);
    analyseMaps(options, inputs, progress, reports);
    return reports.finish();
}

int runCommand(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "diff")
        return runDiffCommand(std::vector<std::string>(argv + 2, argv + argc));
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                      "..\\settings\\map.conf");
    std::cout << parsed.output;
    std::cerr << parsed.error;
    return parsed.options ? runMapcheck(*parsed.options) : parsed.exitCode;
}

} // namespace

int main(int argc, char **argv)
{
    StandardStreams streams; // before any file is opened
    // What no map's run catches (memory outside a run, a thread that cannot be made) ends the
    // call with a message and 2, never with an abort.
    try {
        QCoreApplication app(argc, argv);
        setUpConsole(argc, argv);
        return streams.finish(runCommand(argc, argv));
    } catch (const std::bad_alloc &) {
        std::cerr << "mapcheck: not enough memory\n";
    } catch (const std::exception &e) {
        std::cerr << "mapcheck: " << e.what() << '\n';
    }
    return streams.finish(2);
}
