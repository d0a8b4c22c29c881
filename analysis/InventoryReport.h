#pragma once
#include "analysis/ObjectRegistry.h"
#include "analysis/PrimCatalogue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <unordered_set>
#include <vector>

namespace mapanalyzer {

// Every registry group's records in the order the reports list them.
using RecordOrder = std::vector<std::vector<RecIndex>>;

// One catalogue type present on the map, as the inventory lists it.
struct InventoryEntry {
    std::string name;
    std::int32_t count = 0;
    bool ownNode = false; // listed under a node of its own (a group of several types)
    // The view of each primitive whose tag is unbound, in list order.
    std::vector<std::string> unboundViews;
    // A run of primitives next to each other in the sorted list that share a tag: the tag,
    // then each primitive's number and view.
    struct SharedTag {
        std::string tag;
        std::vector<std::pair<int, std::string>> views;
    };
    std::vector<SharedTag> sharedTags;
};

// One of the seven groups of "Примитивы на карте".
struct InventoryGroup {
    const char *logHeading;
    const char *caption; // the node's text before the count
    std::int32_t count = 0;
    std::vector<InventoryEntry> entries;
};

// The inventory: primitives counted per catalogue type in seven groups, with the views
// holding unbound primitives and the views whose primitives share a tag.
struct Inventory {
    std::vector<InventoryGroup> groups;
    std::int32_t counted = 0; // primitives of the catalogue's types
    RecordOrder order;        // walk order, each listed type sorted; the findings follow it
};

// Takes the inventory of a registry. Lists each present type's records in the order of the
// shared-tag sort.
class InventoryReport {
public:
    explicit InventoryReport(const ObjectRegistry &registry) : registry_(registry), order_(registry.walkOrder()) {}
    virtual ~InventoryReport() = default;

    Inventory take();

protected:
    // Puts one type's records in the order of the shared-tag quicksort. Types are sorted on
    // two threads at once, each its own records.
    virtual void sortRecords(std::vector<RecIndex> &recs);
    const ObjectRegistry &registry_;

private:
    // An entry listed whose records are still to be sorted and searched.
    struct Pending {
        std::size_t group, entry;
        std::vector<RecIndex> *recs;
        bool tagless;
    };

    std::vector<RecIndex> *findGroup(const Guid &type);
    void listArray(CatalogueArray prim, std::size_t groupIndex, InventoryGroup &group, std::vector<Pending> &pending);
    void describeAll(Inventory &inventory, std::vector<Pending> &pending);
    void describe(InventoryEntry &entry, std::vector<RecIndex> &recs, bool tagless);
    std::vector<std::string> unboundViews(const std::vector<RecIndex> &recs) const;
    std::vector<InventoryEntry::SharedTag> sharedTags(const std::vector<RecIndex> &recs) const;

    std::unordered_set<Guid, GuidHash> listed_;
    RecordOrder order_;
};

} // namespace mapanalyzer
