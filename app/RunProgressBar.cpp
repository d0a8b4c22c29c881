/*
 * Drives the strip's label, bar and button from one state, which changes only through setState().
 * begin() enters Running and shows the strip; after that showPhase() takes in each phase with its
 * fraction, and showCancelling() moves Running to Cancelling. Writing overrides both and holds
 * until the next begin(). The bar has two forms, an endless one set by showBusy() and a percentage
 * set by showPhase().
 */
#include "RunProgressBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace mapanalyzer {

namespace {

// Whole units of the bar's range, so a fraction of 0.4567 becomes 457 of 1000.
constexpr int kSteps = 1000;

QString phaseName(mapanalyzer::RunPhase phase)
{
    using mapanalyzer::RunPhase;
    switch (phase) {
    case RunPhase::Reading: return QStringLiteral("Чтение карты");
    case RunPhase::Walking: return QStringLiteral("Обход видов и примитивов");
    case RunPhase::Repairing: return QStringLiteral("Исправление карты");
    case RunPhase::Writing: return QStringLiteral("Запись карты");
    case RunPhase::Inventory: return QStringLiteral("Перечень примитивов");
    case RunPhase::Findings: return QStringLiteral("Поиск неточностей");
    case RunPhase::Scripts: return QStringLiteral("Поиск скриптов");
    }
    // Reached only by a value with no case above; the label then shows no name.
    return {};
}

} // namespace

RunProgressBar::RunProgressBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("runProgress"));
    setAutoFillBackground(true);
    step_ = new QLabel(this);
    step_->setObjectName(QStringLiteral("runStep"));
    // As wide as the longest step, so that the bar does not jump from step to step.
    int widest = 0;
    // Measures the values 0 to Scripts, so a phase numbered beyond Scripts would not count toward
    // the width.
    for (int p = 0; p <= static_cast<int>(mapanalyzer::RunPhase::Scripts); ++p)
        widest = std::max(widest, step_->fontMetrics().horizontalAdvance(
                                      phaseName(static_cast<mapanalyzer::RunPhase>(p)) + QStringLiteral("…")));
    step_->setMinimumWidth(widest);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("runProgressBar"));
    bar_->setTextVisible(true);
    bar_->setFormat(QStringLiteral("%p %"));
    cancel_ = new QToolButton(this);
    cancel_->setObjectName(QStringLiteral("runCancel"));
    cancel_->setText(QStringLiteral("Отмена"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    connect(cancel_, &QToolButton::clicked, this, &RunProgressBar::cancelRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(step_);
    layout->addWidget(bar_, 1);
    layout->addWidget(cancel_);
    hide();
}

void RunProgressBar::showBusy(const QString &step)
{
    step_->setText(step);
    // Equal ends of zero put a QProgressBar in its busy form, without a percentage.
    bar_->setRange(0, 0);
}

void RunProgressBar::setState(State state)
{
    state_ = state;
    cancel_->setEnabled(state == State::Running);
    cancel_->setToolTip(state == State::Writing
                            ? QStringLiteral("Карта уже записывается: запись не прерывается")
                            : QStringLiteral("Прервать (Esc): отчёт и карта останутся прежними"));
}

void RunProgressBar::begin(const QString &step)
{
    // Clears a Cancelling or Writing left by the action before; a leftover Cancelling would make
    // showPhase() ignore ordinary phases.
    setState(State::Running);
    showBusy(step.isEmpty() ? QStringLiteral("Подготовка…") : step);
    show();
    raise();
}

void RunProgressBar::showPhase(mapanalyzer::RunPhase phase, double fraction)
{
    // A write is never cut short, whether or not a cancel came too late for it: say so.
    if (phase == mapanalyzer::RunPhase::Writing && state_ != State::Writing)
        setState(State::Writing);
    if (state_ == State::Cancelling)
        return; // "cancelling" stays up until the action ends
    // 0.0004 rounds to 0 and so stays in the busy form, while 1.2 is clamped to the full 1000.
    const int value = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps));
    if (value == 0) {
        showBusy(phaseName(phase) + QStringLiteral("…"));
        return;
    }
    step_->setText(phaseName(phase));
    bar_->setRange(0, kSteps);
    bar_->setValue(value);
}

void RunProgressBar::showCancelling()
{
    // A second request changes nothing, and one that arrives during a write must not hide that the
    // map is being written.
    if (state_ != State::Running)
        return;
    setState(State::Cancelling);
    showBusy(QStringLiteral("Отмена…"));
}

} // namespace mapanalyzer
