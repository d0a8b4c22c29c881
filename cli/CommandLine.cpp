/*
 * Turns the program's arguments into options, a text to print, or an error message with exit code
 * 2. The table kOptions drives both ways: parseCommandLine() lets parseOptions() run each entry's
 * function on a CommandLine, and usageText() prints the entries' help together with rule lists
 * drawn from the registry. Values are checked one by one while parsing, combinations afterwards in
 * checkCombination(), so the order of the options does not matter there. Helpers report a bad
 * value by throwing UsageError, which parseCommandLine() catches and words for the user.
 */
#include "cli/CommandLine.h"

#include "cli/OptionTable.h"
#include "cli/Usage.h"
#include "output/RuleText.h"
#include "output/TextEscape.h"

#include <algorithm>
#include <stdexcept>

namespace mapanalyzer {

namespace {

// The match is exact, so "JSON" is refused. A new format needs a row here, its name in the message
// below, and a case in each switch of CallReports.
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

// Joins the ids in registry order, with the separator put before each id but the first, so that no
// comma is left at the end. The two functions below do the same for a part of the rules.
std::string allRuleIds(const RuleRegistry &registry)
{
    std::string list;
    for (const Rule *rule : registry)
        list += (list.empty() ? "" : ", ") + std::string(rule->id);
    return list;
}

std::string offByDefaultIds(const RuleRegistry &registry)
{
    std::string list;
    for (const Rule *rule : registry)
        if (!rule->onByDefault)
            list += (list.empty() ? "" : ", ") + std::string(rule->id);
    return list;
}

// Feeds the exit status paragraph of the help, which has to name the rules whose findings leave
// the status alone.
std::string notCountingIds(const RuleRegistry &registry)
{
    std::string list;
    for (const Rule *rule : registry)
        if (!rule->countsForExit)
            list += (list.empty() ? "" : ", ") + std::string(rule->id);
    return list;
}

// The rules a --disable or --enable value names; `byName` gets those named one by one.
RuleSet rulesNamed(const RuleRegistry &registry, const std::string &option, const std::string &value,
                   RuleSet *byName = nullptr)
{
    RuleSet rules;
    std::size_t start = 0;
    for (;;) {
        // For "a,b" the first round finds the comma at 1, takes "a" and sets start to 2; the
        // second finds none, takes "b" and returns. An empty piece, as after the comma in "a,", is
        // looked up like any other name, not skipped.
        const std::size_t comma = value.find(',', start);
        const std::string id = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const Rule *rule = registry.find(id);
        // "all" is special to --enable; with --disable it is looked up as a rule id like any
        // other.
        if (id == "all" && option == "--enable")
            rules |= registry.all();
        else if (!rule)
            throw UsageError(option + ": unknown rule \"" + id + "\" (the rules: " + allRuleIds(registry) + ")");
        else
            rules.add(rule);
        // "all" leaves byName as it was, so checkCombination() can tell a rule the user named from
        // one that came with the rest.
        if (rule && byName)
            byName->add(rule);
        if (comma == std::string::npos)
            return rules;
        start = comma + 1;
    }
}

std::size_t jobCount(const std::string &value)
{
    std::size_t jobs = 0;
    // std::stoul alone would take a leading blank or sign and stop at the first other character,
    // so "4x" would pass as 4. Six digits at most also keep the number within range, which stoul
    // would otherwise answer with an exception that is no UsageError.
    const bool digits = !value.empty() && value.size() <= 6
        && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits)
        jobs = std::stoul(value);
    // Zero stands both for a value that failed the check above and for a typed "0" or "000", so
    // one test refuses them all; "007" passes as 7.
    if (jobs == 0)
        throw UsageError("--jobs takes a whole number from 1 to 999999, not \"" + value + "\"");
    return jobs;
}

// Parsing and --help both read this table.
constexpr OptionEntry<CommandLine> kOptions[] = {
    {"--format", "FORMAT",
     "text (default): the report tree, one node per line, indented two\n"
     "blanks per level, then the two counters; several maps each headed\n"
     "by \"==> FILE <==\".\n"
     "json: one object {\"primitives\": N, \"unbound\": N, \"fixObjId\": B,\n"
     "\"tree\": [{\"text\": T, \"children\": [...]}, ...], \"findings\": [...]};\n"
     "each finding {\"rule\", \"level\", \"message\", \"locations\": [{\"kind\",\n"
     "\"view\", \"objectId\", \"type\", \"typeName\", \"tag\", \"x\", \"y\", [\"width\",\n"
     "\"height\",] \"line\", \"column\"}]}. Several maps: an array of such\n"
     "objects, each led by \"file\" ({\"file\", \"error\"} for a failed map).\n"
     "sarif: a SARIF 2.1.0 log, one run with every map's results.\n"
     "lines: one line per primitive or view involved,\n"
     "  FILE:LINE:COL: warning: MESSAGE (view V, object ID, tag T) [rule-id]\n"
     "a place whose line is not known is given as 1:1.\n"
     "html: one self-contained page, a section per map, with the report\n"
     "tree, the counts and a findings table to sort and filter.",
     [](CommandLine &o, const std::string &v) { o.format = formatNamed(v); }},
    {"--summary", nullptr, "the counts per rule only (\"rule-id: N\"; JSON {\"counts\": {...}}).",
     [](CommandLine &o, const std::string &) { o.summary = true; }},
    {"--log", nullptr, "with --format json: add \"log\", the hidden log (the first line is \"mmo1\").",
     [](CommandLine &o, const std::string &) { o.log = true; }},
    {"--disable", "RULES", "leave out these rules (comma-separated): they neither print nor count.",
     [](CommandLine &o, const std::string &v) { o.disabled |= rulesNamed(o.registry, "--disable", v); }},
    {"--enable", "RULES",
     "also check these rules, off by default (comma-separated; \"all\" for\n"
     "every rule): their sections follow the others in the report.",
     [](CommandLine &o, const std::string &v) { o.enabled |= rulesNamed(o.registry, "--enable", v, &o.enabledByName); }},
    {"--write-baseline", "F",
     "record the findings shown in F (by map, rule, view, object id and tag,\n"
     "and how often, not by line, so edits elsewhere keep it valid); maps\n"
     "are named relative to F's folder. F is replaced as one step.\n"
     "With several maps, F holds all of them. F must be a new file or an\n"
     "earlier baseline: a map of the call, another file, a folder, a device\n"
     "or a pipe is refused before anything is read or written.",
     [](CommandLine &o, const std::string &v) { o.writeBaseline = v; }},
    {"--baseline", "F",
     "compare with the findings recorded in F: each finding is marked new\n"
     "or known (\"new\"/\"known\" lines after the text report, \"(new)\"/\"(known)\"\n"
     "in lines, \"baseline\" in JSON, baselineState in SARIF, a column in HTML)\n"
     "and only new ones count for the exit status.",
     [](CommandLine &o, const std::string &v) { o.baseline = v; }},
    {"--dry-run", nullptr,
     "analyse only: the clean-up of faulty view references is not saved\n"
     "and no backup is written; with --fix-ids, FILE is not changed. A map\n"
     "from standard input, a pipe or a device is read once and always\n"
     "analysed only.",
     [](CommandLine &o, const std::string &) { o.dryRun = true; }},
    {"--fix-ids", nullptr,
     "first give every repeated, empty or missing object identifier in\n"
     "FILE a fresh GUID (the FixObjID repair, after a backup beside the\n"
     "map; the count and a line per identifier go to standard error),\n"
     "then run.",
     [](CommandLine &o, const std::string &) { o.fixIds = true; }},
    {"--jobs", "N",
     "analyse at most N maps at once (default: the number of cores). Each\n"
     "map's report is written as soon as it and those before it are done,\n"
     "and its run is let go then, so memory grows with N, not with the\n"
     "number of maps.",
     [](CommandLine &o, const std::string &v) { o.jobs = jobCount(v); }},
    {"--signals", nullptr,
     "print the signal index instead of the report: one row per use\n"
     "(signal, type GUID, type name, view), CSV, or JSON with --format json.",
     [](CommandLine &o, const std::string &) { o.signalsWanted = true; }},
    {"--version", nullptr, "print mapcheck's version.", nullptr},
    {"--help", nullptr, "show this text.", nullptr},
    {"-h", nullptr, nullptr, nullptr}, // --help, unlisted
};

// Characters, not bytes, as a terminal shows UTF-8 text.
std::size_t shownWidth(std::string_view text)
{
    // In UTF-8 every byte of a character after its first has the form 10xxxxxx, which the mask
    // turns into 0x80. Counting the other bytes counts the characters: "на" is four bytes and
    // gives 2.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Words of `text` after `lead`, wrapped at the width of the help's other lines.
void appendWrapped(std::string &out, const std::string &indent, std::string lead, const std::string &text)
{
    constexpr std::size_t kWidth = 88;
    std::string line = std::move(lead);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        const std::string word = text.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        start = blank == std::string::npos ? text.size() : blank + 1;
        // A line no longer than the indent holds no word yet, so a word wider than the limit goes
        // on it whole instead of leaving an empty line behind. With 80 characters on the line a
        // word of 7 still fits (80 + 1 + 7 = 88), and one of 8 starts a new line.
        if (line.size() > indent.size() && shownWidth(line) + 1 + shownWidth(word) > kWidth) {
            out += line + '\n';
            line = indent;
        } else if (line.size() > indent.size()) {
            line += ' ';
        }
        line += word;
    }
    // The loop writes a line only when the next word does not fit, so the last one, or the lead
    // alone when the text is empty, is written here.
    out += line + '\n';
}

} // namespace

