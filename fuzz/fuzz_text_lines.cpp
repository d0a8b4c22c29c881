// Text line files: reading then writing gives back every byte, apart from line ends, which
// become CR LF (with one after the last line), in UTF-8, UTF-16 and Windows-1251. The expected
// bytes are worked out here on the raw code units, independently of the decoder. The keyword
// line search must agree with a filter over the decoded lines.
#include "FuzzCheck.h"
#include "analysis/ScriptUsageReport.h"
#include "map/XmlEncoding.h"
#include "map/MapError.h"
#include "map/TextLineFile.h"

#include <cstdint>
#include <optional>

using namespace mapanalyzer;

namespace {

struct Layout {
    qsizetype markSize = 0;
    int unitSize = 1; // bytes per code unit
    bool bigEndian = false;
};

// From the encoding the map's XML reading chooses.
Layout layoutOf(const XmlEncoding &encoding)
{
    const qsizetype mark = encoding.byteOrderMark ? (encoding.name == "UTF-8" ? 3 : 2) : 0;
    if (encoding.name == "UTF-16LE")
        return {mark, 2, false};
    if (encoding.name == "UTF-16BE")
        return {mark, 2, true};
    return {mark, 1, false};
}

// The bytes with every CR LF, lone CR and lone LF turned into CR LF, and CR LF after a last
// line that had no line end; a file holding no text stays without any.
QByteArray withCrLfLineEnds(const QByteArray &bytes, const Layout &layout)
{
    const auto unitAt = [&](qsizetype i) -> std::uint16_t {
        const auto b = [&](qsizetype k) { return static_cast<std::uint8_t>(bytes[k]); };
        if (layout.unitSize == 1)
            return b(i);
        return layout.bigEndian ? std::uint16_t(b(i) << 8 | b(i + 1)) : std::uint16_t(b(i + 1) << 8 | b(i));
    };
    const auto appendUnit = [&](QByteArray &out, char ascii) {
        if (layout.unitSize == 1) {
            out += ascii;
        } else if (layout.bigEndian) {
            out += '\0';
            out += ascii;
        } else {
            out += ascii;
            out += '\0';
        }
    };
    QByteArray out = bytes.left(layout.markSize);
    const int step = layout.unitSize;
    bool lineOpen = false;
    for (qsizetype i = layout.markSize; i < bytes.size(); i += step) {
        const std::uint16_t unit = unitAt(i);
        if (unit == '\r' || unit == '\n') {
            if (unit == '\r' && i + step < bytes.size() && unitAt(i + step) == '\n')
                i += step;
            appendUnit(out, '\r');
            appendUnit(out, '\n');
            lineOpen = false;
        } else {
            out += bytes.mid(i, step);
            lineOpen = true;
        }
    }
    if (lineOpen) {
        appendUnit(out, '\r');
        appendUnit(out, '\n');
    }
    return out;
}

void checkKeywordLines(const QByteArray &bytes, const TextLineFile &file)
{
    const auto keywords = ScriptUsageReport::keywords();
    std::vector<QString> expected;
    for (const QString &line : file.lines)
        for (std::string_view k : keywords)
            if (line.contains(QLatin1String(k.data(), static_cast<qsizetype>(k.size())))) {
                expected.push_back(line);
                break;
            }
    FUZZ_CHECK(TextLineFile::linesContaining(bytes, keywords) == expected,
               "linesContaining differs from the decoded lines holding a keyword");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    XmlEncoding encoding;
    try {
        encoding = sniffXmlEncoding(bytes);
    } catch (const MapError &) {
        bool refused = false;
        try {
            TextLineFile::decode(bytes);
        } catch (const MapError &) {
            refused = true;
        }
        FUZZ_CHECK(refused, "decode read an encoding the XML reading refuses");
        return 0;
    }
    const Layout layout = layoutOf(encoding);
    const bool oddUtf16 = layout.unitSize == 2 && (bytes.size() - layout.markSize) % 2 != 0;
    std::optional<TextLineFile> file;
    try {
        file = TextLineFile::decode(bytes);
    } catch (const MapError &) {
        FUZZ_CHECK(oddUtf16, "decode refused text that is not UTF-16 of odd length");
        return 0;
    }
    FUZZ_CHECK(!oddUtf16, "decode accepted UTF-16 of odd length");
    // Other code pages may leave bytes without a character: the map's reading refuses such
    // a map before anything is written, so only the keyword search is checked.
    if (file->encoding == TextLineFile::Encoding::Other) {
        checkKeywordLines(bytes, *file);
        return 0;
    }
    QByteArray written;
    try {
        written = file->encode();
    } catch (const MapError &e) {
        FUZZ_CHECK(false, "a decoded file cannot be encoded again: %s", e.what());
    }
    FUZZ_CHECK(written == withCrLfLineEnds(bytes, layout), "read then write changed bytes other than line ends");
    checkKeywordLines(bytes, *file);
    return 0;
}
