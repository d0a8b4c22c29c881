// How a map is written: backups that are never taken over, one writer at a time, the check
// right before the replacement, and what the map carries besides its bytes.
#include "map/LocaleCollator.h"
#include "map/MapError.h"
#include "map/MapOutline.h"
#include "repair/BackupCopy.h"
#include "repair/MapBackups.h"
#include "repair/MapCleanup.h"
#include "repair/MapLock.h"
#include "repair/MapWriter.h"
#include "repair/ObjectIdRepair.h"
#include "session/AnalysisSession.h"
#include "support/RepairFixtures.h"
#include "support/TestMaps.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

using namespace test;

// Drives the map writers against maps in temporary folders, sometimes in threads of this process
// and sometimes as separate mapcheck processes, then judges them by what is left on disk. Each
// test puts known bytes in a map, lets a writer work or fail, and compares the map, the backup
// folder beside it and, in places, the lock file with those bytes. Work goes in the order lock,
// check, backup, replacement, and the tests disturb it between these steps. The fixed time below
// is passed wherever a test calls a writer directly and means to back up, so backups share one
// second and their names compete.
const QDateTime kWhen(QDate(2026, 12, 16), QTime(12, 0, 0));

// The faulty reference gives the clean-up something to repair, so a backup is taken. The number
// goes into a tag, as DA.M3 for 3, which makes each map's bytes differ and shows up a backup filed
// under another map's name.
QByteArray repairableMap(int n)
{
    return QByteArray::fromStdString(mapXml(faultyReference() + object({.tag = "DA.M" + std::to_string(n)})));
}

// The ASSERT macros return from the function they stand in, so this has to return void, and a
// failure here ends the append but not the test that called it.
void append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The files in the folder that are backups of some map: no temporary file counts.
QStringList backupsIn(const QString &folder) { return filesIn(folder).filter(QStringLiteral("_prefixed_tavel_")); }

// ---------------------------------------------------------------------------------------------
// Backups are created, never taken over

TEST(MapBackupNames, ThreadsBackingUpOneMapInOneSecondEachGetANameOfTheirOwn)
{
    // Sixteen threads write 1000 to 1015 bytes of the letters a to p, so both length and content
    // tell the copies apart. A clash depends on timing, hence the twenty rounds.
    constexpr int kThreads = 16;
    for (int round = 0; round < 20; ++round) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string map = dir.filePath("map.conf").toStdString();
        putBytes(QString::fromStdString(map), "map");
        const std::string folder = dir.filePath("backup").toStdString();
        // Sized before the threads start: each thread then assigns its own element and nothing
        // reallocates, so no lock is needed around the results.
        std::vector<std::string> paths(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // Each copy its own bytes, so a blend of two or one copy over another shows.
                paths[t] = writeBackup(QByteArray(1000 + t, char('a' + t)), map, folder, kWhen);
            });
        // The joins must come before the checks, which read the paths and files the threads are
        // still producing until then.
        for (std::thread &thread : threads)
            thread.join();
        EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), std::size_t(kThreads));
        for (int t = 0; t < kThreads; ++t)
            EXPECT_EQ(fileBytes(QString::fromStdString(paths[t])), QByteArray(1000 + t, char('a' + t))) << paths[t];
        // Counts everything in the folder, not just names that look like backups, so a leftover of
        // any other name raises the count above sixteen.
        EXPECT_EQ(filesIn(QString::fromStdString(folder)).size(), kThreads) << "a temporary file stayed behind";
    }
}

