/*
 * Turns the arguments of a comparison into checked options, a usage text or an error.
 * parseDiffOptions lets the shared parser apply the table's setters to one DiffOptions and collect
 * the maps in its `files`; checkFiles then tests the finished whole, since --backup changes how
 * many maps are right. Bad values and bad counts both arrive as UsageError, which becomes one
 * message with exit code 2, and `options` is filled only on success.
 */
#include "cli/DiffOptions.h"

#include "cli/OptionTable.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

namespace {

constexpr const char *kDiffUsageIntro = R"usage(Usage: mapcheck diff [OPTIONS] OLD NEW
       mapcheck diff [OPTIONS] --backup MAP

Compares two maps: views added, removed, renamed or moved; primitives added, removed, moved,
resized, rebound, retyped, moved to another view or linked to another view; findings new,
fixed or unchanged. Both maps are only read, never repaired or written. Either file may be
"-" (standard input, read once).

Options (a value may also follow "="):
)usage";

constexpr const char *kDiffUsageNotes = R"usage(
Exit status: 0 the new map has no new findings, 1 it has, 2 an error (the message goes to
standard error; a missing file gives "Файл карты не найден").
)usage";

DiffOptions::Format formatNamed(const std::string &value)
{
    if (value == "text")
        return DiffOptions::Format::Text;
    if (value == "json")
        return DiffOptions::Format::Json;
    if (value == "lines")
        return DiffOptions::Format::Lines;
    if (value == "html")
        return DiffOptions::Format::Html;
    throw UsageError("--format takes text, json, lines or html, not \"" + value + "\"");
}

// The flags stand for views, primitives and findings in that order, and exactly one is set. The
// result replaces the previous sections, so a second --only does not add to the first.
DiffSections sectionNamed(const std::string &value)
{
    if (value == "views")
        return {true, false, false};
    if (value == "primitives")
        return {false, true, false};
    if (value == "findings")
        return {false, false, true};
    throw UsageError("--only takes views, primitives or findings, not \"" + value + "\"");
}

// Parsing and --help both read this table.
constexpr OptionEntry<DiffOptions> kDiffOptions[] = {
    {"--format", "text|json|lines|html",
     "the report tree in Russian (default), one JSON object,\n"
     "NEW:LINE:COL: note: ... per change for editors, or one\n"
     "self-contained HTML page",
     [](DiffOptions &o, const std::string &v) { o.format = formatNamed(v); }},
    {"--only", "views|primitives|findings", "show only that part",
     [](DiffOptions &o, const std::string &v) { o.sections = sectionNamed(v); }},
    {"--backup", "MAP", "compare MAP with its newest backup in the folder \"backup\" beside it",
     [](DiffOptions &o, const std::string &v) {
         // MAP may come as the value or as a plain argument, and both end in `files`. So
         // "--backup=a.conf b.conf" holds two maps and checkFiles refuses it.
         o.backup = true;
         if (!v.empty()) // --backup=MAP
             o.files.push_back(v);
     },
     true},
    {"--help", nullptr, "this text", nullptr},
};

std::string diffUsage()
{
    constexpr std::size_t kHelpColumn = 28;
    std::string text = kDiffUsageIntro;
    for (const OptionEntry<DiffOptions> &option : kDiffOptions)
        appendOptionHelp(text, option.name, option.value, option.help, kHelpColumn);
    return text + kDiffUsageNotes;
}

// The count with --backup is tested first, which makes front() valid in the next test: an empty
// list has already thrown.
void checkFiles(const DiffOptions &options)
{
    if (options.backup && options.files.size() != 1)
        throw UsageError("--backup takes one map");
    if (options.backup && options.files.front() == "-")
        throw UsageError("--backup takes a map file, not standard input (-): it has no backups");
    if (!options.backup && options.files.size() != 2)
        throw UsageError("diff takes two maps, OLD and NEW");
}

} // namespace

ParsedDiffOptions parseDiffOptions(const std::vector<std::string> &arguments)
{
    ParsedDiffOptions parsed;
    DiffOptions options;
    try {
        // A non-empty result asks for the usage text. It returns before checkFiles, so --help
        // works without maps and keeps exit code 0.
        if (!parseOptions<DiffOptions>(kDiffOptions, arguments, options, options.files).empty()) {
            parsed.output = diffUsage();
            return parsed;
        }
        checkFiles(options);
    } catch (const UsageError &e) {
        // The message can quote an argument as typed, so it is escaped before printing.
        parsed.error = "mapcheck diff: " + escapedText(e.what()) + " (see mapcheck diff --help)\n";
        parsed.exitCode = 2;
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

} // namespace mapanalyzer
