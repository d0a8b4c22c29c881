#include "map/MapDocument.h"

#include "map/CodePage.h"
#include "map/ConformingXmlReader.h"
#include "map/MapError.h"
#include "map/MapPath.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mapanalyzer {
namespace {

// Comments, processing instructions, the declaration and the DOCTYPE are kept so that a
// save gives them back, and so is a text of blanks alone in its element (<Label> </Label>);
// blanks between elements are layout, which a save writes anew. pugixml expands no entity
// but the predefined ones: a map whose DTD declares any is built from expat's reading.
// A lone text child is stored as its element's value, which saves a node per text element.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi
    | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_embed_pcdata | pugi::parse_ws_pcdata_single;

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
        throw kindError(MapErrorKind::OddUtf16, "UTF-16 text has an odd number of bytes");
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

XmlEncoding sniffXmlEncoding(const QByteArray &bytes)
{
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
    const std::string declared = declaredEncoding(bytes);
    if (declared.empty() || isUtf8Name(declared))
        return {};
    if (isEncodingName(declared) && CodePage::named(declared))
        return {declared, false};
    MapErrorDetails details;
    details.kind = MapErrorKind::UnsupportedEncoding;
    details.subject = declared;
    throw MapError("unsupported encoding \"" + declared + "\"", std::move(details));
}

QByteArray decodeXmlBytes(const QByteArray &bytes, XmlEncoding &encoding)
{
    encoding = sniffXmlEncoding(bytes);
    const qsizetype mark = encoding.byteOrderMark ? (encoding.name == "UTF-8" ? 3 : 2) : 0;
    if (encoding.name == "UTF-8")
        return mark ? bytes.mid(mark) : bytes;
    if (encoding.name == "UTF-16LE" || encoding.name == "UTF-16BE")
        return utf16ToUtf8(bytes, mark, encoding.name == "UTF-16BE");
    return CodePage::named(encoding.name)->decode(bytes).toUtf8();
}

std::optional<MapError> xmlFault(const QByteArray &bytes)
{
    const std::optional<XmlFault> fault = ConformingXmlReader::check(bytes, sniffXmlEncoding(bytes).name);
    if (!fault)
        return std::nullopt;
    return fault->error();
}

namespace {

// A hash of a byte stream however it is cut into pieces: it tells whether the file the
// check read on its own is the one the document was parsed from.
class StreamHash {
public:
    void add(const char *data, std::size_t size)
    {
        total_ += size;
        while (size > 0) {
            if (held_ == 0 && size >= kBlock) {
                mixBlock(data);
                data += kBlock;
                size -= kBlock;
                continue;
            }
            const std::size_t take = std::min(size, kBlock - held_);
            std::memcpy(block_.data() + held_, data, take);
            held_ += take;
            data += take;
            size -= take;
            if (held_ == kBlock) {
                mixBlock(block_.data());
                held_ = 0;
            }
        }
    }

    std::uint64_t value() const
    {
        std::uint64_t h = total_;
        for (std::size_t i = 0; i < held_; ++i)
            h = (h ^ static_cast<unsigned char>(block_[i])) * kPrime;
        for (std::uint64_t lane : lanes_)
            h = (h ^ lane) * kPrime;
        return h;
    }

private:
    static constexpr std::size_t kBlock = 32;
    static constexpr std::uint64_t kPrime = 0x100000001B3ull;

    void mixBlock(const char *data)
    {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            std::uint64_t word;
            std::memcpy(&word, data + 8 * lane, 8);
            lanes_[lane] = std::rotl((lanes_[lane] ^ word) * 0x9E3779B97F4A7C15ull, 29);
        }
    }

