/*
 * Returns escaped copies of text as strings, for JSON, HTML, CSV and display. The JSON and display
 * forms run the stream writers over a string stream, so both ways give the same bytes.
 */
#include "output/TextEscape.h"

#include "output/StreamEscape.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <sstream>

namespace mapanalyzer {

std::string validUtf8(std::string_view text)
{
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    // Decoding to UTF-16 puts U+FFFD in place of invalid sequences and drops a leading byte order
    // mark.
    return QString::fromUtf8(bytes).toStdString();
}

std::string jsonString(std::string_view raw)
{
    std::ostringstream out;
    writeJsonString(out, raw);
    return out.str();
}

std::string htmlEscape(std::string_view raw)
{
    const std::string text = validUtf8(raw);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string csvField(const std::string &raw)
{
    // A spreadsheet may take a cell that starts with one of these as a formula; the apostrophe
    // makes it text. The quoting test comes after it, so =1,2 ends up as "'=1,2".
    const bool formula = !raw.empty() && std::string_view("=+-@\t\r").find(raw.front()) != std::string_view::npos;
    const std::string text = formula ? "'" + raw : raw;
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string escapedText(std::string_view text)
{
    std::ostringstream out;
    writeEscapedText(out, text);
    return out.str();
}

std::string escapedFileName(std::string_view file)
{
    std::ostringstream out;
    writeEscapedFileName(out, file);
    return out.str();
}

// Separators change before escaping: done afterwards, outside Windows, the backslash of an escape
// such as \n would become a slash.
std::string escapedPlaceFile(std::string_view file) { return escapedFileName(platformPath(std::string(file))); }

std::string platformPath(std::string path)
{
#ifdef _WIN32
    std::replace(path.begin(), path.end(), '/', '\\');
#else
    std::replace(path.begin(), path.end(), '\\', '/');
#endif
    return path;
}

} // namespace mapanalyzer