// Twelve maps in one call and sixty processes at once, all in one folder: one complete backup
// each, named after its map.
TEST(MapBackupNames, ManyMapsRepairedInOneFolderKeepEveryBackup)
{
    // The two cases cover different rivals: one mapcheck process given all twelve maps, and sixty
    // processes that share nothing but the folder. The process case costs far more, so it runs 2
    // rounds, or 120 processes, against 20 rounds.
    struct Case {
        const char *name;
        int maps;
        bool oneCall;
        int rounds;
    } cases[] = {{"twelve maps in one call", 12, true, 20}, {"sixty processes at once", 60, false, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < c.rounds; ++round) {
            // A new folder each round starts with no backups, which is what lets the count below
            // be exact.
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            QStringList maps;
            std::vector<QByteArray> originals;
            for (int i = 0; i < c.maps; ++i) {
                maps << dir.filePath(QStringLiteral("m%1.conf").arg(i));
                originals.push_back(repairableMap(i));
                putBytes(maps.back(), originals.back());
            }
            if (c.oneCall) {
                const CliRun run = runMapcheck(maps, dir.path());
                ASSERT_EQ(run.exitCode, 0) << run.err;
            } else {
                // All processes are started before the first is waited for, so that they overlap;
                // waiting inside the starting loop would run them one after another. The pointers
                // are needed because a QProcess can be neither copied nor moved into the vector.
                std::vector<std::unique_ptr<QProcess>> processes;
                for (const QString &map : maps) {
                    processes.push_back(std::make_unique<QProcess>());
                    processes.back()->setWorkingDirectory(dir.path());
                    processes.back()->start(QStringLiteral(MAPCHECK_PATH), {QStringLiteral("--format=lines"), map});
                }
                for (auto &process : processes) {
                    ASSERT_TRUE(process->waitForFinished(120000));
                    EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
                }
            }
            const QStringList backups = backupsIn(dir.filePath("backup"));
            ASSERT_EQ(backups.size(), c.maps) << backups.join(' ').toStdString();
            for (int i = 0; i < c.maps; ++i) {
                // Together with the total above, exactly one backup for each map leaves none
                // unclaimed. The map m1.conf must not claim the backup of m11.conf.
                const std::vector<MapBackup> own = backupsOf(maps[i].toStdString());
                ASSERT_EQ(own.size(), 1u) << i;
                // The underscore is part of the check: "m1_" does not match a name that starts
                // with "m11_".
                EXPECT_TRUE(QFileInfo(own.front().path).fileName().startsWith(QStringLiteral("m%1_").arg(i)));
                // Compared inside EXPECT_TRUE so that a failure prints the map's number rather
                // than two whole maps.
                EXPECT_TRUE(fileBytes(own.front().path) == originals[i]) << i;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The bytes a write replaces are the bytes it read

// An edit made at each step of a write is never lost: the write refuses with the map as the
// edit left it, or, once the map is replaced, the edit lands in the saved map.
TEST(MapWriteChecks, AnEditAtAnyStepIsNeverLost)
{
    enum class Step { BeforeTheLock, BeforeTheBackup, BeforeTheReplacement, AfterTheReplacement };
    struct Case {
        const char *name;
        Step step;
    } cases[] = {{"before the lock", Step::BeforeTheLock},
                 {"between the check and the backup", Step::BeforeTheBackup},
                 {"between the backup and the replacement", Step::BeforeTheReplacement},
                 {"after the replacement", Step::AfterTheReplacement}};
    const QByteArray read = "<Configuration/>\n";
    const QByteArray repaired = "<Configuration></Configuration>\n";
    const QByteArray edit = "<!-- edited -->\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString map = dir.filePath("map.conf");
        putBytes(map, read);
        // Called at all four points with the name of that point, but appends at just the one the
        // case chose, so every case runs the same sequence of writer calls.
        const auto editAt = [&](Step step) {
            if (step == c.step)
                append(map, edit);
        };
        try {
            editAt(Step::BeforeTheLock);
            MapWriter writer(map.toStdString(), {});
            writer.confirmUnchanged(read);
            editAt(Step::BeforeTheBackup);
            writer.backUp(read, kWhen);
            editAt(Step::BeforeTheReplacement);
            writer.replace(repaired);
            editAt(Step::AfterTheReplacement);
            // Reached when no call threw. That is right for an edit after the replacement; for the
            // three earlier steps this line reports that the writer went through with it.
            EXPECT_EQ(c.step, Step::AfterTheReplacement) << "replaced an edited map";
            // The edit was appended to the new bytes, so the map must be the repaired text
            // followed by the comment, and the backup of the replaced map stays.
            EXPECT_EQ(fileBytes(map), repaired + edit);
            EXPECT_EQ(backupsIn(dir.filePath("backup")).size(), 1);
        } catch (const MapError &e) {
            // Leaving the try block has already destroyed the writer, so the checks here see the
            // folder after its clean-up. The map must hold the bytes first read plus the edit,
            // with nothing of the repaired text.
            EXPECT_EQ(e.details().kind, MapErrorKind::ChangedWhileAnalysed) << e.what();
            EXPECT_EQ(std::string(e.what()), "the file changed while it was analysed; the map was not changed");
            EXPECT_EQ(fileBytes(map), read + edit);
            EXPECT_EQ(backupsIn(dir.filePath("backup")), QStringList()) << "the backup of a map left alone stayed";
        }
        // Outside the try block, so it holds for a refused write as well as a finished one: the
        // writer is gone either way and its lock file with it.
        EXPECT_FALSE(QFileInfo::exists(MapLock::lockFilePath(dir.filePath("backup"), "map.conf")));
    }
}

// Both writers, through the hook they call once they have read the map and found their work.
TEST(MapWriteChecks, BothWritersRefuseAMapEditedSinceTheyReadIt)
{
    // One map serves both writers: the faulty reference is work for the clean-up, and the two
    // objects sharing the id "A" are work for the id repair. Without work a writer might not reach
    // its hook.
    for (const bool fixIds : {false, true}) {
        SCOPED_TRACE(fixIds ? "FixObjID" : "clean-up");
        QTemporaryDir dir;
        const QString map = dir.filePath("map.conf");
        const QByteArray original = QByteArray::fromStdString(
            mapXml(faultyReference() + object({.tag = "DA.1", .id = "A"}) + object({.tag = "DA.2", .id = "A"})));
        putBytes(map, original);
        const auto edit = [&] { append(map, "<!-- edited -->\n"); };
        // Stays empty if the writer does not throw, so the comparison with the message further
        // down also fails for a writer that saved over the edit.
        std::string error;
        if (fixIds) {
            try {
                fixObjectIds(map.toStdString(), LocaleCollator(), {.beforeWrite = edit});
            } catch (const MapError &e) {
                error = e.what();
            }
        } else {
            // The plan is made from the original bytes, and the same bytes are handed over with
            // it; the hook then changes the file, so what is on disk no longer matches them.
            const MapOutline outline = readMapOutline(original);
            try {
                cleanUpMap(planCleanUp(outline.cleanup, outline.encoding), original, map.toStdString(), {}, kWhen, edit);
            } catch (const MapError &e) {
                error = e.what();
            }
        }
        EXPECT_EQ(error, "the file changed while it was analysed; the map was not changed");
        EXPECT_EQ(fileBytes(map), original + "<!-- edited -->\n");
        EXPECT_EQ(backupsIn(dir.filePath("backup")), QStringList());
    }
}

// ---------------------------------------------------------------------------------------------
// One writer at a time

TEST(MapWriteLock, TwoWritersOfOneMapFromTheSameReadingSaveOnce)
{
    Installation inst;
    const QByteArray original = repairableMap(1);
    putBytes(inst.mapFile(), original);
    // Read and planned once, before either thread starts. Both writers therefore hold the same
    // idea of the map, and whichever comes second is working from bytes the first has replaced.
    const MapOutline outline = readMapOutline(original);
    const CleanUpPlan plan = planCleanUp(outline.cleanup, outline.encoding);
    // One slot per writer, where an empty string means it saved. Each thread writes its own slot,
    // and they are read after the joins.
    std::vector<std::string> errors(2);
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            // The error has to be caught inside the thread: an exception that leaves a thread's
            // function ends the whole process.
            try {
                cleanUpMap(plan, original, inst.mapFile().toStdString(), {}, kWhen);
            } catch (const MapError &e) {
                errors[w] = e.what();
            }
        });
    for (std::thread &writer : writers)
        writer.join();
    // The second either found the map changed or, still waiting, the first done.
    EXPECT_EQ(errors[0].empty() + errors[1].empty(), 1) << errors[0] << " | " << errors[1];
    for (const std::string &error : errors)
        if (!error.empty())
            EXPECT_EQ(error, "the file changed while it was analysed; the map was not changed");
    EXPECT_EQ(inst.backups().size(), 1);
    // The surviving backup must hold the map from before both writes. A second writer that had
    // gone ahead would have backed up the first one's repaired bytes.
    EXPECT_EQ(fileBytes(QDir(inst.backupFolder()).filePath(inst.backups().first())), original);
}

TEST(MapWriteLock, AMapBeingWrittenElsewhereIsRefusedAndLeftAlone)
{
    Installation inst;
    const QByteArray original = repairableMap(1);
    putBytes(inst.mapFile(), original);
    // The lock file lives in the backup folder, so the folder must exist before the lock can be
    // taken here.
    ASSERT_TRUE(QDir().mkpath(inst.backupFolder()));
    // Held by the test process until the end of the test, while mapcheck runs as another process,
    // so this also shows that the lock works between processes.
    const MapLock held(inst.backupFolder(), QStringLiteral("map.conf"));

    const CliRun run = runMapcheck({inst.mapFile()}, inst.bin());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the map is being written by another run; nothing was changed"), std::string::npos)
        << run.err;
    EXPECT_EQ(fileBytes(inst.mapFile()), original);
    EXPECT_EQ(backupsIn(inst.backupFolder()), QStringList());
}

// The counterpart of the test above: there the lock is held and the run is refused, here the file
// merely exists and the run must go ahead. A file's presence alone is therefore no sign of a
// writer.
TEST(MapWriteLock, ALockFileLeftByAKilledWriterIsTakenOverAndRemoved)
{
    Installation inst;
    putBytes(inst.mapFile(), repairableMap(1));
    ASSERT_TRUE(QDir().mkpath(inst.backupFolder()));
    const QString lockFile = MapLock::lockFilePath(inst.backupFolder(), QStringLiteral("map.conf"));
    putBytes(lockFile, ""); // nobody holds it: the system let go when its process died

    const CliRun run = runMapcheck({inst.mapFile()}, inst.bin());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(inst.backups().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(lockFile));
}

// ---------------------------------------------------------------------------------------------
// What a map carries besides its bytes

#ifdef Q_OS_UNIX

QByteArray attribute(const QString &path, const char *name)
{
    QByteArray value(4096, Qt::Uninitialized);
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), value.size());
    // A missing attribute, an unsupported one and a value longer than the buffer all give an empty
    // array. Two files without an access list thus compare equal, which the checks on every case
    // rely on.
    return size < 0 ? QByteArray() : value.left(size);
}

