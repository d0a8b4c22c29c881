#pragma once
#include "map/MapError.h"

#include <pugixml.hpp>

#include <QByteArrayView>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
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
struct ElementSpan {
    qsizetype start = -1;       // at its "<"
    qsizetype startTagEnd = -1; // just after its start tag
    qsizetype end = -1;         // just after its end tag, or after the tag of an empty element
};

// Reads XML with expat, which follows XML 1.0 where pugixml is lenient. `encoding` is the
// encoding the bytes are read in ("UTF-8", "UTF-16LE", "windows-1251"...), so that expat
// decodes exactly what the DOM was built from; single-byte code pages come from Qt's codecs.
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

    // Builds `document` from the bytes as expat reads them, with the node kinds pugixml keeps
    // under MapDocument's options: used for maps whose DTD declares entities or attribute
    // defaults, which pugixml does not apply. Gives the fault, with `document` emptied, for a
    // map that is not well-formed.
    static std::optional<XmlFault> build(QByteArrayView bytes, const std::string &encoding,
                                         pugi::xml_document &document);

    // The spans of the elements with the given numbers (0 for the document element, then each
    // element in document order), ascending. `spans` gets one entry per number.
    static std::optional<XmlFault> locateElements(QByteArrayView bytes, const std::string &encoding,
                                                  std::span<const std::uint64_t> numbers,
                                                  std::vector<ElementSpan> &spans);
};

} // namespace mapanalyzer
