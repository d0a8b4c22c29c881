#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mapanalyzer {

// One of the two counters under the map's path: its caption and its value.
struct RunCounter {
    std::string_view caption;
    std::string value;
};

// The counters as the window shows them and the text and HTML reports write them: the map's
// primitives, then those of them with an unbound tag. Worded here only.
std::array<RunCounter, 2> runCounters(std::int64_t primitives, std::int64_t unbound);

} // namespace mapanalyzer
