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
// Valid UTF-8 on one line: line breaks, tabs and other control characters become blanks.
std::string oneLine(std::string_view text);

} // namespace mapanalyzer
