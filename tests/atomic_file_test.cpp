/*
 * Checks writeFileAtomically and isReadOnlyFile on real files: a write must either leave the whole
 * new content under the name or throw a MapError and leave what was there. The tests share a
 * fixture whose helpers put bytes into a temporary folder, read them back and list the files that
 * remain, so a leftover temporary file shows up as an extra name. Tests that need Unix or Linux
 * features report themselves as skipped elsewhere, and some checks depend on whether the process
 * runs as root.
 */
#include "map/AtomicFile.h"
#include "map/MapError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <vector>

namespace mapanalyzer {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works on a folder that
    // could not be made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString &name) const { return dir_.filePath(name); }

    // Opening truncates an existing file, so a name can be put again as long as it is writable at
    // that moment. Permissions are set after the content, which is how a read-only file gets its
    // bytes; the empty default leaves the bits alone.
    void put(const QString &name, const QByteArray &bytes, QFile::Permissions permissions = {}) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (permissions) {
            ASSERT_TRUE(f.setPermissions(permissions));
        }
    }

    // A failed open is recorded without ending the test, since a fatal assertion cannot be used in
    // a function that returns a value; the result is then empty.
    QByteArray get(const QString &name) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Only the file itself is left in the folder: no temporary file stays behind.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // Passes only for a MapError whose text contains the target just as it was given. An exception
    // of another type leaves the helper and fails the test.
    void expectFailureNamingPath(const QString &target, const QByteArray &bytes) const
    {
        try {
            writeFileAtomically(target, bytes);
            ADD_FAILURE() << "write to " << target.toStdString() << " succeeded";
        } catch (const MapError &e) {
            EXPECT_NE(std::string(e.what()).find(target.toStdString()), std::string::npos) << e.what();
        }
    }

    // Whether a read-only folder really keeps this process from creating files in it.
    bool permissionsEnforced() const
    {
        const QString probe = path("probe");
        QDir(dir_.path()).mkdir("probe");
        // The folder can be read and entered but not written. Trying to create a file in it tells
        // more than the user id would, as root is not bound by these bits.
        QFile::setPermissions(probe, QFile::ReadOwner | QFile::ExeOwner);
        QFile file(probe + "/file");
        const bool enforced = !file.open(QIODevice::WriteOnly);
        file.close();
        QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(probe).removeRecursively();
        return enforced;
    }

    void restoreFolder() const
    {
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs even after a fatal assertion or a skip in the body, so a folder made read-only is
    // writable again before dir_ deletes it.
    void TearDown() override { restoreFolder(); }

    QTemporaryDir dir_;
};

TEST_F(AtomicFileTest, ReplacesOrCreatesTheFile)
{
    // The old content is the longer one, so bytes left over from it would show after "new".
    put("map.conf", "old content that is longer than the new one");
    writeFileAtomically(path("map.conf"), "new");
    EXPECT_EQ(get("map.conf"), "new");

    // The explicit length keeps the zero byte; built from the literal alone, the array would end
    // after "a".
    writeFileAtomically(path("fresh.conf"), QByteArray("a\0b", 3));
    EXPECT_EQ(get("fresh.conf"), QByteArray("a\0b", 3));
    // QDir sorts by name unless told otherwise, so expected lists are written in alphabetical
    // order.
    EXPECT_EQ(entries(), QStringList({"fresh.conf", "map.conf"}));
}

TEST_F(AtomicFileTest, KeepsThePermissionBitsOfTheFileReplaced)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "Windows files have no permission bits; their attributes are checked in MapSavedOnWindows";
#else
    const struct {
        unsigned mode;
        bool rootOnly; // only root may write it at all
    } cases[] = {
        {0600, false},
        {0640, false},
        {0604, false},
        {0764, false},
        {0666, false}, // wider than the usual umask
        {0464, true},  // the owner may not write, the group may: the owner's bits stay as they were
    };
    for (const auto &c : cases) {
        if (c.rootOnly && ::geteuid() != 0)
            continue;
        // The trace prints the mode in decimal: 0600 appears as 384.
        SCOPED_TRACE(c.mode);
        put("map.conf", "old");
        ASSERT_EQ(::chmod(QFile::encodeName(path("map.conf")).constData(), c.mode), 0);
        writeFileAtomically(path("map.conf"), "new");
        EXPECT_EQ(get("map.conf"), "new");
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path("map.conf")).constData(), &st), 0);
        // The mask drops the file type bits of st_mode and keeps the permission, set-id and sticky
        // bits.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        ASSERT_EQ(::chmod(QFile::encodeName(path("map.conf")).constData(), 0600), 0);
    }
