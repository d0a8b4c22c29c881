#pragma once
#include "analysis/MapComparison.h"

#include <QAbstractItemModel>

#include <cstddef>
#include <memory>
#include <vector>

namespace mapanalyzer {

// A comparison of two maps as a tree: the new and the fixed findings first, then each view
// with its counts, its own changes and those of its primitives. Every row knows the item it
// stands for.
class ComparisonTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // What a row stands for: an index into the comparison's list of that kind, or a heading.
    struct Item {
        enum class Kind { Heading, Finding, View, ViewChange, Primitive };
        Kind kind = Kind::Heading;
        std::size_t index = 0;
    };

    explicit ComparisonTreeModel(std::shared_ptr<const MapComparison> comparison, QObject *parent = nullptr);

    const MapComparison &comparison() const { return *comparison_; }
    Item itemAt(const QModelIndex &index) const;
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
        Item item;
        std::size_t parent = kRoot;
        int row = 0;
        std::vector<std::size_t> children;
    };

    std::size_t add(std::size_t parent, QString text, Item item);
    void addFindings(FindingChange::State state, const QString &heading);
    void addViews();
    std::size_t nodeOf(const QModelIndex &index) const;

    std::shared_ptr<const MapComparison> comparison_;
    std::vector<Node> nodes_; // nodes_[kRoot] is the invisible root
};

} // namespace mapanalyzer
