// mapcheck: the analysis run of the window on one or more maps, printed for people or machines.
#include "analysis/OpcSignalIndex.h"
#include "cli/CommandLine.h"
#include "cli/ConsoleProgress.h"
#include "cli/ConsoleSetup.h"
#include "cli/StandardStreams.h"
#include "map/AtomicFile.h"
#include "map/MapError.h"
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
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

using namespace mapanalyzer;

namespace {

// A map from standard input is analysed in a private copy; nothing is ever written back.
class StandardInputMap {
public:
    explicit StandardInputMap(const CommandLine &options)
    {
        if (std::find(options.files.begin(), options.files.end(), "-") == options.files.end())
            return;
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        const std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        path_ = dir_.filePath("map.conf").toStdString();
        QFile file(QString::fromStdString(path_));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), static_cast<qint64>(bytes.size()))
                != static_cast<qint64>(bytes.size()))
            throw MapError("cannot keep standard input in " + path_);
    }
    const std::string &path() const { return path_; }

private:
    QTemporaryDir dir_;
    std::string path_;
};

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

// FixObjID's account: the count, where the backup went, and a line per identifier given out.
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
}

MapJob analyseMap(const std::string &file, const CommandLine &options, const StandardInputMap &input,
                  ConsoleProgress &progress)
{
    MapJob job;
    MapReport &report = job.report;
    const bool fromInput = file == "-";
    report.file = fromInput ? kStandardInputName : file;
    report.disabled = options.disabled;
    const std::string path = fromInput ? input.path() : file;
    std::ostringstream err;

    RunOptions runOptions;
    runOptions.writeRepairs = !options.dryRun && !fromInput;
    runOptions.progress = progress.reporter(report.file);
    AnalysisSession session(runOptions);
    if (options.fixIds) {
        try {
            report.result = session.fixObjectIdsThenRun(path, [&](const ObjectIdRepairResult &fixed) {
                reportIdRepair(err, file, fixed, options.dryRun);
            });
        } catch (const MapError &e) {
            err << "mapcheck: " << file << ": " << e.what() << '\n';
            report.result.error = file + ": " + e.what();
            job.messages = err.str();
            return job;
        }
    } else {
        report.result = session.run(path);
    }
    RunResult &result = report.result;
    result.error = replaceAll(result.error, path, report.file);
    if (result.outcome == RunResult::Outcome::MapNotFound)
        err << "mapcheck: " << report.file << ": " << result.error << '\n';
    else if (!result.completed())
        err << "mapcheck: " << result.error << '\n';
    if (result.repairsWritten)
        err << "mapcheck: " << file << ": removed " << result.faultyReferenceCount
            << " faulty view reference(s) and saved the map " << result.savedMapPath
            << "; backup: " << QFileInfo(QString::fromStdString(result.backupPath)).absoluteFilePath().toStdString()
            << '\n';
    if (fromInput && result.faultyReferenceCount > 0)
        err << "mapcheck: " << report.file << ": " << result.faultyReferenceCount
            << " faulty view reference(s) left in place: a map from standard input is only analysed\n";
    if (options.log && result.completed())
        report.log = session.log().lines();
    job.messages = err.str();
    return job;
}

// Each map on its own session, as many at once as there are cores; results in argument order.
std::vector<MapJob> analyseMaps(const CommandLine &options, const StandardInputMap &input, ConsoleProgress &progress)
{
    std::vector<MapJob> jobs(options.files.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            try {
                jobs[i] = analyseMap(options.files[i], options, input, progress);
            } catch (const std::exception &e) { // one map's failure must not end the others
                jobs[i].report.file = options.files[i];
                jobs[i].report.disabled = options.disabled;
                jobs[i].report.result.error = options.files[i] + ": " + e.what();
                jobs[i].messages = "mapcheck: " + jobs[i].report.result.error + '\n';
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

int printSignals(const CommandLine &options, const StandardInputMap &input, ConsoleProgress &progress)
{
    const std::string &file = options.files.front();
    const std::string path = file == "-" ? input.path() : file;
    RunOptions runOptions;
    runOptions.progress = progress.reporter(file == "-" ? kStandardInputName : file);
    AnalysisSession session(runOptions);
    try {
        session.rebuildSignalIndex(path);
        progress.clear();
    } catch (const MapError &e) {
        progress.clear();
        return fail(file == "-" ? kStandardInputName : file, replaceAll(e.what(), path, kStandardInputName));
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
        return Baseline::parse(in.readAll());
    } catch (const std::invalid_argument &e) {
        fail(file, e.what());
        return std::nullopt;
    }
}

// Written only when every map was analysed, so that a failure never leaves a partial record.
int writeBaseline(const std::string &file, const std::vector<MapReport> &reports)
{
    if (!std::all_of(reports.begin(), reports.end(), [](const MapReport &r) { return r.result.completed(); }))
        return fail(file, "baseline not written: not every map could be analysed");
    try {
        writeFileAtomically(QString::fromStdString(file), Baseline::fromReports(reports).serialize());
    } catch (const MapError &e) {
        return fail(file, e.what());
    }
    return 0;
}

int runMapcheck(const CommandLine &options)
{
    std::optional<Baseline> baseline;
    if (options.baseline && !(baseline = readBaseline(*options.baseline)))
        return 2;
    try {
        const StandardInputMap input(options);
        // Standard error carries the progress only for a person at a terminal.
        ConsoleProgress progress(ConsoleProgress::standardErrorIsTerminal());
        if (options.signalsWanted)
            return printSignals(options, input, progress);

        std::vector<MapJob> jobs = analyseMaps(options, input, progress);
        std::vector<MapReport> reports;
        int status = 0;
        for (MapJob &job : jobs) {
            std::cerr << job.messages;
            if (baseline)
                baseline->apply(job.report);
            status = std::max(status, job.report.exitStatus());
            reports.push_back(std::move(job.report));
        }
        // One map that could not be analysed prints nothing, as it always has.
        if (reports.size() > 1 || status < 2)
            writeReports(std::cout, options, reports);
        if (options.writeBaseline)
            status = std::max(status, writeBaseline(*options.writeBaseline, reports));
        return status;
    } catch (const MapError &e) {
        return fail(kStandardInputName, e.what());
    }
}

} // namespace

int main(int argc, char **argv)
{
    StandardStreams streams; // before any file is opened
    QCoreApplication app(argc, argv);
    setUpConsole(argc, argv);
    const ParsedCommandLine parsed = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc),
                                                      "..\\settings\\map.conf");
    std::cout << parsed.output;
    std::cerr << parsed.error;
    return streams.finish(parsed.options ? runMapcheck(*parsed.options) : parsed.exitCode);
}
