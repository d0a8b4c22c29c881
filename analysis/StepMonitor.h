#pragma once
#include <functional>
#include <stop_token>

namespace mapanalyzer {

// Thrown out of a step whose caller asked it to stop; nothing the step made is kept.
struct StepCancelled {};

// How a long step tells its caller how far it has come, and learns that it should stop.
// A default one reports nothing and never stops.
class StepMonitor {
public:
    using Report = std::function<void(double fraction)>;

    StepMonitor() = default;
    StepMonitor(Report report, std::stop_token stop) : report_(std::move(report)), stop_(std::move(stop)) {}

    // Reports `fraction` (0..1) when it moved by a percent or more since the last report,
    // then throws StepCancelled when a stop was requested.
    void advance(double fraction)
    {
        if (report_ && (fraction >= reported_ + 0.01 || fraction >= 1.0 || reported_ < 0)) {
            reported_ = fraction;
            report_(fraction);
        }
        throwIfStopped();
    }

    void throwIfStopped() const
    {
        if (stop_.stop_requested())
            throw StepCancelled{};
    }

private:
    Report report_;
    std::stop_token stop_;
    double reported_ = -1.0;
};

} // namespace mapanalyzer
