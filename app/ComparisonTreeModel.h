#pragma once
#include "analysis/MapComparison.h"
#include "output/DiffTree.h"

#include <QAbstractItemModel>

#include <cstddef>
#include <memory>
#include <vector>

namespace mapanalyzer {

// A comparison of two maps as the tree `mapcheck diff --format text` prints (DiffTree.h), line
// for line: the view changes, each view's counts with its changed primitives, the new and the
// fixed findings. Every row knows the item it stands for.
class ComparisonTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit ComparisonTreeModel(std::shared_ptr<const MapComparison> comparison, QObject *parent = nullptr);

    const MapComparison &comparison() const { return *comparison_; }
    DiffRow itemAt(const QModelIndex &index) const;
    // The primitive change a row names; null for any other row.
    const PrimitiveChange *primitiveAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    static constexpr std::size_t kRoot = 0;
    struct Node {
        QString text;
        DiffRow item;
        std::size_t parent = kRoot;
        int row = 0;
        std::vector<std::size_t> children;
    };

    std::size_t add(std::size_t parent, QString text, DiffRow item);
    std::size_t nodeOf(const QModelIndex &index) const;

    std::shared_ptr<const MapComparison> comparison_;
    std::vector<Node> nodes_; // nodes_[kRoot] is the invisible root
};

} // namespace mapanalyzer
