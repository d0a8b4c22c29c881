#pragma once
#include "analysis/Finding.h"

#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// Appends `text` as one tab-separated field: a backslash escapes tabs, line breaks and itself.
// Appended in runs, as a field may be a tag of many megabytes.
void appendField(std::string &out, std::string_view text);

// What a finding involves, as baselines record it and comparisons match it: one entry per
// place (rule, view, object id, tag), repeats kept, as a finding that names one primitive
// twice needs it twice; a finding without places is known by its text. Sorted.
std::vector<std::string> identityEntries(const Finding &finding);

} // namespace mapanalyzer
