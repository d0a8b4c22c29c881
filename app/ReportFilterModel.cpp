/*
 * Narrows the report tree to the lines that hold a search text and their ancestors, by answering
 * the view from row tables in place of the source's own rows. An index here carries the same node
 * id as the source's index for that node, so mapping between the two changes the row but not the
 * id. setSearchText() matches at once or hands the work to a thread, and a finished result goes in
 * through show() under a model reset. A reset of the source ends the search.
 */
#include "ReportFilterModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <memory>

namespace mapanalyzer {

namespace {

// Below this many nodes the texts are matched at once: quicker than a thread's start.
constexpr std::size_t kMatchInPlaceUpTo = 20000;

} // namespace

ReportFilterModel::ReportFilterModel(ReportTreeModel *source, QObject *parent)
    : QAbstractProxyModel(parent), source_(source)
{
    QAbstractProxyModel::setSourceModel(source);
    // The thread reads the source's tree: it ends before the tree goes.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        stopMatching();
        beginResetModel();
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // The tables hold node ids of the tree replaced, so they go with it. The needle goes too:
        // otherwise setting the same text again would return at the equality test in
        // setSearchText() and the new tree would never be matched.
        needle_.clear();
        found_.reset();
        endResetModel();
    });
}

ReportFilterModel::~ReportFilterModel() { stopMatching(); }

void ReportFilterModel::stopMatching()
{
    // Joining the thread cannot take back a result it has already queued. The raised number does:
    // a call queued with 5 finds 6 here and leaves the tables alone.
    ++generation_;
    pending_ = false;
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void ReportFilterModel::setSearchText(const QString &text)
{
    if (text == needle_)
        return;
    needle_ = text;
    stopMatching();
    if (text.isEmpty())
        show(std::nullopt);
    else if (source_->tree().size() <= kMatchInPlaceUpTo)
        show(ReportMatches::find(source_->tree(), text));
    else
        startMatching();
}

void ReportFilterModel::startMatching()
{
    pending_ = true;
    // The thread works on its own copies of the generation and the text and leaves found_ to the
    // queued call, so no lock is taken.
    worker_ = std::jthread([this, generation = generation_, text = needle_](std::stop_token stop) {
        auto found = ReportMatches::find(source_->tree(), text, stop);
        if (!found)
            return;
        auto shared = std::make_shared<ReportMatches>(std::move(*found));
        // Queued to this object: dropped when it is gone, and ignored when a newer text came.
        QMetaObject::invokeMethod(this, [this, generation, shared] {
            if (generation == generation_)
                show(std::move(*shared));
        }, Qt::QueuedConnection);
    });
}

void ReportFilterModel::show(std::optional<ReportMatches> found)
{
    // Cleared before the signals go out, so a slot of matchesReady() already sees the search as
    // finished.
    pending_ = false;
    beginResetModel();
    found_ = std::move(found); // the earlier tables are freed here, not on the thread
    endResetModel();
    emit matchesReady();
}

bool ReportFilterModel::matches(const QModelIndex &index) const
{
    return found_ && found_->matched(nodeOf(index));
}

const std::vector<ReportFilterModel::NodeId> &ReportFilterModel::matchedNodes() const
{
    static const std::vector<NodeId> none;
    return found_ ? found_->matches : none;
}

QModelIndex ReportFilterModel::indexOfNode(NodeId node) const
{
    return mapFromSource(source_->indexOf(node));
}

QModelIndex ReportFilterModel::mapToSource(const QModelIndex &proxyIndex) const
{
    return proxyIndex.isValid() ? source_->indexOf(nodeOf(proxyIndex)) : QModelIndex();
}

QModelIndex ReportFilterModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid())
        return {};
    const NodeId node = source_->nodeOf(sourceIndex);
    if (!found_)
        return createIndex(sourceIndex.row(), 0, quintptr(node));
    if (!found_->shown(node))
        return {};
    // The row counts shown siblings only: if just the source's rows 1 and 4 under a parent are
    // shown, they become rows 0 and 1 here.
    return createIndex(static_cast<int>(found_->row[node]), 0, quintptr(node));
}

QModelIndex ReportFilterModel::index(int row, int column, const QModelIndex &parent) const
{
    // childAt() does not check its row, so the bound has to be kept here.
    if (column != 0 || row < 0 || parent.column() > 0 || row >= rowCount(parent))
        return {};
    if (!found_)
        return createIndex(row, 0, source_->index(row, 0, mapToSource(parent)).internalId());
    return createIndex(row, 0, quintptr(found_->childAt(nodeOf(parent), row)));
}

QModelIndex ReportFilterModel::parent(const QModelIndex &child) const
{
    // While filtering, the ancestors of a shown node are shown too, so the parent maps back to a
    // valid index. For a top-level node the source gives an invalid one, which stays invalid.
    return child.isValid() ? mapFromSource(source_->parent(mapToSource(child))) : QModelIndex();
}

QModelIndex ReportFilterModel::sibling(int row, int column, const QModelIndex &index) const
{
    return index.isValid() ? this->index(row, column, parent(index)) : QModelIndex();
}

int ReportFilterModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    if (!found_)
        return source_->rowCount(mapToSource(parent));
    return found_->childCount(nodeOf(parent));
}

int ReportFilterModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ReportFilterModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

// A node whose children are all filtered out is a leaf here: the view neither marks it
// expanded nor offers to open it.
Qt::ItemFlags ReportFilterModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractProxyModel::flags(index);
    if (found_ && index.isValid() && rowCount(index) == 0)
        f |= Qt::ItemNeverHasChildren;
    return f;
}

QVariant ReportFilterModel::data(const QModelIndex &index, int role) const
{
    if ((role == Qt::BackgroundRole || role == Qt::FontRole) && matches(index)) {
        if (role == Qt::BackgroundRole)
            return QBrush(QColor(0xff, 0xe0, 0x6b));
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return QAbstractProxyModel::data(index, role);
}

} // namespace mapanalyzer
