/*
 * Turns the comparison's printed lines into a flat vector of nodes once, in the constructor, and
 * answers the view from it afterwards. Nodes refer to each other by position in that vector, and a
 * model index carries the same position as its internal id. An invalid index stands for the hidden
 * root, so top-level rows need no separate path.
 */
#include "ComparisonTreeModel.h"

#include <utility>

namespace mapanalyzer {

ComparisonTreeModel::ComparisonTreeModel(std::shared_ptr<const MapComparison> comparison, QObject *parent)
    : QAbstractItemModel(parent), comparison_(std::move(comparison))
{
    // The root must exist before the first add(), which reads its parent from nodes_.
    nodes_.emplace_back();
    // The lines come parents first; under[d] is the node a line of depth d goes under.
    std::vector<std::size_t> under{kRoot};
    forEachDiffLine(*comparison_, {}, [this, &under](const DiffLine &line) {
        // Cuts the path back to this line's parent. With depths 0, 1, 0 the path grows to root, A,
        // B; the third line cuts it to root alone, so it becomes A's sibling.
        under.resize(line.depth + 1);
        under.push_back(add(under.back(), QString::fromStdString(line.text), line.row));
    });
}

std::size_t ComparisonTreeModel::add(std::size_t parent, QString text, DiffRow item)
{
    Node node;
    node.text = std::move(text);
    node.item = item;
    node.parent = parent;
    // Taken before the node joins its parent's children, so the count so far is its own row.
    node.row = static_cast<int>(nodes_[parent].children.size());
    nodes_.push_back(std::move(node));
    // The parent is looked up again by position, since push_back may have moved the nodes.
    nodes_[parent].children.push_back(nodes_.size() - 1);
    return nodes_.size() - 1;
}

std::size_t ComparisonTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<std::size_t>(index.internalId()) : kRoot;
}

DiffRow ComparisonTreeModel::itemAt(const QModelIndex &index) const
{
    return nodes_[nodeOf(index)].item;
}

const PrimitiveChange *ComparisonTreeModel::primitiveAt(const QModelIndex &index) const
{
    const DiffRow item = itemAt(index);
    // The pointer leads into the shared comparison, so it is good only while someone holds that.
    return item.kind == DiffRow::Kind::Primitive ? &comparison_->primitives[item.index] : nullptr;
}

QModelIndex ComparisonTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node &node = nodes_[nodeOf(parent)];
    // Rows out of range give an invalid index, as do columns other than the first.
    if (column != 0 || row < 0 || static_cast<std::size_t>(row) >= node.children.size())
        return {};
    return createIndex(row, 0, static_cast<quintptr>(node.children[static_cast<std::size_t>(row)]));
}

QModelIndex ComparisonTreeModel::parent(const QModelIndex &child) const
{
    // Safe for an invalid child too: it maps to the root, whose parent is the root itself.
    const std::size_t up = nodes_[nodeOf(child)].parent;
    if (!child.isValid() || up == kRoot)
        return {};
    return createIndex(nodes_[up].row, 0, static_cast<quintptr>(up));
}

int ComparisonTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only first-column items have children.
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodes_[nodeOf(parent)].children.size());
}

int ComparisonTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ComparisonTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return nodes_[nodeOf(index)].text;
}

} // namespace mapanalyzer
