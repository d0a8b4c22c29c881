#pragma once
#include "session/AnalysisSession.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

namespace mapanalyzer {

// The strip shown while an action runs: what it is doing now, how far it has got in that
// step, and a button that cancels it. A step that tells no fraction (reading the file, say)
// shows a bar that moves by itself, so that the strip never looks stuck. Once the map is being
// written the cancel is off: nobody is told that a write was cancelled when it was not.
class RunProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit RunProgressBar(QWidget *parent = nullptr);

    // Shown from the start of an action, before it has said anything; `step` names an action
    // that tells no steps of its own.
    void begin(const QString &step = {});
    // From the writing phase on, the action can no longer be cancelled and the button is off.
    void showPhase(mapanalyzer::RunPhase phase, double fraction);
    // The cancel was asked for; the action ends at its next safe point.
    void showCancelling();
    // The map is being written (or was, by this action): a cancel would not be honoured.
    bool writing() const { return state_ == State::Writing; }

    QLabel *step() const { return step_; }
    QProgressBar *bar() const { return bar_; }
    QToolButton *cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

private:
    enum class State { Running, Cancelling, Writing };

    void setState(State state);
    void showBusy(const QString &step);

    State state_ = State::Running;

    QLabel *step_;
    QProgressBar *bar_;
    QToolButton *cancel_;
};

} // namespace mapanalyzer
