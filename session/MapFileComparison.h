#pragma once
#include "map/MapError.h"
#include "session/AnalysisSession.h"
#include "analysis/MapComparison.h"

#include <memory>
#include <optional>
#include <string>

namespace mapanalyzer {

class MapSnapshot;

// Two map files compared as `mapcheck diff` compares them, for a front end that shows the
// result: what changed, and the newer map's primitives to draw the changes on.
struct MapFileComparison {
    enum class Outcome { Completed, MapNotFound, Failed, Cancelled };
    Outcome outcome = Outcome::Failed;
    // The map that was not found or failed: the path as given.
    std::string failedPath;
    std::string error;               // the failure's message, led by the map's name
    std::optional<MapError> failure; // the same failure as the engine gave it
    MapComparison comparison;
    std::shared_ptr<const MapSnapshot> newerSnapshot;

    bool completed() const { return outcome == Outcome::Completed; }
};

// Reads both maps as a run reads one, with writing off whatever `control` says, at once, and
// compares them; a path given twice is read once. Only the progress and stop of `control`
// are used: progress goes through the newer map's phases, and a stop ends it as Cancelled.
MapFileComparison compareMapFiles(const std::string &olderPath, const std::string &newerPath,
                                  const RunOptions &control = {});

} // namespace mapanalyzer
