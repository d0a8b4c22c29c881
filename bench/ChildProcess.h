#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mapanalyzer::bench {

// One child process's run: wall and processor time, its peak resident size, its output's size.
struct ChildSample {
    double seconds = 0;
    double cpuSeconds = 0; // user and system: less swayed by other jobs on a shared machine
    long peakKb = 0;
    std::uintmax_t outputBytes = 0;
    int exitCode = 0;
};

// Runs `arguments` (the program first) with its standard output in `output` and its errors
// discarded; throws when it cannot start or does not exit normally.
ChildSample runChild(const std::vector<std::string> &arguments, const std::string &output);

double median(std::vector<double> values);

// The medians of several runs of one command.
struct ChildMedians {
    double seconds = 0;
    double cpuSeconds = 0;
    double peakKb = 0;
};
ChildMedians mediansOf(const std::vector<ChildSample> &samples);

} // namespace mapanalyzer::bench