#endif
}

// No write bit at all is read-only for root too, as the read-only attribute is on Windows.
TEST_F(AtomicFileTest, FileWithoutWriteBitsIsRefusedForEveryone)
{
    using P = QFile::Permission;
    // A braced list in a range for needs elements of one type, hence the conversion of the single
    // flag; the first element is already a flag set. The two cases are 0444 and 0400.
    for (const QFile::Permissions permissions : {P::ReadOwner | P::ReadGroup | P::ReadOther, QFile::Permissions(P::ReadOwner)}) {
        SCOPED_TRACE(permissions.toInt());
        put("map.conf", "old", permissions);
        EXPECT_TRUE(isReadOnlyFile(path("map.conf")));
        try {
            writeFileAtomically(path("map.conf"), "new");
            ADD_FAILURE() << "the read-only file was written";
        } catch (const MapError &e) {
            EXPECT_NE(std::string(e.what()).find(path("map.conf").toStdString()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
        }
        EXPECT_EQ(get("map.conf"), "old");
        EXPECT_EQ(entries(), QStringList({"map.conf"}));
        // Gives the owner the write bit back so that put can open the file in the next round, and
        // so that the check after the loop finds a writable file.
        ASSERT_TRUE(QFile::setPermissions(path("map.conf"), P::ReadOwner | P::WriteOwner));
    }
    EXPECT_FALSE(isReadOnlyFile(path("map.conf")));
    EXPECT_FALSE(isReadOnlyFile(path("missing.conf"))) << "a file to be made is not read-only";
}

TEST_F(AtomicFileTest, FailsWithoutTouchingAnythingWhenTheFolderIsMissingOrTheTargetAFolder)
{
    expectFailureNamingPath(path("missing/map.conf"), "new");
    ASSERT_TRUE(QDir(dir_.path()).mkdir("map.conf"));
    expectFailureNamingPath(path("map.conf"), "new");
    EXPECT_TRUE(QFileInfo(path("map.conf")).isDir());
    // The listing leaves folders out, so map.conf does not count here and any name found would be
    // a leftover.
    EXPECT_TRUE(entries().isEmpty());
}

// A rename over a pipe or device would put a plain file in its place and call that success.
TEST_F(AtomicFileTest, APipeOrDeviceIsRefusedAndStaysWhatItWas)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "no pipes or device nodes in a folder here";
#else
    const QByteArray fifo = QFile::encodeName(path("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    std::vector<QByteArray> nodes{fifo};
    const QByteArray device = QFile::encodeName(path("device"));
    if (::mknod(device.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0) // /dev/null's numbers; needs root
        nodes.push_back(device);
    for (const QByteArray &node : nodes) {
        SCOPED_TRACE(node.toStdString());
        struct stat before;
        ASSERT_EQ(::stat(node.constData(), &before), 0);
        expectFailureNamingPath(QFile::decodeName(node), "new");
        struct stat after;
        ASSERT_EQ(::stat(node.constData(), &after), 0);
        // The same inode number shows that the node was not replaced by another file of the same
        // name.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
    // One entry per node, so 1 without the device and 2 with it; a leftover temporary file would
    // raise the count.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
              static_cast<int>(nodes.size()));
#endif
}

// Not following links, a link of the name is refused whatever it leads to, and the rest is
// as with links followed: a file made or replaced with its bits kept, a pipe or folder refused.
TEST_F(AtomicFileTest, WithoutFollowingLinksALinkIsRefusedAndLeftAsItWas)
{
#ifndef Q_OS_UNIX
    GTEST_SKIP() << "links and permission bits are checked on Unix";
#else
    put("map.conf", "the map");
    put("baseline", "old", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // A relative link target is resolved from the folder that holds the link, so this one leads to
    // map.conf beside it.
    ASSERT_EQ(::symlink("map.conf", QFile::encodeName(path("to-map")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("dangling")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const struct {
        const char *name;
        const char *refusal; // nullptr: written
    } cases[] = {
        {"to-map", "it is a symbolic link"},  {"dangling", "it is a symbolic link"},
        {"pipe", "it is not a regular file"}, {"folder", "it is a folder"},
        {"missing/new", "No such file"},      {"baseline", nullptr},
        {"new", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QString::fromUtf8(c.name));
        try {
            writeFileAtomically(target, "new", LinkAtTarget::Refuse);
            EXPECT_EQ(c.refusal, nullptr) << "written";
            EXPECT_EQ(get(QString::fromUtf8(c.name)), "new");
        } catch (const MapError &e) {
            // Must be fatal: the next check appends refusal to a string, which is undefined for a
            // null pointer.
            ASSERT_NE(c.refusal, nullptr) << e.what();
            // The reason has to follow the quoted path directly, as in to-map": it is a symbolic
            // link.
            EXPECT_NE(std::string(e.what()).find(target.toStdString() + "\": " + c.refusal), std::string::npos)
                << e.what();
        }
    }
    EXPECT_EQ(get("map.conf"), "the map");
    EXPECT_TRUE(QFileInfo(path("to-map")).isSymbolicLink());
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
    const auto mode = [this](const char *name) {
        struct stat st;
        EXPECT_EQ(::stat(QFile::encodeName(path(QString::fromUtf8(name))).constData(), &st), 0);
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode("baseline"), 0640u);
    writeFileAtomically(path("followed"), "new");
    EXPECT_EQ(mode("new"), mode("followed")) << "a new file's bits as the other way makes them";
    // The pipe and the dangling link are listed because entries asks for system files too;
    // "folder" is absent because it is a folder.
    EXPECT_EQ(entries(), QStringList({"baseline", "dangling", "followed", "map.conf", "new", "pipe", "to-map"}));
#endif
}

TEST_F(AtomicFileTest, ReadOnlyFileOrFolderLeavesTheFileUnchanged)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a folder's read-only attribute does not stop creating files in it on Windows; "
                    "the file's read-only attribute is checked in MapSavedOnWindows";
#endif
    if (!permissionsEnforced())
        GTEST_SKIP() << "file permissions do not bind this user (running as root)";
    using P = QFile::Permission;
    put("map.conf", "old", P::ReadOwner);
    expectFailureNamingPath(path("map.conf"), "new");

    // Now the file itself is writable, so the folder's missing write bit is the only thing left to
    // stop the write.
    ASSERT_TRUE(QFile::setPermissions(path("map.conf"), P::ReadOwner | P::WriteOwner));
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), P::ReadOwner | P::ExeOwner));
    expectFailureNamingPath(path("map.conf"), "new");
    restoreFolder();

    EXPECT_EQ(get("map.conf"), "old");
    EXPECT_EQ(entries(), QStringList({"map.conf"}));
}

#ifdef Q_OS_LINUX

TEST_F(AtomicFileTest, KeepsTheOwnerWhenAllowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    put("map.conf", "old");
    // Ownership is set by number, so no account with this id has to exist. It must differ from
    // root's, or a file newly made by root would pass unnoticed.
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(path("map.conf")).constData(), nobody, nobody), 0);
    writeFileAtomically(path("map.conf"), "new");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("map.conf")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, nobody);
    EXPECT_EQ(st.st_gid, nobody);
    EXPECT_EQ(get("map.conf"), "new");
}

// A write that breaks off halfway (here: the file size limit, which binds root too) must
// leave the old file whole and no temporary file behind.
TEST_F(AtomicFileTest, WriteBrokenOffMidwayLeavesTheFileWhole)
{
    // The old content fits under the 4096-byte limit set below, while the new 65536 bytes cross
    // it, so the write fails after it has begun.
    const QByteArray old(1000, 'o');
    put("map.conf", old);

    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is crossed; ignored, it lets the
    // write call return an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the saved value can be put back
    // without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Failures are counted and judged after the limit is restored, since a fatal assertion inside
    // the loop would leave the limit in force for later tests. Each link mode adds 1 if it throws
    // a MapError naming the path, so 2 is expected.
    int failed = 0;
    for (const LinkAtTarget link : {LinkAtTarget::Follow, LinkAtTarget::Refuse}) {
        try {
            writeFileAtomically(path("map.conf"), QByteArray(64 * 1024, 'n'), link);
        } catch (const MapError &e) {
            failed += std::string(e.what()).find(path("map.conf").toStdString()) != std::string::npos;
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler returns after the limit is lifted; in the other order a large write in between
    // could end the process.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failed, 2);
    EXPECT_EQ(get("map.conf"), old);
    EXPECT_EQ(entries(), QStringList({"map.conf"}));
}

#else

// Keeps the Linux test names present on other systems, where they are reported as skipped.
TEST_F(AtomicFileTest, KeepsTheOwnerWhenAllowed)
{
    GTEST_SKIP() << "no user and group ids to give a file to on this system";
}

TEST_F(AtomicFileTest, WriteBrokenOffMidwayLeavesTheFileWhole)
{
    GTEST_SKIP() << "no file size limit on this system to break a write off with";
}

#endif

} // namespace
} // namespace mapanalyzer
