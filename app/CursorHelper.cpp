#include "CursorHelper.h"

#include <QApplication>

// The previous cursor needs no field of its own: the application's override-cursor stack
// keeps it, and restoring pops back to exactly what was in force when the guard was taken.
TCursorHelper::TCursorHelper(Qt::CursorShape aNewCursor, QWidget *Control) : FControl(Control)
{
    if (FControl) {
        // Let go of the focus first, or disabling hands it on to the next control. The window's
        // focus widget counts even while the window is inactive (a click may activate it later).
        FHadFocus = FControl->window()->focusWidget() == FControl;
        if (FHadFocus)
            FControl->clearFocus();
        FControl->setEnabled(false);
    }
    QApplication::setOverrideCursor(QCursor(aNewCursor));
}

TCursorHelper::~TCursorHelper()
{
    QApplication::restoreOverrideCursor();
    if (FControl) {
        FControl->setEnabled(true);
        if (FHadFocus)
            FControl->setFocus();
    }
}

TCursorHelper TCursorHelper::Change(Qt::CursorShape aNewCursor, QWidget *Control)
{
    return TCursorHelper(aNewCursor, Control);
}

TCursorHelper TCursorHelper::ChangeToHourglass(QWidget *Control)
{
    return Change(Qt::WaitCursor, Control);
}

TCursorHelper TCursorHelper::ChangeToSqlWait(QWidget *Control)
{
    return Change(Qt::BusyCursor, Control);
}
