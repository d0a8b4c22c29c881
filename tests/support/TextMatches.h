#pragma once
#include <string>
#include <vector>

namespace mapanalyzer {

// Group `group` of every match of `pattern` in `text` (UTF-8), in order. For pages of
// megabytes: std::regex recurses once per character matched and runs out of stack there.
std::vector<std::string> matchesOf(const std::string &text, const char *pattern, int group = 1);

// `text` with every match of `pattern` replaced by `replacement`.
std::string replacedMatches(const std::string &text, const char *pattern, const char *replacement);

} // namespace mapanalyzer
