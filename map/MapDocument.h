#pragma once
#include "map/MapError.h"
#include "map/StartTagIndex.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace mapanalyzer {

// How the file's bytes were encoded.
struct XmlEncoding {
    std::string name = "UTF-8"; // a codec name Qt knows ("UTF-8", "UTF-16LE", "windows-1251"...)
    bool byteOrderMark = false;
};

// The loaded map: a pugixml DOM (always UTF-8 inside) plus the file's original encoding.
//
// Only a well-formed map is read: a conforming parser (expat) checks every file, and a map
// it refuses fails with its line, column and problem. pugixml builds the DOM; where it would
// read a document differently (a DTD that declares entities or attribute defaults), the DOM
// is built from expat's reading instead.
class MapDocument {
public:
    MapDocument();
    ~MapDocument();
    MapDocument(const MapDocument &) = delete;
    MapDocument &operator=(const MapDocument &) = delete;

    // Reads and parses the file; throws MapError naming the file and, for XML errors,
    // the line and column.
    void load(const std::string &mapPath);
    // As load(), but the conforming check of the file goes on on a second thread after
    // this returns: nothing may be written or reported from the document before
    // confirmWellFormed() has returned. `inspect` sees the file's bytes as read, before the
    // parse changes them in place.
    void loadUnconfirmed(const std::string &mapPath, const std::function<void(const QByteArray &)> &inspect = {});
    // Waits for the check; throws MapError with the fault when the map is not well-formed.
    void confirmWellFormed();
    // Stops a check still going on, for a document no longer wanted.
    void abandon();
    // Parses bytes already in memory.
    void loadBytes(const QByteArray &bytes);

    pugi::xml_document &dom() { return doc_; }
    const pugi::xml_document &dom() const { return doc_; }
    const XmlEncoding &encoding() const { return encoding_; }
    // Where the Object and Container start tags stand in the file as it was read.
    const StartTagIndex &startTags() const { return startTags_; }
    // What tells the bytes the document was read from from any others: their size and hash.
    struct Fingerprint {
        qsizetype size = 0;
        std::uint64_t hash = 0;
        bool matches(const QByteArray &bytes) const;
    };
    Fingerprint fingerprint() const { return {expectedSize_, expectedHash_}; }
    // The start tag's place of an element of this document; {0, 0} when unknown.
    StartTagIndex::Place placeOf(pugi::xml_node element) const;
    // The root element's start tag place; {0, 0} when unknown.
    StartTagIndex::Place rootPlace() const;

    // What the conforming check of the file, read on its own, found: the fault, or the
    // encoding, size and hash of the bytes it read, which must be those the DOM came from.
    struct FileCheck {
        std::optional<MapError> fault;
        std::string encoding;
        qint64 size = 0;
        std::uint64_t hash = 0;
    };

private:
    struct ParseFailure {
        std::ptrdiff_t offset;
        std::string description;
        int code = kXmlProblemUnknown; // pugixml's own faults are told by their text only
    };
    // Finds where each view and primitive starts in the UTF-8 text, for placeOf().
    void indexStartTags(const QByteArray &utf8);
    // Parses the UTF-8 text in place, without a copy; throws ParseFailure for malformed XML.
    // The start tags are indexed first unless the caller has done so on the same text.
    void parseDecoded(QByteArray utf8, bool indexTags = true);
    // The DOM from expat's reading; throws MapError for a map that is not well-formed.
    void buildConforming(const QByteArray &bytes);
    void requireRoot();
    // Throws ParseFailure for a declaration that is not the file's first markup.
    void checkDeclarationPlace(bool declarationAtStart);
    [[noreturn]] static void throwParseError(const QByteArray &original, const ParseFailure &failure);

    pugi::xml_document doc_;
    QByteArray buffer_; // the parsed text; the DOM points into it
    XmlEncoding encoding_;
    StartTagIndex startTags_;
    std::future<FileCheck> pendingCheck_;
    std::shared_ptr<std::atomic<bool>> checkAbandoned_;
    std::uint64_t expectedHash_ = 0; // of the bytes read, for the check and a save to match
    qsizetype expectedSize_ = 0;
};

// The file's bytes decoded to UTF-8 by its byte order mark or declared encoding.
QByteArray decodeXmlBytes(const QByteArray &bytes, XmlEncoding &encoding);
// The encoding decodeXmlBytes would choose, without decoding; throws MapError for an
// unsupported one.
XmlEncoding sniffXmlEncoding(const QByteArray &bytes);
// Nothing when the bytes are well-formed XML in the encoding they declare, else the
// conforming parser's fault, with its line, column and code.
std::optional<MapError> xmlFault(const QByteArray &bytes);

} // namespace mapanalyzer
