#pragma once
#include "map/ConformingXmlReader.h"

#include <QByteArray>
#include <optional>

namespace mapanalyzer {

// Whether the bytes of a stream read so far can still begin a document the map reader
// accepts, told piece by piece as they come, so that a reading can end at the first bytes
// that cannot be XML instead of keeping a stream that never ends. It never refuses bytes the
// map reader accepts: it reads them in the encoding the map reader settles on
// (sniffXmlEncoding), as soon as no further byte can change that (six bytes, and an XML
// declaration up to its "?>"), with the same conforming parser. A declaration still open can
// hold printable ASCII only.
class XmlStreamCheck {
public:
    // `bytes`: everything read so far, the newest piece from `newFrom` on. False once they
    // cannot begin a document: the reading should end there; it stays false.
    bool accepts(const QByteArray &bytes, qsizetype newFrom);

private:
    // True once the encoding is settled; false meanwhile, and for a declaration refused.
    bool settled(const QByteArray &bytes);

    std::optional<XmlPieceCheck> parse_;
    qsizetype declarationScanned_ = 0; // the open declaration's bytes checked so far
    bool refused_ = false;
};

} // namespace mapanalyzer
