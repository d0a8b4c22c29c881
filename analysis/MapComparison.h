#pragma once
#include "analysis/Finding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

class MapSnapshot;

// How a view differs between two maps; a view matches by its id, or by its full name where
// the id is empty or repeated.
struct ViewChange {
    bool added = false;
    bool removed = false;
    bool renamed = false; // same view, another title
    bool moved = false;   // same view, another parent
    std::string id;
    std::string oldName;  // full names; empty on the side that lacks the view
    std::string newName;
    std::string oldParent;
    std::string newParent;
    SourcePlace place;    // its start tag in the new map, when it has the view
};

// What changed about one primitive; several kinds may come together.
enum class PrimitiveChangeKind : std::uint8_t {
    Added, Removed, Moved, Resized, Rebound, Retyped, ChangedView, LinksChanged
};
inline constexpr std::size_t kPrimitiveChangeKindCount = 8;

// One primitive as one of the maps has it.
struct PrimitiveState {
    FindingLocation where;          // view, id, type, first tag, position, size, start tag
    std::vector<std::string> tags;  // every tag entry
    std::string attachedView;       // the view its AttachedView links to
};

struct PrimitiveChange {
    std::vector<PrimitiveChangeKind> kinds; // in the order of the enumeration
    std::optional<PrimitiveState> before;   // absent for an added primitive
    std::optional<PrimitiveState> after;    // absent for a removed one
    // The view it is counted under: the new map's name of it, or the old map's for a view
    // that is gone.
    std::string view;
    // Where an editor is taken: its start tag in the new map; for a removed primitive, that
    // of its view there (unknown when the view is gone too).
    SourcePlace place;
    bool has(PrimitiveChangeKind kind) const;
};

struct FindingChange {
    enum class State : std::uint8_t { New, Fixed, Unchanged };
    State state = State::Unchanged;
    Finding finding; // the new map's finding; for a fixed one, the old map's
};

// The counts of one view, or of the whole comparison.
struct ChangeCounts {
    std::size_t added = 0;
    std::size_t removed = 0;
    std::size_t changed = 0; // matched primitives with any change
    std::size_t newFindings = 0;
    std::size_t fixedFindings = 0;
    std::size_t unchangedFindings = 0;
};
struct ViewCounts {
    std::string view; // full name, the new map's where it has the view
    ChangeCounts counts;
};

// What changed from one map to another: views, primitives, findings and their counts.
struct MapComparison {
    std::vector<ViewChange> views;           // the new map's view order, removed views after
    std::vector<PrimitiveChange> primitives; // by view as the new map orders them, then walk order
    std::vector<FindingChange> findings;     // the new map's findings in report order, then the fixed ones
    std::vector<ViewCounts> perView;         // views with anything counted, in the order of `primitives`
    ChangeCounts total;
    bool hasNewFindings() const { return total.newFindings != 0; }
};

// One map as a completed run gives it: its primitives and views, and its findings.
struct ComparedMap {
    const MapSnapshot &snapshot;
    const std::vector<Finding> &findings;
};

// Compares two maps; neither is changed. Runs that are to be compared read their maps with
// writing off, so the places are those of the files as given.
MapComparison compareMaps(const ComparedMap &older, const ComparedMap &newer);

} // namespace mapanalyzer
