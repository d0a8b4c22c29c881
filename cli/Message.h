#pragma once
#include <string>
#include <string_view>

namespace mapanalyzer {

// One line for standard error in mapcheck's one form, "TOOL: FILE: TEXT" or "TOOL: TEXT", the
// file named once. Whatever comes from outside (a map, a baseline, a file name, the system) is
// escaped on its way in, so that nothing raw reaches a terminal; mapcheck's own words pass
// unchanged.
class Message {
public:
    // "mapcheck", or "mapcheck diff" for everything `mapcheck diff` says.
    explicit Message(std::string_view tool);

    // The file the message is about, written once after the tool.
    Message &about(std::string_view file);
    // A text: mapcheck's own words, or a value, an error or a name from outside. An error that
    // quotes the file the message is about ("cannot read \"a.conf\": ...") leaves the quote out
    // ("cannot read: ..."): the file is named once.
    Message &text(std::string_view text);
    // A file name inside the text, with the platform's separators as the file's heading has.
    Message &name(std::string_view file);

    // The line, with its line end.
    std::string line() const { return line_ + '\n'; }

private:
    std::string line_;
    std::string file_;
    bool textBegun_ = false;
};

// The usual messages: "TOOL: FILE: TEXT" and "TOOL: TEXT".
std::string fileMessage(std::string_view tool, std::string_view file, std::string_view text);
std::string toolMessage(std::string_view tool, std::string_view text);

} // namespace mapanalyzer
