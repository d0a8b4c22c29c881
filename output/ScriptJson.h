#pragma once
#include <ostream>
#include <string_view>

namespace mapanalyzer {

// Writes the text as a JSON string literal that can stand inside an HTML <script> element:
// besides JSON's own escapes, "<" and ">" are escaped, so neither "</script>" nor "<!--" can
// appear, and invalid UTF-8 becomes U+FFFD. The text is copied to the stream once, in runs.
void writeScriptJsonString(std::ostream &out, std::string_view text);

} // namespace mapanalyzer