    std::array<std::uint64_t, 4> lanes_{1, 2, 3, 4};
    std::array<char, kBlock> block_{};
    std::size_t held_ = 0;
    std::uint64_t total_ = 0;
};

constexpr qsizetype kCheckPiece = 1 << 20;

MapDocument::FileCheck checkFile(const QString &path, std::shared_ptr<const std::atomic<bool>> abandoned)
{
    MapDocument::FileCheck check;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const std::error_code cause = lastSystemError();
        check.fault = fileError(MapErrorKind::Read,
                                "cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString(),
                                path.toStdString(), cause);
        return check;
    }
    // The encoding comes from the file's start, as the document's does.
    QByteArray first = file.read(kCheckPiece);
    try {
        check.encoding = sniffXmlEncoding(first).name;
    } catch (const MapError &e) {
        check.fault = e;
        return check;
    }
    StreamHash read;
    qsizetype firstAt = 0;
    const std::optional<XmlFault> fault = ConformingXmlReader::check(
        [&](char *buffer, qsizetype capacity) -> qsizetype {
            if (*abandoned)
                return -1;
            qint64 got;
            if (firstAt < first.size()) {
                got = std::min(capacity, first.size() - firstAt);
                std::memcpy(buffer, first.constData() + firstAt, static_cast<std::size_t>(got));
                firstAt += got;
            } else {
                got = file.read(buffer, capacity);
            }
            if (got > 0) {
                read.add(buffer, static_cast<std::size_t>(got));
                check.size += got;
            }
            return got;
        },
        check.encoding);
    if (fault && file.error() != QFileDevice::NoError)
        check.fault = fileError(MapErrorKind::Read,
                                "cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString(),
                                path.toStdString());
    else if (fault)
        check.fault = fault->error();
    check.hash = read.value();
    return check;
}

std::uint64_t hashOf(const QByteArray &bytes)
{
    StreamHash hash;
    hash.add(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return hash.value();
}

bool isXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when the prolog holds a DOCTYPE with an internal subset: entities or attribute
// defaults declared there are applied by expat and not by pugixml.
bool hasInternalSubset(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && isXmlBlank(text[i]))
            ++i;
        const QByteArrayView rest = text.sliced(i);
        const char *end = rest.startsWith("<?") ? "?>" : rest.startsWith("<!--") ? "-->" : nullptr;
        if (end) { // a processing instruction or a comment
            const qsizetype at = rest.indexOf(end);
            if (at < 0)
                return false;
            i += at + static_cast<qsizetype>(std::strlen(end));
            continue;
        }
        if (!rest.startsWith("<!DOCTYPE"))
            return false;
        char quote = 0;
        for (qsizetype k = 9; k < rest.size(); ++k) {
            const char c = rest[k];
            if (quote) {
                quote = c == quote ? 0 : quote;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                return true;
            } else if (c == '>') {
                return false;
            }
        }
        return false;
    }
}

} // namespace

MapDocument::MapDocument() = default;

MapDocument::~MapDocument() { abandon(); }

void MapDocument::abandon()
{
    if (!pendingCheck_.valid())
        return;
    *checkAbandoned_ = true;
    pendingCheck_.wait();
    pendingCheck_ = {};
}

void MapDocument::load(const std::string &mapPath)
{
    loadUnconfirmed(mapPath);
    confirmWellFormed();
}

void MapDocument::loadUnconfirmed(const std::string &mapPath, const std::function<void(const QByteArray &)> &inspect)
{
    abandon();
    doc_.reset();
    buffer_.clear();
    startTags_.clear();
    // The check reads the file on its own, on the second core, from before this read to
    // after the parse; the hash ties the two readings to the same content.
    checkAbandoned_ = std::make_shared<std::atomic<bool>>(false);
    pendingCheck_ = std::async(std::launch::async, checkFile, localPath(mapPath), checkAbandoned_);
    QByteArray bytes = readMapBytes(mapPath);
    expectedHash_ = hashOf(bytes);
    expectedSize_ = bytes.size();
    encoding_ = sniffXmlEncoding(bytes);
    QByteArray utf8 = decodeXmlBytes(bytes, encoding_);
    if (hasInternalSubset(utf8)) {
        abandon(); // expat reads it anyway
        if (inspect)
            inspect(bytes);
        utf8.clear();
        buildConforming(bytes);
        return;
    }
    // The inspection reads the bytes beside the start-tag scan; both are done before the
    // parse changes the text in place.
    std::future<void> inspected;
    if (inspect)
        inspected = std::async(std::launch::async, [&inspect, &bytes] { inspect(bytes); });
    indexStartTags(utf8);
    if (inspected.valid())
        inspected.get();
    bytes.clear();
    try {
        parseDecoded(std::move(utf8), false);
    } catch (const ParseFailure &failure) {
        confirmWellFormed(); // expat's account of the fault comes first
        // The parse changed its buffer; positions are counted on the file as it is.
        throwParseError(readMapBytes(mapPath), failure);
    } catch (...) {
        confirmWellFormed();
        throw;
    }
}

