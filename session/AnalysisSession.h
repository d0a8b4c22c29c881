#pragma once
#include "analysis/Finding.h"
#include "analysis/FindingLinks.h"
#include "analysis/HiddenLog.h"
#include "analysis/ReportTree.h"
#include "analysis/rules/RuleRegistry.h"
#include "analysis/rules/RuleTotals.h"
#include "map/MapError.h"
#include "repair/ObjectIdRepair.h"

#include <QDateTime>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace mapanalyzer {

class MapSnapshot;
class OpcSignalIndex;
class PlaceShift;

// The stages of a run, in the order they come, as progress names them. Writing begins when
// the map's backup is about to be written: from then on a stop is no longer honoured.
enum class RunPhase { Reading, Walking, Repairing, Writing, Inventory, Findings, Scripts };

// Where a run may write, and whether it may; whom it tells how far it has come, and what
// tells it to stop.
struct RunOptions {
    // Clean-up backups go here, relative to the current directory like the map path; empty:
    // the folder "backup" beside the map file.
    std::string backupFolder{};
    // The local time that names a backup and dates a run; empty: the system clock.
    std::function<QDateTime()> clock{};
    // False: analyse only; the clean-up (backup and save) is skipped and the report says so.
    bool writeRepairs = true;
    // False: the run gives its findings and the map's snapshot, but no report tree and no
    // script usage; what a comparison of two maps reads, at less cost.
    bool buildReport = true;
    // Called on the thread that runs the action: the phase and how far it is (0..1).
    std::function<void(RunPhase phase, double fraction)> progress{};
    // A stop requested here ends the action as Cancelled with nothing written, unless a
    // write has begun: a write is never interrupted, and the action then completes.
    std::stop_token stop{};
    // The rules the run knows, in report order, and those it checks; those left out get no
    // section in the report.
    RuleRegistry registry = RuleRegistry::builtIn();
    RuleSet rules = registry.defaults();
};

// Everything one run shows: the report tree, the two counters, FixObjID's state.
struct RunResult {
    enum class Outcome { Completed, MapNotFound, Failed, Cancelled };
    Outcome outcome = Outcome::Failed;
    std::string error;                 // the failure's message when outcome is Failed, led by the map's name
    QDateTime startedAt;               // when the run began (local time); invalid when it never began
    std::optional<MapError> failure;   // the same failure as the engine gave it, for a front end's own words
    ReportTree tree;                   // what the tree view shows (partial after a failure)
    std::uint32_t primitives = 0;      // the map's primitives the inventory counted
    std::optional<std::int64_t> unbound; // the unbound tags the findings found; empty when the run ended before them
    bool fixObjIdEnabled = false;      // whether FixObjID is offered
    std::uint32_t faultyReferenceCount = 0;    // faulty view references the walk found (removed when written)
    bool repairsWritten = false;       // the clean-up saved the map
    bool mapReadOnly = false;          // a repair was due but the map is read-only: nothing was written
    std::optional<MapError> writeRefusal; // a repair was due but its backup could not be made: nothing was written
    std::string backupPath;            // where the clean-up copied the map before saving
    std::string savedMapPath;          // the map file the clean-up saved, as an absolute path
    RuleTotals findingTotals;          // each rule's count
    RuleRegistry registry = RuleRegistry::builtIn(); // the rules the run knew, in report order
    RuleSet rules = registry.defaults(); // the rules the run checked
    std::size_t firstLogLine = 0;      // the log lines this run appended start here
    std::vector<Finding> findings;     // every finding of the run as data, in report order
    FindingLinks findingLinks;         // where the findings stand in the tree
    std::shared_ptr<const MapSnapshot> snapshot; // every view's primitives, for drawing a view
    // FixObjID's outcome when the run followed it; its lines are those of the map as the run
    // left it, after the clean-up's cuts.
    std::optional<ObjectIdRepairResult> idRepair;

    bool completed() const { return outcome == Outcome::Completed; }
    // No findings of a rule that counts for the exit status.
    bool clean() const;
};

// The engine's state across runs, as one window or one mapcheck invocation holds it:
// the hidden log and, once built, the signal index.
class AnalysisSession {
public:
    explicit AnalysisSession(RunOptions options = {});
    ~AnalysisSession();
    AnalysisSession(const AnalysisSession &) = delete;
    AnalysisSession &operator=(const AnalysisSession &) = delete;

    // One complete run on the map file: load, walk, clean-up, inventory, findings, scripts.
    // The clean-up of a read-only map is skipped, as with writeRepairs false, and the result
    // says the map is read-only.
    RunResult run(const std::string &mapPath);
    // FixObjID, then a run on the repaired map. `repaired` hears the repair's outcome before
    // the run starts, the result's idRepair the same with the lines of the map as the run saves
    // it; a repair that fails throws MapError naming the file (of kind Memory, when memory ran
    // out), and nothing runs.
    // A read-only map is not repaired: the run then writes nothing and says the map is read-only.
    RunResult fixObjectIdsThenRun(const std::string &mapPath,
                                  const std::function<void(const ObjectIdRepairResult &)> &repaired = {});

    const HiddenLog &log() const { return log_; }
    const RunOptions &options() const { return options_; }
    void setOptions(const RunOptions &options) { options_ = options; }

    // Null until rebuildSignalIndex has run; later walks keep filling it.
    const OpcSignalIndex *signalIndex() const { return signals_.get(); }
    // Frees the index, for a front end that moves on to another map; null until rebuilt.
    void releaseSignalIndex();
    // False when the options' stop ended it: the index is then as it was.
    bool rebuildSignalIndex(const std::string &mapPath);

private:
    // run(), telling where the places of the map as read stand in the map as the run saved it.
    RunResult run(const std::string &mapPath, PlaceShift *saved);
    // What a stopped action gives: nothing shown changes, and the log holds none of its lines.
    RunResult cancelledResult() const;
    // Passes one phase's fractions on to the options' progress, if any.
    std::function<void(double)> progressOf(RunPhase phase) const;

    RunOptions options_;
    HiddenLog log_;
    std::unique_ptr<OpcSignalIndex> signals_;
};

} // namespace mapanalyzer
