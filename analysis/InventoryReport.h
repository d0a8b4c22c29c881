#pragma once
#include "analysis/HiddenLog.h"
#include "analysis/ObjectRegistry.h"
#include "analysis/PrimCatalogue.h"
#include "analysis/ReportTree.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace mapanalyzer {

// Every registry group's records in the order the reports list them.
using RecordOrder = std::vector<std::vector<RecIndex>>;

// The inventory: primitives counted per catalogue type in seven groups, with the views
// holding unbound primitives and the views whose primitives share a tag. Lists each present
// type's records in the order of the shared-tag sort, which the findings then follow.
class InventoryReport {
public:
    struct Outcome {
        std::int32_t counted = 0; // primitives of the catalogue's types
        RecordOrder order;        // walk order, each listed type sorted
    };

    InventoryReport(const ObjectRegistry &registry, ReportTree &tree, HiddenLog &log)
        : registry_(registry), tree_(tree), log_(log), order_(registry.walkOrder())
    {
    }
    virtual ~InventoryReport() = default;

    // Writes the root "Примитивы на карте" with its seven groups.
    Outcome writeGroups();

    // The inventory of one catalogue array below the group node `TN`.
    void listArray(CatalogueArray prim, ReportTree::NodeId TN, std::int32_t &PosN, std::int32_t &Counter);

protected:
    // Puts one type's records in the order of the shared-tag quicksort.
    virtual void sortRecords(std::vector<RecIndex> &recs);
    const ObjectRegistry &registry_;

private:
    std::vector<RecIndex> *findGroup(const Guid &type);
    void listUnbound(const std::vector<RecIndex> &recs, ReportTree::NodeId typeNode);
    void listDuplicates(const std::vector<RecIndex> &recs, ReportTree::NodeId typeNode);
    void addLine(ReportTree::NodeId parent, const std::string &text);

    ReportTree &tree_;
    HiddenLog &log_;
    std::unordered_set<Guid, GuidHash> listed_;
    RecordOrder order_;
};

} // namespace mapanalyzer
