#include "repair/MapLock.h"

#include "map/FileIdentity.h"
#include "map/MapError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

constexpr auto kRetry = std::chrono::milliseconds(50);

[[noreturn]] void cannotLock(const QString &lockFile, std::error_code cause)
{
    const QString folder = QFileInfo(lockFile).path();
    throw fileError(MapErrorKind::Backup,
                    "cannot write the backup in \"" + folder.toStdString() + "\": " + cause.message()
                        + "; the map was not changed",
                    folder.toStdString(), cause);
}

[[noreturn]] void heldElsewhere()
{
    throw kindError(MapErrorKind::MapLocked, "the map is being written by another run; nothing was changed");
}

#ifdef _WIN32

// A file whose removal is pending cannot be opened: the caller tries again.
std::intptr_t openLockFile(const QString &path, std::error_code &cause)
{
    const HANDLE handle = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        cause = lastSystemError();
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(handle);
}

bool tryLock(std::intptr_t handle)
{
    OVERLAPPED whole = {};
    return ::LockFileEx(reinterpret_cast<HANDLE>(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                        &whole);
}

void closeLockFile(std::intptr_t handle) { ::CloseHandle(reinterpret_cast<HANDLE>(handle)); }

#else

std::intptr_t openLockFile(const QString &path, std::error_code &cause)
{
    const QByteArray name = QFile::encodeName(path);
    // A link in its place is not followed: the lock file is ours, not what a link names.
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == EACCES) // another user's lock file: a reader may lock it as well
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        cause = lastSystemError();
    return fd;
}

bool tryLock(std::intptr_t fd)
{
    while (::flock(static_cast<int>(fd), LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

void closeLockFile(std::intptr_t fd) { ::close(static_cast<int>(fd)); }

#endif

} // namespace

QString MapLock::lockFilePath(const QString &backupFolder, const QString &mapFileName)
{
    return QDir(backupFolder).filePath(QLatin1Char('.') + mapFileName + QStringLiteral(".lock"));
}

MapLock::MapLock(const QString &backupFolder, const QString &mapFileName, std::chrono::milliseconds patience)
    : path_(lockFilePath(backupFolder, mapFileName))
{
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        std::error_code cause;
        const std::intptr_t handle = openLockFile(path_, cause);
        if (handle != -1 && tryLock(handle)) {
            // The holder before removed the file as it let go: this lock is on no name any more.
            const std::optional<FileVersion> locked = FileVersion::ofOpen(handle);
            const std::optional<FileIdentity> named = FileIdentity::of(path_);
            if (locked && named && locked->identity.sameFileAs(*named)) {
                handle_ = handle;
                return;
            }
        }
        if (handle != -1)
            closeLockFile(handle);
        if (std::chrono::steady_clock::now() >= until) {
            if (handle == -1)
                cannotLock(path_, cause);
            heldElsewhere();
        }
        std::this_thread::sleep_for(kRetry);
    }
}

// Removed while still held, so that the next writer never locks a file that is about to go.
MapLock::~MapLock()
{
#ifdef _WIN32
    ::DeleteFileW(QDir::toNativeSeparators(path_).toStdWString().c_str());
#else
    ::unlink(QFile::encodeName(path_).constData());
#endif
    closeLockFile(handle_);
}

} // namespace mapanalyzer
