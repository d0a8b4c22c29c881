#include "CursorHelper.h"

#include <QApplication>

namespace mapanalyzer {

// The previous cursor needs no field of its own: the application's override-cursor stack
// keeps it, and restoring pops back to exactly what was in force when the guard was taken.
CursorHelper::CursorHelper(Qt::CursorShape shape, QWidget *control) : control_(control)
{
    if (control_) {
        // Let go of the focus first, or disabling hands it on to the next control. The window's
        // focus widget counts even while the window is inactive (a click may activate it later).
        hadFocus_ = control_->window()->focusWidget() == control_;
        if (hadFocus_)
            control_->clearFocus();
        control_->setEnabled(false);
    }
    QApplication::setOverrideCursor(QCursor(shape));
}

CursorHelper::~CursorHelper()
{
    QApplication::restoreOverrideCursor();
    if (control_) {
        control_->setEnabled(true);
        if (hadFocus_)
            control_->setFocus();
    }
}

CursorHelper CursorHelper::change(Qt::CursorShape shape, QWidget *control)
{
    return CursorHelper(shape, control);
}

CursorHelper CursorHelper::hourglass(QWidget *control)
{
    return change(Qt::WaitCursor, control);
}

} // namespace mapanalyzer
