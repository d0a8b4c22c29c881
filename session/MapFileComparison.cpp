#include "session/MapFileComparison.h"

#include "analysis/MapSnapshot.h"

#include <utility>

namespace mapanalyzer {

namespace {

// One side read with writing off; a run that did not complete says why in `into`.
std::optional<RunResult> analyse(const std::string &path, const RunOptions &control, MapFileComparison &into)
{
    AnalysisSession session(RunOptions{.writeRepairs = false, .progress = control.progress, .stop = control.stop});
    RunResult result = session.run(path);
    if (result.completed())
        return result;
    switch (result.outcome) {
    case RunResult::Outcome::Cancelled: into.outcome = MapFileComparison::Outcome::Cancelled; break;
    case RunResult::Outcome::MapNotFound: into.outcome = MapFileComparison::Outcome::MapNotFound; break;
    default: into.outcome = MapFileComparison::Outcome::Failed; break;
    }
    into.failedPath = path;
    into.error = std::move(result.error);
    into.failure = std::move(result.failure);
    return std::nullopt;
}

} // namespace

MapFileComparison compareMapFiles(const std::string &olderPath, const std::string &newerPath, const RunOptions &control)
{
    MapFileComparison result;
    std::optional<RunResult> older = analyse(olderPath, control, result);
    if (!older)
        return result;
    const std::optional<RunResult> newer = analyse(newerPath, control, result);
    if (!newer)
        return result;
    if (control.stop.stop_requested()) {
        result.outcome = MapFileComparison::Outcome::Cancelled;
        return result;
    }
    result.comparison = compareRuns(*older, *newer);
    older.reset(); // the older map's data is not drawn: it goes before the result is handed on
    result.newerSnapshot = newer->snapshot;
    result.outcome = MapFileComparison::Outcome::Completed;
    return result;
}

} // namespace mapanalyzer
