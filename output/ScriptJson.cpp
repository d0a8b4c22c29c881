#include "output/ScriptJson.h"

#include <array>

namespace mapanalyzer {

namespace {

constexpr std::string_view kReplacement = "\\ufffd";

// The length of the valid UTF-8 sequence at `i` (no overlong forms, surrogates or code points
// past U+10FFFF); 0 when the bytes there are not one.
std::size_t sequenceAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const auto tail = [&](std::size_t k) { return (byte(k) & 0xC0u) == 0x80u; };
    const unsigned c = byte(i);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return tail(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
        return byte(i + 1) >= low && byte(i + 1) <= high && tail(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
        return byte(i + 1) >= low && byte(i + 1) <= high && tail(i + 2) && tail(i + 3) ? 4 : 0;
    }
    return 0;
}

// The escape for an ASCII byte that cannot stand as it is; empty for one that can.
std::string_view asciiEscape(unsigned char c, std::array<char, 7> &buffer)
{
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '<': return "\\u003c";
    case '>': return "\\u003e";
    default: break;
    }
    if (c >= 0x20 && c != 0x7F)
        return {};
    constexpr char kHex[] = "0123456789abcdef";
    buffer = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF], 0};
    return {buffer.data(), 6};
}

} // namespace

void writeScriptJsonString(std::ostream &out, std::string_view text)
{
    out.put('"');
    std::size_t run = 0; // the start of the bytes not yet written that stand as they are
    std::array<char, 7> buffer{};
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = sequenceAt(text, i);
        std::string_view escape;
        if (length == 0)
            escape = kReplacement;
        else if (length == 1)
            escape = asciiEscape(static_cast<unsigned char>(text[i]), buffer);
        if (escape.empty()) {
            i += length;
            continue;
        }
        out.write(text.data() + run, static_cast<std::streamsize>(i - run));
        out.write(escape.data(), static_cast<std::streamsize>(escape.size()));
        i += length == 0 ? 1 : length;
        run = i;
    }
    out.write(text.data() + run, static_cast<std::streamsize>(text.size() - run));
    out.put('"');
}

} // namespace mapanalyzer
