#include "map/ConformingXmlReader.h"

#include "map/CodePage.h"
#include "map/CodeUnits.h"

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
// ...and a reading never tells more text than this many times the input, plus a floor.
constexpr std::size_t kMaxBuiltTextFactor = 16;
constexpr std::size_t kBuiltTextFloor = 16u << 20;
// The document goes to expat in pieces of this size.
constexpr qsizetype kChunk = 1 << 20;

// Single-byte code pages that expat does not know, from the code page of that name. Any other
// code page is refused (the encoding sniffed refuses it first): expat then reports an unknown
// encoding.
int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
{
    const std::optional<CodePage> page = CodePage::named(name);
    const std::optional<std::array<int, 256>> table = page ? page->singleByteTable() : std::nullopt;
    if (!table)
        return XML_STATUS_ERROR;
    for (std::size_t b = 0; b < 256; ++b)
        info->map[b] = (*table)[b]; // -1: a byte without a character in this code page
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

class ExpatParse {
public:
    ExpatParse(QByteArrayView bytes, const std::string &encoding, XmlEvents *events)
        : bytes_(bytes), encoding_(encoding), events_(events),
          byteOrderMark_(CodeUnits(bytes, encoding).byteOrderMarkSize() != 0)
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
        if (events_) {
            textLimit_ = kBuiltTextFloor + kMaxBuiltTextFactor * static_cast<std::size_t>(bytes.size());
            XML_SetElementHandler(parser_, startElement, endElement);
            XML_SetCharacterDataHandler(parser_, characters);
            XML_SetCdataSectionHandler(parser_, startCdata, endCdata);
            XML_SetCommentHandler(parser_, comment);
            XML_SetProcessingInstructionHandler(parser_, processingInstruction);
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

    // The bytes are already in memory: expat reads them where they are, a piece at a time, so
    // that the events' owner hears how far it has come between pieces.
    std::optional<XmlFault> run()
    {
        qsizetype at = 0;
        for (;;) {
            const qsizetype size = std::min(kChunk, bytes_.size() - at);
            const bool last = at + size == bytes_.size();
            if (events_)
                events_->willRead(at + size);
            if (XML_Parse(parser_, bytes_.data() + at, static_cast<int>(size), last) != XML_STATUS_OK)
                return fault_ ? fault_ : faultHere(XML_ErrorString(XML_GetErrorCode(parser_)), XML_GetErrorCode(parser_));
            at += size;
            if (last)
                return std::nullopt;
            if (events_)
                events_->progress(at);
        }
    }

    // One piece of a document that goes on: the fault, once there is one, stays.
    std::optional<XmlFault> feed(QByteArrayView piece)
    {
        if (!fault_ && XML_Parse(parser_, piece.data(), static_cast<int>(piece.size()), XML_FALSE) != XML_STATUS_OK
            && !fault_) // a handler's own fault comes first
            fault_ = faultHere(XML_ErrorString(XML_GetErrorCode(parser_)), XML_GetErrorCode(parser_));
        return fault_;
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

    // Counts text told to the events against the limit; false (and stopped) beyond it.
    bool spend(std::size_t size)
    {
        built_ += size;
        if (built_ <= textLimit_)
            return true;
        stop("entity references expand the map beyond the size the reader accepts", kXmlProblemEntityLimit);
        return false;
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

    // The events' view of where the parse stands.
    class Cursor final : public XmlCursor {
    public:
        explicit Cursor(const ExpatParse &parse) : parse_(parse) {}
        qsizetype offset() const override { return static_cast<qsizetype>(XML_GetCurrentByteIndex(parse_.parser_)); }
        qsizetype eventEnd() const override
        {
            return static_cast<qsizetype>(XML_GetCurrentByteIndex(parse_.parser_) + XML_GetCurrentByteCount(parse_.parser_));
        }
        // expat keeps the place as it reads, so asking costs nothing more; it counts a byte
        // order mark as the first line's first character.
        TextPlace place() const override
        {
            const XML_Size line = XML_GetCurrentLineNumber(parse_.parser_);
            XML_Size column = XML_GetCurrentColumnNumber(parse_.parser_) + 1;
            if (line == 1 && parse_.byteOrderMark_ && column > 1)
                --column;
            return {static_cast<std::uint32_t>(line), static_cast<std::uint32_t>(column)};
        }

    private:
        const ExpatParse &parse_;
    };

    static void XMLCALL startElement(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        ExpatParse &p = self(data);
        p.events_->startElement(name, attributes, p.cursor_);
    }

    static void XMLCALL endElement(void *data, const XML_Char *)
    {
        ExpatParse &p = self(data);
        p.events_->endElement(p.cursor_);
    }

    static void XMLCALL characters(void *data, const XML_Char *text, int size)
    {
        ExpatParse &p = self(data);
        if (!p.spend(static_cast<std::size_t>(size)))
            return;
        p.events_->characters(std::string_view(text, static_cast<std::size_t>(size)), p.cursor_);
    }

    static void XMLCALL startCdata(void *data) { self(data).events_->startCdata(); }
    static void XMLCALL endCdata(void *data) { self(data).events_->endCdata(); }
    static void XMLCALL comment(void *data, const XML_Char *text) { self(data).events_->comment(text); }

    static void XMLCALL processingInstruction(void *data, const XML_Char *target, const XML_Char *text)
    {
        self(data).events_->processingInstruction(target, text);
    }

    XML_Parser parser_ = nullptr;
    QByteArrayView bytes_;
    std::string encoding_;
    XmlEvents *events_;
    bool byteOrderMark_;
    Cursor cursor_{*this};
    std::size_t built_ = 0;
    std::size_t textLimit_ = 0;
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

std::optional<XmlFault> ConformingXmlReader::read(QByteArrayView bytes, const std::string &encoding, XmlEvents &events)
{
    return ExpatParse(bytes, encoding, &events).run();
}

struct XmlPieceCheck::Parse {
    explicit Parse(const std::string &encoding) : parse({}, encoding, nullptr) {}
    ExpatParse parse;
};

XmlPieceCheck::XmlPieceCheck(const std::string &encoding) : parse_(std::make_unique<Parse>(encoding)) {}

XmlPieceCheck::~XmlPieceCheck() = default;

std::optional<XmlFault> XmlPieceCheck::take(QByteArrayView piece) { return parse_->parse.feed(piece); }

} // namespace mapanalyzer
