/*
 * Sets up files and folders for tests, reads back what became of them, and runs the mapcheck
 * program as a child process. None of the helpers ends the calling test: an unreadable file gives
 * an empty array, an unknown codec an empty result with a recorded failure, and a process that
 * does not start a run marked as crashed.
 */
#include "support/RepairFixtures.h"

#include "support/TestMaps.h"
#include "map/CodePage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QStringEncoder>
#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace mapanalyzer::test {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT leaves only this function; the caller carries on with the failure recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

Installation::Installation()
{
    // EXPECT, because the fatal gtest checks return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(dir_.isValid());
    EXPECT_TRUE(QDir(dir_.path()).mkpath("bin"));
    EXPECT_TRUE(QDir(dir_.path()).mkpath("settings"));
}

// The constructor does not create this folder; while it is absent the list is empty.
QStringList Installation::backups() const
{
    return QDir(backupFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

CurrentDirectory::CurrentDirectory(const QString &folder) : previous_(QDir::currentPath())
{
    // The old directory was saved in the initializer, before this call changes it.
    entered_ = QDir::setCurrent(folder);
    EXPECT_TRUE(entered_) << folder.toStdString();
}

CurrentDirectory::~CurrentDirectory() { QDir::setCurrent(previous_); }

bool permissionsBind(const QString &parent)
{
    const QString probe = QDir(parent).filePath("permission-probe");
    QDir(parent).mkdir("permission-probe");
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::ExeOwner);
    QFile file(QDir(probe).filePath("file"));
    const bool bind = !file.open(QIODevice::WriteOnly);
    file.close();
    // Write permission has to come back first, or the contents of the probe folder could not be
    // deleted.
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(probe).removeRecursively();
    return bind;
}

std::string faultyReference(const std::string &extra)
{
    return object({.type = kAttachedKind, .extra = "<Attached>bad</Attached>" + extra});
}

// Through the engine's code pages: Qt's codecs, and on Windows, where Qt has only the Unicode
// ones, the Windows API's code pages.
QByteArray encodeAs(const char *codec, const std::string &utf8, bool byteOrderMark)
{
    if (byteOrderMark) // only the Unicode forms have one, and Qt writes it
        return QStringEncoder(codec, QStringEncoder::Flag::WriteBom).encode(QString::fromStdString(utf8));
    const std::optional<CodePage> page = CodePage::named(codec);
    EXPECT_TRUE(page) << codec;
    return page ? page->encode(QString::fromStdString(utf8)) : QByteArray();
}

QString decodeAs(const char *codec, const QByteArray &bytes)
{
    const std::optional<CodePage> page = CodePage::named(codec);
    EXPECT_TRUE(page) << codec;
    return page ? page->decode(bytes) : QString(); // drops a leading byte order mark
}

std::uint64_t fileIdentity(const QString &path)
{
#ifdef Q_OS_WIN
    // Access 0 is enough to query the file's data, and the full sharing flags let others keep it
    // open, replace it or delete it meanwhile.
    const HANDLE file = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    // The high half is widened before the shift, which would overflow 32 bits otherwise: high 1
    // and low 5 give 4294967301. A 0 means unknown, so two zeros do not show the same file.
    return known ? (std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow) : 0;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_ino);
#endif
}

unsigned fileMode(const QString &path)
{
#ifdef Q_OS_WIN
    (void)path;
    return 0;
#else
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // The mask drops the file type bits: a regular file's 0100644 becomes 0644.
    return static_cast<unsigned>(st.st_mode & 07777);
#endif
}

QStringList filesIn(const QString &folder)
{
    // On Unix the System filter adds entries such as broken links and pipes.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

CliRun runMapcheck(const QStringList &args, const QString &workDir)
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(QStringLiteral(MAPCHECK_PATH), args);
    // Under Wine a process start now and then fails before the program exists at all; that
    // says nothing of mapcheck, so the start is tried once more.
    if (!process.waitForStarted(60000) && process.error() == QProcess::FailedToStart) {
        QThread::msleep(500);
        process.start(QStringLiteral(MAPCHECK_PATH), args);
    }
    CliRun run;
    // Returns at once if the first start worked and waits for the second one otherwise. On failure
    // exitCode stays -1.
    if (!process.waitForStarted(60000)) {
        run.crashed = true;
        run.err = "mapcheck did not start: " + process.errorString().toStdString();
        return run;
    }
    if (!process.waitForFinished(60000)) {
        // The wait after the kill lets the process end, so that collectRun can still gather its
        // output.
        process.kill();
        process.waitForFinished();
        run.crashed = true;
    }
    collectRun(process, run);
    return run;
}

void collectRun(QProcess &process, CliRun &run)
{
    // Keeps a crash mark already set for a timeout. The exit code below means something only after
    // a normal exit.
    run.crashed = run.crashed || process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    // Reading empties the process's buffers, so a second call would find both streams blank.
    run.out = process.readAllStandardOutput().toStdString();
    QByteArray err = process.readAllStandardError();
#ifdef Q_OS_WIN
    err.replace("\r\n", "\n"); // messages end lines the console's way there; the report does not
#endif
    run.err = err.toStdString();
}

} // namespace mapanalyzer::test
