#pragma once
#include "ReportTreeModel.h"

#include <QTreeView>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace mapanalyzer {

class ReportFilterModel;

// The report tree view: several nodes selectable at once, copied as text, and cut down to the
// nodes that match a search text while a search is open. Outside a search it shows the report
// model itself, so a large report costs the view nothing extra.
class ReportTreeView : public QTreeView {
    Q_OBJECT
public:
    using NodeId = ReportTreeModel::NodeId;

    explicit ReportTreeView(ReportTreeModel *model, QWidget *parent = nullptr);

    ReportTreeModel *reportModel() const { return model_; }
    // The report node behind an index of this view, whichever model it shows now.
    NodeId nodeAt(const QModelIndex &index) const;
    QModelIndex indexOfNode(NodeId node) const;

    // Expanded nodes down every expanded line, parents first.
    std::vector<NodeId> expandedNodes() const;
    // The same, by their paths of texts.
    std::set<std::string> expandedPaths() const;
    // Expands the nodes the report wants open, and those with a path among `paths`.
    void expandAsReported(const std::set<std::string> &paths = {});

    // The selected nodes, leaving out those below another selected node, in report order.
    std::vector<NodeId> selectedNodes() const;
    // The selection with everything below it, as text (empty without a selection).
    QString selectionText() const;
    // The same, each node below the line of its ancestors.
    QString selectionBranchText() const;

    // Search: the view switches to the filtered tree and back, keeping the expansion the
    // user had when it began.
    bool searching() const { return searching_; }
    void beginSearch();
    // The matches show once found: at once on a small report, else when matchesChanged() comes.
    void setSearchText(const QString &text);
    void endSearch();
    int matchCount() const;
    // The text set last is still being matched on a large report.
    bool searchPending() const;
    // Index in the list of matches of the match selected last; -1 before the first step.
    int currentMatch() const { return current_; }
    void stepToMatch(int step); // +1 next, -1 previous, wrapping round

signals:
    // The tree shown and the list of matches are those of the search text set last.
    void matchesChanged();

public slots:
    void copySelection();
    void copySelectionBranch();
    void expandAllBelowCurrent();

private:
    static constexpr int kOpenEveryMatchUpTo = 2000;

    void descend(const std::function<bool(NodeId)> &open) const;
    void showMatches();
    void showMatch(int match);

    ReportTreeModel *model_;
    ReportFilterModel *filter_;
    bool searching_ = false;
    std::vector<NodeId> expandedBeforeSearch_;
    int current_ = -1;
};

} // namespace mapanalyzer
