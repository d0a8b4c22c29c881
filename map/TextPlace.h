#pragma once
#include <cstdint>

namespace mapanalyzer {

// Where a start tag stands in a map's text: 1-based line and column, columns in characters;
// {0, 0} when unknown.
struct TextPlace {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
};

} // namespace mapanalyzer
