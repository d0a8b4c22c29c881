#include "BackgroundTask.h"

#include <QMetaObject>

namespace mapanalyzer {

namespace {
// A percent: a hundred reports a step at the most, however often the work calls.
constexpr double kReportStep = 0.01;
}

BackgroundTask::BackgroundTask(QObject *parent) : QObject(parent) {}

BackgroundTask::~BackgroundTask() { stopAndWait(); }

void BackgroundTask::stopAndWait()
{
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    busy_ = false;
}

bool BackgroundTask::start(Work work)
{
    if (busy_)
        return false;
    if (thread_.joinable())
        thread_.join(); // already ended: its finish() was queued but not yet delivered
    busy_ = true;
    lastPhase_ = -1;
    lastFraction_ = 0.0;
    thread_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
        work(stop);
        // Queued to this object: dropped unharmed when the object is gone by then.
        QMetaObject::invokeMethod(this, &BackgroundTask::finish, Qt::QueuedConnection);
    });
    return true;
}

void BackgroundTask::finish()
{
    if (!busy_)
        return;
    thread_.join();
    busy_ = false;
    emit finished();
}

void BackgroundTask::requestStop()
{
    if (busy_)
        thread_.request_stop();
}

bool BackgroundTask::stopRequested() const
{
    return busy_ && thread_.get_stop_token().stop_requested();
}

void BackgroundTask::report(int phase, double fraction)
{
    if (phase == lastPhase_ && fraction < lastFraction_ + kReportStep && fraction < 1.0)
        return;
    lastPhase_ = phase;
    lastFraction_ = fraction;
    QMetaObject::invokeMethod(
        this, [this, phase, fraction] { emit progressed(phase, fraction); }, Qt::QueuedConnection);
}

} // namespace mapanalyzer
