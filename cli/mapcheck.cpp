// mapcheck: the analysis run of the window, printed as text or JSON.
#include "session/AnalysisSession.h"
#include "cli/ConsoleSetup.h"
#include "cli/ReportPrinter.h"
#include "map/MapError.h"
#include "repair/ObjectIdRepair.h"
#include "analysis/OpcSignalIndex.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <iostream>
#include <optional>
#include <string>

using namespace mapanalyzer;

namespace {

constexpr const char *kUsage = R"(Usage: mapcheck [OPTIONS] [FILE]

Analyses a map file as the window's "Выполнить" does and prints the report.
FILE defaults to ..\settings\map.conf (a backslash separates folders).

Options:
  --format text|json  text (default): the report tree, one node per line, indented two
                      blanks per level, then the two counters.
                      json: one object {"primitives": N, "unbound": N, "fixObjId": B,
                      "tree": [{"text": T, "children": [...]}, ...]}.
  --log               with json: add "log": the hidden log lines (the first is "mmo1").
  --dry-run           analyse only: the clean-up of faulty view references is not saved
                      and no backup is written; with --fix-ids, FILE is not changed.
  --fix-ids           first give every repeated, empty or missing object identifier in
                      FILE a fresh GUID (the FixObjID repair, after a backup beside the
                      map; the count and a line per identifier go to standard error),
                      then run.
  --signals           print the signal index instead of the report: one row per use
                      (signal, type GUID, type name, view), CSV, or JSON with --format json.
  --help              show this text.

A run that finds faulty view references backs the map up to the folder "backup" beside it
(a new file, never one replaced) and saves the repaired map, as the window does; --dry-run
prevents it. A map that is not well-formed XML is neither analysed nor changed: the message
gives the line and column of the fault.

Exit status: 0 the run completed and the sections 1-4 and 6 of "Обнаруженные неточности"
are all 0; 1 it completed with findings; 2 it could not complete (the message goes to
standard error, nothing to standard output; a missing file gives "Файл карты не найден").
)";

struct Options {
    bool json = false;
    bool log = false;
    bool dryRun = false;
    bool fixIds = false;
    bool signalsWanted = false;
    std::string file = "..\\settings\\map.conf";
};

std::optional<Options> parseArguments(int argc, char **argv, int &exitCode)
{
    Options options;
    bool fileGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            exitCode = 0;
            return std::nullopt;
        }
        if (arg == "--format" && i + 1 < argc) {
            const std::string value = argv[++i];
            if (value != "text" && value != "json") {
                std::cerr << "mapcheck: --format takes text or json, not \"" << value << "\"\n";
                exitCode = 2;
                return std::nullopt;
            }
            options.json = value == "json";
        } else if (arg == "--log") {
            options.log = true;
        } else if (arg == "--dry-run") {
            options.dryRun = true;
        } else if (arg == "--fix-ids") {
            options.fixIds = true;
        } else if (arg == "--signals") {
            options.signalsWanted = true;
        } else if (arg.starts_with("-") && arg != "-" ) {
            std::cerr << "mapcheck: unknown option " << arg << " (see --help)\n";
            exitCode = 2;
            return std::nullopt;
        } else if (!fileGiven) {
            options.file = arg;
            fileGiven = true;
        } else {
            std::cerr << "mapcheck: only one map file can be given (see --help)\n";
            exitCode = 2;
            return std::nullopt;
        }
    }
    return options;
}

int fail(const std::string &file, const std::string &message)
{
    std::cerr << "mapcheck: " << file << ": " << message << '\n';
    return 2;
}

int printSignals(AnalysisSession &session, const Options &options)
{
    try {
        session.rebuildSignalIndex(options.file);
    } catch (const MapError &e) {
        return fail(options.file, e.what());
    }
    if (options.json)
        printSignalsJson(std::cout, *session.signalIndex());
    else
        printSignalsCsv(std::cout, *session.signalIndex());
    return 0;
}

// FixObjID's account on standard error: the count, where the backup went, and a line per
// identifier given out.
void reportIdRepair(const std::string &file, const ObjectIdRepairResult &fixed, bool dryRun)
{
    std::cerr << "mapcheck: " << file << ": " << (dryRun ? "would replace " : "replaced ") << fixed.replaced
              << " object identifier(s)";
    if (fixed.written)
        std::cerr << "; backup: " << QFileInfo(QString::fromStdString(fixed.backupPath)).absoluteFilePath().toStdString();
    else
        std::cerr << "; the file was not changed";
    std::cerr << '\n';
    for (const ObjectIdChange &c : fixed.changes) {
        std::cerr << "  line " << c.line << ": ";
        if (c.missing)
            std::cerr << "no id, ";
        else
            std::cerr << "id \"" << c.oldId.toStdString() << "\", ";
        std::cerr << (dryRun ? "would get " : "now ") << c.newId.toStdString() << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    setUpConsole(argc, argv);
    int exitCode = 0;
    const std::optional<Options> options = parseArguments(argc, argv, exitCode);
    if (!options)
        return exitCode;

    RunOptions runOptions;
    runOptions.writeRepairs = !options->dryRun;
    AnalysisSession session(runOptions);
    if (options->signalsWanted)
        return printSignals(session, *options);

    RunResult result;
    if (options->fixIds) {
        try {
            result = session.fixObjectIdsThenRun(options->file, [&](const ObjectIdRepairResult &fixed) {
                reportIdRepair(options->file, fixed, options->dryRun);
            });
        } catch (const MapError &e) {
            return fail(options->file, e.what());
        }
    } else {
        result = session.run(options->file);
    }
    if (result.outcome == RunResult::Outcome::MapNotFound)
        return fail(options->file, result.error);
    if (!result.completed()) {
        std::cerr << "mapcheck: " << result.error << '\n';
        return 2;
    }
    if (result.repairsWritten)
        std::cerr << "mapcheck: " << options->file << ": removed " << result.faultyReferenceCount
                  << " faulty view reference(s) and saved the map " << result.savedMapPath
                  << "; backup: " << QFileInfo(QString::fromStdString(result.backupPath)).absoluteFilePath().toStdString()
                  << '\n';
    if (options->json)
        printJsonReport(std::cout, result, options->log ? &session.log() : nullptr);
    else
        printTextReport(std::cout, result);
    return result.clean() ? 0 : 1;
}
