#pragma once
#include "analysis/Finding.h"
#include "analysis/HiddenLog.h"
#include "analysis/InventoryReport.h"
#include "analysis/ReportTree.h"
#include "analysis/ScriptUsageReport.h"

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

    // "Примитивы на карте" with its seven groups, expanded.
    void addInventory(const Inventory &inventory);
    // "Обнаруженные неточности" with its six sections, expanded; `findings` come section by
    // section in the order of the rules. Gives the node.
    ReportTree::NodeId addFindings(std::span<const Finding> findings, bool repairsWritten);
    // "Используемые скрипты в Текстовое поле", when the map uses a LUA script.
    void addScripts(const ScriptUsage &scripts);

protected:
    // Hangs "~"-separated tree paths below a section node, merged and sorted.
    virtual void addPaths(const std::vector<std::string> &paths, ReportTree::NodeId parent);

private:
    void addEntry(const InventoryEntry &entry, ReportTree::NodeId typeNode, int position);
    void addLine(ReportTree::NodeId parent, const std::string &text);
    void appendGroups(ReportTree::NodeId parent, std::span<const Finding> findings);
    void appendPaths(ReportTree::NodeId parent, std::span<const Finding> findings);

    ReportTree &tree_;
    HiddenLog &log_;
    const LocaleCollator &collator_;
};

} // namespace mapanalyzer
