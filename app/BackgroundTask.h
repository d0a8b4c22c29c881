#pragma once
#include <QObject>

#include <atomic>
#include <functional>
#include <stop_token>
#include <thread>

namespace mapanalyzer {

// Runs one piece of engine work at a time on a thread of its own, so that the window keeps
// repainting meanwhile. Progress and the end come back as queued signals: their slots run on
// the thread that owns this object. A stop may be asked for at any time; the work decides
// when to honour it.
class BackgroundTask : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(std::stop_token)>;

    explicit BackgroundTask(QObject *parent = nullptr);
    // Asks running work to stop and waits for it: the work may use what its owner holds.
    ~BackgroundTask() override;

    bool busy() const { return busy_; }
    // Starts the work; refused (false) while earlier work still runs.
    bool start(Work work);
    void requestStop();
    bool stopRequested() const;
    // Asks running work to stop and returns once its thread has ended; finished() is not sent.
    void stopAndWait();

    // Called by the work, on its thread, as often as it likes: passed on when the phase changes,
    // when it ends and when the fraction has moved by a percent, so the owner's event queue
    // never floods.
    void report(int phase, double fraction);

signals:
    void progressed(int phase, double fraction);
    // After the work has returned and its thread has ended.
    void finished();

private:
    void finish();

    std::jthread thread_;
    bool busy_ = false;
    // Touched only by the work's thread while it runs; reset before each start.
    int lastPhase_ = -1;
    double lastFraction_ = 0.0;
};

} // namespace mapanalyzer
