#pragma once
#include "analysis/Finding.h"
#include "analysis/SignalSearch.h"

#include <QAbstractTableModel>

#include <vector>

namespace mapanalyzer {

// The primitives bound to the tags a search found, one row each.
class WhereUsedModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Tag, View, Type, ObjectId, X, Y, Line, ColumnCount };

    explicit WhereUsedModel(QObject *parent = nullptr);

    void setHits(std::vector<mapanalyzer::SignalHit> hits);
    // The primitives the rows name, each once: one bound to several of the tags found has a
    // row for each.
    int primitiveCount() const;
    // The row's primitive as a finding would name it.
    mapanalyzer::FindingLocation location(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<mapanalyzer::SignalHit> hits_;
};

} // namespace mapanalyzer
