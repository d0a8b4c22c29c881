#include "session/AnalysisSession.h"

#include "analysis/FindingsReport.h"
#include "analysis/InventoryReport.h"
#include "analysis/MapSnapshot.h"
#include "analysis/MapWalker.h"
#include "analysis/ReportBuilder.h"
#include "analysis/ScriptUsageReport.h"
#include "map/AtomicFile.h"
#include "map/FileIdentity.h"
#include "map/LocaleCollator.h"
#include "map/MapOutline.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "map/TextLineFile.h"
#include "repair/BackupCopy.h"
#include "repair/MapCleanup.h"
#include "repair/ObjectIdRepair.h"
#include "analysis/OpcSignalIndex.h"
#include "analysis/StepMonitor.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <future>
#include <limits>
#include <new>
#include <utility>

namespace mapanalyzer {

bool RunResult::clean() const
{
    for (const Rule *rule : registry)
        if (rule->countsForExit && findingTotals[rule] != 0)
            return false;
    return true;
}

AnalysisSession::AnalysisSession(RunOptions options) : options_(std::move(options)) {}

AnalysisSession::~AnalysisSession() = default;

namespace {

// The steps of one run after the missing-file check; fills `result` as it goes, so a
// failure leaves what was reported so far.
class Run {
public:
    // `savedPlaces`, when given, hears where the places of the map as read stand once the
    // clean-up has saved it.
    Run(const RunOptions &options, HiddenLog &log, OpcSignalIndex *signalIndex, RunResult &result,
        PlaceShift *savedPlaces = nullptr)
        : options_(options), log_(log), signals_(signalIndex), result_(result), savedPlaces_(savedPlaces)
    {
    }

    // load → walk → repair → inventory → findings → scripts; each stage reads what the
    // earlier ones returned.
    void execute(const std::string &mapPath)
    {
        LoadedMap loaded = loadAndWalk(mapPath);
        std::vector<RecIndex> repaired = loaded.walk.countedReferences();
        result_.faultyReferenceCount = static_cast<std::uint32_t>(repaired.size());
        if (!repaired.empty() && options_.writeRepairs) {
            // Checked before the backup, so a refused map leaves nothing behind; the report
            // is then the one an analysis that writes nothing gives.
            if (isReadOnlyFile(localPath(mapPath)))
                result_.mapReadOnly = true;
            else
                repair(mapPath, loaded);
        }
        loaded.bytes.clear();
        report(loaded.walk.registry, loaded.walk.views, repaired);
        result_.snapshot = std::make_shared<const MapSnapshot>(std::move(loaded.walk.registry), loaded.walk.views);
        if (!options_.buildReport)
            return;
        monitor(RunPhase::Scripts).advance(0.0);
        ReportBuilder(result_.tree, log_, collator_).addScripts(ScriptUsageReport(collator_).collect(loaded.scriptLines));
        monitor(RunPhase::Scripts).advance(1.0);
    }

private:
    struct LoadedMap {
        QByteArray bytes; // the file as read: the outline and the clean-up work on them
        std::string encoding;
        OutlineCleanup cleanup;
        MapWalk walk;
        std::vector<QString> scriptLines;
    };

    // Tells the caller how far `phase` is, and stops the run when asked, until a write has
    // begun: from then on the run completes.
    StepMonitor monitor(RunPhase phase) const
    {
        StepMonitor::Report report;
        if (options_.progress)
            report = [this, phase](double fraction) { options_.progress(phase, fraction); };
        return StepMonitor(std::move(report), written_ ? std::stop_token() : options_.stop);
    }

    // One reading of the file's bytes: the outline is read from them while the script
    // reference lines are taken from them on the second core. Only the walk's registries and
    // what the clean-up needs outlive the outline.
    LoadedMap loadAndWalk(const std::string &mapPath)
    {
        LoadedMap loaded;
        StepMonitor reading = monitor(RunPhase::Reading);
        reading.advance(0.0);
        loaded.bytes = readMapBytes(mapPath, [&reading] { reading.throwIfStopped(); }); // a pipe may wait long
        const QByteArray &bytes = loaded.bytes;
        // A run that writes nothing gives the bytes' memory back behind the reading and the
        // script search, whichever is further behind: the peak is then the outline's.
        char *const memory = options_.writeRepairs ? nullptr : loaded.bytes.data();
        std::atomic<qsizetype> searched{options_.buildReport ? 0 : bytes.size()};
        std::future<std::vector<QString>> scriptLines;
        if (options_.buildReport)
            // On this thread, later, when no other can be made (a tight address-space limit).
            scriptLines = std::async(std::launch::async | std::launch::deferred, [&bytes, &searched] {
                return TextLineFile::linesContaining(bytes, ScriptUsageReport::keywords(), &searched);
            });
        const double total = std::max<double>(1.0, static_cast<double>(bytes.size()));
        qsizetype released = 0;
        MapOutline outline = readMapOutline(bytes, [&](qsizetype read, qsizetype done) {
            reading.advance(static_cast<double>(read) / total);
            if (memory)
                released = releaseMapBytes(memory, released, std::min(done, searched.load(std::memory_order_acquire)));
        });
        if (scriptLines.valid())
            loaded.scriptLines = scriptLines.get();
        // Only a clean-up needs the bytes after the reading: without one they go before the
        // walk, which holds the outline and the registries at once.
        if (!options_.writeRepairs || !hasCountedReferences(outline))
            loaded.bytes = QByteArray();
        StepMonitor walking = monitor(RunPhase::Walking);
        loaded.walk = walkMap(outline, log_, {signals_, &walking});
        loaded.cleanup = std::move(outline.cleanup);
        loaded.encoding = outline.encoding;
        return loaded;
    }

