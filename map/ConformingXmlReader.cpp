#include "map/ConformingXmlReader.h"

#include "map/CodePage.h"

#include <QByteArray>
// The DTD features (entity expansion and its limits) are built into expat by default; the
// header declares them only when asked.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

namespace mapanalyzer {
namespace {

// Entity expansion beyond expat's own defence: expat refuses an amplification above this
// factor once the expanded text passes the threshold...
constexpr float kMaxAmplification = 50.0f;
constexpr unsigned long long kAmplificationThreshold = 1ull << 20;
// ...and a built document never holds more text than this many times the input, plus a floor.
constexpr std::size_t kMaxBuiltTextFactor = 16;
constexpr std::size_t kBuiltTextFloor = 16u << 20;
// The document goes to expat in pieces of this size, straight into expat's own buffer.
constexpr qsizetype kChunk = 1 << 20;

bool isBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// Single-byte code pages that expat does not know, from the code page of that name. A code
// page with multi-byte characters is refused: expat then reports an unknown encoding.
int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    const std::optional<CodePage> page = CodePage::named(name);
    if (!page)
        return XML_STATUS_ERROR;
    for (int b = 0; b < 256; ++b) {
        const std::optional<char16_t> character = page->characterOf(static_cast<unsigned char>(b));
        if (!character) {
            if (b < 0x80)
                return XML_STATUS_ERROR;
            info->map[b] = -1; // a byte without a character in this code page
        } else {
            info->map[b] = *character;
        }
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// The elements whose places a caller asked for, filled as the parse meets them.
struct ElementQuery {
    std::span<const std::uint64_t> numbers; // ascending
    std::vector<ElementSpan> *spans;
    std::uint64_t next = 0;     // the number the next start tag gets
    std::size_t asked = 0;      // the first number not met yet
    std::size_t depth = 0;      // of the current element
    std::vector<std::pair<std::size_t, std::size_t>> open{}; // (depth, entry) of spans awaiting their end
};

class ExpatParse {
public:
    ExpatParse(QByteArrayView bytes, const std::string &encoding, pugi::xml_document *document,
               ElementQuery *query = nullptr)
        : bytes_(bytes), encoding_(encoding), document_(document), query_(query),
          current_(document ? static_cast<pugi::xml_node>(*document) : pugi::xml_node())
    {
        parser_ = XML_ParserCreate(encoding.c_str());
        if (!parser_)
            throw std::bad_alloc();
        XML_SetUserData(parser_, this);
        XML_SetUnknownEncodingHandler(parser_, unknownEncoding, nullptr);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser_, kMaxAmplification);
        XML_SetBillionLaughsAttackProtectionActivationThreshold(parser_, kAmplificationThreshold);
        XML_SetExternalEntityRefHandler(parser_, externalEntity);
        XML_SetSkippedEntityHandler(parser_, skippedEntity);
        if (document_) {
            textLimit_ = kBuiltTextFloor + kMaxBuiltTextFactor * static_cast<std::size_t>(bytes.size());
            XML_SetXmlDeclHandler(parser_, xmlDecl);
            XML_SetDoctypeDeclHandler(parser_, startDoctype, endDoctype);
            XML_SetElementHandler(parser_, startElement, endElement);
            XML_SetCharacterDataHandler(parser_, characters);
            XML_SetCdataSectionHandler(parser_, startCdata, endCdata);
            XML_SetCommentHandler(parser_, comment);
            XML_SetProcessingInstructionHandler(parser_, processingInstruction);
        } else if (query_) {
            XML_SetElementHandler(parser_, startLocated, endLocated);
        }
    }
    ~ExpatParse() { XML_ParserFree(parser_); }
    ExpatParse(const ExpatParse &) = delete;
    ExpatParse &operator=(const ExpatParse &) = delete;

    std::optional<XmlFault> run(const ConformingXmlReader::Source &source)
    {
        for (;;) {
            void *buffer = XML_GetBuffer(parser_, static_cast<int>(kChunk));
            if (!buffer)
                throw std::bad_alloc();
            const qsizetype size = source(static_cast<char *>(buffer), kChunk);
            if (size < 0)
                return faultHere("the file cannot be read", kXmlProblemUnreadable);
            if (XML_ParseBuffer(parser_, static_cast<int>(size), size == 0) != XML_STATUS_OK)
                return fault_ ? fault_ : faultHere(XML_ErrorString(XML_GetErrorCode(parser_)), XML_GetErrorCode(parser_));
            if (size == 0)
                return std::nullopt;
        }
    }

    std::optional<XmlFault> run()
    {
        qsizetype at = 0;
        return run([&](char *buffer, qsizetype capacity) {
            const qsizetype size = std::min(capacity, bytes_.size() - at);
            std::memcpy(buffer, bytes_.data() + at, static_cast<std::size_t>(size));
            at += size;
            return size;
        });
    }

private:
    static ExpatParse &self(void *data) { return *static_cast<ExpatParse *>(data); }

    XmlFault faultHere(const std::string &problem, int code) const
    {
        return {XML_GetCurrentLineNumber(parser_), XML_GetCurrentColumnNumber(parser_) + 1, problem, code, {}};
    }

    void stop(const std::string &problem, int code, const std::string &subject = {})
    {
        if (!fault_) {
            fault_ = faultHere(problem, code);
            fault_->subject = subject;
        }
        XML_StopParser(parser_, XML_FALSE);
    }

    // Counts text put into the document against the limit; false (and stopped) beyond it.
    bool spend(std::size_t size)
    {
        built_ += size;
        if (built_ <= textLimit_)
            return true;
        stop("entity references expand the map beyond the size the reader accepts", kXmlProblemEntityLimit);
        return false;
    }

    void flushText()
    {
        if (!inText_)
            return;
        inText_ = false;
        // pugixml keeps no text outside the root element.
        if (current_ != *document_)
            current_.append_child(pugi::node_pcdata).set_value(text_.c_str());
        text_.clear();
    }

    static int XMLCALL externalEntity(XML_Parser parser, const XML_Char *, const XML_Char *, const XML_Char *,
                                      const XML_Char *)
    {
        self(XML_GetUserData(parser)).stop("a reference to an external entity (they are never read)",
                                                kXmlProblemExternalEntity);
        return XML_STATUS_ERROR;
    }

    static void XMLCALL skippedEntity(void *data, const XML_Char *name, int)
    {
        self(data).stop(std::string("the entity \"") + name
                        + "\" is not declared in the map (external declarations are never read)",
                        XML_ERROR_UNDEFINED_ENTITY, name);
    }

    static void XMLCALL xmlDecl(void *data, const XML_Char *version, const XML_Char *encoding, int standalone)
    {
        ExpatParse &p = self(data);
        if (!version) // a text declaration, not the document's
            return;
        pugi::xml_node decl = p.document_->append_child(pugi::node_declaration);
        decl.append_attribute("version").set_value(version);
        if (encoding)
            decl.append_attribute("encoding").set_value(encoding);
        if (standalone >= 0)
            decl.append_attribute("standalone").set_value(standalone ? "yes" : "no");
    }

    static void XMLCALL startDoctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        ExpatParse &p = self(data);
        p.doctypeStart_ = XML_GetCurrentByteIndex(p.parser_);
    }

