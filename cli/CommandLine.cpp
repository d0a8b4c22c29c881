#include "cli/CommandLine.h"

#include "cli/Usage.h"
#include "output/RuleText.h"

#include <algorithm>
#include <stdexcept>

namespace mapanalyzer {

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

OutputFormat formatNamed(const std::string &value)
{
    static const std::pair<const char *, OutputFormat> kFormats[] = {
        {"text", OutputFormat::Text},   {"json", OutputFormat::Json}, {"sarif", OutputFormat::Sarif},
        {"lines", OutputFormat::Lines}, {"html", OutputFormat::Html},
    };
    for (const auto &[name, format] : kFormats)
        if (value == name)
            return format;
    throw UsageError("--format takes text, json, sarif, lines or html, not \"" + value + "\"");
}

std::string allRuleIds()
{
    std::string list;
    for (FindingRule rule : kAllRules)
        list += (list.empty() ? "" : ", ") + std::string(ruleId(rule));
    return list;
}

RuleSet rulesNamed(const std::string &value)
{
    RuleSet rules;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        const std::string id = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::optional<FindingRule> rule = ruleFromId(id);
        if (!rule)
            throw UsageError("--disable: unknown rule \"" + id + "\" (the rules: " + allRuleIds() + ")");
        rules.set(static_cast<std::size_t>(*rule));
        if (comma == std::string::npos)
            return rules;
        start = comma + 1;
    }
}

void applyValue(CommandLine &options, const std::string &name, const std::string &value)
{
    if (name == "--format")
        options.format = formatNamed(value);
    else if (name == "--disable")
        options.disabled |= rulesNamed(value);
    else if (value.empty())
        throw UsageError(name + " needs a file name");
    else if (name == "--baseline")
        options.baseline = value;
    else
        options.writeBaseline = value;
}

bool applyFlag(CommandLine &options, const std::string &name)
{
    bool CommandLine::*const flag = name == "--summary" ? &CommandLine::summary
        : name == "--log"                             ? &CommandLine::log
        : name == "--dry-run"                         ? &CommandLine::dryRun
        : name == "--fix-ids"                         ? &CommandLine::fixIds
        : name == "--signals"                         ? &CommandLine::signalsWanted
                                                      : nullptr;
    if (!flag)
        return false;
    options.*flag = true;
    return true;
}

// Combinations that cannot mean anything are refused rather than half-honoured.
void checkCombination(const CommandLine &o)
{
    const bool jsonOrText = o.format == OutputFormat::Json || o.format == OutputFormat::Text;
    if (o.log && o.format != OutputFormat::Json)
        throw UsageError("--log adds the hidden log to JSON output; use it with --format json");
    if (o.log && o.summary)
        throw UsageError("--log and --summary do not go together");
    if (o.summary && !jsonOrText)
        throw UsageError("--summary prints text or JSON; use it with --format text or json");
    if (std::count(o.files.begin(), o.files.end(), "-") > 1)
        throw UsageError("standard input (-) can be read only once");
    if (o.fixIds && std::count(o.files.begin(), o.files.end(), "-"))
        throw UsageError("--fix-ids rewrites the map file; a map from standard input cannot be rewritten");
    if (o.signalsWanted) {
        if (!jsonOrText)
            throw UsageError("--signals prints CSV or JSON; use it with --format text or json");
        if (o.files.size() > 1)
            throw UsageError("--signals takes one map file");
        if (o.summary || o.log || o.baseline || o.writeBaseline || o.disabled.any() || o.fixIds)
            throw UsageError("--signals prints the signal index only; it does not go with --summary, --log, "
                             "--baseline, --write-baseline, --disable or --fix-ids");
    }
}

bool takesValue(const std::string &name)
{
    return name == "--format" || name == "--disable" || name == "--baseline" || name == "--write-baseline";
}

} // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, std::string_view defaultFile)
{
    ParsedCommandLine parsed;
    CommandLine options;
    try {
        bool onlyFiles = false;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string &arg = arguments[i];
            if (onlyFiles || arg == "-" || !arg.starts_with("-")) {
                options.files.push_back(arg);
                continue;
            }
            if (arg == "--") {
                onlyFiles = true;
                continue;
            }
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            if (name == "--help" || name == "-h" || name == "--version") {
                if (equals != std::string::npos)
                    throw UsageError(name + " takes no value");
                parsed.output = name == "--version" ? "mapcheck " + std::string(toolVersion()) + "\n" : std::string(kUsage);
                return parsed;
            }
            if (takesValue(name)) {
                if (equals != std::string::npos)
                    applyValue(options, name, arg.substr(equals + 1));
                else if (i + 1 < arguments.size())
                    applyValue(options, name, arguments[++i]);
                else
                    throw UsageError(name + " needs a value");
            } else if (!applyFlag(options, name)) {
                throw UsageError("unknown option " + name);
            } else if (equals != std::string::npos) {
                throw UsageError(name + " takes no value");
            }
        }
        if (options.files.empty())
            options.files.emplace_back(defaultFile);
        checkCombination(options);
    } catch (const UsageError &e) {
        parsed.error = "mapcheck: " + std::string(e.what()) + " (see --help)\n";
        parsed.exitCode = 2;
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

} // namespace mapanalyzer
