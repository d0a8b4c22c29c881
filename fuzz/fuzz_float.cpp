// Coordinate and integer texts: the conversions either give a number or fail with MapError;
// a parsed float is finite, truncation agrees with it, and a formatted value parses again.
#include "FuzzCheck.h"
#include "map/MapError.h"
#include "map/MapNumbers.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

using namespace mapanalyzer;

namespace {

// Turns a MapError into an empty result. Any other exception passes through and ends the fuzz run
// as a finding.
template <class F> auto attempt(F &&f) -> std::optional<decltype(f())>
{
    try {
        return f();
    } catch (const MapError &e) {
        FUZZ_CHECK(*e.what() != '\0', "an empty error message");
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    const std::optional<double> value = attempt([&] { return parseMapFloat(text); });
    const std::optional<std::int32_t> truncated = attempt([&] { return truncateMapFloat(text); });
    // The value is dropped: this call only checks that a refusal comes as a MapError with a
    // message.
    attempt([&] { return parseMapInteger(text); });

    if (!value) {
        FUZZ_CHECK(!truncated, "truncateMapFloat accepted what parseMapFloat refused");
        return 0;
    }
    FUZZ_CHECK(std::isfinite(*value));
    const double whole = std::trunc(*value);
    // The range is tested after truncation, so 2147483647.9 fits as 2147483647 and -2147483648.5
    // fits as -2147483648, while 2147483648.0 does not.
    const bool fits = whole >= -2147483648.0 && whole <= 2147483647.0;
    FUZZ_CHECK(fits == truncated.has_value());
    if (truncated)
        FUZZ_CHECK(static_cast<double>(*truncated) == whole);

    // Only parsing again is required; the two numbers are not compared, so formatting may round.
    const std::string formatted = formatMapFloat(*value);
    const std::optional<double> again = attempt([&] { return parseMapFloat(formatted); });
    FUZZ_CHECK(again.has_value(), "a formatted value does not parse: %s", formatted.c_str());
    return 0;
}
