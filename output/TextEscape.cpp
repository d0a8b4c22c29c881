#include "output/TextEscape.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>

namespace mapanalyzer {

std::string validUtf8(std::string_view text)
{
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(bytes).toStdString();
}

std::string jsonString(std::string_view raw)
{
    const std::string text = validUtf8(raw);
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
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

std::string csvField(const std::string &text)
{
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

namespace {

// The length of the control character at `i` in UTF-8: C0, DEL, C1 (U+0080-U+009F) and the
// Unicode line and paragraph separators, which editors also break lines at; 0 for any other.
std::size_t controlAt(std::string_view text, std::size_t i, char32_t &code)
{
    const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c = byte(i);
    if (c < 0x20 || c == 0x7f) {
        code = c;
        return 1;
    }
    if (c == 0xc2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) {
        code = byte(i + 1);
        return 2;
    }
    if (c == 0xe2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xa8 || byte(i + 2) == 0xa9)) {
        code = 0x2000 + (byte(i + 2) - 0x80);
        return 3;
    }
    return 0;
}

} // namespace

bool hasControls(std::string_view text)
{
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (controlAt(text, i, code))
            return true;
    return false;
}

std::string escapedControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = controlAt(text, i, code);
        if (!length) {
            out += text[i++];
            continue;
        }
        i += length;
        switch (code) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(code));
            out += buf;
        }
        }
    }
    return out;
}

std::string oneLine(std::string_view raw)
{
    return escapedControls(validUtf8(raw));
}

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
