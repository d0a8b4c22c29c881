#pragma once
#include <QIdentityProxyModel>

class QFileDialog;

namespace mapanalyzer {

// The list of Qt's own file dialog with sizes and dates in Russian: Qt writes them in the
// system's locale, which need not be Russian while every other word of the window is.
class FileDialogListModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Puts the model between `dialog` (a non-native one) and its list.
    static void install(QFileDialog &dialog);
};

// "0 байт", "12 байт", "1,2 КБ", "4,8 МБ": a size as the Russian file dialog shows it.
QString russianFileSize(qint64 bytes);

} // namespace mapanalyzer
