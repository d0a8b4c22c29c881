#pragma once
#include <string>
#include <vector>

namespace mapanalyzer {

// `mapcheck diff`: the arguments after "diff" in, the exit status out (0 no new findings,
// 1 new findings, 2 an error); the output goes to standard output, messages to standard error.
int runDiffCommand(const std::vector<std::string> &arguments);

} // namespace mapanalyzer
