/*
 * Checks how addPathsToTree turns "~"-separated paths into nodes of a ReportTree. A table of cases
 * runs through one parameterised test, which builds a small tree, adds the paths below P and
 * compares the indented lines of that subtree. Two further tests cover the top level as the parent
 * and a long list with many repeats. The cases pin down which node a segment lands on when texts
 * repeat or differ only in case.
 */
#include "analysis/TreePathBuilder.h"
#include "map/LocaleCollator.h"
#include "support/TestMaps.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using test::subtreeLines;
using test::treeLines;
using Strings = std::vector<std::string>;

struct PathCase {
    const char *name;
    Strings existing; // children of P before the call
    Strings paths;
    // One string per node in tree order, indented two spaces per level below P, so "  " is a child
    // with empty text.
    Strings expected; // below P afterwards
};

// gtest shows a case by this in test listings and failures.
void PrintTo(const PathCase &c, std::ostream *os) { *os << c.name; }

// The upper and lower case rows depend on the order of the paths. With "a" existing, "A~x" finds
// no exact match and adds "A"; "a~y" then matches "a" exactly, and from there "A~z" lands under
// "a" too, although a node "A" exists.
const PathCase kPathCases[] = {
    {"shared prefix", {}, {"A~B", "A~C"}, {"A", "  B", "  C"}},
    {"same path twice", {}, {"A~B", "A~B"}, {"A", "  B"}},
    {"existing node reused", {"A"}, {"A~B"}, {"A", "  B"}},
    {"first of two equal nodes reused", {"A", "A"}, {"A~B"}, {"A", "  B", "A"}},
    {"trailing separator", {}, {"A~", "A~B~"}, {"A", "  B"}},
    {"leading separator", {}, {"~A"}, {"", "  A"}},
    {"two separators in a row", {}, {"A~~B", "A~~C"}, {"A", "  ", "    B", "    C"}},
    {"empty path", {}, {"", "A", ""}, {"A"}},
    {"segments are not trimmed", {}, {" A ~B", "A~B"}, {" A ", "  B", "A", "  B"}},
    {"case: a fresh node is only found exactly", {}, {"A~x", "a~z"}, {"A", "  x", "a", "  z"}},
    {"case: a cached node is found in any case", {}, {"A~x", "A~y", "a~z"}, {"A", "  x", "  y", "  z"}},
    {"case: an existing node is cached by its first exact lookup", {"a"}, {"A~x", "a~y", "A~z"},
     {"a", "  y", "  z", "A", "  x"}},
    {"case: Cyrillic", {}, {"Вид~x", "Вид~y", "вИД~z"}, {"Вид", "  x", "  y", "  z"}},
    {"cache keys include the parent", {}, {"A~k~1", "A~k~2", "B~K~3"}, {"A", "  k", "    1", "    2", "B", "  K", "    3"}},
    {"order of first appearance", {}, {"B~2", "A~1", "B~1"}, {"B", "  2", "  1", "A", "  1"}},
};

class TreePaths : public testing::TestWithParam<PathCase> {};

TEST_P(TreePaths, BuildBelowParent)
{
    const PathCase &c = GetParam();
    ReportTree tree;
    tree.appendChild(ReportTree::kNone, "A"); // a top-level node that must not be taken for P's child
    const ReportTree::NodeId P = tree.appendChild(ReportTree::kNone, "P");
    for (const std::string &text : c.existing)
        tree.appendChild(P, text);
    // A sibling behind P, so that nodes put beside P or under its neighbour show up in the counts
    // below.
    const ReportTree::NodeId after = tree.appendChild(ReportTree::kNone, "after");
    addPathsToTree(tree, c.paths, P, LocaleCollator());
    EXPECT_EQ(subtreeLines(tree, P), c.expected);
    EXPECT_EQ(tree.childCount(after), 0u);
    EXPECT_EQ(tree.childCount(ReportTree::kNone), 3u);
}

// gtest accepts only letters, digits and underscores in these names, and no duplicates, so the
// free-text names go through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, TreePaths, testing::ValuesIn(kPathCases),
                         [](const auto &info) { return test::caseName(info.param.name); });

TEST(TreePathBuilder, NullParentWorksAtTheTopLevel)
{
    ReportTree tree;
    const ReportTree::NodeId x = tree.appendChild(ReportTree::kNone, "X");
    tree.appendChild(x, "old");
    // "X~1" matches the existing X exactly, which lets "x~2" reach it as well; "old" stays its
    // first child.
    addPathsToTree(tree, {"X~1", "Y", "x~2"}, ReportTree::kNone, LocaleCollator());
    EXPECT_EQ(treeLines(tree), (Strings{"X", "  old", "  1", "  2", "Y"}));
}

TEST(TreePathBuilder, ManyPathsUnderOneParent)
{
    ReportTree tree;
    const ReportTree::NodeId P = tree.appendChild(ReportTree::kNone, "P");
    Strings paths;
    // 50 and 7 share no factor, so the pairs repeat only after 350 paths: 2000 paths give 50 views
    // with 7 types each, and each pair comes up at least five times.
    for (int i = 0; i < 2000; ++i)
        paths.push_back("view " + std::to_string(i % 50) + "~type " + std::to_string(i % 7));
    addPathsToTree(tree, paths, P, LocaleCollator());
    EXPECT_EQ(tree.childCount(P), 50u);
    std::size_t leaves = 0;
    for (ReportTree::NodeId v = tree.firstChild(P); v != ReportTree::kNone; v = tree.nextSibling(v))
        leaves += tree.childCount(v);
    EXPECT_EQ(leaves, 350u);
    EXPECT_EQ(tree.text(tree.firstChild(P)), "view 0");
}

} // namespace
} // namespace mapanalyzer