std::string usageText(const RuleRegistry &registry)
{
    // Shared by the options' help and the wrapped rule lists, so that both start in the same
    // column.
    static constexpr std::size_t kHelpColumn = 22;
    const std::string indent(kHelpColumn, ' ');
    std::string text = kUsageIntro;
    for (const OptionEntry<CommandLine> &option : kOptions) {
        if (option.help)
            appendOptionHelp(text, option.name, option.value, option.help, kHelpColumn);
        // The lists come from the registry rather than the table's fixed text, so a rule added
        // there shows up in the help by itself. They must follow directly on their option's help,
        // hence the tests by name inside the loop.
        if (std::string_view(option.name) == "--disable")
            appendWrapped(text, indent, indent + "Rules:", allRuleIds(registry) + ".");
        if (std::string_view(option.name) == "--enable")
            appendWrapped(text, indent, indent + "Off by default:", offByDefaultIds(registry) + ".");
    }
    text += kUsageNotes;
    // No indent and no lead: this paragraph starts at the left edge, and its first word gets no
    // blank before it.
    appendWrapped(text, "", "",
                  "Exit status: 0 the run completed and every section of \"Обнаруженные неточности\" that it checked "
                  "is 0, but those of the rules that do not count (" + notCountingIds(registry)
                      + "); rules left out by --disable, and with --baseline known findings, are not counted;");
    return text + kUsageExitStatus;
}

