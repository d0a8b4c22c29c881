/*
 * Checks that the item model shows a ReportTree faithfully: row order, parents, texts, tooltips
 * and the nodes marked as expanded. Trees are built by hand, handed over whole with setTree and
 * read back through model indexes. Since indexes and node ids are turned into each other, the
 * tests also cover the way there and back, and indexes that belong to a proxy or an unrelated
 * model.
 */
#include "ReportTreeModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <gtest/gtest.h>

namespace mapanalyzer {

namespace {

using mapanalyzer::ReportTree;

// Children are appended to earlier parents after later nodes exist, as the reports do.
ReportTree interleavedTree()
{
    // Ids follow creation, A B B1 A1 A1x A2 B2 C, while the rows read A A1 A1x A2 B B1 B2 C; a
    // model that took ids for row order would fail. Parent 0 is the invisible root. A1 has a child
    // but is not marked expanded.
    ReportTree tree;
    const auto a = tree.appendChild(0, "A");
    const auto b = tree.appendChild(0, "B");
    tree.appendChild(b, "B1");
    const auto a1 = tree.appendChild(a, "A1");
    tree.appendChild(a1, "A1x");
    tree.appendChild(a, "A2");
    tree.appendChild(b, "B2");
    tree.appendChild(0, "C");
    tree.setExpanded(a, true);
    tree.setExpanded(b, true);
    return tree;
}

QString textAt(const ReportTreeModel &model, std::initializer_list<int> rows)
{
    // The invalid index stands for the root, and {0, 1} goes from there to A and on to A2. Each
    // row before the last must exist: a missing one gives an invalid index again, and the next
    // step would restart at the top level.
    QModelIndex index;
    for (int row : rows)
        index = model.index(row, 0, index);
    return index.data().toString();
}

TEST(ReportTreeModel, RowsFollowSiblingOrderNotCreationOrder)
{
    ReportTreeModel model;
    // Attached before setTree so that it also checks the model through the reset; Fatal aborts the
    // program at the first broken rule.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setTree(interleavedTree());

    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(textAt(model, {0}), "A");
    EXPECT_EQ(textAt(model, {0, 0}), "A1");
    EXPECT_EQ(textAt(model, {0, 0, 0}), "A1x");
    EXPECT_EQ(textAt(model, {0, 1}), "A2");
    EXPECT_EQ(textAt(model, {1, 0}), "B1");
    EXPECT_EQ(textAt(model, {1, 1}), "B2");
    EXPECT_EQ(textAt(model, {2}), "C");
    EXPECT_EQ(model.rowCount(model.index(2, 0)), 0);

    const QModelIndex a2 = model.index(1, 0, model.index(0, 0));
    EXPECT_EQ(model.parent(a2), model.index(0, 0));
    // Index to node id and back must give the same index, row included.
    EXPECT_EQ(model.indexOf(model.nodeOf(a2)), a2);
    // One past the last of the three top-level rows, then a second column, which the model does
    // not have.
    EXPECT_FALSE(model.index(3, 0).isValid());
    EXPECT_FALSE(model.index(0, 1).isValid());
}

TEST(ReportTreeModel, ReadOnlyTextsInCyrillic)
{
    ReportTree tree;
    tree.appendChild(0, "Примитивы на карте");
    ReportTreeModel model;
    model.setTree(std::move(tree));
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("Примитивы на карте"));
    EXPECT_FALSE(model.flags(root) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(root, QStringLiteral("x")));
}

// A node may carry a tooltip (where a repaired map was saved); the others show none.
TEST(ReportTreeModel, ToolTipOnlyWhereTheReportGivesOne)
{
    ReportTree tree;
    tree.appendChild(0, "AttachedView - 0");
    const auto repaired = tree.appendChild(0, "AttachedView - 1 (исправлено)");
    tree.setToolTip(repaired, "Карта сохранена: /m/map.conf");
    ReportTreeModel model;
    model.setTree(std::move(tree));
    // An invalid value is asked for, not an empty string: a node without a tooltip has no data for
    // this role.
    EXPECT_FALSE(model.index(0, 0).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Карта сохранена: /m/map.conf"));
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("AttachedView - 1 (исправлено)"));
}

TEST(ReportTreeModel, NewTreeArrivesInOneResetAndClearEmptiesIt)
{
    ReportTreeModel model;
    // A spy counts only signals sent after it is made, so both come before setTree.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    model.setTree(interleavedTree());
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);

    // A reset makes a tree view forget what was expanded, so the marked nodes must be readable
    // afterwards, in report order and without A1.
    const auto expanded = model.expandedNodes();
    ASSERT_EQ(expanded.size(), 2u);
    EXPECT_EQ(model.indexOf(expanded[0]).data().toString(), "A");
    EXPECT_EQ(model.indexOf(expanded[1]).data().toString(), "B");

    model.clear();
    // The count runs on from setTree: clear() is one more reset.
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.expandedNodes().empty());
}

// Views may show the report through a filter; an index of the filter, or of any unrelated
// model, must never be read as one of this model's node ids.
TEST(ReportTreeModel, NodeOfTakesProxyIndexesAndRefusesForeignOnes)
{
    ReportTreeModel model;
    model.setTree(interleavedTree());
    QSortFilterProxyModel filter;
    filter.setSourceModel(&model);
    // Without this A and A1, which do not hold the text, would be dropped and take the matching
    // A1x with them.
    filter.setRecursiveFilteringEnabled(true);
    filter.setFilterFixedString(QStringLiteral("A1x"));
    // Row 0 three times, A, A1, A1x, but as indexes of the filter, whose internal data is not a
    // node id.
    const QModelIndex shown = filter.index(0, 0, filter.index(0, 0, filter.index(0, 0)));
    ASSERT_EQ(shown.data().toString(), QStringLiteral("A1x"));
    EXPECT_EQ(model.tree().text(model.nodeOf(shown)), "A1x");

    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("x")));
    // This index is valid in its own model, so checking validity alone would not refuse it.
    EXPECT_EQ(model.nodeOf(other.index(0, 0)), ReportTree::kNone);
}

} // namespace

} // namespace mapanalyzer
