/*
 * Serves a report tree to Qt's views, with the node id as each index's internal id and an invalid
 * index standing for the top level. Taking in or giving away a tree happens inside a model reset,
 * in which buildRowTables() lays the sibling chains out as arrays. After that, index(), parent()
 * and rowCount() are array lookups and walk no chain. The tables describe exactly the tree held,
 * so a change to tree_ must be followed by a rebuild before the reset ends.
 */
#include "ReportTreeModel.h"

#include <QAbstractProxyModel>

#include <utility>

namespace mapanalyzer {

using mapanalyzer::ReportTree;

ReportTreeModel::ReportTreeModel(QObject *parent) : QAbstractItemModel(parent)
{
    // Even an empty tree needs its tables: childCount(0) reads the first two entries of
    // childStart_, which are both 0 then.
    buildRowTables();
}

void ReportTreeModel::setTree(ReportTree tree)
{
    // Listeners are told while the old tree is still in place; the filter model uses this moment
    // to stop its thread. Since places_ is dropped below, setPlaces() has to be called after
    // setTree(), not before.
    beginResetModel();
    tree_ = std::move(tree);
    places_.reset(); // they belong to the tree replaced
    buildRowTables();
    endResetModel();
}

void ReportTreeModel::clear()
{
    setTree(ReportTree{});
}

ReportTree ReportTreeModel::takeTree()
{
    beginResetModel();
    ReportTree taken = std::move(tree_);
    // A moved-from tree is not sure to be empty, and the tables are built from it next.
    tree_ = ReportTree{};
    places_.reset(); // they go with the tree taken
    buildRowTables();
    endResetModel();
    return taken;
}

void ReportTreeModel::buildRowTables()
{
    const std::size_t n = tree_.size();
    // Fresh tables, not assign(): a small report after a big one must not keep the big capacity.
    childStart_ = std::vector<std::uint32_t>(n + 2, 0);
    children_ = std::vector<NodeId>(n, ReportTree::kNone);
    row_ = std::vector<std::uint32_t>(n + 1, 0);

    // Each parent's count goes one slot further on, so that the running sum turns counts into
    // start positions. With nodes 1 and 2 at the top and 3 under 1, the counts 0 2 1 0 0 become 0
    // 2 3 3 3: the top level owns children_[0..2), node 1 owns [2..3) and node 2 owns nothing.
    for (NodeId id = 1; id <= n; ++id)
        ++childStart_[tree_.parent(id) + 1];
    for (std::size_t i = 1; i < childStart_.size(); ++i)
        childStart_[i] += childStart_[i - 1];

    // Sibling chains, not id order, give the rows: a child may be appended to any parent at any time.
    for (NodeId parent = 0; parent <= n; ++parent) {
        std::uint32_t row = 0;
        for (NodeId c = tree_.firstChild(parent); c != ReportTree::kNone; c = tree_.nextSibling(c)) {
            children_[childStart_[parent] + row] = c;
            row_[c] = row++;
        }
    }
}

int ReportTreeModel::childCount(NodeId parent) const
{
    return static_cast<int>(childStart_[parent + 1] - childStart_[parent]);
}

ReportTreeModel::NodeId ReportTreeModel::childAt(NodeId parent, int row) const
{
    return children_[childStart_[parent] + static_cast<std::uint32_t>(row)];
}

QModelIndex ReportTreeModel::indexOf(NodeId node) const
{
    if (node == ReportTree::kNone || node > tree_.size())
        return {};
    return createIndex(static_cast<int>(row_[node]), 0, quintptr(node));
}

ReportTreeModel::NodeId ReportTreeModel::nodeOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return ReportTree::kNone;
    if (index.model() != this) {
        // An index of a filtering or sorting view over this model: its own ids mean nothing here.
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model());
        // Each call undoes one proxy, so stacked proxies are unwound until an index of this model
        // is reached.
        return proxy ? nodeOf(proxy->mapToSource(index)) : ReportTree::kNone;
    }
    return static_cast<NodeId>(index.internalId());
}

std::vector<ReportTreeModel::NodeId> ReportTreeModel::expandedNodes() const
{
    std::vector<NodeId> nodes;
    for (NodeId id : tree_.preorder()) {
        if (tree_.expanded(id))
            nodes.push_back(id);
    }
    return nodes;
}

QModelIndex ReportTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || parent.column() > 0)
        return {};
    const NodeId p = nodeOf(parent);
    if (row >= childCount(p))
        return {};
    return createIndex(row, 0, quintptr(childAt(p, row)));
}

QModelIndex ReportTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // For a top-level node this passes kNone, which indexOf() turns into the invalid index Qt
    // expects as the parent.
    return indexOf(tree_.parent(nodeOf(child)));
}

int ReportTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return childCount(nodeOf(parent));
}

int ReportTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ReportTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(tree_.text(nodeOf(index)));
    // A node's own tooltip wins; the places of findings are asked for only when it has none.
    if (role == Qt::ToolTipRole && !tree_.toolTip(nodeOf(index)).empty())
        return QString::fromStdString(tree_.toolTip(nodeOf(index)));
    if (role == Qt::ToolTipRole && places_) {
        const QString places = places_->toolTip(tree_, nodeOf(index));
        return places.isEmpty() ? QVariant() : QVariant(places);
    }
    return {};
}

Qt::ItemFlags ReportTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (childCount(nodeOf(index)) == 0)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

} // namespace mapanalyzer
