#pragma once
#include <string>
#include <string_view>

namespace mapanalyzer {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);
// A JSON string literal; invalid UTF-8 becomes U+FFFD so the output always parses.
std::string jsonString(std::string_view text);
// Text for HTML element content and quoted attribute values.
std::string htmlEscape(std::string_view text);
// One CSV field, quoted only when it has to be.
std::string csvField(const std::string &text);
// Line breaks, tabs and other control characters as escapes ("\n", "\t", "\u0001"), so that the
// text stays on one line; a backslash of the text stays as it is.
std::string escapedControls(std::string_view text);
// Whether escapedControls would change the text.
bool hasControls(std::string_view text);
// Valid UTF-8 on one line: invalid sequences become U+FFFD, control characters escapes.
std::string oneLine(std::string_view text);
// A file name with the platform's separators, as an editor there opens it.
std::string platformPath(std::string path);

} // namespace mapanalyzer