    // The declaration is kept as written, so that a save gives it back.
    static void XMLCALL endDoctype(void *data)
    {
        ExpatParse &p = self(data);
        const XML_Index end = XML_GetCurrentByteIndex(p.parser_) + XML_GetCurrentByteCount(p.parser_);
        if (p.doctypeStart_ < 0 || end <= p.doctypeStart_)
            return;
        const std::optional<CodePage> page = CodePage::named(p.encoding_);
        if (!page)
            return;
        QString text = page->decode(p.bytes_.sliced(p.doctypeStart_, end - p.doctypeStart_));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (text.startsWith(QLatin1String("<!DOCTYPE")) && text.endsWith(QLatin1Char('>'))) {
            const QString value = text.mid(9, text.size() - 10).trimmed();
            p.document_->append_child(pugi::node_doctype).set_value(value.toUtf8().constData());
        }
    }

    static void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        ExpatParse &p = self(data);
        p.flushText();
        p.current_ = p.current_.append_child(name);
        for (const XML_Char **a = attributes; *a; a += 2) {
            if (!p.spend(std::strlen(a[1])))
                return;
            p.current_.append_attribute(a[0]).set_value(a[1]);
        }
    }

    // A text of blanks alone is kept only as its element's single child, as MapDocument's
    // pugixml options keep it.
    static void XMLCALL endElement(void *data, const XML_Char *)
    {
        ExpatParse &p = self(data);
        p.flushText();
        const pugi::xml_node first = p.current_.first_child();
        if (first && first.next_sibling()) {
            for (pugi::xml_node n = first; n;) {
                const pugi::xml_node next = n.next_sibling();
                if (n.type() == pugi::node_pcdata && isBlank(n.value()))
                    p.current_.remove_child(n);
                n = next;
            }
        }
        p.current_ = p.current_.parent();
    }

