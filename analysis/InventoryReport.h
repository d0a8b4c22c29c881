#pragma once
#include "analysis/HiddenLog.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/PrimCatalogue.h"
#include "analysis/ReportTree.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace mapanalyzer {

// The inventory: primitives counted per catalogue type in seven groups, with the views
// holding unbound primitives and the views whose primitives share a tag. Sorts each present
// type's records in place; the findings report then sees that order.
class InventoryReport {
public:
    InventoryReport(ObjectRegistry &registry, ReportTree &tree, HiddenLog &log)
        : registry_(registry), tree_(tree), log_(log)
    {
    }
    virtual ~InventoryReport() = default;

    // Writes the root "Примитивы на карте" with its seven groups; returns the total counted.
    std::int32_t writeGroups();

    // The inventory of one catalogue array below the group node `TN`.
    void Analizy(PrimArray prim, ReportTree::NodeId TN, std::int32_t &PosN, std::int32_t &Counter);

protected:
    // Puts one type's records in the order of the shared-tag quicksort.
    virtual void sortRecords(std::vector<RecIndex> &recs);
    ObjectRegistry &registry_;

private:
    TPrimGroup *findGroup(const Guid &type);
    void listUnbound(const TPrimGroup &group, ReportTree::NodeId typeNode);
    void listDuplicates(const TPrimGroup &group, ReportTree::NodeId typeNode);
    void addLine(ReportTree::NodeId parent, const std::string &text);

    ReportTree &tree_;
    HiddenLog &log_;
    std::unordered_set<Guid, GuidHash> listed_;
};

} // namespace mapanalyzer
