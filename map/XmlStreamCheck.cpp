#include "map/XmlStreamCheck.h"

#include "map/MapError.h"
#include "map/XmlEncoding.h"

#include <algorithm>

namespace mapanalyzer {

namespace {

// A byte order mark, UTF-16's "<?", or "<?xml" and the character after it: what the first
// bytes can say of the encoding.
constexpr qsizetype kDecidingBytes = 6;

bool declarationByte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

bool XmlStreamCheck::settled(const QByteArray &bytes)
{
    if (bytes.size() < kDecidingBytes)
        return false;
    if (!opensWithXmlDeclaration(bytes))
        return true;
    // The encoding it declares counts up to its first "?>".
    for (qsizetype i = std::max<qsizetype>(declarationScanned_, kDecidingBytes - 1); i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '>' && bytes[i - 1] == '?') {
            declarationScanned_ = i + 1;
            return true;
        }
        if (!declarationByte(c)) {
            refused_ = true;
            return false;
        }
    }
    declarationScanned_ = bytes.size();
    return false;
}

bool XmlStreamCheck::accepts(const QByteArray &bytes, qsizetype newFrom)
{
    if (refused_)
        return false;
    if (!parse_) {
        if (!settled(bytes))
            return !refused_;
        try {
            parse_.emplace(sniffXmlEncoding(bytes).name);
        } catch (const MapError &) { // an encoding the map reader refuses as well
            refused_ = true;
            return false;
        }
        newFrom = 0; // the parser reads from the first byte
    }
    refused_ = parse_->take(QByteArrayView(bytes).sliced(newFrom)).has_value();
    return !refused_;
}

} // namespace mapanalyzer
