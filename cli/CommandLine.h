#pragma once
#include "output/MapReport.h"

#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

enum class OutputFormat { Text, Json, Sarif, Lines, Html };

// What one mapcheck call was asked to do.
struct CommandLine {
    OutputFormat format = OutputFormat::Text;
    bool summary = false;
    bool log = false;
    bool dryRun = false;
    bool fixIds = false;
    bool signalsWanted = false;
    std::size_t jobs = 0; // maps analysed at once; 0: as many as there are cores
    RuleRegistry registry = RuleRegistry::builtIn(); // the rules the options name
    RuleSet disabled;
    RuleSet enabled; // rules off by default that were asked for
    RuleSet enabledByName; // those --enable named one by one, not as "all"
    std::optional<std::string> baseline;
    std::optional<std::string> writeBaseline;
    std::vector<std::string> files; // "-" stands for standard input

    // The rules each run checks.
    RuleSet rules() const { return registry.defaults() | enabled; }
};

// The name mapcheck shows for the map read from standard input.
inline constexpr const char *kStandardInputName = "<stdin>";

// The outcome of reading the arguments: options to run with, or a text to print and the
// status to exit with (usage or version on standard output with 0, a message for standard
// error with 2).
struct ParsedCommandLine {
    std::optional<CommandLine> options;
    std::string output;
    std::string error;
    int exitCode = 0;
};

// `registry`: the rules --disable and --enable know and --help lists.
ParsedCommandLine parseCommandLine(const std::vector<std::string> &arguments, std::string_view defaultFile,
                                   const RuleRegistry &registry = RuleRegistry::builtIn());

// What --help prints, the rules as `registry` lists them.
std::string usageText(const RuleRegistry &registry);

} // namespace mapanalyzer