bool setAttribute(const QString &path, const char *name, const QByteArray &value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), value.size(), 0) == 0;
}

// An access list in the system's own form: the owner rw-, a named user rw-, the group r--, a
// mask r-- that keeps the named user to reading, others nothing.
QByteArray accessList()
{
    // The result is 44 bytes: a 4-byte header and five entries of 8 bytes each, made of a 2-byte
    // tag, 2-byte permissions and a 4-byte id. Permissions read as in chmod, 6 for rw- and 4 for
    // r--; the one entry for a named user carries a real id.
    QByteArray acl;
    const auto put32 = [&](quint32 v) { acl.append(reinterpret_cast<const char *>(&v), 4); };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        acl.append(reinterpret_cast<const char *>(&tag), 2);
        acl.append(reinterpret_cast<const char *>(&perm), 2);
        put32(id);
    };
    put32(2);
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 6, 4242);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return acl;
}

struct stat statOf(const QString &path)
{
    // Needs the word struct because a function has the same name. The call follows symbolic links,
    // so for the linked map it describes the file in "real" and not the link.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Each case puts one thing on the map, lets a writer save it, and checks the map and its
// backup still carry it.
TEST(MapWriteMetadata, TheMapAndItsBackupKeepWhatTheMapCarries)
{
    enum class What { Mode, Attribute, AccessList, HardLink, SymbolicLink, OwnerAndGroup, BackupTime };
    struct Case {
        const char *name;
        What what;
    } cases[] = {{"permission bits", What::Mode},
                 {"an extended attribute", What::Attribute},
                 {"an access list", What::AccessList},
                 {"a second name", What::HardLink},
                 {"a symbolic link", What::SymbolicLink},
                 {"another owner and group (root)", What::OwnerAndGroup},
                 {"the backup's modification time", What::BackupTime}};
    // Seven things under two writers make fourteen runs, each in its own folder, since both
    // writers have to preserve the same things.
    for (const bool fixIds : {false, true})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(fixIds ? "FixObjID, " : "clean-up, ") + c.name);
            QTemporaryDir dir;
            const QString file = dir.filePath("map.conf");
            const QByteArray original = QByteArray::fromStdString(
                mapXml(faultyReference() + object({.tag = "DA.1", .id = "A"}) + object({.tag = "DA.2", .id = "A"})));
            putBytes(file, original);
            QString map = file; // the name the writer is given
            const QString other = dir.filePath("other.conf");
            std::string skip;
            switch (c.what) {
            case What::Mode:
                ASSERT_TRUE(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
                break;
            case What::Attribute:
                // Depends on the file system, so a refusal skips the case instead of failing it.
                // The access list below is treated likewise.
                if (!setAttribute(file, "user.note", "kept"))
                    skip = "no extended attributes on this file system";
                break;
            case What::AccessList:
                if (!setAttribute(file, "system.posix_acl_access", accessList()))
                    skip = "no access lists on this file system";
                break;
            case What::HardLink:
                // A writer that renamed a new file over the map would leave this second name on
                // the old bytes; both names must still lead to one file afterwards.
                ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
                break;
            case What::SymbolicLink:
                ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
                // The real file moves into a subfolder and a link takes its old name, so a
                // replacement aimed at the given name would destroy the link and leave the real
                // map unrepaired.
                ASSERT_TRUE(QFile::rename(file, dir.filePath("real/map.conf")));
                ASSERT_TRUE(QFile::link(dir.filePath("real/map.conf"), file));
                break;
            case What::OwnerAndGroup:
                if (::geteuid() != 0)
                    skip = "only root gives files away";
                else
                    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4242, 4343), 0);
                break;
            case What::BackupTime: {
                QFile touched(file);
                ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
                // A time years in the past cannot be mistaken for the moment the backup was made,
                // so a match later means the time was carried over.
                ASSERT_TRUE(touched.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
                                                QFileDevice::FileModificationTime));
                break;
            }
            }
            if (!skip.empty()) {
                // Printed and passed over by hand, because GTEST_SKIP would leave the whole test
                // and drop the cases still to come.
                std::cout << "skipped: " << c.name << ": " << skip << '\n';
                continue;
            }
            // Taken after the case has prepared the file and before the writer runs, so it records
            // exactly what has to survive.
            const struct stat before = statOf(file);
            const QByteArray aclBefore = attribute(file, "system.posix_acl_access");

            if (fixIds) {
                ASSERT_TRUE(fixObjectIds(map.toStdString(), LocaleCollator(), {.when = kWhen}).written);
            } else {
                RunOptions options;
                options.clock = [] { return kWhen; };
                const RunResult result = AnalysisSession(options).run(map.toStdString());
                ASSERT_TRUE(result.repairsWritten) << result.error;
            }
            const QByteArray saved = fileBytes(file);
            // Guards the rest: if nothing had been written, every comparison of before and after
            // would hold without proving anything.
            ASSERT_NE(saved, original);
            const std::vector<MapBackup> backups = backupsOf(map.toStdString());
            ASSERT_EQ(backups.size(), 1u);
            const QString backup = backups.front().path;
            EXPECT_EQ(fileBytes(backup), original);
            const struct stat after = statOf(file);
            const struct stat copy = statOf(backup);
            // Runs for every case, not just those named after mode or owner. The mask 07777 keeps
            // the permission, set-id and sticky bits and drops the file type.
            for (const struct stat *s : {&after, &copy}) {
                EXPECT_EQ(s->st_mode & 07777, before.st_mode & 07777);
                EXPECT_EQ(s->st_uid, before.st_uid);
                EXPECT_EQ(s->st_gid, before.st_gid);
            }
            for (const QString &path : {file, backup})
                EXPECT_EQ(attribute(path, "system.posix_acl_access"), aclBefore) << path.toStdString();
            switch (c.what) {
            case What::Attribute:
                EXPECT_EQ(attribute(file, "user.note"), "kept");
                EXPECT_EQ(attribute(backup, "user.note"), "kept");
                break;
            case What::HardLink:
                EXPECT_EQ(fileBytes(other), saved) << "the other name kept the old bytes";
                // Two links show that the map and its other name are still one file, where equal
                // bytes alone could also come from two separate copies.
                EXPECT_EQ(after.st_nlink, 2u);
                break;
            case What::SymbolicLink:
                EXPECT_TRUE(QFileInfo(file).isSymLink());
                EXPECT_EQ(fileBytes(dir.filePath("real/map.conf")), saved);
                break;
            case What::BackupTime:
                // Compares whole seconds, which is as fine as the time set above.
                EXPECT_EQ(copy.st_mtim.tv_sec, before.st_mtim.tv_sec);
                break;
            // Permission bits, access list, and owner and group need nothing more here: the checks
            // before the switch already cover them.
            default:
                break;
            }
        }
}

#endif

} // namespace
} // namespace mapanalyzer
