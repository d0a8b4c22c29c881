#pragma once
#include "output/DiffSections.h"

#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

// What `mapcheck diff` was asked: the two maps (or one map and its newest backup), the
// format and the sections shown.
struct DiffOptions {
    enum class Format { Text, Json, Lines, Html };
    Format format = Format::Text;
    DiffSections sections;
    bool backup = false;            // files holds the one map, compared with its newest backup
    std::vector<std::string> files; // OLD NEW, or MAP with --backup
};

struct ParsedDiffOptions {
    std::optional<DiffOptions> options; // absent: print `output` and `error`, end with exitCode
    std::string output;
    std::string error;
    int exitCode = 0;
};

// The arguments after "diff".
ParsedDiffOptions parseDiffOptions(const std::vector<std::string> &arguments);

} // namespace mapanalyzer
