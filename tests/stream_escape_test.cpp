// Texts escaped straight into the output stream: the same bytes as the escaped copies that were
// made before, for the texts that are hard to get right.
#include "output/StreamEscape.h"
#include "output/TextEscape.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

namespace mapanalyzer {
namespace {

std::string hex(const std::string &bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

// A text is escaped without a copy when the check finds nothing to repair, so it must agree
// with the repair exactly.
TEST(Utf8Check, AgreesWithTheRepairOnTrickySequences)
{
    const std::string cases[] = {
        "", "plain", "Дверь", "\xf0\x9f\x98\x80", "\xef\xbb\xbf" "byte order mark first", "a\xef\xbb\xbf" "byte order mark later",
        "\xef\xbf\xbf", "\xef\xb7\x90",                           // noncharacters U+FFFF, U+FDD0
        "\xc0\x80", "\xc1\xbf", "\xe0\x9f\xbf", "\xf0\x8f\xbf\xbf", // overlong
        "\xe0\xa0\x80", "\xf0\x90\x80\x80",                       // the shortest three- and four-byte forms
        "\xed\x9f\xbf", "\xed\xa0\x80", "\xed\xbf\xbf",           // before and in the surrogates
        "\xf4\x8f\xbf\xbf", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", // U+10FFFF and past it
        "\xff", "\x80", "a\xbf", "\xe2\x82", "abc\xe2\x82", "\xf0\x9f\x98", "\xe2\x82z", "\xc2",
        std::string("NUL\0inside", 10), "12345678\xe2\x82\xac" "12345678", // past the eight-byte steps
    };
    for (const std::string &text : cases)
        EXPECT_EQ(needsUtf8Repair(text), validUtf8(text) != text) << hex(text);
}

TEST(Utf8Check, AgreesWithTheRepairOnRandomBytes)
{
    // Bytes at the edges of the lead and continuation ranges, so that near-valid sequences abound.
    const unsigned char alphabet[] = {'a',  0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbb, 0xbf, 0xc0, 0xc1,
                                      0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> length(1, 10), pick(0, sizeof alphabet - 1);
    for (int n = 0; n < 50'000; ++n) {
        std::string text(length(random), '\0');
        for (char &c : text)
            c = static_cast<char>(alphabet[pick(random)]);
        ASSERT_EQ(needsUtf8Repair(text), validUtf8(text) != text) << hex(text);
    }
}

TEST(JsonStringWriter, EscapesInEitherStyle)
{
    struct Case {
        std::string text, unicodeStyle, shortStyle;
    };
    const Case cases[] = {
        {"", "\"\"", "\"\""},
        {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")", R"("quote \" backslash \\ slash /")"},
        {"\n\r\t", R"("\n\r\t")", R"("\n\r\t")"},
        {"\b\f", R"("\u0008\u000c")", R"("\b\f")"},
        {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")", R"("\u0001\u001f\u0000")"},
        {"\x7f \xc2\x85 \xe2\x80\xa8", "\"\x7f \xc2\x85 \xe2\x80\xa8\"", "\"\x7f \xc2\x85 \xe2\x80\xa8\""}, // JSON leaves them
        {"Дверь \xf0\x9f\x98\x80", "\"Дверь \xf0\x9f\x98\x80\"", "\"Дверь \xf0\x9f\x98\x80\""},
        {"\xef\xbb\xbf" "DA", R"("DA")", R"("DA")"}, // a leading byte order mark has always been dropped
        {"bad \xff\n", "\"bad \xef\xbf\xbd\\n\"", "\"bad \xef\xbf\xbd\\n\""},
    };
    for (const Case &c : cases) {
        std::ostringstream unicodeStyle, shortStyle;
        writeJsonString(unicodeStyle, c.text);
        writeJsonString(shortStyle, c.text, JsonControlStyle::Short);
        EXPECT_EQ(unicodeStyle.str(), c.unicodeStyle) << hex(c.text);
        EXPECT_EQ(shortStyle.str(), c.shortStyle) << hex(c.text);
        EXPECT_EQ(jsonString(c.text), c.unicodeStyle);
    }
}

// Pieces are one text: a sequence split between them is whole, a broken one repaired as in
// the joined text.
TEST(JsonStringWriter, PiecesAreRepairedAsOneText)
{
    const std::vector<std::vector<std::string_view>> cases = {
        {"euro ", "\xe2\x82", "\xac"}, {"a\xe2", "b"}, {"\xf0\x9f", "\x98", "\x80", "\n"}, {"x", "", "\xff", "y"}, {"\xef\xbb\xbf", "DA"}, {"DA", "\xef\xbb\xbf"}};
    for (const auto &pieces : cases) {
        std::string joined;
        for (std::string_view piece : pieces)
            joined += piece;
        std::ostringstream whole, split;
        writeJsonString(whole, joined);
        switch (pieces.size()) {
        case 2: writeJsonString(split, {pieces[0], pieces[1]}); break;
        case 3: writeJsonString(split, {pieces[0], pieces[1], pieces[2]}); break;
        default: writeJsonString(split, {pieces[0], pieces[1], pieces[2], pieces[3]});
        }
        EXPECT_EQ(split.str(), whole.str()) << hex(joined);
    }
}

} // namespace
} // namespace mapanalyzer
