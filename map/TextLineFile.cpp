/*
 * Turns a map's bytes into UTF-16 text and back. chooseEncoding settles the encoding, codec name
 * and byte order mark; TextFile and TextLineFile carry these three along with the text, and encode
 * uses them to write the same form again. TextFile keeps the text whole, while TextLineFile cuts
 * it into lines and ends each with CR LF when written. linesContaining avoids decoding a whole map
 * where the keywords can be matched in the raw bytes. read and write work on files and add the
 * path to a MapError thrown while decoding or encoding.
 */
#include "map/TextLineFile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "map/AtomicFile.h"
#include "map/CodePage.h"
#include "map/MapError.h"
#include "map/XmlEncoding.h"
#include "map/MapPath.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringView>
#include <array>
#include <optional>
#include <unordered_map>

namespace mapanalyzer {
namespace {

using Encoding = TextLineFile::Encoding;

constexpr char16_t kCr = u'\r';
constexpr char16_t kLf = u'\n';

// Bytes 0x80-0xFF of Windows-1251. 0x98 has no character in the code page; it keeps its own
// value (U+0098) so that every byte decodes to a distinct character and writes back unchanged.
constexpr std::array<char16_t, 128> kWindows1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// A byte that is not part of valid UTF-8 decodes to the lone surrogate U+DC00 + byte and is
// written back as that byte. Valid UTF-8 never decodes to a lone surrogate.
constexpr char16_t kRawByteBase = 0xDC00;

// Takes four bits at a time from the top and keeps leading zeros, so U+0416 gives "0416".
std::string hex4(char16_t u)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[(u >> 12) & 15], digits[(u >> 8) & 15], digits[(u >> 4) & 15], digits[u & 15]};
}

// ---- Windows-1251

QString decodeWindows1251(QByteArrayView bytes)
{
    // One byte gives one code unit, so the size is known beforehand and the loop fills every
    // uninitialized slot.
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 0x80 ? char16_t(b) : kWindows1251High[b - 0x80];
    }
    return text;
}

// The reverse of kWindows1251High, built on the first call and shared by later ones. Code units
// below 0x80 are not in it; encodeWindows1251 writes those itself.
const std::unordered_map<char16_t, char> &windows1251Bytes()
{
    static const std::unordered_map<char16_t, char> table = [] {
        std::unordered_map<char16_t, char> t;
        for (std::size_t i = 0; i < kWindows1251High.size(); ++i)
            t.emplace(kWindows1251High[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

// Writes one byte per code unit and throws at the first one the code page lacks, so a failed call
// gives no partial bytes. Surrogates are not in the table, so a character above U+FFFF is refused
// at its first half.
QByteArray encodeWindows1251(QStringView text)
{
    const auto &table = windows1251Bytes();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            bytes[i] = static_cast<char>(u);
            continue;
        }
        const auto found = table.find(u);
        if (found == table.end())
            throw unencodable("the character U+" + hex4(u) + " cannot be written in windows-1251", "U+" + hex4(u),
                              "windows-1251");
        bytes[i] = found->second;
    }
    return bytes;
}

// ---- UTF-8

bool isContinuation(unsigned char b, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return b >= low && b <= high;
}

// Length of the valid UTF-8 sequence at `i`, or 0 when the byte there does not start one.
int validSequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    // Checked before the following bytes are read, so a sequence cut off by the end of the bytes
    // gives 0 and nothing is read past them.
    const qsizetype left = bytes.size() - i;
    const unsigned char b = at(i);
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return left >= 2 && isContinuation(at(i + 1)) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        const unsigned char high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        return left >= 3 && isContinuation(at(i + 1), low, high) && isContinuation(at(i + 2)) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        return left >= 4 && isContinuation(at(i + 1), low, high) && isContinuation(at(i + 2))
                && isContinuation(at(i + 3))
            ? 4
            : 0;
    }
    // Left are the continuation bytes 80 to BF, the leads C0 and C1, which could only make
    // overlong forms, and F5 to FF, which would lie above U+10FFFF.
    return 0;
}