    // True when the walk will count faulty references, so that a run that writes repairs
    // cleans the map up: primitives of the faulty kind with an Attached child.
    static bool hasCountedReferences(const MapOutline &outline)
    {
        return std::any_of(outline.objects.begin(), outline.objects.end(),
                           [](const OutlineObject &object) { return object.faultyKind && object.attached; });
    }

    // Cuts the faulty references out of the map, backs it up and saves it; the script lines
    // are then those of the saved map.
    void repair(const std::string &mapPath, LoadedMap &loaded)
    {
        monitor(RunPhase::Repairing).advance(0.0);
        const QDateTime now = options_.clock ? options_.clock() : QDateTime::currentDateTime();
        const CleanUpPlan plan = planCleanUp(std::move(loaded.cleanup), loaded.encoding);
        SavedMap saved;
        try {
            saved = cleanUpMap(plan, std::move(loaded.bytes), mapPath, options_.backupFolder, now,
                               [this] { beginWrite(); });
        } catch (const MapError &e) {
            if (!isBackupRefusal(e))
                throw;
            // Left as a read-only map is: the report is that of an analysis that writes nothing.
            result_.writeRefusal = e;
            return;
        }
        result_.backupPath = saved.backupPath;
        result_.savedMapPath = QFileInfo(localPath(mapPath)).absoluteFilePath().toStdString();
        result_.repairsWritten = true;
        movePlaces(loaded.walk, saved.places);
        if (savedPlaces_)
            *savedPlaces_ = saved.places;
        loaded.scriptLines = TextLineFile::linesContaining(saved.bytes, ScriptUsageReport::keywords());
        monitor(RunPhase::Writing).advance(1.0);
    }

    // The last point a stop is honoured, right before the backup: a stop asked for during the
    // clean-up's preparation still leaves the map untouched. From here the run completes.
    void beginWrite()
    {
        monitor(RunPhase::Writing).throwIfStopped();
        written_ = true;
        monitor(RunPhase::Writing).advance(0.0);
    }

    // What the run reports points into the map as it now is, not into its backup.
    static void movePlaces(MapWalk &walk, const PlaceShift &shift)
    {
        const auto move = [&shift](SourcePlace place) {
            const TextPlace moved = shift({place.line, place.column});
            return SourcePlace{moved.line, moved.column};
        };
        walk.registry.movePlaces(move);
        for (ViewList::Index v = 0; v < walk.views.size(); ++v)
            walk.views.at(v).place = move(walk.views.at(v).place);
    }

    void report(const ObjectRegistry &registry, const ViewList &views, const std::vector<RecIndex> &repaired)
    {
        ReportTree &tree = result_.tree;
        monitor(RunPhase::Inventory).advance(0.0);
        const Inventory inventory = InventoryReport(registry).take();
        monitor(RunPhase::Inventory).advance(1.0);
        StepMonitor findingsMonitor = monitor(RunPhase::Findings);
        findingsMonitor.advance(0.0);
        const std::int32_t counter = inventory.counted;
        FindingsReport::Outcome outcome =
            FindingsReport(registry, inventory.order, views)
                .analyse(repaired, result_.repairsWritten, &findingsMonitor, options_.registry, options_.rules);
        if (options_.buildReport) {
            ReportBuilder builder(tree, log_, collator_);
            builder.addInventory(inventory);
            builder.addFindings(outcome.findings, result_.repairsWritten, options_.registry, options_.rules);
            result_.findingLinks = builder.links();
            builder.addObjectCount(counter);
        }
        result_.unbound = outcome.unbound;
        result_.findingTotals = outcome.totals;
        result_.fixObjIdEnabled = outcome.fixObjIdEnabled;
        result_.findings = std::move(outcome.findings);
        result_.primitives = static_cast<std::uint32_t>(counter);
    }