void MapDocument::confirmWellFormed()
{
    if (!pendingCheck_.valid())
        return;
    const FileCheck check = pendingCheck_.get();
    std::optional<MapError> fault = check.fault;
    if (!fault && (check.encoding != encoding_.name || check.size != expectedSize_ || check.hash != expectedHash_))
        fault = kindError(MapErrorKind::ChangedWhileRead, "the file changed while it was read; nothing was analysed");
    if (!fault)
        return;
    doc_.reset();
    buffer_.clear();
    throw *fault;
}

void MapDocument::loadBytes(const QByteArray &bytes)
{
    abandon();
    doc_.reset();
    buffer_.clear();
    startTags_.clear();
    expectedHash_ = hashOf(bytes);
    expectedSize_ = bytes.size();
    QByteArray utf8 = decodeXmlBytes(bytes, encoding_);
    if (hasInternalSubset(utf8)) {
        buildConforming(bytes);
        return;
    }
    if (const std::optional<XmlFault> fault = ConformingXmlReader::check(bytes, encoding_.name))
        throw fault->error();
    try {
        utf8.detach();
        parseDecoded(std::move(utf8));
    } catch (const ParseFailure &failure) {
        throwParseError(bytes, failure);
    }
}

void MapDocument::buildConforming(const QByteArray &bytes)
{
    if (const std::optional<XmlFault> fault = ConformingXmlReader::build(bytes, encoding_.name, doc_))
        throw fault->error();
    requireRoot();
}

void MapDocument::indexStartTags(const QByteArray &utf8)
{
    startTags_.build(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void MapDocument::parseDecoded(QByteArray utf8, bool indexTags)
{
    buffer_ = std::move(utf8);
    buffer_.detach(); // parsed in place: the buffer must be ours alone (a no-op when it is)
    const bool declarationAtStart = opensWithDeclaration(buffer_);
    if (indexTags)
        indexStartTags(buffer_);
    const pugi::xml_parse_result result = doc_.load_buffer_inplace(
        buffer_.data(), static_cast<std::size_t>(buffer_.size()), kParseOptions, pugi::encoding_utf8);
    if (!result) {
        doc_.reset();
        buffer_.clear();
        startTags_.clear();
        throw ParseFailure{result.offset, result.description()};
    }
    checkDeclarationPlace(declarationAtStart);
    requireRoot();
}

void MapDocument::requireRoot()
{
    if (!doc_.document_element())
        throw kindError(MapErrorKind::NoElement, "the file holds no XML element");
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
        throw ParseFailure{offset, "the XML declaration is not at the start of the file", kXmlProblemDeclarationPlace};
    }
}

bool MapDocument::Fingerprint::matches(const QByteArray &bytes) const
{
    return bytes.size() == size && hashOf(bytes) == hash;
}

StartTagIndex::Place MapDocument::placeOf(pugi::xml_node element) const
{
    // pugixml gives the offset of the element's name; the tag opens one character before.
    const std::ptrdiff_t nameOffset = element.offset_debug();
    return nameOffset > 0 ? startTags_.find(static_cast<std::size_t>(nameOffset - 1)) : StartTagIndex::Place{};
}

StartTagIndex::Place MapDocument::rootPlace() const
{
    // Only the prolog stands before the root, and the parse leaves it as it was read, so the
    // text can be counted; the index holds views and primitives only.
    const std::ptrdiff_t nameOffset = doc_.document_element().offset_debug();
    if (nameOffset <= 0 || nameOffset > buffer_.size())
        return {};
    const auto [line, column] = lineAndColumn(buffer_, nameOffset - 1);
    return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column)};
}

void MapDocument::throwParseError(const QByteArray &original, const ParseFailure &failure)
{
    XmlEncoding encoding;
    const auto [line, column] = lineAndColumn(decodeXmlBytes(original, encoding), failure.offset);
    const XmlFault fault{static_cast<unsigned long>(line), static_cast<unsigned long>(column), failure.description,
                         failure.code, {}};
    throw fault.error();
}

} // namespace mapanalyzer