// Relies on `length` being what validSequenceLength gave, 1 to 4, and checks nothing again. For
// the bytes D0 96 and length 2, in hex: D0 & 1F is 10, shifted by six bits it is 400, and 96 & 3F
// adds 16, giving U+0416.
char32_t decodeSequence(QByteArrayView bytes, qsizetype i, int length)
{
    const auto at = [&](qsizetype k) { return char32_t(static_cast<unsigned char>(bytes[k])); };
    static constexpr unsigned char leadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = at(i) & leadMask[length];
    for (int k = 1; k < length; ++k)
        cp = (cp << 6) | (at(i + k) & 0x3F);
    return cp;
}

// Decodes every byte, valid or not; counts the bytes that were not valid UTF-8.
QString decodeUtf8(QByteArrayView bytes, qsizetype *invalidBytes = nullptr)
{
    QString text(bytes.size(), Qt::Uninitialized); // never more code units than bytes
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    char16_t *const begin = out;
    qsizetype invalid = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        const int length = validSequenceLength(bytes, i);
        // Only this one byte is set aside and decoding resumes at the next. A cut-off E2 82 before
        // an "A" becomes U+DCE2, U+DC82 and "A", and counts as two invalid bytes.
        if (length == 0) {
            *out++ = char16_t(kRawByteBase + b);
            ++invalid;
            ++i;
            continue;
        }
        const char32_t cp = decodeSequence(bytes, i, length);
        if (cp >= 0x10000) {
            *out++ = QChar::highSurrogate(cp);
            *out++ = QChar::lowSurrogate(cp);
        } else {
            *out++ = char16_t(cp);
        }
        i += length;
    }
    // Sequences of several bytes leave room over at the end: D0 96 takes two bytes but fills one
    // code unit.
    text.truncate(out - begin);
    if (invalidBytes)
        *invalidBytes = invalid;
    return text;
}

// Writes one to four bytes at `out` and returns the position after them; the caller must have made
// the room. U+0416 is below 0x800, so it becomes C0 | 10 and 80 | 16 in hex, that is D0 96.
char *appendUtf8(char *out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Undoes decodeUtf8, including the bytes it kept as lone surrogates, U+DC80 to U+DCFF. Any other
// unpaired surrogate stands for no byte and throws.
QByteArray encodeUtf8(QStringView text)
{
    // A surrogate pair stays within this bound too: its two code units reserve six bytes and take
    // four.
    QByteArray bytes(text.size() * 3, Qt::Uninitialized); // at most 3 bytes per code unit
    char *out = bytes.data();
    char *const begin = out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (!QChar::isSurrogate(u)) {
            out = appendUtf8(out, u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Pairs have to be tried before raw bytes, because the second half of a pair can fall
            // in the raw range: U+1F480 is D83D DC80, and DC80 on its own would be written as the
            // byte 80.
            out = appendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (u >= kRawByteBase + 0x80 && u <= kRawByteBase + 0xFF) {
            *out++ = static_cast<char>(u - kRawByteBase);
        } else {
            throw unencodable("the lone surrogate U+" + hex4(u) + " cannot be written in UTF-8", "U+" + hex4(u),
                              "UTF-8");
        }
    }
    bytes.truncate(out - begin);
    return bytes;
}

// ---- UTF-16: code units are copied as they are, paired or not.

QString decodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    // The halving below would silently drop a leftover byte, and writing the text back would lose
    // it, so an odd size is refused.
    if (bytes.size() % 2 != 0)
        throw kindError(MapErrorKind::OddUtf16, "UTF-16 text has an odd number of bytes");
    QString text(bytes.size() / 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The bytes 04 16 give U+0416 when big-endian and U+1604 when little-endian.
        out[i] = bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    }
    return text;
}

QByteArray encodeUtf16(QStringView text, bool bigEndian)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        bytes[2 * i] = bigEndian ? high : low;
        bytes[2 * i + 1] = bigEndian ? low : high;
    }
    return bytes;
}

