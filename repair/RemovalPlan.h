#pragma once
#include <pugixml.hpp>

#include <cstdint>
#include <span>
#include <vector>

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

// What the clean-up removes, in document order: the first Attached and the first AttachedView
// element of each faulty object, then, everywhere below the document element, empty id
// attributes, Tag, DSetJSON and Transformation elements without text, and Origin elements left
// without attributes. Nothing inside a removed element is listed. The document is not changed.
// Throws MapError for a Tag, DSetJSON or Transformation that holds markup instead of text.
std::vector<Removal> planRemovals(const pugi::xml_document &document, std::span<const pugi::xml_node> faultyObjects);

} // namespace mapanalyzer
