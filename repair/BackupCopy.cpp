#include "repair/BackupCopy.h"

#include "map/AtomicFile.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "repair/FileMetadata.h"
#include "repair/MapBackups.h"
#include "repair/SyncedFolder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include "map/WindowsFiles.h"
#else
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

// The name as the system's file API takes it: UTF-16 on Windows, whatever the code page.
std::filesystem::path fileSystemPath(const QString &name)
{
#ifdef _WIN32
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

// `code` is the system's reason, by default that of the call that just failed.
[[noreturn]] void backupFailed(const QString &path, const QString &cause, std::error_code code = lastSystemError())
{
    throw fileError(MapErrorKind::Backup,
                    "cannot write the backup \"" + path.toStdString() + "\": " + cause.toStdString()
                        + "; the map was not changed",
                    path.toStdString(), code);
}

constexpr int kMaxBackupsPerSecond = 10000;

#ifndef _WIN32

QString systemCause(int error) { return QString::fromStdString(std::generic_category().message(error)); }

// The copy, complete, synced and with the map's metadata, under a temporary name beside the
// backups; removed by the destructor unless it took a backup's name.
class StagedCopy {
public:
    StagedCopy() = default;
    // Writes the copy beside `first`; the cause when that fails, else an empty text.
    QString write(const QString &first, const QByteArray &bytes, const FileMetadata &metadata)
    {
        QByteArray pattern = QFile::encodeName(first) + ".XXXXXX.tmp";
        fd_ = ::mkostemps(pattern.data(), 4, O_CLOEXEC); // read and write: a last resort copies from it
        if (fd_ < 0)
            return systemCause(errno);
        name_ = pattern;
        QFile file;
        if (!file.open(fd_, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            return file.errorString();
        if (QString cause = writeWholeFile(file, bytes); !cause.isEmpty())
            return cause;
        metadata.giveTo(fd_); // a backup short of an attribute is still a backup
        metadata.giveTimeTo(fd_);
        return ::fsync(fd_) == 0 ? QString() : systemCause(errno);
    }
    ~StagedCopy()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;

    // Gives the copy `name` unless a file has it: 0 when it took it, else the reason.
    int takeName(const QString &name)
    {
        const QByteArray target = QFile::encodeName(name);
        if (::renameat2(AT_FDCWD, name_.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
            name_.clear();
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system that cannot rename without replacing: a second name is just as exclusive.
        if (::link(name_.constData(), target.constData()) == 0)
            return 0; // the destructor removes the temporary name
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
        // Neither (some network and removable file systems): a file created only if new,
        // written and synced, and removed again when that fails.
        return copyToNewFile(target);
    }

private:
    int copyToNewFile(const QByteArray &target) const
    {
        const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0)
            return errno;
        int error = 0;
        char piece[1 << 16];
        for (off_t at = 0;;) {
            const ssize_t got = ::pread(fd_, piece, sizeof piece, at);
            if (got <= 0) {
                error = got < 0 ? errno : 0;
                break;
            }
            if (::write(out, piece, static_cast<std::size_t>(got)) != got) {
                error = errno != 0 ? errno : EIO;
                break;
            }
            at += got;
        }
        struct stat copied;
        if (error == 0 && ::fstat(fd_, &copied) == 0) {
            (void)::fchmod(out, copied.st_mode & 07777);
            const struct timespec times[2] = {{0, UTIME_NOW}, copied.st_mtim};
            (void)::futimens(out, times);
        }
        if (error == 0 && ::fsync(out) != 0)
            error = errno;
        ::close(out);
        if (error != 0)
            ::unlink(target.constData());
        return error;
    }

    int fd_ = -1;
    QByteArray name_;
};

#else

using windows::lastError;
using windows::nativeName;

class StagedCopy {
public:
    StagedCopy() = default;
    QString write(const QString &first, const QByteArray &bytes, const FileMetadata &metadata)
    {
        const HANDLE handle = windows::createBeside(first, name_);
        if (handle == INVALID_HANDLE_VALUE)
            return lastError();
        QString cause = windows::writeAll(handle, bytes);
        metadata.giveTimeTo(reinterpret_cast<std::intptr_t>(handle));
        ::CloseHandle(handle);
        return cause;
    }
    ~StagedCopy()
    {
        if (!name_.empty())
            ::DeleteFileW(name_.c_str());
    }
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;

    // Moving without MOVEFILE_REPLACE_EXISTING fails when the name is taken.
    int takeName(const QString &name)
    {
        if (::MoveFileExW(name_.c_str(), nativeName(name).c_str(), MOVEFILE_WRITE_THROUGH)) {
            name_.clear();
            return 0;
        }
        const DWORD error = ::GetLastError();
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : static_cast<int>(error);
    }

private:
    std::wstring name_;
};

#endif

} // namespace

bool isBackupRefusal(const MapError &error)
{
    const MapErrorKind kind = error.details().kind;
    return kind == MapErrorKind::BackupFolder || kind == MapErrorKind::Backup;
}

void makeBackupFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    // Another writer may make it at the same moment: what counts is a folder there afterwards.
    std::error_code error;
    std::filesystem::create_directory(fileSystemPath(folder), error);
    if (QFileInfo(folder).isDir())
        return;
    if (!error || QFileInfo::exists(folder))
        error = std::make_error_code(std::errc::not_a_directory);
    throw fileError(MapErrorKind::BackupFolder,
                    "cannot create the backup folder " + folder.toStdString() + ": " + error.message()
                        + "; the map was not changed",
                    folder.toStdString(), error);
}

std::string writeBackup(const QByteArray &bytes, const std::string &mapPath, const std::string &backupFolder,
                        const QDateTime &when)
{
    makeBackupFolder(localPath(backupFolder));
    const QString first = localPath(backupFileName(backupFolder, mapPath, when));
    StagedCopy copy;
    if (const QString cause = copy.write(first, bytes, FileMetadata::of(localPath(mapPath))); !cause.isEmpty())
        backupFailed(first, cause);
    for (int n = 1; n <= kMaxBackupsPerSecond; ++n) {
        const QString path = localPath(backupFileName(backupFolder, mapPath, when, n));
        const int error = copy.takeName(path);
        if (error == EEXIST)
            continue;
        if (error != 0)
#ifdef _WIN32
            backupFailed(path, qt_error_string(error), std::error_code(error, std::system_category()));
#else
            backupFailed(path, systemCause(error), std::error_code(error, std::generic_category()));
#endif
        syncFolderOf(path);
        return path.toStdString();
    }
    backupFailed(first, QStringLiteral("every name for this second is taken"),
                 std::make_error_code(std::errc::file_exists));
}

} // namespace mapanalyzer
