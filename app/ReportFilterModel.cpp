#include "ReportFilterModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>

ReportFilterModel::ReportFilterModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // A node passes when it or any node below it matches, so the path to every match stays.
    setRecursiveFilteringEnabled(true);
    setDynamicSortFilter(false);
}

void ReportFilterModel::setSearchText(const QString &text)
{
    if (text == needle_)
        return;
    needle_ = text;
    invalidateRowsFilter();
}

bool ReportFilterModel::textMatches(const QString &text) const
{
    return !needle_.isEmpty() && text.contains(needle_, Qt::CaseInsensitive);
}

bool ReportFilterModel::matches(const QModelIndex &index) const
{
    return textMatches(index.data(Qt::DisplayRole).toString());
}

bool ReportFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (needle_.isEmpty())
        return true;
    return textMatches(sourceModel()->index(sourceRow, 0, sourceParent).data(Qt::DisplayRole).toString());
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
    return QSortFilterProxyModel::data(index, role);
}
