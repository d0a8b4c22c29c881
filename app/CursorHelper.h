#pragma once
#include <QPointer>
#include <QWidget>

// Busy guard: while it lives the given cursor is shown and the control (if any) is disabled.
// Leaving its scope, normally or by an exception, brings the previous cursor back and
// enables the control, whatever state the control had before, with its keyboard focus.
class TCursorHelper {
public:
    [[nodiscard]] static TCursorHelper Change(Qt::CursorShape aNewCursor, QWidget *Control);
    [[nodiscard]] static TCursorHelper ChangeToHourglass(QWidget *Control);
    [[nodiscard]] static TCursorHelper ChangeToSqlWait(QWidget *Control);

    ~TCursorHelper();
    TCursorHelper(const TCursorHelper &) = delete;
    TCursorHelper &operator=(const TCursorHelper &) = delete;

private:
    TCursorHelper(Qt::CursorShape aNewCursor, QWidget *Control);

    // Not owned; a control destroyed while the guard lives is simply not re-enabled.
    QPointer<QWidget> FControl;
    // A control that had the keyboard focus gets it back; no other control takes it meanwhile.
    bool FHadFocus = false;
};
