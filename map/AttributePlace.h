#pragma once
#include "map/TextPlace.h"

#include <QByteArrayView>
#include <string>
#include <string_view>

namespace mapanalyzer {

// Where the attribute `name` stands in the start tag whose bytes are [start, end) of a map's
// bytes read in `encoding`, the tag's "<" standing at `tagPlace`; counted as TextPlaceCounter
// counts. The tag's own place when the bytes there are no start tag holding that attribute (an
// element from an entity's text has the reference's bytes).
TextPlace attributePlace(QByteArrayView bytes, const std::string &encoding, qsizetype start, qsizetype end,
                         TextPlace tagPlace, std::string_view name);

} // namespace mapanalyzer
