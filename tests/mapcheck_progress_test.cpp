// mapcheck's progress line: on standard error only when a person watches it in a terminal.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;

// Writes a map whose two doors share a tag, so a run on it ends with status 1. The file is closed
// on return, which puts its contents on disk before the tool starts. EXPECT is used because ASSERT
// cannot stand in a function that returns a value.
QString writeMap(const QTemporaryDir &dir, const QString &name = QStringLiteral("map.conf"))
{
    const QString path = dir.filePath(name);
    QFile file(path);
    const std::string xml = mapXml(object({.type = kDoor, .tag = "DA.A"}) + object({.type = kDoor, .tag = "DA.A"}));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(xml.data(), static_cast<qint64>(xml.size())) > 0);
    return path;
}

// Status 1 shows that the run got as far as its findings, so the empty standard error is not that
// of a run that never started.
TEST(MapcheckProgress, NothingOnStandardErrorThatIsNoTerminal)
{
    QTemporaryDir dir;
    writeMap(dir);
    const CliRun run = runMapcheck({"--dry-run", "map.conf"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
}

#ifndef _WIN32
// A pseudo-terminal's far end, kept open by the test so that nothing written is lost.
class PseudoTerminal {
public:
    // If any step fails, slave_ stays -1 and ready() is false, so the tests can skip. O_NOCTTY
    // keeps the new terminal from becoming the controlling terminal of the test process.
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(ptsname(master_));
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        // The test holds the slave end open itself, so a blocking read would wait for ever once
        // the output is used up. Non-blocking mode lets readAll stop there.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    // The two ends are checked apart because the master may be open when the slave is not.
    ~PseudoTerminal()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    bool ready() const { return slave_ >= 0; }
    // The size belongs to the terminal, not to this descriptor, so a tool that opens the same path
    // afterwards sees the new width.
    void setColumns(unsigned short columns) const
    {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = columns;
        ioctl(slave_, TIOCSWINSZ, &size);
    }
    const QString &path() const { return path_; }
    // Takes out everything written since the last call. Call it after the tool has exited, because
    // it stops as soon as nothing is waiting, even if more would come later.
    std::string readAll() const
    {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(master_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        return text;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

TEST(MapcheckProgress, OnATerminalOneLineTellsEveryPhaseAndIsClearedAtTheEnd)
{
    QTemporaryDir dir;
    writeMap(dir);
    PseudoTerminal terminal;
    if (!terminal.ready())
        GTEST_SKIP() << "no pseudo-terminal can be opened here (no /dev/pts)";

    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    // Only standard error goes to the terminal. Standard output stays a pipe, so the report can be
    // compared separately at the end.
    tool.setStandardErrorFile(terminal.path());
    tool.start(QStringLiteral(MAPCHECK_PATH), {"--dry-run", "map.conf"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const std::string err = terminal.readAll();

    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(err.rfind("\rmapcheck: map.conf: reading ", 0), 0u) << err;
    for (const char *phase : {": walking ", ": inventory ", ": findings ", ": scripts "})
        EXPECT_NE(err.find(phase), std::string::npos) << phase;
    EXPECT_EQ(err.find('\n'), std::string::npos) << "the line overwrites itself";
    // Cleared: the last thing written blanks the line and returns to its start.
    const std::size_t lastReturn = err.rfind('\r', err.size() - 2);
    ASSERT_NE(lastReturn, std::string::npos);
    const std::string clearing = err.substr(lastReturn);
    EXPECT_EQ(clearing.back(), '\r');
    // Position 0 is the opening return; the first character after it that is not a blank must be
    // the closing one.
    EXPECT_EQ(clearing.find_first_not_of(' ', 1), clearing.size() - 1) << "only blanks";
    EXPECT_GE(clearing.size(), std::string("\rmapcheck: map.conf: reading 0%\r").size());

    EXPECT_EQ(tool.readAllStandardOutput().toStdString(), runMapcheck({"--dry-run", "map.conf"}, dir.path()).out)
        << "the report itself is the same";
}

// The parts of the terminal's output between returns, each what one drawing left on the line.
std::vector<std::string> drawings(const std::string &err)
{
    // For example, "\rA\r  \r" gives "", "A" and two blanks. A return at the very end adds no
    // empty part, and text after the last return becomes a part of its own.
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = err.find('\r', start);
        parts.push_back(err.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return parts;
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. The "…"
// takes three bytes but counts as one.
std::size_t characters(const std::string &text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Reading the terminal also empties it, so one terminal can serve several runs and each call
// returns its own run's output.
std::string terminalOutput(const PseudoTerminal &terminal, const QString &folder, const QStringList &args)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.setStandardErrorFile(terminal.path());
    tool.start(QStringLiteral(MAPCHECK_PATH), args);
    EXPECT_TRUE(tool.waitForFinished(60000));
    return terminal.readAll();
}

// The line never wraps, whatever the terminal's width: a wrapped line leaves rows that are never
// cleared. Where there is room, a long name is shown whole. mapcheck diff draws the same line.
TEST(MapcheckProgress, TheLineFitsTheTerminalInARunAndInADiff)
{
    QTemporaryDir dir;
    const QString longName = QString(100, QLatin1Char('n')) + QStringLiteral(".conf");
    writeMap(dir, longName);
    writeMap(dir);
    PseudoTerminal terminal;
    if (!terminal.ready())
        GTEST_SKIP() << "no pseudo-terminal can be opened here (no /dev/pts)";
    const std::string whole = "mapcheck: " + longName.toStdString() + ": reading 0%";
    // A cut line fills all columns but one. At 40 columns it is 10 for "mapcheck: ", 1 for "…", 11
    // letters, 5 for ".conf" and 12 for ": reading 0%", 39 in all. The longer "mapcheck diff: "
    // leaves room for only 6 letters. At 12 columns just the prefix and "…" remain. Both diff
    // cases show the second argument first.
    const struct {
        unsigned short columns;
        QStringList args;
        std::string first; // the first drawing, "…" where the name is cut
    } cases[] = {
        {40, {"--dry-run", longName}, "mapcheck: …" + std::string(11, 'n') + ".conf: reading 0%"},
        {60, {"--dry-run", longName}, "mapcheck: …" + std::string(31, 'n') + ".conf: reading 0%"},
        {200, {"--dry-run", longName}, whole},
        {12, {"--dry-run", longName}, "mapcheck: …"},
        {40, {"diff", "map.conf", longName}, "mapcheck diff: …" + std::string(6, 'n') + ".conf: reading 0%"},
        {80, {"diff", longName, "map.conf"}, "mapcheck diff: map.conf: reading 0%"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns: " + c.args.join(' ').toStdString());
        terminal.setColumns(c.columns);
        const std::string err = terminalOutput(terminal, dir.path(), c.args);
        const std::vector<std::string> parts = drawings(err);
        // The empty part before the first return, the first drawing and at least one more; the
        // checks below index the first two.
        ASSERT_GE(parts.size(), 3u) << err;
        EXPECT_EQ(parts.front(), "") << "the first drawing starts at the line's start";
        EXPECT_EQ(parts[1], c.first);
        for (const std::string &part : parts)
            EXPECT_LT(characters(part), c.columns) << part;
        EXPECT_EQ(err.find('\n'), std::string::npos) << "the line overwrites itself";
        EXPECT_EQ(err.back(), '\r') << "cleared at the end";
    }
}

TEST(MapcheckProgress, AFileNameIsEscapedOnTheLine)
{
    QTemporaryDir dir;
    // The name holds an escape sequence that sets the window title in many terminals, and U+202E,
    // which reverses the direction of the text after it. Printed raw, they would act on the
    // terminal instead of being shown.
    writeMap(dir, QString::fromUtf8("t\x1b]0;PWNED\x07\xe2\x80\xae.conf"));
    PseudoTerminal terminal;
    if (!terminal.ready())
        GTEST_SKIP() << "no pseudo-terminal can be opened here (no /dev/pts)";
    // The escaped line takes 54 characters at "reading 0%", so at 80 columns the name is not cut
    // and can be matched whole.
    terminal.setColumns(80);
    const std::string err =
        terminalOutput(terminal, dir.path(), {"--dry-run", QString::fromUtf8("t\x1b]0;PWNED\x07\xe2\x80\xae.conf")});
    EXPECT_NE(err.find("mapcheck: t\\u001b]0;PWNED\\u0007\\u202e.conf: reading "), std::string::npos) << err;
    EXPECT_EQ(err.find_first_of("\x1b\x07"), std::string::npos) << err;
}
#endif

} // namespace
} // namespace mapanalyzer
