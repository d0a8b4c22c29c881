/*
 * Counts the map's primitives per catalogue type and describes each type's unbound and shared
 * tags. take() first lists the types present, group by group, and leaves a pending entry for each;
 * describeAll() then works through those on up to two threads. Both halves work on order_, the
 * registry's walk order, which is sorted in place type by type and finally handed out with the
 * inventory.
 */
#include "analysis/InventoryReport.h"

#include "analysis/RecordTests.h"
#include "analysis/SharedTagSort.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <unordered_set>
#include <utility>

namespace mapanalyzer {
namespace {

struct GroupKind {
    const char *logHeading;
    std::vector<CatalogueArray> arrays;
    const char *caption;
};

const std::vector<GroupKind> &groupKinds()
{
    // The order matters: a type found in two arrays is counted under the first kind that names it.
    static const std::vector<GroupKind> kinds = {
        {" --== Переговорные устройства", {PrimIntercom}, "Переговорные устройства - "},
        {" --== Дискретные сигналы", {PrimDiscrete}, "Дискретные датчики - "},
        {" --== Каналы управления", {PrimControl}, "Каналы управления - "},
        {" --== Индикаторы", {PrimIndicator}, "Индикаторы - "},
        {" --== Расширения", {PrimExtension}, "Расширения - "},
        {" --== Видео ITV", {PrimVideo}, "Видео - "},
        {" --== Дополнительно", {PrimExtra, PrimTagless}, "Дополнительные примитивы - "},
    };
    return kinds;
}

} // namespace

// Meant for one call per object: it moves order_ out and leaves listed_ filled, so a second call
// would list nothing.
Inventory InventoryReport::take()
{
    Inventory inventory;
    std::vector<Pending> pending;
    for (const GroupKind &kind : groupKinds()) {
        InventoryGroup group{kind.logHeading, kind.caption, 0, {}};
        // The group is not in the inventory yet; the present size is the index it gets when it is
        // pushed below.
        for (CatalogueArray prim : kind.arrays)
            listArray(prim, inventory.groups.size(), group, pending);
        inventory.counted += group.count;
        inventory.groups.push_back(std::move(group));
    }
    // Runs once all groups and entries are in place, since the threads hold references into those
    // vectors, which must not grow meanwhile.
    describeAll(inventory, pending);
    inventory.order = std::move(order_);
    return inventory;
}

void InventoryReport::sortRecords(std::vector<RecIndex> &recs) { sortBySharedTag(registry_, recs); }

// The result points into order_, so sorting through it changes the order handed out; null when the
// map has no record of the type.
std::vector<RecIndex> *InventoryReport::findGroup(const Guid &type)
{
    const auto &groups = registry_.groups();
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].type == type)
            return &order_[g];
    return nullptr;
}

void InventoryReport::listArray(CatalogueArray prim, std::size_t groupIndex, InventoryGroup &group,
                                std::vector<Pending> &pending)
{
    for (const CatalogueEntry &row : prim) {
        // A type that sits in two arrays (the ITV video type) is listed and counted once.
        if (!listed_.insert(row.type).second)
            continue;
        std::vector<RecIndex> *recs = findGroup(row.type);
        if (!recs)
            continue;
        InventoryEntry entry;
        entry.name = row.name;
        entry.count = static_cast<std::int32_t>(recs->size());
        entry.ownNode = prim.size() > 1;
        // Group and entry are kept as indices because both vectors still grow; the pointer to the
        // records holds, as order_ keeps its size until take() moves it.
        pending.push_back({groupIndex, group.entries.size(), recs, isTaglessType(row.type)});
        group.count += entry.count;
        group.entries.push_back(std::move(entry));
    }
}

// The types' records are independent of each other: two threads take them, the largest first,
// so that a large map's sort costs about half the time.
void InventoryReport::describeAll(Inventory &inventory, std::vector<Pending> &pending)
{
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Pending &a, const Pending &b) { return a.recs->size() > b.recs->size(); });
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // fetch_add gives each index to one thread only, so no two threads touch the same entry or
        // records.
        for (std::size_t k; (k = next.fetch_add(1)) < pending.size();) {
            const Pending &p = pending[k];
            describe(inventory.groups[p.group].entries[p.entry], *p.recs, p.tagless);
        }
    };
    std::future<void> helper;
    if (pending.size() > 1)
        helper = std::async(std::launch::async | std::launch::deferred, work); // deferred: no thread to be had
    work();
    // Waits for the helper and passes on its exception. If the helper was deferred, its work runs
    // here and finds the list already used up.
    if (helper.valid())
        helper.get();
}

void InventoryReport::describe(InventoryEntry &entry, std::vector<RecIndex> &recs, bool tagless)
{
    // Collected before the sort, so these views stand in walk order, while the shared tags need
    // the sorted list.
    if (!tagless)
        entry.unboundViews = unboundViews(recs);
    sortRecords(recs);
    entry.sharedTags = sharedTags(recs);
}

std::vector<std::string> InventoryReport::unboundViews(const std::vector<RecIndex> &recs) const
{
    const RecordTests tests(registry_);
    std::vector<std::string> views;
    for (RecIndex i : recs) {
        const ObjectRecord &r = registry_.rec(i);
        if (tests.hasUnboundTag(r))
            views.emplace_back(registry_.text(r.view));
    }
    return views;
}

// Walks the sorted list pairwise: a tag the next primitive also has opens (or continues) a
// run; the first primitive without it closes the run. Numbers restart with each run.
std::vector<InventoryEntry::SharedTag> InventoryReport::sharedTags(const std::vector<RecIndex> &recs) const
{
    const RecordTests tests(registry_);
    std::vector<InventoryEntry::SharedTag> runs;
    int number = 1;
    bool runOpen = false;
    // For records tagged T, T, U in views V1, V2, V3, the first step opens a run for T with (1,
    // V1). The second finds no T in the next record, adds (2, V2) and closes the run. With fewer
    // than two records the loop does not run.
    for (std::size_t k = 0; k + 1 < recs.size(); ++k) {
        const ObjectRecord &record = registry_.rec(recs[k]);
        if (tests.tagsAllEmpty(record))
            continue;
        const ObjectRecord &next = registry_.rec(recs[k + 1]);
        const std::string_view vid = registry_.text(record.view);
        for (TextId tagId : registry_.tags(record)) {
            if (tagId == TextPool::kEmpty)
                continue;
            if (tests.hasTag(next, tagId)) {
                if (!runOpen)
                    runs.push_back({std::string(registry_.text(tagId)), {}});
                runs.back().views.emplace_back(number, vid);
                ++number;
                runOpen = true;
            } else if (runOpen) {
                runs.back().views.emplace_back(number, vid);
                number = 1;
                runOpen = false;
            }
        }
    }
    // The loop stops one short of the end, so a run that reaches the last record still lacks that
    // record's view.
    if (runOpen)
        runs.back().views.emplace_back(number, std::string(registry_.text(registry_.rec(recs.back()).view)));
    return runs;
}

} // namespace mapanalyzer
