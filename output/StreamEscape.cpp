/*
 * Writes text to a stream as JSON string literals or as one-line display text. Both scan bytes,
 * send unchanged stretches out in one piece with escapes between them, and end in writeRaw, so a
 * failed write is reported through the stream's state. The JSON side makes the text valid UTF-8
 * first, because its scan looks only for ASCII bytes; the display side checks sequences as it goes
 * and shows bad bytes in hex.
 */
#include "output/StreamEscape.h"

#include "output/TextEscape.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace mapanalyzer {

void writeRaw(std::ostream &out, std::string_view text)
{
    // sputn reports a short write only by its return value, so the stream's state has to be set by
    // hand.
    if (!text.empty()
        && out.rdbuf()->sputn(text.data(), static_cast<std::streamsize>(text.size())) != static_cast<std::streamsize>(text.size()))
        out.setstate(std::ios::badbit);
}

namespace {

void put(std::ostream &out, const char *text, std::size_t size) { writeRaw(out, std::string_view(text, size)); }

void put(std::ostream &out, std::string_view text) { writeRaw(out, text); }

bool isContinuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// The length of the well-formed sequence that starts with the non-ASCII byte `lead`, with
// the range its second byte must lie in; 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead, unsigned char &low, unsigned char &high)
{
    low = 0x80;
    high = 0xbf;
    // 0x80-0xbf are continuation bytes, and 0xc0 and 0xc1 could start only overlong forms, so
    // two-byte leads begin at 0xc2.
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef) {
        if (lead == 0xe0)
            low = 0xa0; // shorter forms are overlong
        if (lead == 0xed)
            high = 0x9f; // surrogates
        return 3;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        // A second byte below 0x90 would encode a code point under U+10000, which fits in three
        // bytes.
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f; // past U+10FFFF
        return 4;
    }
    return 0;
}

// Skips ASCII eight bytes at a time: most of a map's text is ASCII.
const unsigned char *skipAscii(const unsigned char *p, const unsigned char *end)
{
    while (end - p >= 8) {
        std::uint64_t word;
        // memcpy reads the word at any alignment, and the mask tests the top bit of each byte, so
        // byte order does not matter.
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
        p += 8;
    }
    // Finds the exact byte in the word that stopped the loop, or walks a tail of under eight
    // bytes.
    while (p < end && *p < 0x80)
        ++p;
    return p;
}

void writeHex4(std::ostream &out, unsigned code)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const char text[] = {'\\', 'u', kDigits[(code >> 12) & 0xf], kDigits[(code >> 8) & 0xf], kDigits[(code >> 4) & 0xf],
                         kDigits[code & 0xf]};
    put(out, text, sizeof text);
}

void writeJsonEscape(std::ostream &out, unsigned char c, JsonControlStyle style)
{
    switch (c) {
    case '"': put(out, "\\\""); return;
    case '\\': put(out, "\\\\"); return;
    case '\n': put(out, "\\n"); return;
    case '\r': put(out, "\\r"); return;
    case '\t': put(out, "\\t"); return;
    case '\b':
        if (style == JsonControlStyle::Short) {
            put(out, "\\b");
            return;
        }
        // In Unicode style, backspace falls to the four-digit form after the switch, as other
        // control bytes do.
        break;
    case '\f':
        if (style == JsonControlStyle::Short) {
            put(out, "\\f");
            return;
        }
        break;
    default: break;
    }
    writeHex4(out, c);
}

// Valid UTF-8 between the quotes of a JSON string, in runs between the bytes to escape.
void writeJsonBody(std::ostream &out, std::string_view text, JsonControlStyle style)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass too, so multi-byte characters stay whole within a run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        put(out, text.data() + start, i - start);
        writeJsonEscape(out, c, style);
        start = i + 1;
    }
    put(out, text.data() + start, text.size() - start);
}

} // namespace

