#pragma once
// The reports' searches, quicksort and tree builder written plainly, step by step as the
// run is defined: slow, and the reference the engine's indexed versions must match exactly.
#include "session/AnalysisSession.h"
#include "analysis/FindingsReport.h"
#include "analysis/InventoryReport.h"
#include "analysis/ReportBuilder.h"

#include <string>
#include <vector>

namespace mapanalyzer::literal {

// The quicksort, pass by pass, with the compare "0 when sharing a tag with the pivot".
void literalSortBySharedTag(const ObjectRegistry &registry, std::vector<RecIndex> &recs);

// The tree builder with its sorted, case-insensitive key list and walks over the siblings.
std::vector<ReportTree::NodeId> literalAddPathsToTree(ReportTree &tree, const std::vector<std::string> &paths,
                                                      ReportTree::NodeId parent, const LocaleCollator &collator);

class LiteralInventoryReport : public InventoryReport {
public:
    using InventoryReport::InventoryReport;

protected:
    void sortRecords(std::vector<RecIndex> &recs) override { literalSortBySharedTag(registry_, recs); }
};

// The findings of the rules on by default, each search a plain pass over every record in the
// inventory's order, marks and groups kept as the run defines them.
FindingsReport::Outcome literalFindings(const ObjectRegistry &registry, const RecordOrder &order, const ViewList &views,
                                        std::span<const RecIndex> repaired);

class LiteralReportBuilder : public ReportBuilder {
public:
    LiteralReportBuilder(ReportTree &tree, HiddenLog &log, const LocaleCollator &collator)
        : ReportBuilder(tree, log, collator), tree_(tree), collator_(collator)
    {
    }

protected:
    std::vector<ReportTree::NodeId> addPaths(const std::vector<std::string> &paths, ReportTree::NodeId parent) override
    {
        return literalAddPathsToTree(tree_, paths, parent, collator_);
    }

private:
    ReportTree &tree_;
    const LocaleCollator &collator_;
};

// A whole run (without the clean-up's writes) on the literal reports.
RunResult literalRun(const std::string &mapPath, HiddenLog &log);

// A run result as lines: every node with its depth and expanded state, the counters,
// FixObjID and the given log lines; equal lines mean equal results.
std::vector<std::string> describe(const RunResult &result, const std::vector<std::string> &logLines);

} // namespace mapanalyzer::literal
