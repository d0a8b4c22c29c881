#include "cli/DiffOptions.h"

#include <stdexcept>

namespace mapanalyzer {

namespace {

struct DiffUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr const char *kDiffUsage = R"usage(Usage: mapcheck diff [OPTIONS] OLD NEW
       mapcheck diff [OPTIONS] --backup MAP

Compares two maps: views added, removed, renamed or moved; primitives added, removed, moved,
resized, rebound, retyped, moved to another view or linked to another view; findings new,
fixed or unchanged. Both maps are only read, never repaired or written. Either file may be
"-" (standard input, read once).

Options (a value may also follow "="):
  --format text|json|lines|html
                            the report tree in Russian (default), one JSON object,
                            NEW:LINE:COL: note: ... per change for editors, or one
                            self-contained HTML page
  --only views|primitives|findings
                            show only that part
  --backup                  compare MAP with its newest backup in the folder "backup" beside it
  --help                    this text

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
    throw DiffUsageError("--format takes text, json, lines or html, not \"" + value + "\"");
}

DiffSections sectionNamed(const std::string &value)
{
    if (value == "views")
        return {true, false, false};
    if (value == "primitives")
        return {false, true, false};
    if (value == "findings")
        return {false, false, true};
    throw DiffUsageError("--only takes views, primitives or findings, not \"" + value + "\"");
}

// The value of an option: after "=", or the next argument.
std::string valueOf(const std::string &name, const std::string &arg, const std::vector<std::string> &arguments,
                    std::size_t &i)
{
    if (const std::size_t equals = arg.find('='); equals != std::string::npos)
        return arg.substr(equals + 1);
    if (i + 1 >= arguments.size())
        throw DiffUsageError(name + " needs a value");
    return arguments[++i];
}

void applyOption(DiffOptions &options, const std::string &arg, const std::vector<std::string> &arguments,
                 std::size_t &i)
{
    const std::string name = arg.substr(0, arg.find('='));
    if (name == "--format")
        options.format = formatNamed(valueOf(name, arg, arguments, i));
    else if (name == "--only")
        options.sections = sectionNamed(valueOf(name, arg, arguments, i));
    else if (name == "--backup" && name == arg)
        options.backup = true;
    else if (name == "--backup")
        throw DiffUsageError("--backup takes no value");
    else
        throw DiffUsageError("unknown option " + name);
}

void checkFiles(const DiffOptions &options)
{
    if (options.backup && options.files.size() != 1)
        throw DiffUsageError("--backup takes one map");
    if (!options.backup && options.files.size() != 2)
        throw DiffUsageError("diff takes two maps, OLD and NEW");
}

} // namespace

ParsedDiffOptions parseDiffOptions(const std::vector<std::string> &arguments)
{
    ParsedDiffOptions parsed;
    DiffOptions options;
    try {
        bool onlyFiles = false;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string &arg = arguments[i];
            if (onlyFiles || arg == "-" || !arg.starts_with("-"))
                options.files.push_back(arg);
            else if (arg == "--")
                onlyFiles = true;
            else if (arg == "--help") {
                parsed.output = kDiffUsage;
                return parsed;
            } else
                applyOption(options, arg, arguments, i);
        }
        checkFiles(options);
    } catch (const DiffUsageError &e) {
        parsed.error = "mapcheck diff: " + std::string(e.what()) + " (see mapcheck diff --help)\n";
        parsed.exitCode = 2;
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

} // namespace mapanalyzer
