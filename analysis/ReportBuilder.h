#pragma once
#include "analysis/Finding.h"
#include "analysis/FindingLinks.h"
#include "analysis/HiddenLog.h"
#include "analysis/InventoryReport.h"
#include "analysis/ReportTree.h"
#include "analysis/ScriptUsageReport.h"

#include "analysis/rules/Rule.h"
#include "analysis/rules/RuleRegistry.h"

#include <span>
#include <string>
#include <vector>

namespace mapanalyzer {

class LocaleCollator;

// Turns a run's results into the report tree, and the inventory into its log lines: the
// one place that knows the report's layout.
class ReportBuilder {
public:
    ReportBuilder(ReportTree &tree, HiddenLog &log, const LocaleCollator &collator)
        : tree_(tree), log_(log), collator_(collator)
    {
    }
    virtual ~ReportBuilder() = default;

    // "Примитивы на карте" with its seven groups, expanded; its duplicate-tag headings go into links().
    void addInventory(const Inventory &inventory);
    // "Обнаруженные неточности" with one section per rule, expanded; `findings` come section by
    // section in the order of `registry`. Only the rules of `rules` get a section. Gives the node;
    // links() then ties each finding to its line.
    ReportTree::NodeId addFindings(std::span<const Finding> findings, bool repairsWritten,
                                   const RuleRegistry &registry = RuleRegistry::builtIn(),
                                   const RuleSet &rules = defaultRules());
    // Where the findings and the tag headings stand in the tree written so far.
    const FindingLinks &links() const { return links_; }
    // The log's closing count of the map's objects, after the findings.
    void addObjectCount(std::int32_t counted);
    // "Используемые скрипты в Текстовое поле", when the map uses a LUA script.
    void addScripts(const ScriptUsage &scripts);

protected:
    // Hangs "~"-separated tree paths below a section node, merged and sorted; gives each path's
    // last node.
    virtual std::vector<ReportTree::NodeId> addPaths(const std::vector<std::string> &paths, ReportTree::NodeId parent);

private:
    void addEntry(const InventoryEntry &entry, ReportTree::NodeId typeNode, int position);
    void addLine(ReportTree::NodeId parent, const std::string &text);
    void appendSection(ReportTree::NodeId node, SectionLayout layout, std::span<const Finding> findings,
                       std::size_t first);
    void appendGroups(ReportTree::NodeId parent, std::span<const Finding> findings, std::size_t first);
    void appendPaths(ReportTree::NodeId parent, std::span<const Finding> findings, std::size_t first);

    ReportTree &tree_;
    HiddenLog &log_;
    const LocaleCollator &collator_;
    FindingLinks links_;
};

} // namespace mapanalyzer
