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
// One CSV field, quoted only when it has to be. A field that a spreadsheet would take for a
// formula (it starts with "=", "+", "-", "@", a tab or a carriage return) is led by an apostrophe.
std::string csvField(const std::string &text);
// The text as writeEscapedText writes it: what a terminal or a text report may show.
std::string escapedText(std::string_view text);
// The file name as writeEscapedFileName writes it.
std::string escapedFileName(std::string_view file);
// A file name with the platform's separators, as an editor there opens it.
std::string platformPath(std::string path);
// The file of a FILE:LINE:COL place: escaped, with the platform's separators.
std::string escapedPlaceFile(std::string_view file);

} // namespace mapanalyzer
