/*
 * Checks how an object registry is counted, sorted by shared tag and laid out in the report tree
 * and its hidden log. Most tests go through inventory(), which fills a registry, lets
 * InventoryReport take the counts and sorted order, and hands them to ReportBuilder; the tests
 * then compare literal lines of the tree and log. The two SharedTagSort tests call sortBySharedTag
 * directly on a copied index list, once against fixed orders and once against a literal quicksort
 * on random records. The expected texts are exact, so a change of label, indentation or numbering
 * shows up here as well as a change of order.
 */
#include "analysis/InventoryReport.h"
#include "analysis/ReportBuilder.h"
#include "map/LocaleCollator.h"
#include "analysis/RecordTests.h"
#include "analysis/SharedTagSort.h"
#include "support/LiteralReports.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;
using Strings = std::vector<std::string>;

// What one inventory run leaves behind, kept together so that a test can set the sorted order and
// the tree against the registry they came from.
struct Listed {
    ObjectRegistry registry;
    ReportTree tree;
    HiddenLog log;
    std::int32_t total = 0;
    // Indexes into registry, grouped by type, so this list can be read only together with the
    // registry above.
    RecordOrder order;
};

// Runs the whole chain on the given records. The tree is built with the default collator, and
// building it fills both tree and log.
std::unique_ptr<Listed> inventory(const std::vector<Rec> &recs)
{
    auto inv = std::make_unique<Listed>();
    addRecords(inv->registry, recs);
    Inventory taken = InventoryReport(inv->registry).take();
    ReportBuilder(inv->tree, inv->log, LocaleCollator()).addInventory(taken);
    inv->total = taken.counted;
    // The order is moved out last, because addInventory is handed the same Inventory and must
    // still find the list in it.
    inv->order = std::move(taken.order);
    return inv;
}

// Makes one door per pair, in the order given, which is the order the registry then receives them.
// With a single type, the type node and its group node carry the same count.
std::vector<Rec> doors(const std::vector<std::pair<std::string, Strings>> &viewsAndTags)
{
    std::vector<Rec> recs;
    for (const auto &[vid, tags] : viewsAndTags)
        recs.push_back({.type = kDoor, .tags = tags, .vid = vid});
    return recs;
}

struct SortCase {
    const char *name;
    // View id and tags of each door in walk order. An empty string is a tag entry without text,
    // which is not the same as having no entries.
    std::vector<std::pair<std::string, Strings>> walked;
    Strings sorted;       // the registry's list afterwards
    Strings typeNode;     // the lines below the type node
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const SortCase &c, std::ostream *os) { *os << c.name; }

