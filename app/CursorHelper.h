#pragma once
#include <QPointer>
#include <QWidget>

namespace mapanalyzer {

// Busy guard: while it lives the given cursor is shown and the control (if any) is disabled.
// Leaving its scope, normally or by an exception, brings the previous cursor back and
// enables the control, whatever state the control had before, with its keyboard focus.
class CursorHelper {
public:
    [[nodiscard]] static CursorHelper change(Qt::CursorShape shape, QWidget *control);
    [[nodiscard]] static CursorHelper hourglass(QWidget *control);

    ~CursorHelper();
    CursorHelper(const CursorHelper &) = delete;
    CursorHelper &operator=(const CursorHelper &) = delete;

private:
    CursorHelper(Qt::CursorShape shape, QWidget *control);

    // Not owned; a control destroyed while the guard lives is simply not re-enabled.
    QPointer<QWidget> control_;
    // A control that had the keyboard focus gets it back; no other control takes it meanwhile.
    bool hadFocus_ = false;
};

} // namespace mapanalyzer
