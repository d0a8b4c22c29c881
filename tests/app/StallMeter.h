#pragma once
#include <QElapsedTimer>
#include <QTimer>

namespace mapanalyzer {

// How long the window's thread went without handling its events: a timer ticks every 10 ms,
// and the longest time past a tick's due moment is kept. Measures from construction on, as
// long as the test lets the event loop run (QTest::qWait and the like).
class StallMeter {
public:
    StallMeter();
    // The longest lateness so far, in milliseconds.
    qint64 longestMs() const { return longest_; }

private:
    static constexpr int kTickMs = 10;

    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

} // namespace mapanalyzer
