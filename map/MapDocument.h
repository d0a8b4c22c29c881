#pragma once
#include "map/StartTagIndex.h"

#include <pugixml.hpp>

#include <QByteArray>
#include <string>

namespace mapanalyzer {

// How the file's bytes were encoded, so that a save can write them back the same way.
struct XmlEncoding {
    std::string name = "UTF-8"; // a codec name Qt knows ("UTF-8", "UTF-16LE", "windows-1251"...)
    bool byteOrderMark = false;
};

// The loaded map: a pugixml DOM (always UTF-8 inside) plus the file's original encoding.
class MapDocument {
public:
    // Reads and parses the file; throws MapError naming the file and, for XML errors,
    // the line and column.
    void load(const std::string &mapPath);
    // The same with the file's bytes already read; they are parsed in place, without a copy.
    void load(const std::string &mapPath, QByteArray bytes);
    // Parses bytes already in memory.
    void loadBytes(const QByteArray &bytes);

    pugi::xml_document &dom() { return doc_; }
    const pugi::xml_document &dom() const { return doc_; }
    const XmlEncoding &encoding() const { return encoding_; }
    // Where the Object and Container start tags stand in the file as it was read.
    const StartTagIndex &startTags() const { return startTags_; }
    // The start tag's place of an element of this document; {0, 0} when unknown.
    StartTagIndex::Place placeOf(pugi::xml_node element) const;

    // The document as bytes in its original encoding, indented one element per line.
    QByteArray serialize() const;

private:
    struct ParseFailure {
        std::ptrdiff_t offset;
        std::string description;
    };
    // Parses in place, without copying the text; throws ParseFailure for malformed XML.
    void parseOwned(QByteArray bytes);
    // Throws ParseFailure for a declaration that is not the file's first markup.
    void checkDeclarationPlace(bool declarationAtStart);
    [[noreturn]] static void throwParseError(const QByteArray &original, const ParseFailure &failure);

    pugi::xml_document doc_;
    QByteArray buffer_; // the parsed text; the DOM points into it
    XmlEncoding encoding_;
    StartTagIndex startTags_;
};

// The file's bytes decoded to UTF-8 by its byte order mark or declared encoding.
QByteArray decodeXmlBytes(const QByteArray &bytes, XmlEncoding &encoding);

} // namespace mapanalyzer
