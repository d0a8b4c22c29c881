#pragma once
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

namespace mapanalyzer {

// Whether validUtf8 would change the text: anything but well-formed UTF-8 (overlong forms,
// surrogates and code points past U+10FFFF are not), and a leading byte order mark, which it drops.
bool needsUtf8Repair(std::string_view text);

// A text as valid UTF-8 without copying it when it already is (the usual case); otherwise a
// copy with invalid sequences replaced as validUtf8 replaces them.
class ValidUtf8Text {
public:
    explicit ValidUtf8Text(std::string_view text);
    ValidUtf8Text(const ValidUtf8Text &) = delete;
    ValidUtf8Text &operator=(const ValidUtf8Text &) = delete;

    std::string_view view() const { return text_; }

private:
    std::string repaired_;
    std::string_view text_;
};

// Writes the text as it is, straight into the stream's buffer: output made of millions of
// small pieces would pay the stream's sentry for each. A short write marks the stream bad.
void writeRaw(std::ostream &out, std::string_view text);

// How a JSON string writes backspace and form feed: "\u0008" and "\u000c" as mapcheck's own
// JSON always has, or "\b" and "\f" as SARIF logs have been written.
enum class JsonControlStyle { Unicode, Short };

// A JSON string literal written straight to the stream; invalid UTF-8 becomes U+FFFD so the
// output always parses. Long texts are never copied on the way.
void writeJsonString(std::ostream &out, std::string_view text, JsonControlStyle style = JsonControlStyle::Unicode);
// One literal of the pieces joined, without joining them unless one holds invalid UTF-8.
void writeJsonString(std::ostream &out, std::initializer_list<std::string_view> pieces,
                     JsonControlStyle style = JsonControlStyle::Unicode);

// The length of the control character at `i` in UTF-8, with its code: C0, DEL, C1
// (U+0080-U+009F) and the Unicode line and paragraph separators, which editors also break
// lines at; 0 for any other character.
std::size_t controlCharacterAt(std::string_view text, std::size_t i, char32_t &code);

// The text with line breaks, tabs and other control characters as escapes, as escapedControls.
void writeEscapedControls(std::ostream &out, std::string_view text);
// Valid UTF-8 on one line, as oneLine.
void writeOneLine(std::ostream &out, std::string_view text);

// For chained output: `out << JsonLiteral{text}` and `out << OneLineText{text}`.
struct JsonLiteral {
    std::string_view text;
};
struct OneLineText {
    std::string_view text;
};
inline std::ostream &operator<<(std::ostream &out, JsonLiteral literal)
{
    writeJsonString(out, literal.text);
    return out;
}
inline std::ostream &operator<<(std::ostream &out, OneLineText line)
{
    writeOneLine(out, line.text);
    return out;
}

} // namespace mapanalyzer