// Duplicates are listed in the sorted order and unbound records in walk order. Two all-empty doors
// V1, V2 sort to V2, V1, yet the unbound list reads 1 V1, 2 V2. Numbers start again under each tag
// heading, and a tag held by one record gets no heading: with T, U, T, T the lone U of V2 moves to
// the front of the order but is not listed. Headings follow the sorted order too, so U precedes T
// in the case with two runs.
const SortCase kSortCases[] = {
    {"two with one tag are reversed",
     {{"V1", {"T"}}, {"V2", {"T"}}},
     {"V2", "V1"},
     {"Дублирование тегов (по видам):", "  Тег - T", "    1 V2", "    2 V1"}},
    {"three with one tag",
     {{"V1", {"T"}}, {"V2", {"T"}}, {"V3", {"T"}}},
     {"V3", "V2", "V1"},
     {"Дублирование тегов (по видам):", "  Тег - T", "    1 V3", "    2 V2", "    3 V1"}},
    {"one odd tag in front",
     {{"V1", {"T"}}, {"V2", {"U"}}, {"V3", {"T"}}, {"V4", {"T"}}},
     {"V2", "V4", "V3", "V1"},
     {"Дублирование тегов (по видам):", "  Тег - T", "    1 V4", "    2 V3", "    3 V1"}},
    {"two tags in two runs",
     {{"V1", {"T"}}, {"V2", {"U"}}, {"V3", {"T"}}, {"V4", {"U"}}},
     {"V4", "V2", "V1", "V3"},
     {"Дублирование тегов (по видам):", "  Тег - U", "    1 V4", "    2 V2", "  Тег - T", "    1 V1", "    2 V3"}},
    {"a record with two tags bridges",
     {{"V1", {"t1"}}, {"V2", {"t1", "t2"}}, {"V3", {"t2"}}},
     {"V3", "V2", "V1"},
     {"Дублирование тегов (по видам):", "  Тег - t2", "    1 V3", "    2 V2", "    3 V2"}},
    {"all-empty entries share in the sort but never duplicate",
     {{"V1", {""}}, {"V2", {""}}},
     {"V2", "V1"},
     {"Не привязанны к тегам (на видах):", "  1 V1", "  2 V2"}},
    {"no shared tag, no duplicate list",
     {{"V1", {"A"}}, {"V2", {"B"}}},
     {"V1", "V2"},
     {}},
    {"a single primitive is neither sorted nor listed",
     {{"V1", {"T"}}},
     {"V1"},
     {}},
    {"unbound records listed in walk order before the sort",
     {{"V1", {"T"}}, {"V2", {""}}, {"V3", {"T"}}},
     {"V2", "V3", "V1"},
     {"Не привязанны к тегам (на видах):", "  1 V2", "Дублирование тегов (по видам):", "  Тег - T", "    1 V3",
      "    2 V1"}},
};

// Each SortCase becomes a test of its own, so one wrong order does not hide the others.
class InventorySort : public testing::TestWithParam<SortCase> {};

TEST_P(InventorySort, OrderAndTypeNode)
{
    const SortCase &c = GetParam();
    const auto inv = inventory(doors(c.walked));
    // The records are all doors, so the first list of the order holds every one of them.
    EXPECT_EQ(viewsOf(inv->registry, inv->order[0]), c.sorted);
    EXPECT_EQ(viewsOfGroup(inv->registry), viewsOf(inv->registry, inv->registry.walkOrder()[0]))
        << "the registry keeps the walk order";
    // The node text includes the count, so finding the node already checks the number: two doors
    // give "Дверь - 2".
    const std::string typeNode = "Дверь - " + std::to_string(c.walked.size());
    EXPECT_EQ(linesBelow(inv->tree, typeNode), c.typeNode);
    EXPECT_EQ(inv->tree.text(inv->tree.parent(findNode(inv->tree, typeNode))),
              "Дискретные датчики - " + std::to_string(c.walked.size()));
}

