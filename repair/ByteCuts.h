#pragma once
#include "map/TextPlace.h"
#include "map/ElementRemoval.h"

#include <QByteArray>
#include <span>
#include <string>
#include <vector>

namespace mapanalyzer {

// A run of bytes to cut: [from, to).
struct ByteCut {
    qsizetype from = 0;
    qsizetype to = 0;
};

// What to cut for the removed nodes, from the spans the map's reading gave them, ascending, so
// that cutting them keeps every other byte: encoding, marks, declaration, DOCTYPE, references,
// quotes, layout and line ends. The bytes that stay are read once more to be sure they are
// well-formed, since the map is at stake.
// An element alone on its line goes with the line (indentation and line end); otherwise the
// element alone goes, and an id attribute goes with the blanks before it. `encoding` is the one
// the bytes were read in. Throws MapError, naming the line, for a node that has no bytes of its
// own to cut (an element from an entity's text) or when the result would not be well-formed.
std::vector<ByteCut> locateCuts(const QByteArray &bytes, const std::string &encoding, std::span<const Removal> removals);

// Cuts the runs out of the bytes in place.
void applyCuts(QByteArray &bytes, std::span<const ByteCut> cuts);

// The bytes with the removed nodes cut out (locateCuts, then applyCuts on a copy).
QByteArray cutRemovals(const QByteArray &bytes, const std::string &encoding, std::span<const Removal> removals);

// Where a place of the map (line and column of a start tag, counted as TextPlaceCounter counts
// them) stands once the cuts are made, so that what a run reports points into the file as it
// now is. A place inside a cut is not asked for: nothing that stays stands there.
class PlaceShift {
public:
    PlaceShift() = default; // moves nothing
    PlaceShift(const QByteArray &bytes, const std::string &encoding, std::span<const ByteCut> cuts);

    TextPlace operator()(TextPlace place) const;

private:
    // From the end of a cut on, up to the next one, places move by the same rule.
    struct Segment {
        TextPlace cutEnd;   // in the map as it was
        TextPlace cutStart; // the same point in the map as it is
    };
    std::vector<Segment> segments_;
};

} // namespace mapanalyzer
