/*
 * Carries a map comparison from parsed options to exit status. runDiffCommand stops early when
 * parsing gave no options; otherwise compare picks the two maps, has MapInputs copy the streams,
 * checks both sides, runs the comparison and writes the report. Failures found on that path are
 * thrown as DiffFailure and end in runDiffCommand as text on standard error with status 2, so no
 * report is begun unless both maps were analysed.
 */
#include "cli/DiffCommand.h"

#include "cli/ConsoleProgress.h"
#include "cli/DiffOptions.h"
#include "cli/MapInputs.h"
#include "cli/Message.h"
#include "map/MapPath.h"
#include "output/DiffHtmlReport.h"
#include "output/DiffJsonReport.h"
#include "output/DiffLinesReport.h"
#include "output/DiffTextReport.h"
#include "repair/MapCleanup.h"
#include "repair/MapBackups.h"
#include "session/MapFileComparison.h"

#include <iostream>
#include <optional>

namespace mapanalyzer {

namespace {

constexpr const char *kTool = "mapcheck diff";

// A comparison that cannot be made: the lines are ready to print.
struct DiffFailure {
    std::string messages;
};

// The search resumes behind each inserted text, so a replacement that contains `from` is not
// replaced again: "a" to "aa" turns "ba" into "baa" and stops. An empty `from` would match without
// end, so it leaves the text as it is.
std::string replaceAll(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// OLD and NEW as given, or the map's newest backup and the map.
std::vector<std::string> mapsOf(const DiffOptions &options)
{
    if (!options.backup)
        return options.files;
    const std::string &map = options.files.front();
    // The map is checked before its backups, so a wrong name is told as such and not as a missing
    // backup.
    if (const std::string why = MapInputs({map}).cannotRead(0); !why.empty())
        throw DiffFailure{fileMessage(kTool, map, why)};
    const std::optional<std::string> backup = newestBackup(map);
    if (!backup)
        throw DiffFailure{Message(kTool).about(map).text("no backup in ").name(backupFolderFor(map)).line()};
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

// The message for a side that could not be read or analysed, naming the map as it was given.
std::string failureMessage(const MapInputs &inputs, const MapFileComparison &compared)
{
    // A map compared with itself runs under the first path, so its failure falls to side 0. The
    // cause may spell the path of a temporary copy; replacing it shows "<stdin>" for standard
    // input.
    const std::size_t side = compared.failedPath == inputs.pathOf(0) ? 0 : 1;
    const std::string cause = compared.failure ? compared.failure->what() : compared.error;
    return fileMessage(kTool, inputs.shownName(side), replaceAll(cause, inputs.pathOf(side), inputs.shownName(side)));
}

// Both sides that cannot be read are told, not only the first.
void requireBoth(const MapInputs &inputs)
{
    std::string messages;
    // A second name of the same file is passed over, so one unreadable map given twice yields one
    // message.
    for (std::size_t side = 0; side < 2; ++side)
        if (const std::string why = inputs.cannotRead(side); !why.empty() && !inputs.firstOfFile(side))
            messages += fileMessage(kTool, inputs.shownName(side), why);
    if (!messages.empty())
        throw DiffFailure{messages};
}

int compare(const DiffOptions &options)
{
    MapInputs inputs(mapsOf(options));
    // Must come before requireBoth and pathOf: a stream has no path until its copy is written, and
    // its read errors are known only then.
    inputs.readStreams();
    requireBoth(inputs);
    // "-" twice, or two names of one file: the map is read once and compared with itself.
    const std::string &newer = inputs.firstOfFile(1) ? inputs.pathOf(0) : inputs.pathOf(1);
    ConsoleProgress progress(ConsoleProgress::standardErrorIsTerminal(), kTool);
    RunOptions control;
    control.progress = progress.reporter(inputs.shownName(1));
    const MapFileComparison compared = compareMapFiles(inputs.pathOf(0), newer, control);
    // The destructor would clear the line only on leaving this function, after the report is
    // written.
    progress.clear();
    if (!compared.completed())
        throw DiffFailure{failureMessage(inputs, compared)};
    write(options, compared.comparison, inputs.shownName(0), inputs.shownName(1));
    return compared.comparison.hasNewFindings() ? 1 : 0;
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
        std::cerr << failure.messages;
        return 2;
    }
}

} // namespace mapanalyzer
