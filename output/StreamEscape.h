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

// A text as a terminal or a text report may show it: valid UTF-8 on one line that cannot move
// the cursor, change the terminal or reorder what follows. C0 and C1 controls, DEL, the line
// and paragraph separators and the bidirectional controls (U+202A-U+202E, U+2066-U+2069)
// become escapes ("\n", "\r", "\t", "\u001b", "\u202e"), a byte that is not UTF-8 "\xff", and
// a backslash "\\", so that the escaped form reads back one way only.
void writeEscapedText(std::ostream &out, std::string_view text);
// A file name so escaped, as it was given, except that a backslash stays one: in a map's name
// it is a folder separator, never the name's own ("..\settings\map.conf" reads as typed).
void writeEscapedFileName(std::ostream &out, std::string_view file);

// For chained output: `out << JsonLiteral{text}` and `out << EscapedText{text}`.
struct JsonLiteral {
    std::string_view text;
};
struct EscapedText {
    std::string_view text;
};
inline std::ostream &operator<<(std::ostream &out, JsonLiteral literal)
{
    writeJsonString(out, literal.text);
    return out;
}
inline std::ostream &operator<<(std::ostream &out, EscapedText text)
{
    writeEscapedText(out, text.text);
    return out;
}

} // namespace mapanalyzer
