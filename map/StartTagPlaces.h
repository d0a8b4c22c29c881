#pragma once
#include "map/CodeUnits.h"
#include "map/TextPlace.h"
#include "map/TextPlaceCounter.h"

#include <QByteArrayView>
#include <deque>
#include <string>
#include <utility>

namespace mapanalyzer {

// The places of the view and primitive start tags ("<Container", "<Object") of a map's bytes,
// found a stretch ahead of the XML reading, so that the reading needs none of the bytes it has
// passed. Places are counted as TextPlaceCounter counts them.
class StartTagPlaces {
public:
    StartTagPlaces(QByteArrayView bytes, const std::string &encoding);

    // Finds the start tags that begin before `end` (all of them when `end` is the size); a tag
    // cut by `end` is found by the next call.
    void scan(qsizetype end);
    // The place of the start tag whose "<" stands at `offset`; {0, 0} when none does (an
    // element from an entity's text). Offsets are asked in ascending order.
    TextPlace take(qsizetype offset);

private:
    bool opensViewOrPrimitive(qsizetype at) const;

    CodeUnits text_;
    TextPlaceCounter counter_;
    qsizetype scanned_ = 0;
    std::deque<std::pair<qsizetype, TextPlace>> found_; // ahead of the reading, ascending
};

} // namespace mapanalyzer
