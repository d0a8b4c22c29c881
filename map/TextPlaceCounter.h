#pragma once
#include "map/CodeUnits.h"
#include "map/TextPlace.h"

#include <QByteArrayView>
#include <string>

namespace mapanalyzer {

// Counts where byte offsets of a map's bytes stand as the reports give places: lines by LF,
// columns by characters (not UTF-8 continuation bytes, not low surrogates), both from 1, the
// byte order mark not counted. Offsets are asked in ascending order; each answer costs the
// bytes from the previous one.
class TextPlaceCounter {
public:
    TextPlaceCounter(QByteArrayView bytes, const std::string &encoding);

    TextPlace at(qsizetype offset);

private:
    CodeUnits text_;
    bool utf8_ = true;
    qsizetype counted_ = 0; // the bytes before this are counted in place_
    TextPlace place_{1, 1};
};

} // namespace mapanalyzer
