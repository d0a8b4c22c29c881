/*
 * Pins down how number texts in a map are read and written: the accepted grammar, the 32-bit
 * limits and the exact error wording. Tables of texts are run through each parser, with errorOf
 * turning a thrown MapError into its message so that success and failure can sit in one table. The
 * last test closes the circle by parsing what formatMapFloat wrote.
 */
#include "map/MapError.h"
#include "map/MapNumbers.h"

#include <gtest/gtest.h>

#include <string>

namespace mapanalyzer {
namespace {

// An empty result means nothing was thrown, so comparing with a non-empty message also proves that
// the call failed. Only MapError is caught; another exception type would escape and fail the test.
template <class F> std::string errorOf(F &&f)
{
    try {
        f();
    } catch (const MapError &e) {
        return e.what();
    }
    return "";
}

std::string floatError(const std::string &shown)
{
    return "'" + shown + "' is not a valid floating point value";
}

// When shown is set, value is not looked at, so the failing rows carry 0 as filler.
struct FloatCase {
    const char *text;
    double value;
    const char *shown; // non-null: the text fails and the message quotes this, as the map holds it
};

// Point and comma both work as the decimal separator, but only one may appear. Digits may be
// missing on one side of it, not on both, and an exponent needs digits of its own. Spaces, hex,
// inf and nan are refused, as is 1e400, which is beyond the range of a double.
const FloatCase kFloatCases[] = {
    {"12.5", 12.5, nullptr},
    {"12,5", 12.5, nullptr},
    {"-0,25", -0.25, nullptr},
    {"5.", 5, nullptr},
    {".5", 0.5, nullptr},
    {",5", 0.5, nullptr},
    {"+1e3", 1000, nullptr},
    {"1E-2", 0.01, nullptr},
    {"007", 7, nullptr},
    {"1e", 0, "1e"},
    {"1e+", 0, "1e+"},
    {".", 0, "."},
    {"-", 0, "-"},
    {"", 0, ""},
    {" 5", 0, " 5"},
    {"5 ", 0, "5 "},
    {"1,2.5", 0, "1,2.5"},
    {"1,2,5", 0, "1,2,5"},
    {"1.2.5", 0, "1.2.5"},
    {"inf", 0, "inf"},
    {"-INF", 0, "-INF"},
    {"nan", 0, "nan"},
    {"0x10", 0, "0x10"},
    {"1e400", 0, "1e400"},
    {"+-1", 0, "+-1"},
    {"12px", 0, "12px"},
};

TEST(MapNumbers, ParseMapFloatGrammar)
{
    for (const FloatCase &c : kFloatCases) {
        if (c.shown)
            EXPECT_EQ(errorOf([&] { parseMapFloat(c.text); }), floatError(c.shown)) << "'" << c.text << "'";
        else
            EXPECT_DOUBLE_EQ(parseMapFloat(c.text), c.value) << "'" << c.text << "'";
    }
}

// The fraction is dropped before the range is checked: 2147483647.9 becomes 2147483647 and passes,
// while 2147483648 is one too many. Cutting goes toward zero, so -3.9 gives -3, not -4.
TEST(MapNumbers, TruncateMapFloatTowardZeroWithin32Bits)
{
    // The lowest value is written as -2147483647 - 1 because 2147483648 does not fit a 32-bit int
    // before the minus is applied.
    struct Case {
        const char *text;
        std::int32_t value;
        bool fails;
    } cases[] = {
        {"12.7", 12, false},
        {"-3.9", -3, false},
        {"-0,5", 0, false},
        {"100,4", 100, false},
        {"2147483647.9", 2147483647, false},
        {"-2147483648.9", -2147483647 - 1, false},
        {"2147483648", 0, true},
        {"-2147483649", 0, true},
        {"1e300", 0, true},
        {"1,2.5", 0, true},
        // whole numbers, read on their own short path
        {"0", 0, false},
        {"+5", 5, false},
        {"-0", 0, false},
        {"007", 7, false},
        {"-123456789", -123456789, false},
        {"999999999", 999999999, false},
        {"2147483647", 2147483647, false},
        {"-2147483648", -2147483647 - 1, false},
        {"+", 0, true},
        {"-", 0, true},
        {"+-5", 0, true},
        {"5 ", 0, true},
        {" 5", 0, true},
        {"12a", 0, true},
    };
    for (const auto &c : cases) {
        if (c.fails)
            EXPECT_NE(errorOf([&] { truncateMapFloat(c.text); }).find("is not a valid floating point value"),
                      std::string::npos)
                << c.text;
        else
            EXPECT_EQ(truncateMapFloat(c.text), c.value) << c.text;
    }
    // The rows above look only for the common part of the message. This one compares all of it,
    // and shows that the quoted number keeps its comma.
    EXPECT_EQ(errorOf([] { truncateMapFloat("2147483648,5"); }), floatError("2147483648,5"));
}

// Stricter than the float reader: no separator, exponent or hex, even where the value would be
// whole, as in "1.0" or "1e3". An empty text is reported as Null, any other bad text as String, so
// the two messages must not be merged.
TEST(MapNumbers, ParseMapIntegerDecimalOnly)
{
    const std::string nullError = "Could not convert variant of type (Null) into type (Integer)";
    const std::string stringError = "Could not convert variant of type (String) into type (Integer)";
    // A null error pointer marks a row that must parse; otherwise it points to the message
    // expected.
    struct Case {
        const char *text;
        std::int32_t value;
        const std::string *error;
    } cases[] = {
        {"0", 0, nullptr},
        {"42", 42, nullptr},
        {"-42", -42, nullptr},
        {"2147483647", 2147483647, nullptr},
        {"-2147483648", -2147483647 - 1, nullptr},
        {"", 0, &nullError},
        {"2147483648", 0, &stringError},
        {"-2147483649", 0, &stringError},
        {"1.0", 0, &stringError},
        {"1,0", 0, &stringError},
        {" 1", 0, &stringError},
        {"1 ", 0, &stringError},
        {"+", 0, &stringError},
        {"-", 0, &stringError},
        {"+-1", 0, &stringError},
        {"0x1F", 0, &stringError},
        {"1e3", 0, &stringError},
    };
    for (const auto &c : cases) {
        if (c.error)
            EXPECT_EQ(errorOf([&] { parseMapInteger(c.text); }), *c.error) << "'" << c.text << "'";
        else
            EXPECT_EQ(parseMapInteger(c.text), c.value) << c.text;
    }
}

// The sum 0.1 + 0.2 is stored as roughly 0.30000000000000004, and 15 digits are few enough to hide
// that tail. Whole numbers get no decimal point.
TEST(MapNumbers, FormatMapFloatShortestWithPoint)
{
    EXPECT_EQ(formatMapFloat(12.5), "12.5");
    EXPECT_EQ(formatMapFloat(3), "3");
    EXPECT_EQ(formatMapFloat(-0.25), "-0.25");
    EXPECT_EQ(formatMapFloat(0.1 + 0.2), "0.3") << "rounded to 15 significant digits";
    EXPECT_EQ(formatMapFloat(123456789.125), "123456789.125");
    // These values need far fewer than 15 significant digits, so the rounding loses nothing and
    // they survive the round trip.
    for (double v : {12.5, -3.75, 0.001, 98765.4321})
        EXPECT_DOUBLE_EQ(parseMapFloat(formatMapFloat(v)), v) << "a written value reads back";
}

} // namespace
} // namespace mapanalyzer