bool needsUtf8Repair(std::string_view text)
{
    // A leading mark is itself well-formed, so the scan below would not report it.
    if (text.starts_with("\xef\xbb\xbf"))
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while ((p = skipAscii(p, end)) < end) {
        unsigned char low = 0, high = 0;
        const std::size_t length = sequenceLength(*p, low, high);
        // The length is checked before p[1] is read, which keeps the reads inside the text. The
        // range test covers the second byte, so the loop starts at the third.
        if (!length || static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
            return true;
        for (std::size_t k = 2; k < length; ++k)
            if (!isContinuation(p[k]))
                return true;
        p += length;
    }
    return false;
}

// Without a repair the view points into the caller's bytes, which must outlive this object. After
// one it points into repaired_, so a member-wise copy would still view the source object's string.
ValidUtf8Text::ValidUtf8Text(std::string_view text)
    : text_(text)
{
    if (needsUtf8Repair(text)) {
        repaired_ = validUtf8(text);
        text_ = repaired_;
    }
}

void writeJsonString(std::ostream &out, std::string_view text, JsonControlStyle style)
{
    const ValidUtf8Text valid(text);
    put(out, "\"");
    writeJsonBody(out, valid.view(), style);
    put(out, "\"");
}

void writeJsonString(std::ostream &out, std::initializer_list<std::string_view> pieces, JsonControlStyle style)
{
    bool allValid = true;
    for (std::string_view piece : pieces)
        allValid = allValid && !needsUtf8Repair(piece);
    if (!allValid) { // a broken sequence may run across pieces: repair the whole text as one, as before
        std::string joined;
        for (std::string_view piece : pieces)
            joined += piece;
        // Bytes d0 and b0 in separate pieces each fail the check but join into one valid
        // character, so no U+FFFD is written for them.
        writeJsonString(out, joined, style);
        return;
    }
    // Pieces valid on their own are also valid joined, and each escape replaces a single byte, so
    // they can be written one by one.
    put(out, "\"");
    for (std::string_view piece : pieces)
        writeJsonBody(out, piece, style);
    put(out, "\"");
}

namespace {

// What a character of valid UTF-8 at `p` becomes: 0 when it stays, else the code point to escape.
char32_t escapedCode(const unsigned char *p, std::size_t length)
{
    // After lead c2 the code point equals the second byte: c2 85 is U+0085.
    if (length == 2 && p[0] == 0xc2 && p[1] <= 0x9f)
        return p[1]; // C1
    // For e2 80 ae this gives 0x2000 + 0x2e = 0x202e.
    if (length == 3 && p[0] == 0xe2 && p[1] == 0x80 && p[2] >= 0xa8 && p[2] <= 0xae)
        return 0x2000 + (p[2] - 0x80); // line and paragraph separators, U+202A-U+202E
    if (length == 3 && p[0] == 0xe2 && p[1] == 0x81 && p[2] >= 0xa6 && p[2] <= 0xa9)
        return 0x2040 + (p[2] - 0x80); // U+2066-U+2069
    return 0;
}

void writeAsciiEscape(std::ostream &out, unsigned char c)
{
    switch (c) {
    case '\\': put(out, "\\\\"); return;
    case '\n': put(out, "\\n"); return;
    case '\r': put(out, "\\r"); return;
    case '\t': put(out, "\\t"); return;
    default: writeHex4(out, c);
    }
}

void writeByteEscape(std::ostream &out, unsigned char c)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    const char text[] = {'\\', 'x', kDigits[c >> 4], kDigits[c & 0xf]};
    put(out, text, sizeof text);
}

// The length of the well-formed UTF-8 sequence at `p`, 0 when there is none.
std::size_t wellFormedLength(const unsigned char *p, const unsigned char *end)
{
    unsigned char low = 0, high = 0;
    // Applies the sequence checks of needsUtf8Repair to one character; p must lie before end,
    // since the lead byte is read at once.
    const std::size_t length = sequenceLength(*p, low, high);
    if (!length || static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!isContinuation(p[k]))
            return 0;
    return length;
}

// Runs that stay are written as they are, between the escapes.
void writeEscaped(std::ostream &out, std::string_view text, bool backslashIsSeparator)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = begin + text.size();
    // Start of the bytes not yet written. flush does not move it, so each escape below must set it
    // past what it replaced, or those bytes would be written again.
    const unsigned char *run = begin;
    const auto flush = [&](const unsigned char *upTo) {
        put(out, reinterpret_cast<const char *>(run), static_cast<std::size_t>(upTo - run));
    };
    for (const unsigned char *p = begin; p < end;) {
        const unsigned char c = *p;
        if (c < 0x80) {
            if ((c >= 0x20 && c != 0x7f && c != '\\') || (c == '\\' && backslashIsSeparator)) {
                ++p;
                continue;
            }
            flush(p);
            writeAsciiEscape(out, c);
            run = ++p;
            continue;
        }
        const std::size_t length = wellFormedLength(p, end);
        if (!length) {
            flush(p);
            // Only one byte is consumed, so the scan retries at the next: e2 80 followed by A
            // becomes \xe2\x80A.
            writeByteEscape(out, c);
            run = ++p;
            continue;
        }
        if (const char32_t code = escapedCode(p, length)) {
            flush(p);
            writeHex4(out, static_cast<unsigned>(code));
            run = p + length;
        }
        p += length;
    }
    flush(end);
}

} // namespace

void writeEscapedText(std::ostream &out, std::string_view text)
{
    writeEscaped(out, text, false);
}

void writeEscapedFileName(std::ostream &out, std::string_view file)
{
    writeEscaped(out, file, true);
}

} // namespace mapanalyzer
