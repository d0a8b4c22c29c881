// mapcheck where the system says no: a pipe closed early, a file size limit, an address-space
// limit, a stream that is not XML and never ends. Each ends with a message and its status,
// never a signal or an abort.
#include "mapgen/MapGenerator.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;

#ifdef Q_OS_UNIX

// What the child gets instead of a shell's settings: limits, and the signals a shell leaves at
// their defaults (the test runner may have them ignored).
struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    rlim_t addressSpace = RLIM_INFINITY;
};

// Address-space limits cannot work under AddressSanitizer, which reserves terabytes at start.
constexpr bool kAddressSpaceLimits =
#if defined(__SANITIZE_ADDRESS__)
    false;
#else
    true;
#endif

void limitChild(QProcess &process, const Limits &limits)
{
    process.setChildProcessModifier([limits] {
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        const struct rlimit fileSize{limits.fileSize, limits.fileSize};
        const struct rlimit addressSpace{limits.addressSpace, limits.addressSpace};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        ::setrlimit(RLIMIT_AS, &addressSpace);
    });
}

// How the child's standard streams are connected, around the mapcheck process.
struct Wiring {
    QString outputFile;       // standard output to this file; else read by the test
    bool outputToHead = false; // standard output read by `head -n 1`, which then exits
    QString inputFile;        // standard input from this file or device
    QString inputProgram;     // standard input from this program's output (with its arguments)
    QStringList inputArguments;
};

CliRun runWired(const QStringList &args, const Limits &limits, const Wiring &wiring)
{
    QProcess mapcheck;
    QProcess head;
    QProcess feeder;
    limitChild(mapcheck, limits);
    if (!wiring.outputFile.isEmpty())
        mapcheck.setStandardOutputFile(wiring.outputFile);
    if (wiring.outputToHead) {
        mapcheck.setStandardOutputProcess(&head);
        head.setStandardOutputFile(QProcess::nullDevice());
    }
    if (!wiring.inputFile.isEmpty())
        mapcheck.setStandardInputFile(wiring.inputFile);
    if (!wiring.inputProgram.isEmpty()) {
        feeder.setStandardOutputProcess(&mapcheck);
        feeder.start(wiring.inputProgram, wiring.inputArguments);
    }
    mapcheck.start(QStringLiteral(MAPCHECK_PATH), args);
    if (wiring.outputToHead)
        head.start(QStringLiteral("head"), {QStringLiteral("-n"), QStringLiteral("1")});
    CliRun run;
    // A minute: the runs here take well under a second, a stream read for ever never ends.
    if (!mapcheck.waitForFinished(60000)) {
        mapcheck.kill();
        mapcheck.waitForFinished();
        run.crashed = true;
    }
    collectRun(mapcheck, run);
    for (QProcess *other : {&head, &feeder})
        if (other->state() != QProcess::NotRunning) {
            other->kill();
            other->waitForFinished();
        }
    return run;
}

// A map whose report, in every format, is far larger than a pipe holds.
std::string largeReportMap()
{
    mapgen::MapGenParams params;
    params.seed = 3;
    params.primitives = 20000;
    params.views = 20;
    params.dupTags = 0.3;
    return mapgen::generateMap(params);
}

struct Failure {
    const char *what;
    QStringList args;
    Limits limits;
    Wiring wiring;
    int exitCode;
    // The whole of standard error, or its start and end when it holds what differs by run.
    std::string err;
    std::string errEnd = {};
};

