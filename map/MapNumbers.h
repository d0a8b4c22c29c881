#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace mapanalyzer {

// Coordinate text to a number: "," and "." both serve as the decimal point.
// Throws "'%s' is not a valid floating point value" with the text as given.
double parseMapFloat(std::string_view text);

// A coordinate truncated toward zero; values that do not fit 32 bits fail like parseMapFloat.
std::int32_t truncateMapFloat(std::string_view text);

// Signed 32-bit decimal; empty text and non-integers fail with the conversion errors.
std::int32_t parseMapInteger(std::string_view text);

// Shortest form with at most 15 significant digits, "." as separator, no trailing zeros.
std::string formatMapFloat(double value);

} // namespace mapanalyzer
