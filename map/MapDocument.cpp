#include "map/MapDocument.h"

#include "map/MapError.h"
#include "map/MapPath.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <sstream>
#include <vector>

namespace mapanalyzer {
namespace {

// Comments, processing instructions, the declaration and the DOCTYPE are kept so that a
// save gives them back; entities other than the predefined ones are never expanded.
// A lone text child is stored as its element's value, which saves a node per text element.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi
    | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_embed_pcdata;

bool startsWith(const QByteArray &bytes, std::initializer_list<unsigned char> prefix)
{
    if (static_cast<std::size_t>(bytes.size()) < prefix.size())
        return false;
    std::size_t i = 0;
    for (unsigned char c : prefix)
        if (static_cast<unsigned char>(bytes[static_cast<qsizetype>(i++)]) != c)
            return false;
    return true;
}

// True when the text opens with what pugixml takes for a declaration: "<?xml" in any letter
// case, not followed by another name character. Both must agree, or a save could change how
// the map decodes.
bool opensWithDeclaration(const QByteArray &bytes)
{
    if (bytes.size() < 5 || !bytes.startsWith("<?") || bytes.mid(2, 3).toLower() != "xml")
        return false;
    if (bytes.size() == 5)
        return true;
    const auto c = static_cast<unsigned char>(bytes[5]);
    const bool nameChar = c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || c == '_' || c == ':' || c == '-' || c == '.';
    return !nameChar;
}

// The encoding="..." of an ASCII-compatible XML declaration, or empty.
std::string declaredEncoding(const QByteArray &bytes)
{
    if (!opensWithDeclaration(bytes))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    const QByteArray decl = bytes.left(end < 0 ? 256 : end);
    qsizetype pos = decl.indexOf("encoding");
    if (pos < 0)
        return {};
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
    return decl.mid(pos + 1, close - pos - 1).toStdString();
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

QByteArray utf16ToUtf8(const QByteArray &bytes, qsizetype skip, bool bigEndian)
{
    if ((bytes.size() - skip) % 2 != 0)
        throw MapError("UTF-16 text has an odd number of bytes");
    QStringDecoder decoder(bigEndian ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
                           QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes.mid(skip));
    return text.toUtf8();
}

std::pair<int, int> lineAndColumn(const QByteArray &utf8, std::ptrdiff_t offset)
{
    int line = 1, column = 1;
    for (std::ptrdiff_t i = 0; i < offset && i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.at(static_cast<qsizetype>(i)));
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

} // namespace

QByteArray decodeXmlBytes(const QByteArray &bytes, XmlEncoding &encoding)
{
    encoding = XmlEncoding{};
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        encoding.byteOrderMark = true;
        return bytes.mid(3);
    }
    if (startsWith(bytes, {0xFF, 0xFE})) {
        encoding = {"UTF-16LE", true};
        return utf16ToUtf8(bytes, 2, false);
    }
    if (startsWith(bytes, {0xFE, 0xFF})) {
        encoding = {"UTF-16BE", true};
        return utf16ToUtf8(bytes, 2, true);
    }
    if (startsWith(bytes, {'<', 0, '?', 0})) {
        encoding = {"UTF-16LE", false};
        return utf16ToUtf8(bytes, 0, false);
    }
    if (startsWith(bytes, {0, '<', 0, '?'})) {
        encoding = {"UTF-16BE", false};
        return utf16ToUtf8(bytes, 0, true);
    }
    const std::string declared = declaredEncoding(bytes);
    if (declared.empty() || isUtf8Name(declared))
        return bytes;
    QStringDecoder decoder(declared.c_str(), QStringDecoder::Flag::Stateless);
    if (!isEncodingName(declared) || !decoder.isValid())
        throw MapError("unsupported encoding \"" + declared + "\"");
    encoding.name = declared;
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

void MapDocument::load(const std::string &mapPath) { load(mapPath, readMapBytes(mapPath)); }

void MapDocument::load(const std::string &mapPath, QByteArray bytes)
{
    try {
        parseOwned(std::move(bytes));
    } catch (const ParseFailure &failure) {
        // The parse changed its buffer; positions are counted on the file as it is.
        throwParseError(readMapBytes(mapPath), failure);
    }
}

void MapDocument::loadBytes(const QByteArray &bytes)
{
    try {
        parseOwned(QByteArray(bytes.constData(), bytes.size()));
    } catch (const ParseFailure &failure) {
        throwParseError(bytes, failure);
    }
}

void MapDocument::parseOwned(QByteArray bytes)
{
    doc_.reset();
    buffer_ = decodeXmlBytes(bytes, encoding_);
    bytes.clear();
    buffer_.detach(); // parsed in place: the buffer must be ours alone (a no-op when it is)
    const bool declarationAtStart = opensWithDeclaration(buffer_);
    startTags_.build(std::string_view(buffer_.constData(), static_cast<std::size_t>(buffer_.size())));
    const pugi::xml_parse_result result = doc_.load_buffer_inplace(
        buffer_.data(), static_cast<std::size_t>(buffer_.size()), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        doc_.reset();
        buffer_.clear();
        startTags_.clear();
        throw ParseFailure{result.offset, result.description()};
    }
    checkDeclarationPlace(declarationAtStart);
    if (!doc_.document_element())
        throw MapError("the file holds no XML element");
}

// pugixml takes a declaration anywhere among the top-level nodes, but the encoding was chosen
// by one at the very start only, and a save writes it first: elsewhere it is refused, as XML
// requires, rather than let a later save change how the map decodes.
void MapDocument::checkDeclarationPlace(bool declarationAtStart)
{
    for (pugi::xml_node n = doc_.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_declaration || (n == doc_.first_child() && declarationAtStart))
            continue;
        const std::ptrdiff_t offset = std::max<std::ptrdiff_t>(n.offset_debug() - 2, 0); // at "<?"
        doc_.reset();
        buffer_.clear();
        throw ParseFailure{offset, "the XML declaration is not at the start of the file"};
    }
}

StartTagIndex::Place MapDocument::placeOf(pugi::xml_node element) const
{
    // pugixml gives the offset of the element's name; the tag opens one character before.
    const std::ptrdiff_t nameOffset = element.offset_debug();
    return nameOffset > 0 ? startTags_.find(static_cast<std::size_t>(nameOffset - 1)) : StartTagIndex::Place{};
}

void MapDocument::throwParseError(const QByteArray &original, const ParseFailure &failure)
{
    XmlEncoding encoding;
    const auto [line, column] = lineAndColumn(decodeXmlBytes(original, encoding), failure.offset);
    throw MapError("XML error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": "
                   + failure.description);
}

namespace {

// Indenting costs a line's worth of blanks per level: beyond this depth the elements still get
// a line each, but no indentation, so a deeply nested map cannot blow the file up.
constexpr std::size_t kMaxIndentedDepth = 256;

std::size_t elementDepth(const pugi::xml_node &root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<pugi::xml_node, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element)
                stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

} // namespace

QByteArray MapDocument::serialize() const
{
    std::ostringstream out;
    const char *indent = elementDepth(doc_) > kMaxIndentedDepth ? "" : "  ";
    doc_.save(out, indent, pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string utf8 = out.str();
    QByteArray body;
    if (isUtf8Name(encoding_.name)) {
        body = QByteArray::fromStdString(utf8);
    } else {
        QStringEncoder encoder(encoding_.name.c_str(), QStringEncoder::Flag::Stateless);
        body = encoder.encode(QString::fromStdString(utf8));
    }
    if (!encoding_.byteOrderMark)
        return body;
    // The mark encoded as a character: an encoder asked to write one writes nothing for
    // empty input, which lost the UTF-8 mark.
    QStringEncoder bomEncoder(encoding_.name.c_str(), QStringEncoder::Flag::Stateless);
    return bomEncoder.encode(QStringView(u"\uFEFF")) + body;
}

} // namespace mapanalyzer