// ---- Encodings

QByteArray markBytes(Encoding encoding)
{
    // For Windows1251 and Other the result is empty, so the encode methods put nothing in front
    // for them even if byteOrderMark is set.
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case Encoding::Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case Encoding::Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    case Encoding::Windows1251:
    case Encoding::Other:
        break;
    }
    return {};
}

// A code page the XML reading accepted, so it is known.
QString decodeOther(QByteArrayView bytes, const std::string &codec)
{
    return CodePage::named(codec)->decode(bytes);
}

// The code page reports a failure as a flag, without saying which character caused it. The error
// therefore names just the code page, while the other encoders give the code unit as well.
QByteArray encodeOther(QStringView text, const std::string &codec)
{
    bool failed = false;
    QByteArray bytes = CodePage::named(codec)->encode(text, &failed);
    if (failed)
        throw unencodable("the text holds a character that " + codec + " cannot hold", {}, codec);
    return bytes;
}

// Picks the decoder for an Encoding. The bytes must come without their byte order mark, which
// would otherwise turn into a character of the text. `codec` matters for Other alone.
QString decodeText(QByteArrayView bytes, Encoding encoding, const std::string &codec)
{
    switch (encoding) {
    case Encoding::Utf8:
        return decodeUtf8(bytes);
    case Encoding::Utf16LE:
        return decodeUtf16(bytes, false);
    case Encoding::Utf16BE:
        return decodeUtf16(bytes, true);
    case Encoding::Other:
        return decodeOther(bytes, codec);
    case Encoding::Windows1251:
        break;
    }
    return decodeWindows1251(bytes);
}

// The counterpart of decodeText: an Encoding has to lead to matching functions in both, or a map
// would be written in another form than it was read in. The byte order mark is not added here; the
// encode methods put it in front.
QByteArray encodeText(QStringView text, Encoding encoding, const std::string &codec)
{
    switch (encoding) {
    case Encoding::Utf8:
        return encodeUtf8(text);
    case Encoding::Utf16LE:
        return encodeUtf16(text, false);
    case Encoding::Utf16BE:
        return encodeUtf16(text, true);
    case Encoding::Other:
        return encodeOther(text, codec);
    case Encoding::Windows1251:
        break;
    }
    return encodeWindows1251(text);
}

// The encoding the map's XML reading chooses; Windows-1251 by our own table, which gives
// back every byte, other single-byte code pages by Qt's codec.
struct Chosen {
    Encoding encoding = Encoding::Utf8;
    // Stays empty except for Encoding::Other, where it is the name handed to CodePage::named.
    std::string codec;
    bool byteOrderMark = false;
};

Chosen chooseEncoding(const QByteArray &bytes)
{
    const XmlEncoding xml = sniffXmlEncoding(bytes);
    Chosen chosen;
    chosen.byteOrderMark = xml.byteOrderMark;
    // Lower case serves the comparisons only; for Other, `codec` keeps the name as it was sniffed.
    const QByteArray name = QByteArray::fromStdString(xml.name).toLower();
    if (name == "utf-8")
        chosen.encoding = Encoding::Utf8;
    else if (name == "utf-16le")
        chosen.encoding = Encoding::Utf16LE;
    else if (name == "utf-16be")
        chosen.encoding = Encoding::Utf16BE;
    else if (name == "windows-1251" || name == "cp1251")
        chosen.encoding = Encoding::Windows1251;
    else {
        chosen.encoding = Encoding::Other;
        chosen.codec = xml.name;
    }
    return chosen;
}

// ---- Lines

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Drops the line ends and keeps what stands between them. "a\n\nb" gives "a", "" and "b", while
// "a\r\n" gives just "a": a final line end adds no empty line, and empty text gives no lines at
// all.
std::vector<QString> splitLines(QStringView text)
{
    std::vector<QString> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != kCr && text[end] != kLf)
            ++end;
        lines.emplace_back(text.mid(start, end - start).toString());
        // Testing CR first and LF second makes "\r\n" one line end, while a lone CR or LF passes
        // one test. "\n\r" counts as two ends, with an empty line between.
        if (end < text.size() && text[end] == kCr)
            ++end;
        if (end < text.size() && text[end] == kLf)
            ++end;
        start = end;
    }
    return lines;
}

