#include "cli/ConsoleProgress.h"

#include "output/TextEscape.h"

#include <algorithm>
#include <cmath>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace mapanalyzer {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(100);
// When the terminal does not say how wide it is.
constexpr std::size_t kUsualColumns = 80;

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

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Characters, not bytes: a UTF-8 continuation byte starts none.
std::size_t width(const std::string &text)
{
    std::size_t n = 0;
    for (const char c : text)
        n += startsCharacter(c);
    return n;
}

// The first `room` characters.
std::string head(const std::string &text, std::size_t room)
{
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (startsCharacter(text[at]) && kept++ == room)
            return text.substr(0, at);
    return text;
}

// The end of a long file name is what tells maps apart.
std::string shortened(const std::string &file, std::size_t room)
{
    if (width(file) <= room)
        return file;
    std::size_t cut = file.size();
    for (std::size_t kept = 0; cut > 0 && kept + 1 < room;) {
        --cut;
        if (startsCharacter(file[cut]))
            ++kept;
    }
    while (cut < file.size() && !startsCharacter(file[cut]))
        ++cut;
    return "…" + file.substr(cut);
}

} // namespace

ConsoleProgress::ConsoleProgress(bool enabled, std::string tool, std::FILE *out)
    : enabled_(enabled), tool_(std::move(tool)), out_(out)
{
}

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

std::size_t ConsoleProgress::columns() const
{
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    const HANDLE console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(out_)));
    if (console != INVALID_HANDLE_VALUE && ::GetConsoleScreenBufferInfo(console, &info)
        && info.srWindow.Right > info.srWindow.Left)
        return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
#else
    winsize size{};
    if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
#endif
    return kUsualColumns;
}

std::function<void(RunPhase, double)> ConsoleProgress::reporter(const std::string &file)
{
    if (!enabled_)
        return {};
    return [this, shown = escapedFileName(file)](RunPhase phase, double fraction) { show(shown, phase, fraction); };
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
    const std::string lead = tool_ + ": ";
    // One column short of the width, so that the line never wraps and "\r" always reaches its start.
    const std::size_t room = columns() - 1;
    const std::size_t fixed = width(lead) + width(tail);
    // A terminal too narrow for the rest still shows that a name is cut.
    const std::string line = head(lead + shortened(file, room > fixed + 1 ? room - fixed : 1) + tail, room);
    const std::size_t shown = width(line);
    // Blanks over what is left of a longer line, as far as the line may reach now.
    const std::size_t reach = std::min<std::size_t>(shownWidth_, room);
    const std::size_t blanks = reach > shown ? reach - shown : 0;
    std::fprintf(out_, "\r%s%*s", line.c_str(), static_cast<int>(blanks), "");
    std::fflush(out_);
    shownWidth_ = shown;
}

void ConsoleProgress::clear()
{
    const std::lock_guard lock(mutex_);
    if (shownWidth_ == 0)
        return;
    const std::size_t blanks = std::min<std::size_t>(shownWidth_, columns() - 1);
    std::fprintf(out_, "\r%*s\r", static_cast<int>(blanks), "");
    std::fflush(out_);
    shownWidth_ = 0;
    lastFile_.clear();
    lastPhase_ = -1;
}

} // namespace mapanalyzer