    qsizetype eventEnd() const { return XML_GetCurrentByteIndex(parser_) + XML_GetCurrentByteCount(parser_); }

    static void XMLCALL startLocated(void *data, const XML_Char *, const XML_Char **)
    {
        ExpatParse &p = self(data);
        ElementQuery &q = *p.query_;
        ++q.depth;
        const std::uint64_t number = q.next++;
        if (q.asked >= q.numbers.size() || q.numbers[q.asked] != number)
            return;
        ElementSpan &span = (*q.spans)[q.asked];
        span.start = XML_GetCurrentByteIndex(p.parser_);
        span.startTagEnd = p.eventEnd();
        q.open.emplace_back(q.depth, q.asked++);
    }

    // An empty element's end comes with its start tag as the event: the span ends with the tag.
    static void XMLCALL endLocated(void *data, const XML_Char *)
    {
        ExpatParse &p = self(data);
        ElementQuery &q = *p.query_;
        if (!q.open.empty() && q.open.back().first == q.depth) {
            ElementSpan &span = (*q.spans)[q.open.back().second];
            span.end = std::max(span.startTagEnd, p.eventEnd());
            q.open.pop_back();
        }
        --q.depth;
    }

    static void XMLCALL characters(void *data, const XML_Char *text, int size)
    {
        ExpatParse &p = self(data);
        if (!p.spend(static_cast<std::size_t>(size)))
            return;
        p.text_.append(text, static_cast<std::size_t>(size));
        p.inText_ = true;
    }

    static void XMLCALL startCdata(void *data)
    {
        ExpatParse &p = self(data);
        p.flushText();
    }

    static void XMLCALL endCdata(void *data)
    {
        ExpatParse &p = self(data);
        p.current_.append_child(pugi::node_cdata).set_value(p.text_.c_str());
        p.text_.clear();
        p.inText_ = false;
    }

    static void XMLCALL comment(void *data, const XML_Char *text)
    {
        ExpatParse &p = self(data);
        p.flushText();
        p.current_.append_child(pugi::node_comment).set_value(text);
    }

    static void XMLCALL processingInstruction(void *data, const XML_Char *target, const XML_Char *text)
    {
        ExpatParse &p = self(data);
        p.flushText();
        pugi::xml_node pi = p.current_.append_child(pugi::node_pi);
        pi.set_name(target);
        pi.set_value(text);
    }

    XML_Parser parser_ = nullptr;
    QByteArrayView bytes_;
    std::string encoding_;
    pugi::xml_document *document_;
    ElementQuery *query_;
    pugi::xml_node current_;
    std::string text_;
    bool inText_ = false;
    std::size_t built_ = 0;
    std::size_t textLimit_ = 0;
    XML_Index doctypeStart_ = -1;
    std::optional<XmlFault> fault_;
};

} // namespace

std::string XmlFault::message() const
{
    return "XML error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + problem;
}

MapErrorDetails XmlFault::details() const
{
    MapErrorDetails details;
    details.kind = MapErrorKind::Xml;
    details.line = line;
    details.column = column;
    details.xmlCode = code;
    details.subject = subject;
    return details;
}

MapError XmlFault::error() const { return MapError(message(), details()); }

std::optional<XmlFault> ConformingXmlReader::check(QByteArrayView bytes, const std::string &encoding)
{
    return ExpatParse(bytes, encoding, nullptr).run();
}

std::optional<XmlFault> ConformingXmlReader::check(const Source &source, const std::string &encoding)
{
    return ExpatParse({}, encoding, nullptr).run(source);
}

std::optional<XmlFault> ConformingXmlReader::build(QByteArrayView bytes, const std::string &encoding,
                                                   pugi::xml_document &document)
{
    document.reset();
    std::optional<XmlFault> fault = ExpatParse(bytes, encoding, &document).run();
    if (fault)
        document.reset();
    return fault;
}

std::optional<XmlFault> ConformingXmlReader::locateElements(QByteArrayView bytes, const std::string &encoding,
                                                            std::span<const std::uint64_t> numbers,
                                                            std::vector<ElementSpan> &spans)
{
    spans.assign(numbers.size(), ElementSpan{});
    ElementQuery query{.numbers = numbers, .spans = &spans};
    return ExpatParse(bytes, encoding, nullptr, &query).run();
}

} // namespace mapanalyzer