// Ends every line with CR LF, the last one included, whatever ended it when it was read. "a\nb"
// split and joined again is "a\r\nb\r\n".
QString joinLines(const std::vector<QString> &lines)
{
    // The exact length is summed up first, two code units for each line end, so that the text is
    // not reallocated as it grows.
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

} // namespace

TextFile TextFile::decode(const QByteArray &bytes)
{
    const Chosen chosen = chooseEncoding(bytes);
    TextFile file;
    file.encoding = chosen.encoding;
    file.codec = chosen.codec;
    file.byteOrderMark = chosen.byteOrderMark;
    // The mark is cut off here and remembered only in byteOrderMark; encode puts it back from
    // there.
    const qsizetype mark = chosen.byteOrderMark ? markBytes(chosen.encoding).size() : 0;
    file.text = decodeText(QByteArrayView(bytes).sliced(mark), chosen.encoding, chosen.codec);
    return file;
}

// Line ends are written just as they stand in `text`, unlike in TextLineFile::encode.
QByteArray TextFile::encode() const
{
    QByteArray bytes = byteOrderMark ? markBytes(encoding) : QByteArray();
    bytes += encodeText(text, encoding, codec);
    return bytes;
}

// Goes through TextFile::decode, so both types agree on encoding and mark. Which line end each
// line had is lost here, in splitLines.
TextLineFile TextLineFile::decode(const QByteArray &bytes)
{
    TextFile whole = TextFile::decode(bytes);
    TextLineFile file;
    file.encoding = whole.encoding;
    file.codec = whole.codec;
    file.byteOrderMark = whole.byteOrderMark;
    file.lines = splitLines(whole.text);
    return file;
}

// A map with other line ends than CR LF, or with none after its last line, comes out with
// different bytes even when no line was changed.
QByteArray TextLineFile::encode() const
{
    QByteArray bytes = byteOrderMark ? markBytes(encoding) : QByteArray();
    bytes += encodeText(joinLines(lines), encoding, codec);
    return bytes;
}

namespace {

// The map is searched a piece at a time, each ending at a line end, so that a reader waiting
// behind the search hears how far it has come.
constexpr std::size_t kSearchPiece = std::size_t(4) << 20;

// The lines of `piece`, a run of whole lines of `all`, that hold a keyword: line start and end
// in `all`, ascending.
std::vector<std::pair<std::size_t, std::size_t>> linesWithKeywords(std::string_view all, std::size_t from,
                                                                    std::size_t to,
                                                                    std::span<const std::string_view> keywords)
{
    std::vector<std::pair<std::size_t, std::size_t>> hits;
    const auto first = all.begin() + static_cast<std::ptrdiff_t>(from);
    const auto last = all.begin() + static_cast<std::ptrdiff_t>(to);
    for (std::string_view keyword : keywords) {
        // The keywords are long and the map is large: a skipping search reads a fraction of it.
        const std::boyer_moore_horspool_searcher search(keyword.begin(), keyword.end());
        // After a hit the search goes on from the end of that line, so a keyword repeated within a
        // line is recorded once.
        for (auto at = first;;) {
            at = std::search(at, last, search);
            if (at == last)
                break;
            const std::size_t found = static_cast<std::size_t>(at - all.begin());
            std::size_t start = found;
            std::size_t end = found;
            // Widens the hit to its whole line. `from` and `to` bound the walk, which is enough
            // because linesContaining cuts its pieces at line ends.
            while (start > from && !isLineEnd(all[start - 1]))
                --start;
            while (end < to && !isLineEnd(all[end]))
                ++end;
            hits.emplace_back(start, end);
            // When the match itself begins with a line end, `end` equals `found`, and only found +
            // 1 moves the search on.
            at = all.begin() + static_cast<std::ptrdiff_t>(std::max(end, found + 1));
        }
    }
    // The hits stand grouped by keyword. Sorting brings them into text order and puts the equal
    // ranges of a line with several keywords side by side, which std::unique needs to drop the
    // repeats.
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    return hits;
}

} // namespace

