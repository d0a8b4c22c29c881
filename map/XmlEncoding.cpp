#include "map/XmlEncoding.h"

#include "map/CodePage.h"
#include "map/ConformingXmlReader.h"
#include "map/MapError.h"
#include "map/TextPlace.h"

#include <initializer_list>

namespace mapanalyzer {
namespace {

bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> prefix)
{
    if (static_cast<std::size_t>(bytes.size()) < prefix.size())
        return false;
    std::size_t i = 0;
    // The cast matters where char is signed: the byte 0xEF would read as -17 there and never equal
    // 239.
    for (unsigned char c : prefix)
        if (static_cast<unsigned char>(bytes[static_cast<qsizetype>(i++)]) != c)
            return false;
    return true;
}

// True when the text opens with "<?xml" in any letter case, not followed by another name
// character: where a declared encoding is looked for.
bool opensWithDeclaration(const QByteArray &bytes)
{
    if (bytes.size() < 5 || !bytes.startsWith("<?") || bytes.mid(2, 3).toLower() != "xml")
        return false;
    if (bytes.size() == 5)
        return true;
    // The character after "<?xml" tells a declaration from a longer name: "<?xml-stylesheet" has
    // "-" here and is turned down, "<?xml version" has a space and passes.
    const auto c = static_cast<unsigned char>(bytes[5]);
    const bool nameChar = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || c == '_' || c == ':' || c == '-' || c == '.';
    return !nameChar;
}

// The encoding="..." of an ASCII-compatible XML declaration, and where "encoding" stands.
struct Declared {
    std::string name; // empty when none is declared
    qsizetype at = 0;
};

Declared declaredEncoding(const QByteArray &bytes)
{
    if (!opensWithDeclaration(bytes))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    const QByteArray decl = bytes.left(end < 0 ? 256 : end);
    qsizetype pos = decl.indexOf("encoding");
    if (pos < 0)
        return {};
    const qsizetype at = pos;
    pos += 8;
    while (pos < decl.size() && (decl[pos] == ' ' || decl[pos] == '=' || decl[pos] == '\t'
                                 || decl[pos] == '\r' || decl[pos] == '\n'))
        ++pos;
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\''))
        return {};
    const char quote = decl[pos];
    const qsizetype close = decl.indexOf(quote, pos + 1);
    if (close < 0)
        return {};
    return {decl.mid(pos + 1, close - pos - 1).toStdString(), at};
}

// XML's EncName: a letter, then letters, digits, ".", "_" or "-". Qt matches names loosely, so
// without this test a garbled name could load and then be saved back unreadable.
bool isEncodingName(const std::string &name)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.empty() || !letter(name.front()))
        return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
            return false;
    return true;
}

bool isUtf8Name(const std::string &name)
{
    const QByteArray n = QByteArray::fromStdString(name).toLower();
    return n == "utf-8" || n == "utf8";
}

// The encodings expat reads by itself.
bool isExpatsOwn(const std::string &name)
{
    const QByteArray n = QByteArray::fromStdString(name).toUpper();
    return n == "UTF-8" || n == "UTF-16" || n == "UTF-16LE" || n == "UTF-16BE" || n == "ISO-8859-1" || n == "US-ASCII";
}

// Whether the reader decodes the map in this declared encoding: expat's own, or a code page of
// one byte a character that keeps ASCII.
bool isReadable(const std::string &name)
{
    if (!isEncodingName(name))
        return false;
    const std::optional<CodePage> page = CodePage::named(name);
    return page && (isExpatsOwn(name) || page->singleByteTable());
}

// The declaration's text is ASCII: its lines end with LF (or CR LF), one byte a column.
TextPlace placeInDeclaration(const QByteArray &bytes, qsizetype at)
{
    TextPlace place{1, 1};
    for (qsizetype i = 0; i < at; ++i) {
        if (bytes[i] == '\n')
            place = {place.line + 1, 1};
        else
            ++place.column;
    }
    return place;
}

[[noreturn]] void refuse(const std::string &name, TextPlace place)
{
    MapErrorDetails details;
    details.kind = MapErrorKind::UnsupportedEncoding;
    details.subject = name;
    throw placedAt(MapError("unsupported encoding \"" + name + "\"", std::move(details)), place.line, place.column);
}

} // namespace

XmlEncoding sniffXmlEncoding(const QByteArray &bytes)
{
    // UTF-32 before UTF-16, whose byte order mark opens UTF-32LE's. Without a mark, "<" is
    // enough: no other encoding of XML opens with three zero bytes beside it.
    if (startsWith(bytes, {0xFF, 0xFE, 0, 0}) || startsWith(bytes, {'<', 0, 0, 0}))
        refuse("UTF-32LE", {1, 1});
    if (startsWith(bytes, {0, 0, 0xFE, 0xFF}) || startsWith(bytes, {0, 0, 0, '<'}))
        refuse("UTF-32BE", {1, 1});
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return {"UTF-8", true};
    if (startsWith(bytes, {0xFF, 0xFE}))
        return {"UTF-16LE", true};
    if (startsWith(bytes, {0xFE, 0xFF}))
        return {"UTF-16BE", true};
    if (startsWith(bytes, {'<', 0, '?', 0}))
        return {"UTF-16LE", false};
    if (startsWith(bytes, {0, '<', 0, '?'}))
        return {"UTF-16BE", false};
    const Declared declared = declaredEncoding(bytes);
    if (declared.name.empty() || isUtf8Name(declared.name))
        return {};
    if (isReadable(declared.name))
        return {declared.name, false};
    refuse(declared.name, placeInDeclaration(bytes, declared.at));
}

bool opensWithXmlDeclaration(const QByteArray &bytes) { return opensWithDeclaration(bytes); }

std::optional<MapError> xmlFault(const QByteArray &bytes)
{
    const std::optional<XmlFault> fault = ConformingXmlReader::check(bytes, sniffXmlEncoding(bytes).name);
    if (!fault)
        return std::nullopt;
    return fault->error();
}

} // namespace mapanalyzer
