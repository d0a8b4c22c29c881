#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace mapanalyzer {

// Coordinate text to a number: "," and "." both serve as the decimal point.
// Throws "'%s' is not a valid floating point value" (with the normalised text).
double ParseMapFloat(std::string_view text);

// A coordinate truncated toward zero; values that do not fit 32 bits fail like ParseMapFloat.
std::int32_t TruncateMapFloat(std::string_view text);

// Signed 32-bit decimal; empty text and non-integers fail with the conversion errors.
std::int32_t ParseMapInteger(std::string_view text);

// Shortest form with at most 15 significant digits, "." as separator, no trailing zeros.
std::string FormatMapFloat(double value);

} // namespace mapanalyzer
