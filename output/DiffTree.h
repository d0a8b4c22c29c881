#pragma once
#include "analysis/MapComparison.h"
#include "output/DiffSections.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace mapanalyzer {

// What a line of the comparison's tree stands for: a heading, or an entry of one of the
// comparison's lists (`index` into perView, views, primitives or findings).
struct DiffRow {
    enum class Kind : std::uint8_t { Heading, ViewCounts, ViewChange, Primitive, Finding };
    Kind kind = Kind::Heading;
    std::size_t index = 0;
};

struct DiffLine {
    std::size_t depth = 0; // 0 for the three parts' headings
    std::string text;      // as the map gives it, not escaped
    DiffRow row;
};

// The comparison as one tree, the same for `mapcheck diff --format text` and the comparison
// window: "Виды" with a line per view change; "Примитивы" with each view's counts and its
// changed primitives; "Неточности" with the new, then the fixed findings. Calls `visit` once
// a line, parents before their children.
void forEachDiffLine(const MapComparison &diff, DiffSections sections,
                     const std::function<void(const DiffLine &)> &visit);

} // namespace mapanalyzer
