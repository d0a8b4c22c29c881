#pragma once
#include "cli/ConsoleProgress.h"

#include <functional>
#include <mutex>
#include <string>

namespace mapanalyzer {

// The progress line kept off the terminal while a map's messages and report are written,
// though the maps still running go on reporting: what they report meanwhile is dropped.
class ProgressPause {
public:
    explicit ProgressPause(ConsoleProgress &progress) : progress_(progress) {}

    // The progress callback for one map's run, silent while paused; empty when the line is off.
    std::function<void(RunPhase, double)> reporter(const std::string &file)
    {
        std::function<void(RunPhase, double)> shown = progress_.reporter(file);
        if (!shown)
            return {};
        return [this, shown = std::move(shown)](RunPhase phase, double fraction) {
            const std::lock_guard lock(mutex_);
            if (!paused_)
                shown(phase, fraction);
        };
    }

    // Takes the line away and keeps it away until resume().
    void pause()
    {
        {
            const std::lock_guard lock(mutex_);
            paused_ = true;
        }
        progress_.clear();
    }

    void resume()
    {
        const std::lock_guard lock(mutex_);
        paused_ = false;
    }

private:
    ConsoleProgress &progress_;
    std::mutex mutex_;
    bool paused_ = false;
};

} // namespace mapanalyzer