    const RunOptions &options_;
    bool written_ = false; // a write has begun: the run is no longer stopped
    HiddenLog &log_;
    OpcSignalIndex *signals_;
    RunResult &result_;
    PlaceShift *savedPlaces_;
    LocaleCollator collator_;
};

} // namespace

RunResult AnalysisSession::run(const std::string &mapPath) { return run(mapPath, nullptr); }

RunResult AnalysisSession::run(const std::string &mapPath, PlaceShift *saved)
{
    RunResult result;
    result.startedAt = options_.clock ? options_.clock() : QDateTime::currentDateTime();
    result.firstLogLine = log_.size();
    result.registry = options_.registry;
    result.rules = options_.rules;
    if (!mapFileExists(mapPath)) {
        result.outcome = RunResult::Outcome::MapNotFound;
        result.error = "Файл карты не найден";
        return result;
    }
    try {
        Run(options_, log_, signals_.get(), result, saved).execute(mapPath);
        result.outcome = RunResult::Outcome::Completed;
    } catch (const StepCancelled &) {
        log_.truncate(result.firstLogLine);
        return cancelledResult();
    } catch (const MapError &e) {
        result.outcome = RunResult::Outcome::Failed;
        result.error = mapPath + ": " + e.what();
        result.failure = e;
    } catch (const std::bad_alloc &) {
        result.outcome = RunResult::Outcome::Failed;
        result.error = mapPath + ": not enough memory to analyse the map";
        result.failure = kindError(MapErrorKind::Memory, "not enough memory to analyse the map");
    }
    return result;
}

StepMonitor::Report AnalysisSession::progressOf(RunPhase phase) const
{
    if (!options_.progress)
        return {};
    return [this, phase](double fraction) { options_.progress(phase, fraction); };
}

RunResult AnalysisSession::cancelledResult() const
{
    RunResult cancelled;
    cancelled.outcome = RunResult::Outcome::Cancelled;
    cancelled.firstLogLine = log_.size();
    return cancelled;
}

namespace {

// The repair's lines in the map as the run's clean-up saved it. Only the line is known: the
// place is taken at the line's end, which stands after every cut that ends on that line.
void moveLines(ObjectIdRepairResult &repair, const PlaceShift &shift)
{
    const auto moved = [&shift](int line) {
        return static_cast<int>(shift({static_cast<std::uint32_t>(line), std::numeric_limits<std::uint32_t>::max()}).line);
    };
    for (ObjectIdChange &change : repair.changes)
        change.line = moved(change.line);
    for (EntityObjectId &kept : repair.fromEntities)
        kept.line = moved(kept.line);
}

} // namespace

RunResult AnalysisSession::fixObjectIdsThenRun(const std::string &mapPath,
                                              const std::function<void(const ObjectIdRepairResult &)> &repaired)
{
    // The repair follows the run's options: its backup goes where the clean-up's would, and an
    // analysis that writes nothing only says what it would change.
    ObjectIdRepairOptions repair;
    repair.dryRun = !options_.writeRepairs;
    repair.backupFolder = options_.backupFolder;
    if (options_.clock)
        repair.when = options_.clock();
    // Stopped at the start, or after finding the changes but before the backup: nothing written.
    StepMonitor repairing(progressOf(RunPhase::Repairing), options_.stop);
    StepMonitor writing(progressOf(RunPhase::Writing), {});
    repair.beforeWrite = [&] {
        repairing.throwIfStopped();
        writing.advance(0.0);
    };
    // Refused before it is read: a pipe could keep the repair waiting where no stop reaches it.
    if (const std::optional<FileIdentity> file = FileIdentity::of(localPath(mapPath));
        file && file->kind == FileIdentity::Kind::Other)
        throw fileError(MapErrorKind::NotRegularFile,
                        "cannot write \"" + mapPath + "\": it is not a regular file; nothing was changed", mapPath);
    ObjectIdRepairResult fixed;
    try {
        repairing.advance(0.0);
        fixed = fixObjectIds(mapPath, LocaleCollator(), repair);
    } catch (const StepCancelled &) {
        return cancelledResult();
    } catch (const std::bad_alloc &) {
        throw kindError(MapErrorKind::Memory, "not enough memory to repair the map");
    }
    if (fixed.written)
        writing.advance(1.0);
    if (repaired)
        repaired(fixed);
    PlaceShift saved;
    RunResult result;
    if (fixed.written) {
        // The map was changed: the run that shows it is not stopped half-way.
        const std::stop_token stop = std::exchange(options_.stop, {});
        result = run(mapPath, &saved);
        options_.stop = stop;
    } else {
        result = run(mapPath, &saved);
        result.mapReadOnly = result.mapReadOnly || fixed.readOnly;
        if (!result.writeRefusal)
            result.writeRefusal = fixed.refusal;
    }
    moveLines(fixed, saved);
    result.idRepair = std::move(fixed);
    return result;
}

void AnalysisSession::releaseSignalIndex() { signals_.reset(); }

bool AnalysisSession::rebuildSignalIndex(const std::string &mapPath)
{
    std::unique_ptr<OpcSignalIndex> previous = std::exchange(signals_, std::make_unique<OpcSignalIndex>());
    // The registry and view list of this walk are released with it, so the next run
    // starts from empty ones.
    StepMonitor monitor(progressOf(RunPhase::Walking), options_.stop);
    const std::size_t logLines = log_.size();
    try {
        const QByteArray bytes = readMapBytes(mapPath, [&monitor] { monitor.throwIfStopped(); });
        const MapOutline outline = readMapOutline(bytes, [&](qsizetype, qsizetype) { monitor.throwIfStopped(); });
        walkMap(outline, log_, {signals_.get(), &monitor});
    } catch (const StepCancelled &) {
        signals_ = std::move(previous);
        log_.truncate(logLines);
        return false;
    }
    return true;
}

} // namespace mapanalyzer
