/*
 * A line edit that can also be filled from a file dialog, opened by the action inside it or from
 * the keyboard. Each opening builds a new dialog, which prepareDialog sets up from the text
 * currently in the edit.
 */
#include "FileNameEdit.h"

#include "FileDialogListModel.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyle>

namespace mapanalyzer {

FileNameEdit::FileNameEdit(const QString &nameFilter, QWidget *parent)
    : QLineEdit(parent), nameFilter_(nameFilter)
{
    browse_ = addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse_->setObjectName(QStringLiteral("browse"));
    browse_->setToolTip(tr("Обзор…"));
    connect(browse_, &QAction::triggered, this, &FileNameEdit::browse);
}

void FileNameEdit::browse()
{
    QFileDialog dialog(this);
    prepareDialog(dialog);
    // Cancelling leaves the typed text as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // setText emits textChanged but not textEdited, so listeners must use the former to notice a
    // chosen file.
    setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void FileNameEdit::prepareDialog(QFileDialog &dialog) const
{
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Our own dialog, so that it looks like the rest of the window on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Must follow the option above: a proxy model has no effect on a native dialog.
    FileDialogListModel::install(dialog);
    dialog.setNameFilter(nameFilter_);

    // Start where the current name points; names typed with "\" work here too.
    const QFileInfo current(QString(text()).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (current.absoluteDir().exists())
        dialog.setDirectory(current.absoluteDir());
    // Only an existing file is preselected; for other names the folder alone is used.
    if (current.isFile())
        dialog.selectFile(current.absoluteFilePath());
}

void FileNameEdit::keyPressEvent(QKeyEvent *event)
{
    // The modifiers must equal Alt exactly; Ctrl+Alt+Down, for instance, goes on to the line edit.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
        browse();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace mapanalyzer
