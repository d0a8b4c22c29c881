#pragma once
#include <cstdint>

namespace mapanalyzer {

// One node the clean-up takes out of the map: a whole element, or the empty id attribute of
// an element that stays. Elements are numbered in document order, the document element 0, as
// the conforming reader numbers them when it locates them in the file's bytes.
struct Removal {
    enum class Kind { Element, IdAttribute };
    std::uint64_t element = 0;
    Kind kind = Kind::Element;

    bool operator==(const Removal &) const = default;
};

} // namespace mapanalyzer
