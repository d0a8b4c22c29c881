/*
 * Writes text as JSON strings or as one-line text straight into the stream's buffer. The public
 * writers first have the text checked by needsUtf8Repair and copy it only if it must be repaired.
 * The escaping loops then scan bytes, write the untouched run before a special byte in one piece,
 * and put the escape after it. All output here ends in writeRaw, which is where a failed write is
 * noticed.
 */
#include "output/StreamEscape.h"

#include "output/TextEscape.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace mapanalyzer {

// Unlike operator<<, this ignores the stream's width and fill and does not look at its state
// first. The stream must have a buffer unless the text is empty.
void writeRaw(std::ostream &out, std::string_view text)
{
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
    // The range of an ordinary continuation byte; some lead bytes narrow it below. E0 80 80 is
    // refused because its second byte lies under a0.
    low = 0x80;
    high = 0xbf;
    // c0 and c1 could only start overlong forms of ASCII, so two-byte leads begin at c2.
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
        // F0 90 80 80 is U+10000, the first code point that needs four bytes; a lower second byte
        // would be overlong.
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
        // memcpy allows the read at any alignment. The mask tests the top bit of each byte, so
        // byte order does not matter; a word that fails is left to the loop below, which finds the
        // byte within seven steps.
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ull)
            break;
        p += 8;
    }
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
        // In the Unicode style backspace and form feed leave the switch and take the four-digit
        // form at the end, like the other control bytes.
        if (style == JsonControlStyle::Short) {
            put(out, "\\b");
            return;
        }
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
    // The first byte not yet written. For a"b the quote at 1 writes "a" and its escape, start
    // becomes 2, and the write after the loop adds "b".
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 on pass as parts of valid UTF-8, and so does DEL, which JSON does not
        // require to be escaped.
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
    // The mark is well-formed UTF-8, so the loop below would let it through.
    if (text.starts_with("\xef\xbb\xbf"))
        return true;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while ((p = skipAscii(p, end)) < end) {
        unsigned char low = 0, high = 0;
        const std::size_t length = sequenceLength(*p, low, high);
        // The length is compared before p[1] is read, so a sequence cut off by the end of the text
        // counts as broken and nothing past the end is touched.
        if (!length || static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
            return true;
        for (std::size_t k = 2; k < length; ++k)
            if (!isContinuation(p[k]))
                return true;
        p += length;
    }
    return false;
}

ValidUtf8Text::ValidUtf8Text(std::string_view text)
    : text_(text)
{
    // text_ refers either to the caller's bytes, which must then outlive this object, or to
    // repaired_ inside it. A copied view would still point into the original object, so the class
    // cannot be copied.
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
    // A character split between pieces, such as c3 at the end of one and a9 at the start of the
    // next, fails this check as well; joined, it is valid and is written unchanged.
    bool allValid = true;
    for (std::string_view piece : pieces)
        allValid = allValid && !needsUtf8Repair(piece);
    if (!allValid) { // a broken sequence may run across pieces: repair the whole text as one, as before
        std::string joined;
        for (std::string_view piece : pieces)
            joined += piece;
        writeJsonString(out, joined, style);
        return;
    }
    put(out, "\"");
    for (std::string_view piece : pieces)
        writeJsonBody(out, piece, style);
    put(out, "\"");
}

std::size_t controlCharacterAt(std::string_view text, std::size_t i, char32_t &code)
{
    // Bytes past the end read as 0, which no second or third byte below may be, so a cut-off
    // sequence does not match. i itself must lie inside the text, or that 0 would count as a NUL
    // character.
    const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c = byte(i);
    if (c < 0x20 || c == 0x7f) {
        code = c;
        return 1;
    }
    // After c2 the code point equals the second byte: c2 85 is U+0085.
    if (c == 0xc2 && byte(i + 1) >= 0x80 && byte(i + 1) <= 0x9f) {
        code = byte(i + 1);
        return 2;
    }
    if (c == 0xe2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xa8 || byte(i + 2) == 0xa9)) {
        // e2 80 a8 gives 0x2000 + 0x28, the line separator U+2028.
        code = 0x2000 + (byte(i + 2) - 0x80);
        return 3;
    }
    return 0;
}

void writeEscapedControls(std::ostream &out, std::string_view text)
{
    std::size_t start = 0;
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = controlCharacterAt(text, i, code);
        if (!length) {
            // One byte is enough even within a longer character: continuation bytes lie between 80
            // and bf and match none of the tests.
            ++i;
            continue;
        }
        put(out, text.data() + start, i - start);
        i += length;
        start = i;
        switch (code) {
        case '\n': put(out, "\\n"); break;
        case '\r': put(out, "\\r"); break;
        case '\t': put(out, "\\t"); break;
        default: writeHex4(out, static_cast<unsigned>(code));
        }
    }
    put(out, text.data() + start, text.size() - start);
}

void writeOneLine(std::ostream &out, std::string_view text)
{
    // The view may point into this object, so it has to live until the write is done.
    const ValidUtf8Text valid(text);
    writeEscapedControls(out, valid.view());
}

} // namespace mapanalyzer
