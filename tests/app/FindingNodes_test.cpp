// Which findings each line of the report lists: what tooltips and "show on view" rely on.
#include "FindingNodes.h"
#include "analysis/rules/RepairedViewReferenceRule.h"
#include "support/TestMaps.h"

#include <QString>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

// Every section with something in it, and view titles differing only in letter case.
const std::string kFindingsMap = mapXml(everyRuleBody() + view("PUMP", "p2", object({.x = 4, .y = 4, .id = "u2"})));

std::vector<std::string> idsUnder(const RunResult &result, const FindingNodes &nodes, ReportTree::NodeId node)
{
    std::vector<std::string> ids;
    for (std::uint32_t f : nodes.under(result.tree, node))
        ids.push_back(result.findings[f].locations.front().objectId.str());
    return ids;
}

TEST(FindingNodes, EveryFindingHasItsOwnLineBelowItsSection)
{
    const RunOutput run = runMap(kFindingsMap);
    const RunResult &result = run.result;
    ASSERT_TRUE(result.completed()) << result.error;
    const FindingNodes nodes(result.tree, result.findingLinks);

    // A line's own findings: those under it and under none of its children.
    std::multiset<std::uint32_t> own;
    for (ReportTree::NodeId n : result.tree.preorder()) {
        std::vector<std::uint32_t> mine = nodes.under(result.tree, n);
        std::set<std::uint32_t> below;
        for (ReportTree::NodeId c = result.tree.firstChild(n); c != ReportTree::kNone; c = result.tree.nextSibling(c))
            for (std::uint32_t f : nodes.under(result.tree, c))
                below.insert(f);
        for (std::uint32_t f : mine)
            if (!below.count(f)) {
                own.insert(f);
                EXPECT_EQ(QString::fromUtf8(result.tree.text(n))
                              .compare(QString::fromStdString(result.findings[f].message), Qt::CaseInsensitive),
                          0)
                    << result.tree.text(n) << " vs " << result.findings[f].message;
            }
    }
    std::multiset<std::uint32_t> expected;
    for (std::uint32_t f = 0; f < result.findings.size(); ++f)
        if (result.findings[f].rule != &kRepairedViewReferenceRule)
            expected.insert(f);
    EXPECT_EQ(own, expected);
}

struct LineCase {
    const char *line; // the first line with this text
    std::vector<std::string> objectIds;
};

TEST(FindingNodes, GroupAndPathLinesListTheirMembers)
{
    const RunOutput run = runMap(kFindingsMap);
    const FindingNodes nodes(run.result.tree, run.result.findingLinks);
    const LineCase cases[] = {
        {"Обнаруженные неточности", {}},
        {"Дублирование тегов - 2 (следует уточнить в SCADA)", {}}, // a section stands for its rule
        {"DA.Shared", {"s1", "s2"}},
        {"(X:70,Y:70) Root", {"k1", "k2"}},
        {"Тип - Упр1.(Лампа). Тег - DA.Stack2", {"k2"}},
        {"Root : Pump", {"u1"}}, // views whose names differ in letter case keep lines of their own
        {"Root : PUMP", {"u2"}},
        {"same", {"same", "same"}},
        {"Примитивы на карте", {}},
    };
    for (const LineCase &c : cases) {
        const ReportTree::NodeId node = findNode(run.result.tree, c.line);
        ASSERT_NE(node, ReportTree::kNone) << c.line;
        std::vector<std::string> ids = idsUnder(run.result, nodes, node);
        std::vector<std::string> expected = c.objectIds;
        std::sort(ids.begin(), ids.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ids, expected) << c.line;
    }
}

// The window takes a heading's tag from the link the report recorded, not from its text.
TEST(FindingNodes, InventoryTagHeadingsAreLinkedToTheirTag)
{
    const RunOutput run = runMap(mapXml(object({.tag = "DA.T", .x = 5, .y = 5, .id = "a"})
                                        + view("Pump", "p1", object({.tag = "DA.T", .x = 3, .y = 3, .id = "b"}))));
    const ReportTree &tree = run.result.tree;
    std::set<ReportTree::NodeId> headings;
    for (ReportTree::NodeId n : tree.preorder())
        if (tree.text(n).starts_with("Тег - "))
            headings.insert(n);
    std::set<ReportTree::NodeId> linked;
    for (const auto &[node, tag] : run.result.findingLinks.tagLines) {
        linked.insert(node);
        EXPECT_EQ(tree.text(node), "Тег - " + tag);
    }
    EXPECT_FALSE(linked.empty());
    EXPECT_EQ(linked, headings);
}

} // namespace
} // namespace mapanalyzer
