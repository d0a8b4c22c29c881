/*
 * Turns a path, an open handle or standard input into the file's identity (its kind plus two
 * numbers from the file system) or its version (that identity plus size and last write time). The
 * public functions obtain a native handle on Windows or a stat record elsewhere, and identityOf
 * and versionOf read the values from it. Two names that lead to one disk file give the same
 * numbers, as links are followed. A failed system call comes back as nullopt.
 */
#include "map/FileIdentity.h"

#include <QDir>
#include <QFile>

#include <utility>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

#ifdef Q_OS_WIN
using NativeFile = HANDLE;
#else
using NativeFile = struct stat;
#endif

#ifdef Q_OS_WIN

std::optional<FileIdentity> identityOf(HANDLE handle)
{
    // All such handles get the same zeros, so the numbers cannot tell one pipe from another.
    if (::GetFileType(handle) != FILE_TYPE_DISK) // a console, pipe or device has no file index
        return FileIdentity{FileIdentity::Kind::Other, 0, 0, false};
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    const FileIdentity::Kind kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileIdentity::Kind::Folder
                                                                                      : FileIdentity::Kind::Regular;
    // The index comes in two halves: high 1 and low 2 make 4294967298.
    return FileIdentity{kind, info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

#else

std::optional<FileIdentity> identityOf(const struct stat &info)
{
    const FileIdentity::Kind kind = S_ISREG(info.st_mode) ? FileIdentity::Kind::Regular
        : S_ISDIR(info.st_mode)                           ? FileIdentity::Kind::Folder
                                                          : FileIdentity::Kind::Other;
    return FileIdentity{kind, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

#endif

#ifdef Q_OS_WIN

std::optional<FileVersion> versionOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    const std::optional<FileIdentity> identity = identityOf(handle);
    // For a handle not on disk identityOf succeeds without this query, so the query's own result
    // must be tested too.
    if (!identity || !::GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    // Widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
    const auto join = [](DWORD high, DWORD low) { return static_cast<std::int64_t>((std::uint64_t(high) << 32) | low); };
    return FileVersion{*identity, join(info.nFileSizeHigh, info.nFileSizeLow),
                       join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

#else

FileVersion versionOf(const struct stat &info)
{
    // The dereference holds because this platform's identityOf always gives a value. The time is
    // in nanoseconds: 2 s and 5 ns make 2000000005. Windows counts 100 ns ticks from another
    // epoch, so times compare only within one platform.
    return FileVersion{*identityOf(info), static_cast<std::int64_t>(info.st_size),
                       static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

#endif

// What `read` makes of the file the name stands for, links followed; nullopt when nothing of
// that name exists or it cannot be looked at.
template <class Read>
auto lookAt(const QString &path, Read read) -> decltype(read(std::declval<const NativeFile &>()))
{
#ifdef Q_OS_WIN
    // No access asked for and every sharing allowed: a file held open elsewhere is still named.
    const HANDLE handle = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Folders open as well, which CreateFileW allows only with FILE_FLAG_BACKUP_SEMANTICS.
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto result = read(handle);
    ::CloseHandle(handle);
    return result;
#else
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return read(info);
#endif
}

} // namespace

std::optional<FileVersion> FileVersion::of(const QString &path)
{
    // The optional is spelled out because versionOf gives a plain FileVersion outside Windows,
    // while lookAt must be able to return nullopt.
    return lookAt(path, [](const auto &file) { return std::optional<FileVersion>(versionOf(file)); });
}

// Asks the open file itself, so renaming or replacing its path meanwhile does not change which
// file is described. The handle, a descriptor outside Windows, stays open.
std::optional<FileVersion> FileVersion::ofOpen(qintptr handle)
{
#ifdef Q_OS_WIN
    return versionOf(reinterpret_cast<HANDLE>(handle));
#else
    struct stat info;
    if (::fstat(static_cast<int>(handle), &info) != 0)
        return std::nullopt;
    return versionOf(info);
#endif
}

std::optional<FileIdentity> FileIdentity::of(const QString &path)
{
    return lookAt(path, [](const auto &file) { return identityOf(file); });
}

#ifndef Q_OS_WIN
// Passes the name's bytes to stat unchanged, with no trip through QString. The name must not be
// null; an empty one gives nullopt.
std::optional<FileIdentity> FileIdentity::ofNativeName(const char *name)
{
    struct stat info;
    if (!*name || ::stat(name, &info) != 0)
        return std::nullopt;
    return identityOf(info);
}
#endif

std::optional<FileIdentity> FileIdentity::ofStandardInput()
{
#ifdef Q_OS_WIN
    const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(0));
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return identityOf(handle);
#else
    struct stat info;
    // Descriptor 0 redirected from a file gives the numbers that file's path would give.
    if (::fstat(0, &info) != 0)
        return std::nullopt;
    return identityOf(info);
#endif
}

} // namespace mapanalyzer
