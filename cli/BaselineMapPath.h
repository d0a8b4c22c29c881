#pragma once
#include <string>

namespace mapanalyzer {

// How a baseline names a map: its path relative to the baseline file's folder, with `/`
// between names on every system, so that a baseline and its maps can move together; "-" for
// standard input.
std::string baselineMapPath(const std::string &baselineFile, const std::string &mapArgument);

} // namespace mapanalyzer
