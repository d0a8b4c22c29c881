#pragma once
#include "analysis/HiddenLog.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/StepMonitor.h"
#include "analysis/ViewList.h"
#include "map/MapOutline.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapanalyzer {

class OpcSignalIndex;

// Views nested deeper than this are refused: every view's full name and log line spell out
// its whole path, so a deeper map would cost memory quadratic in its depth.
inline constexpr std::size_t kMaxViewDepth = 1000;

// A primitive of the one type whose view references (Attached, AttachedView) are faulty:
// the repair removes its first Attached and AttachedView. Only one with an Attached counts.
struct FaultyReference {
    RecIndex record;
    bool attached;
};

// What a walk of a map found: every primitive, every view, and the faulty view references.
struct MapWalk {
    ObjectRegistry registry;
    ViewList views;
    std::vector<FaultyReference> faultyReferences; // in document order
    // The counted ones: records with an Attached element.
    std::vector<RecIndex> countedReferences() const;
};

// What a walk may use besides the map: the signal index to fill, and whom to tell how far it
// has come (it stops with StepCancelled when asked).
struct WalkContext {
    OpcSignalIndex *signalIndex = nullptr;
    StepMonitor *monitor = nullptr;
};

// Walks from the root view of the Configuration element, appending the views' log lines:
// views depth-first, each view's primitives (nested ones after their parent) before its
// sub-views. Throws MapError, placed at the start tag it concerns, for what the walk refuses.
MapWalk walkMap(const MapOutline &outline, HiddenLog &log, const WalkContext &context = {});

} // namespace mapanalyzer
