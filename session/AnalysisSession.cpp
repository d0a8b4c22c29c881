#include "session/AnalysisSession.h"

#include "analysis/FindingsReport.h"
#include "analysis/InventoryReport.h"
#include "analysis/MapSnapshot.h"
#include "analysis/MapWalker.h"
#include "analysis/ScriptUsageReport.h"
#include "map/LocaleCollator.h"
#include "map/MapDocument.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "map/TextLineFile.h"
#include "repair/MapCleanup.h"
#include "repair/ObjectIdRepair.h"
#include "repair/ReferenceRepair.h"
#include "analysis/OpcSignalIndex.h"

#include <QFileInfo>

#include <new>

namespace mapanalyzer {

bool RunResult::clean() const
{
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
    Run(const RunOptions &options, HiddenLog &log, OpcSignalIndex *signalIndex, RunResult &result)
        : options_(options), log_(log), signals_(signalIndex), result_(result)
    {
    }

    // load → walk → repair → inventory → findings → scripts; each stage reads what the
    // earlier ones returned.
    void execute(const std::string &mapPath, std::string &nilTagCaption)
    {
        ObjectRegistry registry;
        ViewList views;
        std::vector<RecIndex> repaired;
        std::vector<QString> scriptLines = loadWalkAndRepair(mapPath, registry, views, repaired);
        report(registry, views, repaired, nilTagCaption);
        result_.snapshot = std::make_shared<const MapSnapshot>(std::move(registry), views);
        ScriptUsageReport(collator_).ListUsedScripts(scriptLines, result_.tree);
    }

private:
    // The document lives only for the walk and the repair; the reports need the registries.
    // Gives the file's script reference lines as the file is after the repair: they are
    // taken from the bytes read for the document, and read anew only when the map was saved.
    std::vector<QString> loadWalkAndRepair(const std::string &mapPath, ObjectRegistry &registry, ViewList &views,
                                           std::vector<RecIndex> &repaired)
    {
        QByteArray bytes = readMapBytes(mapPath);
        std::vector<QString> scriptLines = TextLineFile::linesContaining(bytes, ScriptUsageReport::keywords());
        MapDocument document;
        document.loadUnconfirmed(mapPath, std::move(bytes));
        MapWalker walker(registry, views, log_, signals_);
        try {
            walker.walk(GetConfiguration(document.dom()), &document);
        } catch (const MapError &) {
            document.confirmWellFormed(); // a map that is not well-formed says so first
            throw;
        }
        document.confirmWellFormed();
        repaired = walker.countedReferences();
        result_.faultyReferenceCount = static_cast<std::uint32_t>(repaired.size());
        if (!repaired.empty() && options_.writeRepairs) {
            std::vector<pugi::xml_node> objects;
            for (const FaultyReference &f : walker.faultyReferences)
                objects.push_back(f.object);
            RemoveFaultyReferences(objects);
            const QDateTime now = options_.clock ? options_.clock() : QDateTime::currentDateTime();
            result_.backupPath = CleanUpMap(document, mapPath, options_.backupFolder, now);
            result_.savedMapPath = QFileInfo(localPath(mapPath)).absoluteFilePath().toStdString();
            result_.repairsWritten = true;
            scriptLines = TextLineFile::linesContaining(readMapBytes(mapPath), ScriptUsageReport::keywords());
        }
        return scriptLines;
    }

    void report(const ObjectRegistry &registry, const ViewList &views, const std::vector<RecIndex> &repaired,
                std::string &nilTagCaption)
    {
        ReportTree &tree = result_.tree;
        const InventoryReport::Outcome inventory = InventoryReport(registry, tree, log_).writeGroups();
        const std::int32_t counter = inventory.counted;
        const ReportTree::NodeId findings = tree.appendChild(ReportTree::kNone, "Обнаруженные неточности");
        const ReportTree::NodeId TN = tree.appendChild(findings, "");
        FindingsReport::Outcome outcome = FindingsReport(registry, inventory.order, views, tree, collator_)
                                              .analyse(findings, TN, repaired, result_.repairsWritten);
        tree.setExpanded(findings, true);
        describeSave(tree, findings);
        nilTagCaption = result_.nilTagCaption = outcome.nilTagCaption;
        result_.findingTotals = outcome.totals;
        result_.fixObjIdEnabled = outcome.fixObjIdEnabled;
        result_.findings = std::move(outcome.findings);
        log_.add("");
        log_.add("Общее число объектов карты: " + std::to_string(counter));
        result_.countCaption = std::to_string(counter);
    }

    // The repaired-references node tells where the map was saved and its backup written.
    void describeSave(ReportTree &tree, ReportTree::NodeId findings) const
    {
        if (!result_.repairsWritten)
            return;
        for (ReportTree::NodeId n = tree.firstChild(findings); n != ReportTree::kNone; n = tree.nextSibling(n))
            if (tree.text(n).starts_with("AttachedView - "))
                tree.setToolTip(n, "Карта сохранена: " + result_.savedMapPath
                                       + "\nРезервная копия: " + absolutePath(result_.backupPath));
    }

    static std::string absolutePath(const std::string &path)
    {
        return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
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
    result.nilTagCaption = nilTagCaption_;
    result.firstLogLine = log_.size();
    if (!mapFileExists(mapPath)) {
        result.outcome = RunResult::Outcome::MapNotFound;
        result.error = "Файл карты не найден";
        return result;
    }
    try {
        Run(options_, log_, signals_.get(), result).execute(mapPath, nilTagCaption_);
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
    const ObjectIdRepairResult fixed = FixObjectIds(mapPath, LocaleCollator(), repair);
    if (repaired)
        repaired(fixed);
    return run(mapPath);
}

void AnalysisSession::rebuildSignalIndex(const std::string &mapPath)
{
    signals_ = std::make_unique<OpcSignalIndex>();
    MapDocument document;
    document.load(mapPath);
    // The registry and view list of this walk are released with it, so the next run
    // starts from empty ones.
    ObjectRegistry registry;
    ViewList views;
    MapWalker(registry, views, log_, signals_.get()).walk(GetConfiguration(document.dom()), &document);
}

} // namespace mapanalyzer
