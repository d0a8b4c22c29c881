#include "cli/DiffCommand.h"

#include "cli/DiffOptions.h"
#include "cli/MapInputs.h"
#include "map/MapPath.h"
#include "repair/MapCleanup.h"
#include "repair/NewestBackup.h"
#include "session/AnalysisSession.h"
#include "session/MapComparison.h"

#include <exception>
#include <future>
#include <iostream>
#include <optional>

namespace mapanalyzer {

namespace {

// A comparison's side that could not be read or analysed: the message is ready to print.
struct DiffFailure {
    std::string message;
};

std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// One map read as a run reads it, with writing off: it is never repaired or saved.
RunResult analyse(const MapInputs &inputs, std::size_t i)
{
    const std::string name = inputs.shownName(i);
    if (!inputs.readError(i).empty())
        throw DiffFailure{"mapcheck: " + name + ": " + inputs.readError(i)};
    AnalysisSession session(RunOptions{.writeRepairs = false, .buildReport = false});
    RunResult result = session.run(inputs.pathOf(i));
    if (result.outcome == RunResult::Outcome::MapNotFound)
        throw DiffFailure{"mapcheck: " + name + ": " + result.error};
    if (!result.completed())
        throw DiffFailure{"mapcheck: " + replaceAll(result.error, inputs.pathOf(i), name)};
    return result;
}

// OLD and NEW as given, or the map's newest backup and the map.
std::vector<std::string> mapsOf(const DiffOptions &options)
{
    if (!options.backup)
        return options.files;
    const std::string &map = options.files.front();
    if (!mapFileExists(map))
        throw DiffFailure{"mapcheck: " + map + ": Файл карты не найден"};
    const std::optional<std::string> backup = newestBackup(map);
    if (!backup)
        throw DiffFailure{"mapcheck: " + map + ": no backup in " + backupFolderFor(map)};
    return {*backup, map};
}

void write(const DiffOptions &options, const MapComparison &diff, const std::string &oldName,
           const std::string &newName)
{
    switch (options.format) {
    case DiffOptions::Format::Text: writeDiffText(std::cout, diff, oldName, newName, options.sections); break;
    case DiffOptions::Format::Json: writeDiffJson(std::cout, diff, oldName, newName, options.sections); break;
    case DiffOptions::Format::Lines: writeDiffLines(std::cout, diff, newName, options.sections); break;
    case DiffOptions::Format::Html: writeDiffHtml(std::cout, diff, oldName, newName, options.sections); break;
    }
}

int compare(const DiffOptions &options)
{
    MapInputs inputs(mapsOf(options));
    inputs.readStreams();
    // The two runs share nothing, so the older map is read on a thread of its own meanwhile.
    std::future<RunResult> olderRun = std::async(std::launch::async, [&inputs] { return analyse(inputs, 0); });
    // "-" twice, or two names of one file: the map is read once and compared with itself.
    std::optional<RunResult> newerRun;
    std::exception_ptr newerFailure;
    try {
        if (!inputs.firstOfFile(1))
            newerRun = analyse(inputs, 1);
    } catch (const DiffFailure &) {
        newerFailure = std::current_exception();
    }
    const RunResult older = olderRun.get(); // when both fail, the older map's error is told
    if (newerFailure)
        std::rethrow_exception(newerFailure);
    const RunResult &newer = newerRun ? *newerRun : older;
    const MapComparison diff = compareRuns(older, newer);
    write(options, diff, inputs.shownName(0), inputs.shownName(1));
    return diff.hasNewFindings() ? 1 : 0;
}

} // namespace

int runDiffCommand(const std::vector<std::string> &arguments)
{
    const ParsedDiffOptions parsed = parseDiffOptions(arguments);
    std::cout << parsed.output;
    std::cerr << parsed.error;
    if (!parsed.options)
        return parsed.exitCode;
    try {
        return compare(*parsed.options);
    } catch (const DiffFailure &failure) {
        std::cerr << failure.message << '\n';
        return 2;
    }
}

} // namespace mapanalyzer
