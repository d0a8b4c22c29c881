#pragma once
#include "session/AnalysisSession.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;

// The strip shown while an action runs: what it is doing now, how far it has got in that
// step, and a button that cancels it. A step that tells no fraction (reading the file, say)
// shows a bar that moves by itself, so that the strip never looks stuck.
class RunProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit RunProgressBar(QWidget *parent = nullptr);

    // Shown from the start of an action, before it has said anything.
    void begin();
    void showPhase(mapanalyzer::RunPhase phase, double fraction);
    // The cancel was asked for; the action ends at its next safe point.
    void showCancelling();

    QLabel *step() const { return step_; }
    QProgressBar *bar() const { return bar_; }
    QToolButton *cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

private:
    void showBusy(const QString &step);

    QLabel *step_;
    QProgressBar *bar_;
    QToolButton *cancel_;
};
