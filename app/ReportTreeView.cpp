#include "ReportTreeView.h"

#include "ReportFilterModel.h"
#include "ReportTreeText.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>

#include <algorithm>

namespace mapanalyzer {

using mapanalyzer::ReportTree;

ReportTreeView::ReportTreeView(ReportTreeModel *model, QWidget *parent)
    : QTreeView(parent), model_(model), filter_(new ReportFilterModel(model, this))
{
    setModel(model_);
    connect(filter_, &ReportFilterModel::matchesReady, this, &ReportTreeView::showMatches);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
}

ReportTreeView::NodeId ReportTreeView::nodeAt(const QModelIndex &index) const
{
    return model_->nodeOf(index);
}

QModelIndex ReportTreeView::indexOfNode(NodeId node) const
{
    const QModelIndex source = model_->indexOf(node);
    return searching_ ? filter_->mapFromSource(source) : source;
}

// From the top down, into a node's children only when `open` says so; nodes without
// children are not asked.
void ReportTreeView::descend(const std::function<bool(NodeId)> &open) const
{
    const ReportTree &tree = model_->tree();
    std::vector<NodeId> pending;
    for (NodeId n = tree.firstChild(ReportTree::kNone); n != ReportTree::kNone; n = tree.nextSibling(n))
        pending.push_back(n);
    while (!pending.empty()) {
        const NodeId node = pending.back();
        pending.pop_back();
        if (tree.firstChild(node) == ReportTree::kNone || !open(node))
            continue;
        for (NodeId c = tree.firstChild(node); c != ReportTree::kNone; c = tree.nextSibling(c))
            pending.push_back(c);
    }
}

// Down every expanded line only: what lies inside a closed node is not what the user sees.
std::vector<ReportTreeView::NodeId> ReportTreeView::expandedNodes() const
{
    std::vector<NodeId> open;
    descend([&](NodeId node) {
        if (!isExpanded(indexOfNode(node)))
            return false;
        open.push_back(node);
        return true;
    });
    return open;
}

std::set<std::string> ReportTreeView::expandedPaths() const
{
    std::set<std::string> paths;
    for (const NodeId node : expandedNodes())
        paths.insert(ReportTreeText::pathKey(model_->tree(), node));
    return paths;
}

void ReportTreeView::expandAsReported(const std::set<std::string> &paths)
{
    const ReportTree &tree = model_->tree();
    descend([&](NodeId node) {
        const bool open = tree.expanded(node)
                          || (!paths.empty() && paths.count(ReportTreeText::pathKey(tree, node)) > 0);
        if (open)
            expand(indexOfNode(node));
        return open;
    });
}

std::vector<ReportTreeView::NodeId> ReportTreeView::selectedNodes() const
{
    std::vector<bool> selected(model_->tree().size() + 1, false);
    bool any = false;
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        if (const NodeId node = nodeAt(index); node != ReportTree::kNone) {
            selected[node] = true;
            any = true;
        }
    }
    std::vector<NodeId> nodes;
    if (!any)
        return nodes;
    const ReportTree &tree = model_->tree();
    for (const NodeId node : tree.preorder()) {
        if (!selected[node])
            continue;
        bool under = false;
        for (NodeId up = tree.parent(node); up != ReportTree::kNone && !under; up = tree.parent(up))
            under = selected[up];
        if (!under)
            nodes.push_back(node);
    }
    return nodes;
}

QString ReportTreeView::selectionText() const
{
    return ReportTreeText::subtrees(model_->tree(), selectedNodes());
}

QString ReportTreeView::selectionBranchText() const
{
    return ReportTreeText::branches(model_->tree(), selectedNodes());
}

void ReportTreeView::copySelection()
{
    if (const QString text = selectionText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ReportTreeView::copySelectionBranch()
{
    if (const QString text = selectionBranchText(); !text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ReportTreeView::expandAllBelowCurrent()
{
    if (currentIndex().isValid())
        expandRecursively(currentIndex());
}

void ReportTreeView::beginSearch()
{
    if (searching_)
        return;
    expandedBeforeSearch_ = expandedNodes();
    filter_->setSearchText(QString());
    QItemSelectionModel *old = selectionModel();
    searching_ = true;
    setModel(filter_);
    delete old;
    for (const NodeId node : expandedBeforeSearch_)
        expand(indexOfNode(node));
}

void ReportTreeView::setSearchText(const QString &text)
{
    if (searching_)
        filter_->setSearchText(text); // showMatches() follows, at once or once the texts are matched
}

void ReportTreeView::showMatches()
{
    if (!searching_)
        return;
    current_ = -1;
    if (filter_->searchText().isEmpty()) {
        collapseAll();
        for (const NodeId node : expandedBeforeSearch_)
            expand(indexOfNode(node));
    } else {
        // Every node left with children is on the way to a match: the way down to every match
        // opens, and what lies below a match is not shown. Opening them all costs the window's
        // thread in proportion to the matches, so past a screenful or so many only the way to
        // the match shown opens (showMatch), and F3 opens the next.
        if (matchCount() <= kOpenEveryMatchUpTo)
            expandAll();
        if (matchCount() > 0)
            showMatch(0);
    }
    emit matchesChanged();
}

// The found node stays current and in sight in the full tree, the way to it opened.
void ReportTreeView::endSearch()
{
    if (!searching_)
        return;
    const NodeId found = nodeAt(currentIndex());
    QItemSelectionModel *old = selectionModel();
    searching_ = false;
    setModel(model_);
    delete old;
    filter_->setSearchText(QString());
    for (const NodeId node : expandedBeforeSearch_)
        expand(indexOfNode(node));
    expandedBeforeSearch_.clear();
    current_ = -1;
    if (found == ReportTree::kNone)
        return;
    for (NodeId up = model_->tree().parent(found); up != ReportTree::kNone; up = model_->tree().parent(up))
        expand(indexOfNode(up));
    setCurrentIndex(indexOfNode(found));
    scrollTo(currentIndex());
}

int ReportTreeView::matchCount() const
{
    return static_cast<int>(filter_->matchedNodes().size());
}

void ReportTreeView::stepToMatch(int step)
{
    if (matchCount() == 0)
        return;
    const int count = matchCount();
    const int from = current_ < 0 ? (step > 0 ? -1 : 0) : current_;
    showMatch(((from + step) % count + count) % count);
}

void ReportTreeView::showMatch(int match)
{
    current_ = match;
    const QModelIndex index = indexOfNode(filter_->matchedNodes()[static_cast<std::size_t>(match)]);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        expand(up);
    setCurrentIndex(index);
    scrollTo(index);
}

bool ReportTreeView::searchPending() const
{
    return filter_->searchPending();
}

} // namespace mapanalyzer
