// mapcheck's progress line: on standard error only when a person watches it in a terminal.
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;

// Two doors share one tag, so a run on this map ends with status 1.
QString writeMap(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("map.conf"));
    QFile file(path);
    const std::string xml = mapXml(object({.type = kDoor, .tag = "DA.A"}) + object({.type = kDoor, .tag = "DA.A"}));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(xml.data(), static_cast<qint64>(xml.size())) > 0);
    return path;
}

TEST(MapcheckProgress, NothingOnStandardErrorThatIsNoTerminal)
{
    QTemporaryDir dir;
    writeMap(dir);
    const CliRun run = runMapcheck({"--dry-run", "map.conf"}, dir.path());
    // Status 1 proves that the map was analysed, so the silence checked next is not that of a run
    // that did nothing.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "");
}

#ifndef _WIN32
// A pseudo-terminal's far end, kept open by the test so that nothing written is lost.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        // The slave can be opened only after grantpt() and unlockpt(). If any of these steps
        // fails, slave_ stays negative, and ready() then lets the test skip itself.
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(ptsname(master_));
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        // With the slave held open the master never reaches an end of file, so it is made
        // non-blocking: readAll() then stops once the buffered text is used up instead of waiting
        // for more.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~PseudoTerminal()
    {
        if (slave_ >= 0)
            close(slave_);
        if (master_ >= 0)
            close(master_);
    }
    bool ready() const { return slave_ >= 0; }
    const QString &path() const { return path_; }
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
    // Only standard error goes to the terminal; standard output stays a pipe, which the comparison
    // at the end reads.
    tool.setStandardErrorFile(terminal.path());
    tool.start(QStringLiteral(MAPCHECK_PATH), {"--dry-run", "map.conf"});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const std::string err = terminal.readAll();

    EXPECT_EQ(err.rfind("\rmapcheck: map.conf: reading ", 0), 0u) << err;
    for (const char *phase : {": walking ", ": inventory ", ": findings ", ": scripts "})
        EXPECT_NE(err.find(phase), std::string::npos) << phase;
    EXPECT_EQ(err.find('\n'), std::string::npos) << "the line overwrites itself";
    // Cleared: the last thing written blanks the line and returns to its start.
    const std::size_t lastReturn = err.rfind('\r', err.size() - 2);
    ASSERT_NE(lastReturn, std::string::npos);
    // The search skipped the final carriage return to find the one before it. clearing is thus a
    // return, blanks and a return, so the first character after position 0 that is not a blank
    // must be the last one.
    const std::string clearing = err.substr(lastReturn);
    EXPECT_EQ(clearing.back(), '\r');
    EXPECT_EQ(clearing.find_first_not_of(' ', 1), clearing.size() - 1) << "only blanks";
    // The line "mapcheck: map.conf: reading 0%" has 30 characters, so at least 30 blanks are
    // needed to cover it.
    EXPECT_GE(clearing.size(), std::string("\rmapcheck: map.conf: reading 0%\r").size());

    EXPECT_EQ(tool.readAllStandardOutput().toStdString(), runMapcheck({"--dry-run", "map.conf"}, dir.path()).out)
        << "the report itself is the same";
}
#endif

} // namespace
} // namespace mapanalyzer
