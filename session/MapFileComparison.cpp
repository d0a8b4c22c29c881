#include "session/MapFileComparison.h"

#include "analysis/MapSnapshot.h"

#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace mapanalyzer {

namespace {

// One side's run with writing off and no report: a comparison reads only findings and
// snapshots. `progress` may be empty.
RunResult analyse(const std::string &path, const RunOptions &control,
                  std::function<void(RunPhase, double)> progress)
{
    AnalysisSession session(RunOptions{.writeRepairs = false, .buildReport = false, .progress = std::move(progress),
                                       .stop = control.stop});
    return session.run(path);
}

// Whether the side's run completed; if not, `into` says why.
bool completed(RunResult &run, const std::string &path, MapFileComparison &into)
{
    if (run.completed())
        return true;
    switch (run.outcome) {
    case RunResult::Outcome::Cancelled: into.outcome = MapFileComparison::Outcome::Cancelled; break;
    case RunResult::Outcome::MapNotFound: into.outcome = MapFileComparison::Outcome::MapNotFound; break;
    default: into.outcome = MapFileComparison::Outcome::Failed; break;
    }
    into.failedPath = path;
    into.error = std::move(run.error);
    into.failure = std::move(run.failure);
    return false;
}

} // namespace

MapFileComparison compareMapFiles(const std::string &olderPath, const std::string &newerPath, const RunOptions &control)
{
    MapFileComparison result;
    // The two runs share nothing, so the older map is read on a thread of its own meanwhile.
    // Only the newer map's run tells its progress: one bar, not two interleaved.
    std::future<RunResult> olderRun;
    const bool sameFile = olderPath == newerPath;
    if (!sameFile)
        olderRun = std::async(std::launch::async | std::launch::deferred, // deferred: no thread to be had
                              [&] { return analyse(olderPath, control, {}); });
    RunResult newer = analyse(newerPath, control, control.progress);
    std::optional<RunResult> olderResult;
    if (!sameFile)
        olderResult = olderRun.get();
    RunResult &older = olderResult ? *olderResult : newer; // a file given twice is compared with itself
    // When both fail, the older map's failure is told.
    if (!completed(older, olderPath, result) || !completed(newer, newerPath, result))
        return result;
    if (control.stop.stop_requested()) {
        result.outcome = MapFileComparison::Outcome::Cancelled;
        return result;
    }
    result.comparison = compareMaps({*older.snapshot, older.findings}, {*newer.snapshot, newer.findings});
    result.newerSnapshot = newer.snapshot;
    result.outcome = MapFileComparison::Outcome::Completed;
    return result;
}

} // namespace mapanalyzer
