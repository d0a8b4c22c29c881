#pragma once
#include "FindingPlaces.h"
#include "analysis/ReportTree.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <memory>
#include <vector>

namespace mapanalyzer {

// Read-only item model over the engine's report tree. A whole report is handed over in one
// reset, and rows are looked up through prepared tables, so a tree of 100,000 nodes shows
// without any per-node work in the view.
class ReportTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using NodeId = mapanalyzer::ReportTree::NodeId;

    explicit ReportTreeModel(QObject *parent = nullptr);

    void setTree(mapanalyzer::ReportTree tree);
    void clear();
    // Hands the tree over and leaves the model empty.
    mapanalyzer::ReportTree takeTree();
    const mapanalyzer::ReportTree &tree() const { return tree_; }
    // The run's findings for the tree shown; they give the places in lines' tooltips.
    void setPlaces(std::shared_ptr<const FindingPlaces> places) { places_ = std::move(places); }
    const FindingPlaces *places() const { return places_.get(); }
    std::shared_ptr<const FindingPlaces> sharedPlaces() const { return places_; }

    QModelIndex indexOf(NodeId node) const;
    // Also takes the indexes of a proxy model over this one.
    NodeId nodeOf(const QModelIndex &index) const;
    // Nodes the report wants shown expanded one level, parents before children.
    std::vector<NodeId> expandedNodes() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void buildRowTables();
    NodeId childAt(NodeId parent, int row) const;
    int childCount(NodeId parent) const;

    mapanalyzer::ReportTree tree_;
    std::shared_ptr<const FindingPlaces> places_;
    // Children of node n (0 = top level) are children_[childStart_[n] .. childStart_[n + 1]).
    std::vector<std::uint32_t> childStart_;
    std::vector<NodeId> children_;
    std::vector<std::uint32_t> row_; // row of each node among its siblings, indexed by id
};

} // namespace mapanalyzer
