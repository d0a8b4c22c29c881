#pragma once
#include <QtGlobal>

namespace mapanalyzer {

// Where an element stands in the bytes the conforming reader read, as offsets from their start.
struct ElementSpan {
    qsizetype start = -1;       // at its "<"
    qsizetype startTagEnd = -1; // just after its start tag
    qsizetype end = -1;         // just after its end tag, or after the tag of an empty element

    bool operator==(const ElementSpan &) const = default;
};

// One node the clean-up takes out of the map: a whole element, or the empty id attribute of
// an element that stays. `span` is where the reading met the element; an element from an
// entity's text has the reference's offset, which is no element to cut.
struct Removal {
    enum class Kind { Element, IdAttribute };
    Kind kind = Kind::Element;
    ElementSpan span;

    bool operator==(const Removal &) const = default;
};

} // namespace mapanalyzer
