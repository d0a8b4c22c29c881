#include "ErrorBox.h"

#include "ApplicationTitle.h"

#include <QApplication>
#include <QMessageBox>

namespace mapanalyzer {

void showErrorBox(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), message, QMessageBox::Ok, parent);
    // A busy cursor may be in force; the box itself should offer the ordinary pointer.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
}

} // namespace mapanalyzer
