// Every write of the map made to fail, and the process killed while writing: the map stays
// as it was (or is wholly the new one) and the message names the file and the cause.
#include "session/AnalysisSession.h"
#include "map/LocaleCollator.h"
#include "map/MapOutline.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "repair/MapCleanup.h"
#include "repair/ObjectIdRepair.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"
#include "support/TestMount.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/FileSizeLimit.h"
#endif

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace mapanalyzer {
namespace {

using namespace test;

#ifdef Q_OS_UNIX

// Fills the file system that holds `folder` until not one more byte fits.
void fillUp(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(QDir(folder).filePath("filler")).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}

#else

// Windows has no mounts for a test and no file size limit: those faults are skipped there.
void fillUp(const QString &) {}
using rlim_t = qint64;
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t) {}
    bool set() const { return false; }
};

#endif

enum class Writer { CleanUp, FixObjId };
// A read-only map file is no write fault: it is refused before anything is written
// (read_only_map_test.cpp).
enum class Fault { MapFolderReadOnly, BackupFolderIsAFile, MapTooLarge, BackupTooLarge, MapDiskFull,
                   BackupDiskFull };

struct FaultCase {
    const char *name;
    Writer writer;
    Fault fault;
    bool failsOnBackup; // the message names the backup, else the map
    std::vector<std::string> causes; // one of them appears in the message
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

const std::vector<std::string> kDenied{"Permission denied", "not writable", "Read-only file system", "read-only"};

const FaultCase kFaultCases[] = {
    {"clean-up, map folder read-only", Writer::CleanUp, Fault::MapFolderReadOnly, false, kDenied},
    {"FixObjID, map folder read-only", Writer::FixObjId, Fault::MapFolderReadOnly, false, kDenied},
    {"clean-up, backup folder is a file", Writer::CleanUp, Fault::BackupFolderIsAFile, true, {"Not a directory"}},
    {"clean-up, backup larger than the file size limit", Writer::CleanUp, Fault::BackupTooLarge, true,
     {"File too large"}},
    {"FixObjID, map larger than the file size limit", Writer::FixObjId, Fault::MapTooLarge, false, {"File too large"}},
    {"clean-up, no space left for the map", Writer::CleanUp, Fault::MapDiskFull, false, {"No space left"}},
    {"clean-up, no space left for the backup", Writer::CleanUp, Fault::BackupDiskFull, true, {"No space left"}},
    {"FixObjID, no space left for the map", Writer::FixObjId, Fault::MapDiskFull, false, {"No space left"}},
};

// Objects one per line with the identifier first, so both writers have work: a faulty
// reference for the clean-up and repeated identifiers for FixObjID.
std::string faultMap()
{
    std::string map = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n<Container title=\"Root\" id=\"R\">\n"
                      "<Object id=\"X\" type=\"" + std::string(kAttachedKind) + "\"><Attached>v</Attached></Object>\n";
    for (int i = 0; i < 40; ++i)
        map += "<Object id=\"D\" type=\"" + std::string(kDoor) + "\">\n<Origin x=\"" + std::to_string(i)
            + "\" y=\"1\"/>\n<Tag>DA." + std::to_string(i) + "</Tag>\n</Object>\n";
    return map + "</Container>\n</Configuration>\n";
}

class WriteFault : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir("maps"));
        original_ = QByteArray::fromStdString(faultMap());
    }

    void TearDown() override
    {
        mounts_.clear();
        QFile::setPermissions(mapsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(map(), QFile::ReadOwner | QFile::WriteOwner);
    }

    QString mapsFolder() const { return dir_.filePath("maps"); }
    QString map() const { return dir_.filePath("maps/map.conf"); }
    QString backupFolder() const { return dir_.filePath("backup"); }

    Mount &newMount() { return *mounts_.emplace_back(std::make_unique<Mount>()); }

    // For root: the folder mounted read-only, the map shown writable within it through a hard
    // link made first (a map that is itself read-only is refused before any write).
    bool readOnlyFolderWithWritableMap()
    {
#ifdef Q_OS_UNIX
        const QString writable = dir_.filePath("map.writable");
        // A copy, not a second name: a map with two names is written in place, which a
        // read-only folder does not stop.
        return QFile::copy(map(), writable) && newMount().readOnly(mapsFolder()) && newMount().bind(writable, map());
#else
        return false;
#endif
    }

    // Puts the map in place with the fault around it; false with `skip` set when this system
    // cannot produce the fault.
    bool arrange(Fault fault, std::string &skip)
    {
        switch (fault) {
        case Fault::MapFolderReadOnly:
            putBytes(map(), original_);
#ifdef Q_OS_WIN
            skip = "a folder's read-only attribute does not stop creating files in it on Windows";
            return false;
#endif
            if (permissionsBind(dir_.path()))
                return QFile::setPermissions(mapsFolder(), QFile::ReadOwner | QFile::ExeOwner);
            if (readOnlyFolderWithWritableMap())
                return true;
            skip = "permissions do not bind this user (root) and a read-only bind mount is not permitted here";
            return false;
        case Fault::BackupFolderIsAFile:
            putBytes(map(), original_);
            putBytes(backupFolder(), "a file");
            return true;
        case Fault::MapTooLarge:
        case Fault::BackupTooLarge:
            putBytes(map(), original_);
#ifdef Q_OS_WIN
            skip = "Windows has no file size limit to set for a process";
            return false;
#endif
            return true;
        case Fault::MapDiskFull:
            if (!newMount().tmpfs(mapsFolder(), 64)) {
                skip = "mounting a small file system is not possible here";
                return false;
            }
            putBytes(map(), original_);
            fillUp(mapsFolder());
            return true;
        case Fault::BackupDiskFull:
            putBytes(map(), original_);
            QDir(dir_.path()).mkdir("backup");
            if (!newMount().tmpfs(backupFolder(), 64)) {
                skip = "mounting a small file system is not possible here";
                return false;
            }
            fillUp(backupFolder());
            return true;
        }
        return false;
    }

    // Runs the writer under the fault; gives the failure's message, empty when it succeeded.
    std::string write(const FaultCase &c)
    {
        std::unique_ptr<FileSizeLimit> limit;
        // The backup still fits, the rewritten map does not (a clean-up only shortens the map, so
        // only FixObjID's longer identifiers meet this limit).
        if (c.fault == Fault::MapTooLarge)
            limit = std::make_unique<FileSizeLimit>(static_cast<rlim_t>(original_.size()));
        if (c.fault == Fault::BackupTooLarge)
            limit = std::make_unique<FileSizeLimit>(static_cast<rlim_t>(original_.size() - 1));
        if (limit && !limit->set())
            return "could not set the file size limit";
        // A backup that cannot be made is no failure: the action only analyses, and says why.
        if (c.writer == Writer::FixObjId) {
            try {
                const ObjectIdRepairResult fixed = fixObjectIds(map().toStdString(), LocaleCollator(),
                                                                {.backupFolder = backupFolder().toStdString()});
                return fixed.refusal ? fixed.refusal->what() : std::string();
            } catch (const MapError &e) {
                return e.what();
            }
        }
        RunOptions options;
        options.backupFolder = backupFolder().toStdString();
        const RunResult result = AnalysisSession(options).run(map().toStdString());
        if (result.writeRefusal) {
            EXPECT_TRUE(result.completed());
            EXPECT_FALSE(result.repairsWritten);
            return result.writeRefusal->what();
        }
        return result.outcome == RunResult::Outcome::Failed ? result.error : std::string();
    }

    QTemporaryDir dir_;
    QByteArray original_;
    std::vector<std::unique_ptr<Mount>> mounts_;
};

