/*
 * Runs one analysis of a map file and gathers its outcome, report tree, findings and captions in a
 * RunResult. The file's bytes become a document, a walk over it fills the object registry and the
 * view list, an optional clean-up saves the map, and the reports then work from those registries.
 * The result is filled step by step, so a failed run still carries what the earlier steps stored.
 * The log, the signal index and the last nil-tag caption belong to the session and carry over from
 * one run to the next.
 */
#include "analysis/AnalysisSession.h"

#include "analysis/FindingsReport.h"
#include "analysis/InventoryReport.h"
#include "analysis/MapWalker.h"
#include "analysis/ScriptUsageReport.h"
#include "map/LocaleCollator.h"
#include "map/MapDocument.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "map/TextLineFile.h"
#include "repair/MapCleanup.h"
#include "repair/OpcSignalIndex.h"

#include <new>

namespace mapanalyzer {

bool RunResult::clean() const
{
    // The total at index 4 is not tested: totals of 0, 0, 0, 0, 3, 0 still give true, while a
    // single 1 at index 5 gives false.
    return findingTotals[0] == 0 && findingTotals[1] == 0 && findingTotals[2] == 0 && findingTotals[3] == 0
        && findingTotals[5] == 0;
}

AnalysisSession::AnalysisSession(RunOptions options) : options_(std::move(options)) {}

AnalysisSession::~AnalysisSession() = default;

namespace {

// The steps of one run after the missing-file check; fills `result` as it goes, so a
// failure leaves what was reported so far.
class Run {
public:
    // Keeps references and a bare pointer, so whatever is passed in must outlive the Run; run()
    // uses it as a temporary within one statement.
    Run(const RunOptions &options, HiddenLog &log, OpcSignalIndex *signalIndex, RunResult &result)
        : options_(options), log_(log), signals_(signalIndex), result_(result)
    {
    }

    void execute(const std::string &mapPath, std::string &nilTagCaption)
    {
        ObjectRegistry registry;
        ViewList views;
        std::vector<RecIndex> repaired;
        std::vector<QString> scriptLines = loadAndWalk(mapPath, registry, views, repaired);
        report(registry, views, repaired, nilTagCaption);
        ScriptUsageReport(collator_).ListUsedScripts(scriptLines, result_.tree);
    }

private:
    // The document lives only for the walk and the clean-up; the reports need the registries.
    // Gives the file's script reference lines as the file is after the clean-up: they are
    // taken from the bytes read for the document, and read anew only when the map was saved.
    std::vector<QString> loadAndWalk(const std::string &mapPath, ObjectRegistry &registry, ViewList &views,
                                     std::vector<RecIndex> &repaired)
    {
        QByteArray bytes = readMapBytes(mapPath);
        // Must come before the bytes are moved into the document, since `bytes` cannot be relied
        // on afterwards.
        std::vector<QString> scriptLines = TextLineFile::linesContaining(bytes, ScriptUsageReport::keywords());
        MapDocument document;
        document.load(mapPath, std::move(bytes));
        MapWalker walker(registry, views, log_, signals_);
        walker.walk(GetConfiguration(document.dom()), &document);
        result_.cntBadAttach = walker.CntBadAttach;
        repaired = std::move(walker.repairedRecords);
        if (walker.CntBadAttach > 0 && options_.writeRepairs) {
            result_.backupPath = CleanUpMap(document, mapPath, options_.backupFolder);
            // Set only once CleanUpMap has returned, so a clean-up that throws leaves it false. It
            // must be set before report(), which hands it to the findings.
            result_.repairsWritten = true;
            scriptLines = TextLineFile::linesContaining(readMapBytes(mapPath), ScriptUsageReport::keywords());
        }
        return scriptLines;
    }

    void report(ObjectRegistry &registry, const ViewList &views, const std::vector<RecIndex> &repaired,
                std::string &nilTagCaption)
    {
        ReportTree &tree = result_.tree;
        const std::int32_t counter = InventoryReport(registry, tree, log_).writeGroups();
        const ReportTree::NodeId findings = tree.appendChild(ReportTree::kNone, "Обнаруженные неточности");
        const ReportTree::NodeId TN = tree.appendChild(findings, "");
        FindingsReport::Outcome outcome = FindingsReport(registry, views, tree, collator_)
                                              .GlobalAnalizy(findings, TN, repaired, result_.repairsWritten);
        tree.setExpanded(findings, true);
        nilTagCaption = result_.nilTagCaption = outcome.nilTagCaption;
        result_.findingTotals = outcome.totals;
        result_.fixObjIdEnabled = outcome.fixObjIdEnabled;
        result_.findings = std::move(outcome.findings);
        log_.add("");
        log_.add("Общее число объектов карты: " + std::to_string(counter));
        result_.countCaption = std::to_string(counter);
    }

    const RunOptions &options_;
    HiddenLog &log_;
    OpcSignalIndex *signals_;
    RunResult &result_;
    LocaleCollator collator_;
};

} // namespace

RunResult AnalysisSession::run(const std::string &mapPath)
{
    RunResult result;
    // Starts from the caption of the last run that got as far as report(), so a missing or
    // unreadable map keeps that one instead of an empty caption.
    result.nilTagCaption = nilTagCaption_;
    // The log keeps growing across runs; the lines from this index on are the ones this run adds.
    result.firstLogLine = log_.size();
    if (!mapFileExists(mapPath)) {
        result.outcome = RunResult::Outcome::MapNotFound;
        result.error = "Файл карты не найден";
        return result;
    }
    try {
        Run(options_, log_, signals_.get(), result).execute(mapPath, nilTagCaption_);
        // Reached only when execute() returns normally. Exceptions other than the two caught below
        // pass on to the caller.
        result.outcome = RunResult::Outcome::Completed;
    } catch (const MapError &e) {
        result.outcome = RunResult::Outcome::Failed;
        result.error = mapPath + ": " + e.what();
    } catch (const std::bad_alloc &) {
        result.outcome = RunResult::Outcome::Failed;
        result.error = mapPath + ": not enough memory to analyse the map";
    }
    return result;
}

// Fills a new index by a walk of its own, which later runs hand to their walker. The new index is
// in place before the map is loaded, so if loading throws, the session holds an unfilled index and
// the exception reaches the caller.
void AnalysisSession::rebuildSignalIndex(const std::string &mapPath)
{
    signals_ = std::make_unique<OpcSignalIndex>();
    MapDocument document;
    document.load(mapPath);
    // The registry and view list of this walk are released with it, so the next run
    // starts from empty ones.
    ObjectRegistry registry;
    ViewList views;
    // Unlike the walk of a run, this one is given no document, and its repaired records and counts
    // are dropped.
    MapWalker(registry, views, log_, signals_.get()).walk(GetConfiguration(document.dom()));
}

} // namespace mapanalyzer