// gtest takes only letters, digits and underscores in these names and each name once, so the case
// texts go through caseName and must stay distinct after it.
INSTANTIATE_TEST_SUITE_P(Cases, InventorySort, testing::ValuesIn(kSortCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

// Records with no tag entries differ from records with one empty entry. Two records with {} stay
// V1, V2, while two with {""} share that entry and come out as V2, V1 in the table above. Five
// records without entries still change places, to V3, V1, V4, V2, V5, so a shortcut that skips
// them would alter the order.
TEST(SharedTagSort, PivotWithoutEntriesStopsAtItself)
{
    struct Case {
        std::vector<Strings> tags; // per record V1, V2, ...
        Strings sorted;
    } cases[] = {
        {{{}, {}}, {"V1", "V2"}},
        {{{}, {"T"}, {}}, {"V2", "V1", "V3"}},
        {{{}, {}, {}, {}, {}}, {"V3", "V1", "V4", "V2", "V5"}},
        {{{"T"}, {}, {"T"}}, {"V2", "V3", "V1"}},
    };
    for (const Case &c : cases) {
        ObjectRegistry registry;
        std::vector<Rec> recs;
        for (std::size_t i = 0; i < c.tags.size(); ++i)
            recs.push_back({.type = kButton, .tags = c.tags[i], .vid = "V" + std::to_string(i + 1)});
        addRecords(registry, recs);
        // A copy, because the sort works in place. With buttons only, the first group holds all
        // the records.
        std::vector<RecIndex> order = registry.groups()[0].records;
        sortBySharedTag(registry, order);
        EXPECT_EQ(viewsOf(registry, order), c.sorted);
    }
}

// Compares the sort with a literal one on small random maps. The exact order matters, ties
// included, because the duplicate lists print it.
TEST(SharedTagSort, MatchesThePlainQuicksort)
{
    // The fixed seed makes each run produce the same maps, so the round number in a failure is
    // enough to find the map again. Plain remainders keep the numbers equal across standard
    // libraries, which the library distributions do not promise.
    std::mt19937 random(20240611);
    const Strings alphabet = {"", "a", "b", "c", "d"};
    for (int round = 0; round < 3000; ++round) {
        ObjectRegistry registry;
        // Gives 0 to 13 records. With 0 to 3 tags each from five values, shared tags, repeated
        // tags within a record, empty entries and records without entries all can occur.
        const int n = static_cast<int>(random() % 14);
        std::vector<Rec> recs;
        for (int i = 0; i < n; ++i) {
            Strings tags;
            const int count = static_cast<int>(random() % 4);
            for (int t = 0; t < count; ++t)
                tags.push_back(alphabet[random() % alphabet.size()]);
            recs.push_back({.type = kButton, .tags = tags, .vid = "V" + std::to_string(i + 1)});
        }
        addRecords(registry, recs);
        // Without records there is nothing to compare, and the lines below read the first group.
        if (n == 0)
            continue;
        std::vector<RecIndex> expected = registry.groups()[0].records;
        literal::literalSortBySharedTag(registry, expected);
        // A fresh copy of the unsorted list, so that both sorts start from the same order.
        std::vector<RecIndex> actual = registry.groups()[0].records;
        sortBySharedTag(registry, actual);
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(InventoryReport, EmptyRegistryGivesSevenZeroGroups)
{
    const auto inv = inventory({});
    EXPECT_EQ(inv->total, 0);
    EXPECT_EQ(treeLines(inv->tree),
              (Strings{"Примитивы на карте", "  Переговорные устройства - 0", "  Дискретные датчики - 0",
                       "  Каналы управления - 0", "  Индикаторы - 0", "  Расширения - 0", "  Видео - 0",
                       "  Дополнительные примитивы - 0"}));
    // Asking for the first child of kNone gives the top node. Only it is checked as open; the
    // first group below it starts closed.
    const ReportTree::NodeId root = inv->tree.firstChild(ReportTree::kNone);
    EXPECT_TRUE(inv->tree.expanded(root));
    EXPECT_FALSE(inv->tree.expanded(inv->tree.firstChild(root)));
}

// Neither record reaches the total or the tree: the eight nodes are the root and the seven groups.
TEST(InventoryReport, TypesOutsideTheCatalogueAreNotCounted)
{
    const auto inv = inventory({{.type = kUnknown, .tags = {"A"}}, {.type = kAttachedKind, .tags = {""}}});
    EXPECT_EQ(inv->total, 0);
    EXPECT_EQ(inv->tree.size(), 8u);
}

// The video appears under its own group and must not turn up again among the additional
// primitives. Numbers run on across groups, so the video takes 1 and WEB takes 2; counting each
// line in the whole log catches a second listing.
TEST(InventoryReport, VideoIsCountedOnceInItsOwnGroup)
{
    const auto inv = inventory({{.type = kVideo, .tags = {""}, .vid = "V1"}, {.type = kWeb, .tags = {""}, .vid = "V2"}});
    EXPECT_EQ(inv->total, 2);
    EXPECT_EQ(linesBelow(inv->tree, "Видео - 1"), Strings{}) << "tag-less: no unbound list";
    EXPECT_EQ(linesBelow(inv->tree, "Дополнительные примитивы - 1"), (Strings{"WEB - 1"}));
    const Strings &log = inv->log.lines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "1. Видео ITV"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "2. WEB"), 1) << "the skipped row does not advance the number";
}

// A record is unbound when it has no tag entries, like V4, or when one of its entries is empty,
// like V5 with "D" and "". The lines returned by linesBelow are indented relative to the node
// asked for.
TEST(InventoryReport, UnboundListsAndWhereTheyHang)
{
    const auto inv = inventory({
        {.type = kIntercom, .tags = {""}, .vid = "V1"},
        {.type = kIntercom, .tags = {"P"}, .vid = "V2"},
        {.type = kIntercom, .tags = {"P"}, .vid = "V3"},
        {.type = kButton, .tags = {}, .vid = "V4"},
        {.type = kDoor, .tags = {"D", ""}, .vid = "V5"},
    });
    EXPECT_EQ(inv->total, 5);
    // Intercom and video lists hang below the group node itself.
    EXPECT_EQ(linesBelow(inv->tree, "Переговорные устройства - 3"),
              (Strings{"Не привязанны к тегам (на видах):", "  1 V1", "Дублирование тегов (по видам):", "  Тег - P",
                       "    1 V3", "    2 V2"}));
    EXPECT_EQ(linesBelow(inv->tree, "Дополнительные примитивы - 1"),
              (Strings{"Кнопка (Может быть без Тегов) - 1", "  Не привязанны к тегам (на видах):", "    1 V4"}));
    EXPECT_EQ(linesBelow(inv->tree, "Дверь - 1"), (Strings{"Не привязанны к тегам (на видах):", "  1 V5"}));
}

// The log repeats the tree's content without indentation. Type numbers continue from group to
// group, here 1 for the door and 2 for the lamp, and groups without records still print their
// heading. Some headings are worded differently from the tree's, so the two lists cannot be
// derived from each other.
TEST(InventoryReport, HiddenLogCopy)
{
    const auto inv = inventory({
        {.type = kDoor, .tags = {""}, .vid = "V1"},
        {.type = kLamp, .tags = {"A"}, .vid = "V2"},
        {.type = kLamp, .tags = {"A"}, .vid = "V3"},
    });
    EXPECT_EQ(inv->total, 3);
    EXPECT_EQ(inv->log.lines(),
              (Strings{"mmo1",
                       " --== Переговорные устройства",
                       "",
                       " --== Дискретные сигналы",
                       "1. Дверь",
                       "Общее число: 1",
                       "Не привязанны к тегам (на видах):",
                       "1 V1",
                       "",
                       "",
                       " --== Каналы управления",
                       "2. Упр1.(Лампа)",
                       "Общее число: 2",
                       "Дублирование тегов (по видам):",
                       "Тег - A",
                       "1 V3",
                       "2 V2",
                       "",
                       "",
                       " --== Индикаторы",
                       "",
                       " --== Расширения",
                       "",
                       " --== Видео ITV",
                       "",
                       " --== Дополнительно"}));
    EXPECT_EQ(treeLines(inv->tree),
              (Strings{"Примитивы на карте", "  Переговорные устройства - 0", "  Дискретные датчики - 1",
                       "    Дверь - 1", "      Не привязанны к тегам (на видах):", "        1 V1",
                       "  Каналы управления - 2", "    Упр1.(Лампа) - 2", "      Дублирование тегов (по видам):",
                       "        Тег - A", "          1 V3", "          2 V2", "  Индикаторы - 0", "  Расширения - 0",
                       "  Видео - 0", "  Дополнительные примитивы - 0"}));
}

TEST(InventoryReport, TypesOfOneArrayInCatalogueOrder)
{
    // The map meets Пожар before Дверь; the inventory lists them by catalogue row.
    const auto inv = inventory({{.type = kFire, .tags = {"F"}}, {.type = kDoor, .tags = {"D"}}});
    EXPECT_EQ(linesBelow(inv->tree, "Дискретные датчики - 2"), (Strings{"Дверь - 1", "Дискр2.(Пожар) - 1"}));
}

} // namespace
} // namespace mapanalyzer
