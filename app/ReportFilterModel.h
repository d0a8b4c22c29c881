#pragma once
#include "ReportMatches.h"
#include "ReportTreeModel.h"

#include <QAbstractProxyModel>

#include <optional>
#include <thread>
#include <vector>

namespace mapanalyzer {

// The report tree cut down to the nodes whose text holds a search text and their ancestors,
// the matching nodes marked. Letter case is ignored the way Unicode folds it, so "ТЕГ" finds
// "тег" as well as "Teg" finds "TEG".
//
// On a large report the texts are matched on a thread of its own, from the tree the source
// model holds (it is not changed meanwhile: a reset of the source stops the thread first), and
// a newer search text stops an older one. The window's thread only swaps the finished row
// tables in, so typing stays live however large the report is. matchesReady() says when the
// tree shown has changed to the matches of the current text.
class ReportFilterModel : public QAbstractProxyModel {
    Q_OBJECT
public:
    using NodeId = ReportTreeModel::NodeId;

    explicit ReportFilterModel(ReportTreeModel *source, QObject *parent = nullptr);
    ~ReportFilterModel() override;

    // Empty: every node passes and none is marked.
    void setSearchText(const QString &text);
    const QString &searchText() const { return needle_; }
    // The text set last is still being matched; what is shown belongs to an earlier one.
    bool searchPending() const { return pending_; }
    bool matches(const QModelIndex &index) const;
    // The matching nodes in report order.
    const std::vector<NodeId> &matchedNodes() const;
    QModelIndex indexOfNode(NodeId node) const;

    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void matchesReady();

private:
    void stopMatching();
    void startMatching();
    void show(std::optional<ReportMatches> found);
    NodeId nodeOf(const QModelIndex &index) const { return index.isValid() ? NodeId(index.internalId()) : NodeId(0); }

    ReportTreeModel *source_;
    QString needle_;
    std::optional<ReportMatches> found_; // none: the whole tree passes
    std::jthread worker_;
    quint64 generation_ = 0; // of the text set last: a result for an older one is dropped
    bool pending_ = false;
};

} // namespace mapanalyzer
