#pragma once
#include "map/MapError.h"

#include <QByteArray>
#include <optional>
#include <string>

namespace mapanalyzer {

// How a map file's bytes are encoded.
struct XmlEncoding {
    std::string name = "UTF-8"; // a codec name Qt knows ("UTF-8", "UTF-16LE", "windows-1251"...)
    bool byteOrderMark = false;
};

// The encoding of the bytes by their byte order mark or declared encoding; throws MapError,
// placed at the declaration's encoding (or the text's start), for one the reader cannot
// decode: a declared name it does not know or reads no character at a time, and UTF-32.
XmlEncoding sniffXmlEncoding(const QByteArray &bytes);
// True when the bytes open with an XML declaration ("<?xml" and a character that ends the
// name), where sniffXmlEncoding looks for a declared encoding up to the first "?>". Six bytes
// tell; a declaration's own bytes are printable ASCII.
bool opensWithXmlDeclaration(const QByteArray &bytes);
// Nothing when the bytes are well-formed XML in the encoding they declare, else the
// conforming parser's fault, with its line, column and code.
std::optional<MapError> xmlFault(const QByteArray &bytes);

} // namespace mapanalyzer