namespace {

// Combinations that cannot mean anything are refused rather than half-honoured.
void checkCombination(const CommandLine &o)
{
    const bool jsonOrText = o.format == OutputFormat::Json || o.format == OutputFormat::Text;
    if (o.log && o.format != OutputFormat::Json)
        throw UsageError("--log adds the hidden log to JSON output; use it with --format json");
    if (o.log && o.summary)
        throw UsageError("--log and --summary do not go together");
    // Asks enabledByName, not enabled: "--enable all --disable X" is accepted and means every rule
    // but X, while naming X in both contradicts itself.
    for (const Rule *rule : o.registry)
        if (o.enabledByName.contains(rule) && o.disabled.contains(rule))
            throw UsageError("--enable and --disable both name the rule \"" + std::string(rule->id) + "\"");
    if (o.summary && !jsonOrText)
        throw UsageError("--summary prints text or JSON; use it with --format text or json");
    // A second read would find the input already at its end.
    if (std::count(o.files.begin(), o.files.end(), "-") > 1)
        throw UsageError("standard input (-) can be read only once");
    if (o.fixIds && std::count(o.files.begin(), o.files.end(), "-"))
        throw UsageError("--fix-ids rewrites the map file; a map from standard input cannot be rewritten");
    // --dry-run and --jobs are not refused with --signals. The single file may be the default one,
    // which is filled in before this check.
    if (o.signalsWanted) {
        if (!jsonOrText)
            throw UsageError("--signals prints CSV or JSON; use it with --format text or json");
        if (o.files.size() > 1)
            throw UsageError("--signals takes one map file");
        if (o.summary || o.log || o.baseline || o.writeBaseline || !o.disabled.empty() || !o.enabled.empty()
            || o.fixIds)
            throw UsageError("--signals prints the signal index only; it does not go with --summary, --log, "
                             "--baseline, --write-baseline, --disable, --enable or --fix-ids");
    }
}

} // namespace

// Gives one of three results: output for --version and --help, error with its exit code, or
// options. The options are moved into the result only after the last check, so a refused call
// carries none.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, std::string_view defaultFile,
                                   const RuleRegistry &registry)
{
    ParsedCommandLine parsed;
    CommandLine options;
    // Must come before parsing, because the functions of --disable and --enable look their rules
    // up in this registry.
    options.registry = registry;
    try {
        const std::string printed = parseOptions<CommandLine>(kOptions, arguments, options, options.files);
        // Returns before checkCombination(), so a call for the help or the version is answered
        // even beside options that do not go together.
        if (!printed.empty()) {
            parsed.output = printed == "--version" ? "mapcheck " + std::string(toolVersion()) + "\n" : usageText(registry);
            return parsed;
        }
        // Filled in before the check, so that the rules about files see the map that will really
        // be used.
        if (options.files.empty())
            options.files.emplace_back(defaultFile);
        checkCombination(options);
    } catch (const UsageError &e) {
        // The message can quote an argument just as it was typed, so it is escaped before it is
        // shown.
        parsed.error = "mapcheck: " + escapedText(e.what()) + " (see --help)\n";
        parsed.exitCode = 2;
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

} // namespace mapanalyzer
