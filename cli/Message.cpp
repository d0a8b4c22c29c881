/*
 * Builds one line by appending: about() adds the heading and remembers the file, then text() and
 * name() add pieces, each escaped as it arrives.
 */
#include "cli/Message.h"

#include "map/MapPath.h"
#include "output/TextEscape.h"

namespace mapanalyzer {

namespace {

// The text without ` "SPELLING"` for either spelling of the file the engine may quote: as
// given, or with its backslashes made separators.
std::string withoutQuoted(std::string text, const std::string &file)
{
    // An empty name would make the search erase every ` ""` from the text.
    if (file.empty())
        return text;
    for (const std::string &spelling : {file, localPath(file).toStdString()}) {
        const std::string quoted = " \"" + spelling + "\"";
        for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at))
            text.erase(at, quoted.size());
    }
    return text;
}

} // namespace

Message::Message(std::string_view tool) : line_(tool) {}

Message &Message::about(std::string_view file)
{
    // Kept unescaped for text() to match against, so about() must come before it.
    file_ = file;
    line_ += ": " + escapedFileName(file);
    return *this;
}

Message &Message::text(std::string_view text)
{
    // Only the first piece gets the colon; later ones join directly and bring their own
    // separators.
    if (!textBegun_)
        line_ += ": ";
    textBegun_ = true;
    // The quote is removed before escaping, which could change the name so that it no longer
    // matches.
    line_ += escapedText(withoutQuoted(std::string(text), file_));
    return *this;
}

Message &Message::name(std::string_view file)
{
    if (!textBegun_)
        line_ += ": ";
    textBegun_ = true;
    line_ += escapedFileName(file);
    return *this;
}

std::string fileMessage(std::string_view tool, std::string_view file, std::string_view text)
{
    return Message(tool).about(file).text(text).line();
}

std::string toolMessage(std::string_view tool, std::string_view text)
{
    return Message(tool).text(text).line();
}

} // namespace mapanalyzer
