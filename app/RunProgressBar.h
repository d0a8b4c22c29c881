#pragma once
#include "session/AnalysisSession.h"

#include <QWidget>

class QProgressBar;
class QToolButton;

// The strip shown while an action runs: what it is doing now, how far it has got in that
// step, and a button that cancels it.
class RunProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit RunProgressBar(QWidget *parent = nullptr);

    // Shown from the start of an action, before it has said anything: a busy bar.
    void begin();
    void showPhase(mapanalyzer::RunPhase phase, double fraction);
    // The cancel was asked for; the action ends at its next safe point.
    void showCancelling();

    QProgressBar *bar() const { return bar_; }
    QToolButton *cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

private:
    QProgressBar *bar_;
    QToolButton *cancel_;
};
