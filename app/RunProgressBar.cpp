#include "RunProgressBar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSteps = 1000;

QString phaseName(mapanalyzer::RunPhase phase)
{
    using mapanalyzer::RunPhase;
    switch (phase) {
    case RunPhase::Reading: return QStringLiteral("чтение карты");
    case RunPhase::Walking: return QStringLiteral("обход видов и примитивов");
    case RunPhase::Repairing: return QStringLiteral("исправление карты");
    case RunPhase::Inventory: return QStringLiteral("перечень примитивов");
    case RunPhase::Findings: return QStringLiteral("поиск неточностей");
    case RunPhase::Scripts: return QStringLiteral("поиск скриптов");
    }
    return {};
}

} // namespace

RunProgressBar::RunProgressBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("runProgress"));
    setAutoFillBackground(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("runProgressBar"));
    bar_->setTextVisible(true);
    cancel_ = new QToolButton(this);
    cancel_->setObjectName(QStringLiteral("runCancel"));
    cancel_->setText(QStringLiteral("Отмена"));
    cancel_->setToolTip(QStringLiteral("Прервать (Esc): отчёт и карта останутся прежними"));
    cancel_->setFocusPolicy(Qt::NoFocus);
    connect(cancel_, &QToolButton::clicked, this, &RunProgressBar::cancelRequested);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(bar_, 1);
    layout->addWidget(cancel_);
    hide();
}

void RunProgressBar::begin()
{
    bar_->setRange(0, 0);
    bar_->setFormat(QStringLiteral("подготовка…"));
    cancel_->setEnabled(true);
    show();
    raise();
}

void RunProgressBar::showPhase(mapanalyzer::RunPhase phase, double fraction)
{
    if (!cancel_->isEnabled())
        return; // "cancelling" stays up until the action ends
    const int value = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * kSteps));
    bar_->setRange(0, kSteps);
    bar_->setValue(value);
    bar_->setFormat(phaseName(phase) + QStringLiteral(": %p %"));
}

void RunProgressBar::showCancelling()
{
    cancel_->setEnabled(false);
    bar_->setRange(0, 0);
    bar_->setFormat(QStringLiteral("отмена…"));
}
