/*
 * Converts between the number texts of a map and C++ numbers, failing with a MapError that quotes
 * the text as given. Coordinates pass a strict grammar check before std::from_chars converts them,
 * and truncateMapFloat tries a cheap path for short whole numbers first. Integers follow a
 * separate path that accepts neither a decimal point nor an exponent.
 */
#include "map/MapNumbers.h"

#include "map/MapError.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace mapanalyzer {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// optional sign, digits with an optional fraction ("5." and ".5" count), optional exponent
bool isDecimalNumber(std::string_view s)
{
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++fracDigits;
    }
    // "." or "-" alone has a point or sign but no digit, so it is no number.
    if (intDigits + fracDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    // Anything left over, such as a blank, a unit or a second point, refuses the whole text.
    return i == s.size();
}

// Names the value as the map holds it, comma and all, so that it can be found there.
[[noreturn]] void throwFloatError(std::string_view text)
{
    const std::string value(text);
    throw subjectError(MapErrorKind::NotANumber, "'" + value + "' is not a valid floating point value", value);
}

std::string normalise(std::string_view text)
{
    // Every comma becomes a point, so "1,234.5" turns into "1.234.5" and is then refused for its
    // second point rather than read as thousands.
    std::string s(text);
    for (char &c : s)
        if (c == ',')
            c = '.';
    return s;
}

// Whole numbers of up to nine digits, nearly every coordinate in a map, read without the
// general grammar: they always fit in 32 bits and truncate to themselves.
std::optional<std::int32_t> shortWholeNumber(std::string_view text)
{
    const std::size_t first = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const std::size_t digits = text.size() - first;
    if (digits == 0 || digits > 9)
        return std::nullopt;
    // Nine digits reach 999999999 at most, so the sum below cannot overflow. "-042" gives 42 here
    // and -42 on return.
    std::int32_t value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return text[0] == '-' ? -value : value;
}

} // namespace

double parseMapFloat(std::string_view text)
{
    const std::string s = normalise(text);
    // This must come before the conversion: std::from_chars would also take "inf" and "nan".
    if (!isDecimalNumber(s))
        throwFloatError(text);
    std::string_view digits = s;
    // std::from_chars accepts a leading minus but no plus.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        throwFloatError(text);
    return value;
}

std::int32_t truncateMapFloat(std::string_view text)
{
    if (const std::optional<std::int32_t> whole = shortWholeNumber(text))
        return *whole;
    // Truncating before the range test lets "2147483647.9" pass as 2147483647, while "2147483648"
    // fails. The test must precede the cast, which is undefined for a value that does not fit.
    const double value = std::trunc(parseMapFloat(text));
    if (!(value >= -2147483648.0 && value <= 2147483647.0))
        throwFloatError(text);
    return static_cast<std::int32_t>(value);
}

std::int32_t parseMapInteger(std::string_view text)
{
    if (text.empty())
        throw kindError(MapErrorKind::NoNumber, "Could not convert variant of type (Null) into type (Integer)");
    std::string_view digits = text;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A lone "+" leaves no digits, and testing that first keeps front() off an empty view. "12.5"
    // stops at the point, short of the end. In "+-5" the plus is already gone and "-5" would
    // convert, so the last test refuses the double sign.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()
        || (text.front() == '+' && digits.front() == '-'))
        throw subjectError(MapErrorKind::NotAnInteger, "Could not convert variant of type (String) into type (Integer)",
                           std::string(text));
    return value;
}

std::string formatMapFloat(double value)
{
    char buf[64];
    // Fifteen digits hide binary rounding: 0.1 + 0.2 prints as 0.3. From 1e15 upward the exponent
    // form appears, as in "1e+15".
    std::snprintf(buf, sizeof buf, "%.15g", value);
    return buf;
}

} // namespace mapanalyzer
