#pragma once
#include "analysis/HiddenLog.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/StepMonitor.h"
#include "analysis/ViewList.h"
#include "map/MapBinding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapanalyzer {

class MapDocument;
class OpcSignalIndex;

// Views nested deeper than this are refused: every view's full name and log line spell out
// its whole path, so a deeper map would cost memory quadratic in its depth.
inline constexpr std::size_t kMaxViewDepth = 1000;

// A primitive of the one type whose view references (Attached, AttachedView) are faulty:
// the repair removes its first Attached and AttachedView. Only one with an Attached counts.
struct FaultyReference {
    pugi::xml_node object;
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

// What a walk may use besides the map: where each start tag stands, the signal index to
// fill, and whom to tell how far it has come (it stops with StepCancelled when asked).
struct WalkContext {
    const MapDocument *source = nullptr;
    OpcSignalIndex *signalIndex = nullptr;
    StepMonitor *monitor = nullptr;
};

// Walks from the root view of the Configuration element, appending the views' log lines.
// The document is only read.
MapWalk walkMap(const ConfigurationElement &configuration, HiddenLog &log, const WalkContext &context = {});

} // namespace mapanalyzer