// Gives the matching lines in file order, without their line ends, each once however many keywords
// it holds. `searched` may be null; otherwise it receives how many bytes are done with, and the
// full size at the end.
std::vector<QString> TextLineFile::linesContaining(const QByteArray &bytes,
                                                  std::span<const std::string_view> keywords,
                                                  std::atomic<qsizetype> *searched)
{
    const Chosen chosen = chooseEncoding(bytes);
    std::vector<QString> lines;
    // In UTF-16 an ASCII character takes two bytes, so the keywords cannot be matched against the
    // bytes. The whole map is decoded instead, and progress is stored once, after the last line.
    if (chosen.encoding == Encoding::Utf16LE || chosen.encoding == Encoding::Utf16BE) {
        for (QString &line : decode(bytes).lines)
            if (std::any_of(keywords.begin(), keywords.end(), [&](std::string_view k) {
                    return line.contains(QLatin1String(k.data(), static_cast<qsizetype>(k.size())));
                }))
                lines.push_back(std::move(line));
        if (searched)
            searched->store(bytes.size(), std::memory_order_release);
        return lines;
    }
    // In UTF-8 and the single-byte code pages an ASCII byte is always that ASCII character,
    // so keywords and line ends can be found in the bytes themselves.
    const qsizetype mark = chosen.byteOrderMark ? 3 : 0;
    // UTF-16 was dealt with above, so of the marks in markBytes only the three bytes of UTF-8 are
    // left to skip.
    const QByteArrayView text = QByteArrayView(bytes).sliced(mark);
    const std::string_view all(text.data(), static_cast<std::size_t>(text.size()));
    for (std::size_t from = 0; from < all.size();) {
        std::size_t to = std::min(all.size(), from + kSearchPiece);
        // Stretches the piece until it ends just after a line end, so no line with a keyword is
        // split between two pieces; a line longer than a piece is taken whole. A cut between CR
        // and LF merely opens the next piece with an empty line.
        while (to < all.size() && !isLineEnd(all[to - 1]))
            ++to;
        // Each piece's lines are decoded before the search moves on: the bytes behind it may
        // be let go.
        for (const auto &[start, end] : linesWithKeywords(all, from, to, keywords))
            lines.push_back(decodeText(text.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)),
                                       chosen.encoding, chosen.codec));
        // Counted from the start of `bytes`, so the mark is added. The release store comes after
        // the piece's lines are decoded: a thread that loads the value with acquire knows the
        // search has finished with the bytes before it.
        if (searched)
            searched->store(mark + static_cast<qsizetype>(to), std::memory_order_release);
        from = to;
    }
    // Needed when no text follows the mark: the loop above then never runs and would report
    // nothing.
    if (searched)
        searched->store(bytes.size(), std::memory_order_release);
    return lines;
}

TextLineFile TextLineFile::read(const std::string &mapPath)
{
    const QString path = localPath(mapPath);
    const QByteArray bytes = readMapBytes(mapPath);
    // Only the decoding is inside the try, so an error from readMapBytes passes on as it is,
    // without this prefix.
    try {
        return decode(bytes);
    } catch (const MapError &e) {
        throw namingFile(e, "cannot read \"" + path.toStdString() + "\": ", path.toStdString());
    }
}

void TextLineFile::write(const std::string &mapPath) const
{
    const QString path = localPath(mapPath);
    QByteArray bytes;
    // The whole map is encoded before the file is written, so a character the encoding cannot hold
    // throws while the file on disk is still as it was.
    try {
        bytes = encode();
    } catch (const MapError &e) {
        throw namingFile(e, "cannot write \"" + path.toStdString() + "\": ", path.toStdString());
    }
    writeFileAtomically(path, bytes);
}

} // namespace mapanalyzer