TEST_P(WriteFault, MapStaysWholeAndTheMessageNamesFileAndCause)
{
    const FaultCase &c = GetParam();
    std::string skip;
    if (!arrange(c.fault, skip)) {
        if (!skip.empty())
            GTEST_SKIP() << skip;
        FAIL() << "could not arrange the fault";
    }
    const std::uint64_t identity = fileIdentity(map());
    const QStringList mapsBefore = filesIn(mapsFolder());

    const std::string message = write(c);
    ASSERT_FALSE(message.empty()) << "the write succeeded";
    const QString named = c.failsOnBackup ? backupFolder() : map();
    EXPECT_NE(message.find(named.toStdString()), std::string::npos) << message;
    bool causeNamed = false;
    for (const std::string &cause : c.causes)
        causeNamed = causeNamed || message.find(cause) != std::string::npos;
    EXPECT_TRUE(causeNamed) << message;

    EXPECT_EQ(fileBytes(map()), original_);
    EXPECT_EQ(fileIdentity(map()), identity);
    EXPECT_EQ(filesIn(mapsFolder()), mapsBefore) << "a temporary file stayed behind";
    // A backup of a map that was not changed would only be one more file to choose from.
    EXPECT_EQ(filesIn(backupFolder()).filter(QStringLiteral("prefixed_tavel_")), QStringList());
    EXPECT_TRUE(message.ends_with("; the map was not changed")) << message;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, WriteFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto &info) { return caseName(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Killed while writing

// A map big enough that one save takes some milliseconds.
std::string bigMap()
{
    std::string body;
    for (int i = 0; i < 1500; ++i)
        body += object({.tag = "DA.Signal." + std::to_string(i), .x = i, .y = 1,
                        .extra = "<Tag/><Transformation>1,0,0,1</Transformation>"});
    return mapXml(body);
}

TEST(WriteFaultKill, KilledCleanUpLeavesTheOldMapOrTheNewOne)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "forking a writer to kill it midway is POSIX only";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString map = dir.filePath("map.conf");
    const QString backupFolder = dir.filePath("backup");
    const QByteArray before = QByteArray::fromStdString(bigMap());
    const QDateTime when(QDate(2022, 3, 4), QTime(5, 6, 7));
    const QString backup = localPath(backupFileName(backupFolder.toStdString(), map.toStdString(), when));

    // What a finished clean-up leaves, and how long one takes.
    putBytes(map, before);
    const MapOutline outline = readMapOutline(before); // its empty Tag elements are enough to change
    const CleanUpPlan plan = planCleanUp(outline.cleanup, outline.encoding);
    QElapsedTimer timer;
    timer.start();
    cleanUpMap(plan, before, map.toStdString(), backupFolder.toStdString(), when);
    const qint64 saveMicros = std::max<qint64>(timer.nsecsElapsed() / 1000, 1000);
    const QByteArray after = fileBytes(map);
    ASSERT_NE(after, before);

    constexpr int kRounds = 24;
    std::mt19937 random(20240229);
    // The child's first save is slower than the measured one: it pays for copying the pages it
    // changes after the fork.
    std::uniform_int_distribution<qint64> delay(0, 4 * saveMicros);
    int stillOld = 0, alreadyNew = 0, temporaryLeft = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        putBytes(map, before);
        QFile::remove(backup);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // One save, then waiting for the kill: a second save would find the map changed.
            try {
                cleanUpMap(plan, before, map.toStdString(), backupFolder.toStdString(), when);
            } catch (...) {
                ::_exit(3);
            }
            for (;;)
                ::pause();
        }
        ::usleep(static_cast<useconds_t>(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the clean-up failed in the child";

        const QByteArray onDisk = fileBytes(map);
        EXPECT_TRUE(onDisk == before || onDisk == after) << "map damaged: " << onDisk.size() << " bytes";
        stillOld += onDisk == before;
        alreadyNew += onDisk == after;
        // Whatever carries a backup's name is a whole copy; an unfinished one keeps a temporary name.
        for (const QString &name : filesIn(backupFolder)) {
            if (!name.endsWith(".conf"))
                continue;
            const QByteArray copy = fileBytes(QDir(backupFolder).filePath(name));
            EXPECT_TRUE(copy == before || copy == after) << "backup " << name.toStdString() << " damaged: " << copy.size() << " bytes";
        }
        for (const QString &name : filesIn(dir.path())) {
            if (name == "map.conf")
                continue;
            // Only the writer's own unfinished temporary file may stay; it never took the map's name.
            EXPECT_TRUE(name.startsWith("map.conf.")) << name.toStdString();
            ++temporaryLeft;
            QFile::remove(dir.filePath(name));
        }
        for (const QString &name : filesIn(backupFolder))
            if (QDir(backupFolder).filePath(name) != backup)
                QFile::remove(QDir(backupFolder).filePath(name));
    }
    RecordProperty("still_old", stillOld);
    RecordProperty("already_new", alreadyNew);
    RecordProperty("temporary_left", temporaryLeft);
    std::cout << "killed " << kRounds << " clean-ups of " << saveMicros << " us: map still old " << stillOld
              << ", already new " << alreadyNew << ", temporary files left " << temporaryLeft << '\n';
#endif
}

} // namespace
} // namespace mapanalyzer
