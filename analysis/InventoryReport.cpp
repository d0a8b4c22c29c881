#include "analysis/InventoryReport.h"

#include "analysis/RecordTests.h"
#include "analysis/SharedTagSort.h"

#include <unordered_set>
#include <utility>

namespace mapanalyzer {
namespace {

struct InventoryGroup {
    const char *logHeading;
    std::vector<CatalogueArray> arrays;
    const char *nodeText;
};

const std::vector<InventoryGroup> &inventoryGroups()
{
    static const std::vector<InventoryGroup> groups = {
        {" --== Переговорные устройства", {PrimIntercom}, "Переговорные устройства - "},
        {" --== Дискретные сигналы", {PrimDiscrete}, "Дискретные датчики - "},
        {" --== Каналы управления", {PrimControl}, "Каналы управления - "},
        {" --== Индикаторы", {PrimIndicator}, "Индикаторы - "},
        {" --== Расширения", {PrimExtension}, "Расширения - "},
        {" --== Видео ITV", {PrimVideo}, "Видео - "},
        {" --== Дополнительно", {PrimExtra, PrimTagless}, "Дополнительные примитивы - "},
    };
    return groups;
}

} // namespace

InventoryReport::Outcome InventoryReport::writeGroups()
{
    std::int32_t PosN = 1;
    std::int32_t Counter = 0;
    const ReportTree::NodeId root = tree_.appendChild(ReportTree::kNone, "Примитивы на карте");
    bool first = true;
    for (const InventoryGroup &group : inventoryGroups()) {
        const ReportTree::NodeId TN = tree_.appendChild(root, "");
        if (!first)
            log_.add("");
        first = false;
        log_.add(group.logHeading);
        const std::int32_t before = Counter;
        for (CatalogueArray prim : group.arrays)
            listArray(prim, TN, PosN, Counter);
        tree_.setText(TN, group.nodeText + std::to_string(Counter - before));
    }
    tree_.setExpanded(root, true);
    return {Counter, std::move(order_)};
}

void InventoryReport::sortRecords(std::vector<RecIndex> &recs) { SortBySharedTag(registry_, recs); }

std::vector<RecIndex> *InventoryReport::findGroup(const Guid &type)
{
    const auto &groups = registry_.groups();
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].type == type)
            return &order_[g];
    return nullptr;
}

void InventoryReport::listArray(CatalogueArray prim, ReportTree::NodeId TN, std::int32_t &PosN, std::int32_t &Counter)
{
    for (const CatalogueEntry &row : prim) {
        // A type that sits in two arrays (the ITV video type) is listed and counted once.
        if (!listed_.insert(row.type).second)
            continue;
        std::vector<RecIndex> *recs = findGroup(row.type);
        if (!recs)
            continue;
        const std::size_t n = recs->size();
        ReportTree::NodeId typeNode = TN;
        if (prim.size() > 1)
            typeNode = tree_.appendChild(TN, std::string(row.name) + " - " + std::to_string(n));
        log_.add(std::to_string(PosN) + ". " + row.name);
        log_.add("Общее число: " + std::to_string(n));
        Counter += static_cast<std::int32_t>(n);
        if (!IsTaglessType(row.type))
            listUnbound(*recs, typeNode);
        sortRecords(*recs);
        listDuplicates(*recs, typeNode);
        ++PosN;
        log_.add("");
    }
}

void InventoryReport::addLine(ReportTree::NodeId parent, const std::string &text)
{
    log_.add(text);
    tree_.appendChild(parent, text);
}

void InventoryReport::listUnbound(const std::vector<RecIndex> &recs, ReportTree::NodeId typeNode)
{
    const RecordTests tests(registry_);
    ReportTree::NodeId heading = ReportTree::kNone;
    int k = 0;
    for (RecIndex i : recs) {
        const ObjectRecord &r = registry_.rec(i);
        if (!tests.HasUnboundTag(r))
            continue;
        if (heading == ReportTree::kNone) {
            const std::string text = "Не привязанны к тегам (на видах):";
            log_.add(text);
            heading = tree_.appendChild(typeNode, text);
        }
        addLine(heading, std::to_string(++k) + " " + registry_.text(r.view));
    }
}

void InventoryReport::listDuplicates(const std::vector<RecIndex> &recs, ReportTree::NodeId typeNode)
{
    const RecordTests tests(registry_);
    ReportTree::NodeId heading = ReportTree::kNone;
    ReportTree::NodeId tagHeading = ReportTree::kNone;
    int N = 1;
    bool runOpen = false;
    for (std::size_t I = 0; I + 1 < recs.size(); ++I) {
        const ObjectRecord &R = registry_.rec(recs[I]);
        if (tests.TagsAllEmpty(R))
            continue;
        const ObjectRecord &next = registry_.rec(recs[I + 1]);
        const std::string &vid = registry_.text(R.view);
        for (TextId S : registry_.tags(R)) {
            if (S == TextPool::kEmpty)
                continue;
            if (tests.HasTag(next, S)) {
                if (heading == ReportTree::kNone) {
                    const std::string text = "Дублирование тегов (по видам):";
                    log_.add(text);
                    heading = tree_.appendChild(typeNode, text);
                }
                if (!runOpen) {
                    const std::string text = "Тег - " + registry_.text(S);
                    log_.add(text);
                    tagHeading = tree_.appendChild(heading, text);
                }
                addLine(tagHeading, std::to_string(N) + " " + vid);
                ++N;
                runOpen = true;
            } else if (runOpen) {
                addLine(tagHeading, std::to_string(N) + " " + vid);
                N = 1;
                runOpen = false;
            }
        }
    }
    if (runOpen)
        addLine(tagHeading, std::to_string(N) + " " + registry_.text(registry_.rec(recs.back()).view));
}

} // namespace mapanalyzer
