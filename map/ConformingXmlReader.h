#pragma once
#include "map/MapError.h"
#include "map/TextPlace.h"

#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// Where and why a map is not well-formed XML, as the conforming parser (expat) says.
struct XmlFault {
    unsigned long line = 0;   // 1-based
    unsigned long column = 0; // 1-based, in characters
    std::string problem;
    int code = 0; // expat's XML_Error, or one of XmlProblem
    std::string subject; // the entity not declared, for that fault

    std::string message() const;
    // Its place, code and subject, of the kind Xml.
    MapErrorDetails details() const;
    // The fault as the engine's error, with its place and code.
    MapError error() const;
};

// Where one element stands in the bytes expat read: byte offsets from the start of the input
// (byte order mark included). An element that comes from an entity's text has no place of its
// own in the bytes: expat then gives the reference's place, which does not open with "<".
// Where a reading stands, asked from within an event.
class XmlCursor {
public:
    // The byte offset, from the start of the input, of the event being told: a start tag's
    // "<". Elements from an entity's text have the offset of the reference.
    virtual qsizetype offset() const = 0;
    // Just after the bytes of the event being told: after a start tag's ">", after an end
    // tag's, or, for the end of an empty element, after its one tag.
    virtual qsizetype eventEnd() const = 0;
    // Where the event being told starts: lines and columns from 1, columns in characters, the
    // byte order mark not counted, lines ended as XML ends them (LF, CR LF or CR). An element
    // from an entity's text stands at the reference.
    virtual TextPlace place() const = 0;

protected:
    ~XmlCursor() = default;
};

// What a reading of the document tells, event by event, in document order. Character data
// comes in pieces: a text run is every piece up to the next other event.
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    // `attributes`: name, value, name, value..., then null.
    virtual void startElement(const char *name, const char **attributes, const XmlCursor &cursor) = 0;
    virtual void endElement(const XmlCursor &cursor) = 0;
    virtual void characters(std::string_view text, const XmlCursor &cursor) = 0;
    virtual void startCdata() = 0;
    virtual void endCdata() = 0;
    virtual void comment(const char *text) = 0;
    virtual void processingInstruction(const char *target, const char *data) = 0;
    // Told before each piece of input: the events that follow come from the bytes before `end`.
    virtual void willRead(qsizetype end) { (void)end; }
    // Told between pieces of input: how many bytes were read so far; the reading needs none of
    // them again. What it throws stops the reading and leaves through read().
    virtual void progress(qsizetype bytesRead) { (void)bytesRead; }
};

// Reads XML with expat, which follows XML 1.0. `encoding` is the encoding the bytes are read
// in ("UTF-8", "UTF-16LE", "windows-1251"...); single-byte code pages come from Qt's codecs.
// Internal entities are expanded within limits; external entities are never read: a
// reference to one is a fault.
class ConformingXmlReader {
public:
    // Fills `buffer` with up to `capacity` next bytes of the document; gives how many, 0 at
    // the end, -1 when they cannot be read.
    using Source = std::function<qsizetype(char *buffer, qsizetype capacity)>;

    // Nothing when the bytes are a well-formed document.
    static std::optional<XmlFault> check(QByteArrayView bytes, const std::string &encoding);
    // The same for a document read piece by piece, so a large file costs no second copy.
    static std::optional<XmlFault> check(const Source &source, const std::string &encoding);

    // Reads the bytes into `events`. Gives the fault for a document that is not well-formed;
    // `events` may have seen part of it then.
    static std::optional<XmlFault> read(QByteArrayView bytes, const std::string &encoding, XmlEvents &events);
};

// The check of a document whose bytes come piece by piece and may stop anywhere: each piece
// is read as it comes, by the same parser as above, and the first fault stays.
class XmlPieceCheck {
public:
    explicit XmlPieceCheck(const std::string &encoding);
    ~XmlPieceCheck();
    XmlPieceCheck(const XmlPieceCheck &) = delete;
    XmlPieceCheck &operator=(const XmlPieceCheck &) = delete;

    // Reads the next bytes. Nothing while the bytes so far may still begin a well-formed
    // document; the fault once they cannot.
    std::optional<XmlFault> take(QByteArrayView piece);

private:
    struct Parse;
    std::unique_ptr<Parse> parse_;
};

} // namespace mapanalyzer
