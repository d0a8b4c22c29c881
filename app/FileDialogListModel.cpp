/*
 * Sits between a file dialog's list and its file system model and rewords two columns, taking the
 * raw size and date from the source model instead of translating Qt's finished text.
 */
#include "FileDialogListModel.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>

namespace mapanalyzer {

namespace {

// QFileSystemModel's columns.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

QLocale russian() { return QLocale(QLocale::Russian, QLocale::Russia); }

} // namespace

QString russianFileSize(qint64 bytes)
{
    static const char *const kUnits[] = {"КБ", "МБ", "ГБ", "ТБ"};
    if (bytes < 1024)
        return QStringLiteral("%1 байт").arg(bytes);
    // 1228 bytes become 1.199 and show as "1,2 КБ"; 10240 become 10 and show without a decimal.
    // The loop stops at index 3, the last unit, so larger sizes stay in ТБ.
    double amount = static_cast<double>(bytes) / 1024.0;
    int unit = 0;
    for (; amount >= 1024.0 && unit < 3; ++unit)
        amount /= 1024.0;
    return russian().toString(amount, 'f', amount < 10.0 ? 1 : 0) + QLatin1Char(' ') + QString::fromUtf8(kUnits[unit]);
}

QVariant FileDialogListModel::data(const QModelIndex &index, int role) const
{
    // Over any other source model the cast gives null and the data passes through unchanged.
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (role != Qt::DisplayRole || !files || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    // Folders keep what the source model shows for them.
    if (index.column() == kSizeColumn && !files->isDir(source))
        return russianFileSize(files->size(source));
    if (index.column() == kDateColumn)
        return russian().toString(files->lastModified(source), QLocale::ShortFormat);
    return QIdentityProxyModel::data(index, role);
}

void FileDialogListModel::install(QFileDialog &dialog)
{
    // The dialog is the model's parent and deletes it.
    dialog.setProxyModel(new FileDialogListModel(&dialog));
}

} // namespace mapanalyzer
