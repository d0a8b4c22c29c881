/*
 * Restarts a clock at each timer tick and keeps the longest excess over the interval as the stall.
 */
#include "StallMeter.h"

#include <algorithm>

namespace mapanalyzer {

StallMeter::StallMeter()
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        longest_ = std::max(longest_, sinceTick_.restart() - kTickMs);
    });
    sinceTick_.start();
    timer_.start();
}

} // namespace mapanalyzer
