#pragma once
#include <QSortFilterProxyModel>

// The report tree cut down to the nodes whose text holds a search text and their ancestors,
// the matching nodes marked. Letter case is ignored the way Unicode folds it, so "ТЕГ" finds
// "тег" as well as "Teg" finds "TEG".
class ReportFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ReportFilterModel(QObject *parent = nullptr);

    // Empty: every node passes and none is marked.
    void setSearchText(const QString &text);
    const QString &searchText() const { return needle_; }
    bool matches(const QModelIndex &index) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool textMatches(const QString &text) const;

    QString needle_;
};
