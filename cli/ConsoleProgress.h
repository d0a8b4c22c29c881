#pragma once
#include "session/AnalysisSession.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace mapanalyzer {

// How far the runs have come, on standard error, for a person watching a terminal: one line
// ("TOOL: FILE: walking 42%") that every report overwrites, cleared at the end, never wider
// than the terminal is when it is drawn. Several maps may run at once; the line shows the one
// that reported last. Off, it prints nothing at all, so that logs and pipes never see it.
class ConsoleProgress {
public:
    explicit ConsoleProgress(bool enabled, std::string tool = "mapcheck", std::FILE *out = stderr);
    ~ConsoleProgress();
    ConsoleProgress(const ConsoleProgress &) = delete;
    ConsoleProgress &operator=(const ConsoleProgress &) = delete;

    static bool standardErrorIsTerminal();

    // The progress callback for one map's run; empty when off.
    std::function<void(RunPhase, double)> reporter(const std::string &file);
    // Takes the line away, before anything else goes to standard error.
    void clear();

private:
    void show(const std::string &file, RunPhase phase, double fraction);
    // The terminal's columns now, so that a resized terminal gets lines that fit it.
    std::size_t columns() const;

    std::mutex mutex_;
    bool enabled_;
    std::string tool_;
    std::FILE *out_;
    std::size_t shownWidth_ = 0;
    std::string lastFile_;
    int lastPhase_ = -1;
    std::chrono::steady_clock::time_point lastShown_{};
};

} // namespace mapanalyzer
