#pragma once
#include "map/ElementRemoval.h"
#include "map/MapError.h"
#include "map/TextPlace.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mapanalyzer {

// A text the outline keeps, in its text store.
struct OutlineText {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// An element that holds more than a text where the walk reads one.
enum class TextFault : std::uint8_t { None, Tag, DSetJSON, Transformation, AttachedView };

// The text of a child element as the walk reads it: none, or exactly one text or CDATA child.
// A text of blanks alone, literal or written as references, reads as none. Anything else is a
// fault the walk reports, naming the element and its place, when it reads the text.
struct OutlineField {
    OutlineText text; // for a fault: {the index of its element's place in MapOutline::faultPlaces, 0}
    TextFault fault = TextFault::None;
};

// The number attributes the walk reads from an Origin and a Rect.
enum class NumberSlot : std::uint8_t { OriginX, OriginY, RectX, RectY, RectWidth, RectHeight };
enum class NumberState : std::uint8_t { Absent, Value, Invalid }; // Absent: missing or empty

inline constexpr std::uint32_t kNoOutlineEntry = std::numeric_limits<std::uint32_t>::max();

// A primitive: what the walk reads of an Object element and its children. Each child read is
// the first child element of its name; no other node is read as one, whatever its name.
struct OutlineObject {
    TextPlace place;
    OutlineText key;  // the type, or the subtype for the subtyped kind
    OutlineText id;
    OutlineField tag; // the Tag's, or the DSetJSON's when the Tag's is empty
    // The view it links to: its AttachedView's, or for the kind whose first AttachedView the
    // clean-up removes, the next one's.
    OutlineField linkedView;
    OutlineField transformation; // read only for the nested objects' sake
    // Each number truncated toward zero as the walk converts it; for an invalid coordinate (or
    // one missing or empty in an Origin or Rect that counts), the index of its fault in
    // MapOutline::numberFaults; an invalid size holds 0. Kept converted: a map has a hundred
    // thousand.
    std::int32_t numbers[6] = {};
    std::uint16_t numberStates = 0; // two bits per slot
    bool hasOrigin : 1 = false; // an Origin with attributes or content
    bool hasRect : 1 = false;
    bool subtyped : 1 = false;
    bool faultyKind : 1 = false; // of the type whose view references the clean-up removes
    bool attached : 1 = false;   // it has an Attached child
    bool notification : 1 = false;
    std::uint32_t firstNested = kNoOutlineEntry;
    std::uint32_t next = kNoOutlineEntry; // the next Object of its parent

    NumberState state(NumberSlot slot) const
    {
        return static_cast<NumberState>((numberStates >> (2 * static_cast<unsigned>(slot))) & 3u);
    }
    std::int32_t number(NumberSlot slot) const { return numbers[static_cast<std::size_t>(slot)]; }
    void setNumber(NumberSlot slot, NumberState state, std::int32_t value)
    {
        const unsigned shift = 2 * static_cast<unsigned>(slot);
        numberStates = static_cast<std::uint16_t>((numberStates & ~(3u << shift)) | (static_cast<unsigned>(state) << shift));
        numbers[static_cast<std::size_t>(slot)] = value;
    }
};

// A view: a Container element.
struct OutlineView {
    TextPlace place;
    OutlineText title;
    OutlineText id;
    std::uint32_t firstObject = kNoOutlineEntry;
    std::uint32_t firstSubView = kNoOutlineEntry;
    std::uint32_t next = kNoOutlineEntry; // the next Container of its parent
};

// What the clean-up would cut from a map, in document order: the first Attached and
// AttachedView element of each walked object of the faulty kind, then, everywhere below the
// document element, empty id attributes, Tag, DSetJSON and Transformation elements without
// text, and Origin elements left without attributes. Nothing inside a removed element is listed.
struct OutlineCleanup {
    std::vector<Removal> removals;
    // The first Tag, DSetJSON or Transformation the clean-up meets that holds more than a
    // text, and where it stands: the clean-up refuses such a map.
    TextFault fault = TextFault::None;
    TextPlace faultPlace;
};

// A coordinate the walk cannot convert: where it stands (its attribute, or its element when
// it has none) and its text as the map holds it, empty when it has none.
struct NumberFault {
    TextPlace place;
    OutlineText text;
};

// What one conforming reading of a map gives the engine: its views and primitives as the walk
// reads them, and what the clean-up would cut. No document tree is kept: the texts kept are
// only those the walk reads.
struct MapOutline {
    std::string texts;
    std::vector<OutlineView> views;     // [0]: the root view, the first Container of the root
    std::vector<OutlineObject> objects;
    std::vector<NumberFault> numberFaults; // coordinates that do not convert
    std::vector<TextPlace> faultPlaces;    // elements holding more than the text read, see OutlineField
    // The objects whose type (or subtype) is no GUID, by index, with the place of that
    // attribute (or of the element when it has none). Few: a run fails on the first.
    std::vector<std::pair<std::uint32_t, TextPlace>> typeFaults;
    std::string encoding;               // the one the bytes were read in
    std::string rootName;               // the document element's name
    TextPlace rootPlace;
    OutlineCleanup cleanup;

    std::string_view text(OutlineText t) const { return std::string_view(texts).substr(t.offset, t.size); }
    bool isMap() const { return rootName == "Configuration"; }
    // Where the type of the object at this index is given, when it is no GUID; else {0, 0}.
    TextPlace typePlace(std::uint32_t object) const;
    // Throws "Interface not supported", with the root's place, unless the root is a Configuration.
    void requireMap() const;
};

// A field's text; throws "Element "%s" does not contain a single text node", placed at the
// element, for a field that holds more than a text.
std::string_view fieldText(const MapOutline &outline, const OutlineField &field);
// The error the walk gives for a text fault.
MapError textFaultError(TextFault fault);
// A coordinate as the walk reads it; throws for a missing, empty or invalid one, placed at
// its attribute (or its element).
std::int32_t coordinate(const MapOutline &outline, const OutlineObject &object, NumberSlot slot);
// A size: nothing for a missing, empty or invalid one, which never fails a run.
std::optional<std::int32_t> size(const OutlineObject &object, NumberSlot slot);

// Told between pieces of the reading: how many bytes were read, and how many from the start it
// will not look at again (whose memory may go). What it throws ends the reading.
using OutlineProgress = std::function<void(qsizetype read, qsizetype done)>;

// Reads a map's bytes in one conforming pass, in the encoding their byte order mark or
// declaration gives. Throws MapError for an unsupported encoding, and with the line and column
// for a map that is not well-formed.
MapOutline readMapOutline(const QByteArray &bytes, const OutlineProgress &progress = {});

} // namespace mapanalyzer