void expectFailure(const Failure &f)
{
    SCOPED_TRACE(f.what);
    const CliRun run = runWired(f.args, f.limits, f.wiring);
    EXPECT_FALSE(run.crashed) << "a signal or a run that does not end";
    EXPECT_EQ(run.exitCode, f.exitCode) << run.err;
    if (f.errEnd.empty()) {
        EXPECT_EQ(run.err, f.err);
    } else {
        EXPECT_TRUE(run.err.starts_with(f.err) && run.err.ends_with(f.errEnd)) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

#endif

// A reader that goes after the first line, and a file size limit below the output or the map
// written: the write fails with a message and 2 instead of the signal.
TEST(MapcheckFailures, WritesThatFailEndWithAMessage)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no pipes closed early or file size limits here";
#else
    QTemporaryDir dir;
    const QString map = QString::fromStdString(writeFile(dir, "large.conf", largeReportMap()));
    const std::string brokenPipe = "mapcheck: <stdout>: cannot write the output: Broken pipe\n";
    const std::string tooLarge = "mapcheck: <stdout>: cannot write the output: File too large\n";
    const QString out = dir.filePath("out");
    const Limits smallFiles{.fileSize = 1 << 16};
    // A map that FixObjID lengthens: its backup fits below the limit, the saved map does not.
    const std::string missingIds = mapXml(object({.tag = "DA.A", .id = std::string()}) + "<Object type=\""
                                          + std::string(kDoor) + "\"><Tag>DA.B</Tag></Object>");
    const QString fixMap = QString::fromStdString(writeFile(dir, "ids.conf", missingIds));
    const Limits justTheMap{.fileSize = static_cast<rlim_t>(missingIds.size())};
    const Failure failures[] = {
        {"text | head -1", {"--dry-run", map}, {}, {.outputToHead = true}, 2, brokenPipe},
        {"json | head -1", {"--dry-run", "--format=json", map}, {}, {.outputToHead = true}, 2, brokenPipe},
        {"sarif | head -1", {"--dry-run", "--format=sarif", map}, {}, {.outputToHead = true}, 2, brokenPipe},
        {"lines | head -1", {"--dry-run", "--format=lines", map}, {}, {.outputToHead = true}, 2, brokenPipe},
        {"html | head -1", {"--dry-run", "--format=html", map}, {}, {.outputToHead = true}, 2, brokenPipe},
        {"two maps | head -1", {"--dry-run", map, fixMap}, {}, {.outputToHead = true}, 2, brokenPipe},
        {"html > file, ulimit -f", {"--dry-run", "--format=html", map}, smallFiles, {.outputFile = out}, 2, tooLarge},
        {"text > file, ulimit -f", {"--dry-run", map}, smallFiles, {.outputFile = out}, 2, tooLarge},
        {"--fix-ids, the saved map past ulimit -f", {"--fix-ids", fixMap}, justTheMap,
         {.outputFile = QProcess::nullDevice()}, 2,
         "mapcheck: " + fixMap.toStdString() + ": cannot write: File too large; the map was not changed\n"},
        // A backup that cannot be made leaves an analysis, as for a read-only map: the
        // findings give the status.
        {"--fix-ids, the backup past ulimit -f", {"--fix-ids", map}, smallFiles, {.outputFile = QProcess::nullDevice()},
         1, "mapcheck: " + map.toStdString() + ": cannot write the backup ",
         ": File too large; the map was not changed\n"},
    };
    for (const Failure &f : failures)
        expectFailure(f);
    EXPECT_EQ(fileBytes(fixMap), QByteArray::fromStdString(missingIds));
#endif
}

// A device or a pipe whose bytes cannot be XML is refused at its first bytes, with the
// parser's place, however much more it would give; under an address-space limit, so that a
// reading that kept it all would fail for memory instead of filling the machine.
TEST(MapcheckFailures, StreamsThatAreNotXmlAreRefusedAtOnce)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no /dev/zero here";
#else
    const Limits bounded{.addressSpace = kAddressSpaceLimits ? rlim_t(1) << 30 : RLIM_INFINITY};
    const std::string invalidAtStart = "XML error at line 1, column 1: not well-formed (invalid token)\n";
    const Failure failures[] = {
        {"/dev/zero", {"/dev/zero"}, bounded, {}, 2, "mapcheck: /dev/zero: " + invalidAtStart},
        {"- < /dev/zero", {"-"}, bounded, {.inputFile = "/dev/zero"}, 2, "mapcheck: <stdin>: " + invalidAtStart},
        {"cat /dev/zero | -", {"--dry-run", "-"}, bounded,
         {.inputProgram = "cat", .inputArguments = {"/dev/zero"}}, 2, "mapcheck: <stdin>: " + invalidAtStart},
        {"/dev/urandom", {"/dev/urandom"}, bounded, {}, 2, "mapcheck: /dev/urandom: XML error at line ", "\n"},
        {"--signals /dev/urandom", {"--signals", "/dev/urandom"}, bounded, {}, 2,
         "mapcheck: /dev/urandom: XML error at line ", "\n"},
    };
    for (const Failure &f : failures)
        expectFailure(f);
#endif
}

// Memory that runs out, in a run and in FixObjID, ends with "not enough memory" and 2: the map
// holds more bytes than the limit lets the process have (a sparse file: it costs no disk).
TEST(MapcheckFailures, MemoryThatRunsOutEndsWithAMessage)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "no address-space limits here";
#else
    if (!kAddressSpaceLimits)
        GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
    QTemporaryDir dir;
    const std::string name = writeFile(dir, "huge.conf", mapXml(object({.tag = "DA.A"}) + object({.tag = "DA.A"})));
    QFile huge(QString::fromStdString(name));
    ASSERT_TRUE(huge.resize(qint64(512) << 20)); // far more than the limit, zeros past the map
    const Limits tight{.addressSpace = rlim_t(256) << 20};
    const Failure failures[] = {
        {"a run", {"--dry-run", QString::fromStdString(name)}, tight, {}, 2,
         "mapcheck: " + name + ": not enough memory to analyse the map\n"},
        {"--fix-ids", {"--fix-ids", QString::fromStdString(name)}, tight, {}, 2,
         "mapcheck: " + name + ": not enough memory to repair the map\n"},
        {"--signals", {"--signals", QString::fromStdString(name)}, tight, {}, 2,
         "mapcheck: " + name + ": not enough memory to analyse the map\n"},
    };
    for (const Failure &f : failures)
        expectFailure(f);
#endif
}

} // namespace
} // namespace mapanalyzer
