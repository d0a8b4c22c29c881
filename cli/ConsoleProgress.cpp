#include "cli/ConsoleProgress.h"

#include <cmath>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace mapanalyzer {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);
// Narrower than any terminal, so that the line never wraps and "\r" always reaches its start.
constexpr std::size_t kWidth = 79;

const char *phaseName(RunPhase phase)
{
    switch (phase) {
    case RunPhase::Reading: return "reading";
    case RunPhase::Walking: return "walking";
    case RunPhase::Repairing: return "repairing";
    case RunPhase::Writing: return "writing";
    case RunPhase::Inventory: return "inventory";
    case RunPhase::Findings: return "findings";
    case RunPhase::Scripts: return "scripts";
    }
    return "";
}

// Characters, not bytes: a UTF-8 continuation byte starts none.
std::size_t width(const std::string &text)
{
    std::size_t n = 0;
    for (const unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The end of a long file name is what tells maps apart.
std::string shortened(const std::string &file, std::size_t room)
{
    if (width(file) <= room)
        return file;
    std::size_t cut = file.size();
    for (std::size_t kept = 0; cut > 0 && kept + 1 < room;) {
        --cut;
        if ((static_cast<unsigned char>(file[cut]) & 0xC0) != 0x80)
            ++kept;
    }
    return "…" + file.substr(cut);
}

} // namespace

ConsoleProgress::ConsoleProgress(bool enabled, std::FILE *out) : enabled_(enabled), out_(out) {}

ConsoleProgress::~ConsoleProgress()
{
    clear();
}

bool ConsoleProgress::standardErrorIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

std::function<void(RunPhase, double)> ConsoleProgress::reporter(const std::string &file)
{
    if (!enabled_)
        return {};
    return [this, file](RunPhase phase, double fraction) { show(file, phase, fraction); };
}

void ConsoleProgress::show(const std::string &file, RunPhase phase, double fraction)
{
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // A new phase of the map shown is told at once; anything else (another map running
    // alongside included) a few times a second, so that the line stays readable.
    const bool newPhase = file == lastFile_ && static_cast<int>(phase) != lastPhase_;
    if (!newPhase && shownWidth_ > 0 && now - lastShown_ < kInterval)
        return;
    lastFile_ = file;
    lastPhase_ = static_cast<int>(phase);
    lastShown_ = now;

    const std::string tail = std::string(": ") + phaseName(phase) + ' '
        + std::to_string(static_cast<int>(std::lround(std::fmin(std::fmax(fraction, 0.0), 1.0) * 100))) + '%';
    const std::string head = "mapcheck: ";
    const std::size_t room = kWidth > head.size() + tail.size() ? kWidth - head.size() - tail.size() : 1;
    const std::string line = head + shortened(file, room) + tail;
    const std::size_t shown = width(line);
    std::fprintf(out_, "\r%s%*s", line.c_str(), static_cast<int>(shownWidth_ > shown ? shownWidth_ - shown : 0), "");
    std::fflush(out_);
    shownWidth_ = shown;
}

void ConsoleProgress::clear()
{
    const std::lock_guard lock(mutex_);
    if (shownWidth_ == 0)
        return;
    std::fprintf(out_, "\r%*s\r", static_cast<int>(shownWidth_), "");
    std::fflush(out_);
    shownWidth_ = 0;
    lastFile_.clear();
    lastPhase_ = -1;
}

} // namespace mapanalyzer
