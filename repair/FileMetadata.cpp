/*
 * Captures what one file carries besides its bytes and puts it on another that is already open.
 * `of` fills the object, and giveTo and giveTimeTo leave it unchanged, so one reading can serve
 * several files. After a failed reading both do nothing. The time has to be given after the last
 * write to the file, because writing sets it anew. The Windows branch carries only the link count
 * and the time.
 */
#include "repair/FileMetadata.h"

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace mapanalyzer {

#ifndef _WIN32
namespace {

// Every extended attribute of the open file with its value; empty where the file system has
// none or refuses to list them.
std::vector<std::pair<std::string, QByteArray>> attributesOf(int fd)
{
    std::vector<std::pair<std::string, QByteArray>> attributes;
    // Called with no buffer, flistxattr returns the size needed; the second call fills the buffer
    // and may return fewer bytes if the list has shrunk.
    const ssize_t listSize = ::flistxattr(fd, nullptr, 0);
    if (listSize <= 0)
        return attributes;
    std::string names(static_cast<std::size_t>(listSize), '\0');
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got <= 0)
        return attributes;
    names.resize(static_cast<std::size_t>(got));
    for (std::size_t at = 0; at < names.size();) {
        // The list holds names that each end in a null byte: for "user.a" and "user.b" the first
        // step moves `at` from 0 to 7, where the second name starts.
        const std::string name(names.c_str() + at);
        at += name.size() + 1;
        const ssize_t valueSize = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (valueSize < 0)
            continue;
        QByteArray value(valueSize, Qt::Uninitialized);
        const ssize_t read = ::fgetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(value.size()));
        if (read < 0)
            continue;
        value.truncate(read);
        attributes.emplace_back(name, value);
    }
    return attributes;
}

std::vector<std::string> attributeNamesOf(int fd)
{
    std::vector<std::string> result;
    for (auto &[name, value] : attributesOf(fd))
        result.push_back(name);
    return result;
}

} // namespace

FileMetadata FileMetadata::of(const QString &path)
{
    FileMetadata metadata;
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO with no writer. All that
    // follows reads this descriptor, so it describes one file even if the path is replaced
    // meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return metadata;
    struct stat info;
    if (::fstat(fd, &info) == 0) {
        metadata.known_ = true;
        metadata.links_ = info.st_nlink;
        metadata.owner_ = info.st_uid;
        metadata.group_ = info.st_gid;
        metadata.mode_ = info.st_mode & 07777;
        metadata.modifiedSeconds_ = info.st_mtim.tv_sec;
        metadata.modifiedNanoseconds_ = info.st_mtim.tv_nsec;
        metadata.attributes_ = attributesOf(fd);
    }
    ::close(fd);
    return metadata;
}

bool FileMetadata::giveTo(std::intptr_t handle) const
{
    // Nothing was read, so nothing is asked of the file and nothing counts as failed.
    if (!known_)
        return true;
    const int fd = static_cast<int>(handle);
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    // An ordinary user may not give a file away; the group alone may still be one of theirs.
    if (info.st_uid != owner_ || info.st_gid != group_) {
        if (::fchown(fd, owner_, group_) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), group_);
    }
    // After the owner, whose change clears the set-id bits; before the attributes, since an
    // access list set afterwards would have its mask rewritten from the group bits.
    (void)::fchmod(fd, mode_);
    // Read back rather than taken from the calls: with owner 0 and group 100 wanted, an ordinary
    // user's group-only change may succeed, yet the owner still differs and the result is false.
    bool same = ::fstat(fd, &info) == 0 && info.st_uid == owner_ && info.st_gid == group_;
    // What the new file got from its folder (a default access list) and the map lacks.
    for (const std::string &name : attributeNamesOf(fd)) {
        const bool kept = std::any_of(attributes_.begin(), attributes_.end(),
                                      [&](const auto &attribute) { return attribute.first == name; });
        if (!kept && ::fremovexattr(fd, name.c_str()) != 0)
            same = false;
    }
    for (const auto &[name, value] : attributes_)
        if (::fsetxattr(fd, name.c_str(), value.constData(), static_cast<std::size_t>(value.size()), 0) != 0)
            same = false;
    return same;
}

void FileMetadata::giveTimeTo(std::intptr_t handle) const
{
    if (!known_)
        return;
    // UTIME_NOW makes the access time the present one; the second entry is the modification time.
    const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(modifiedSeconds_), modifiedNanoseconds_}};
    (void)::futimens(static_cast<int>(handle), times);
}

#else

FileMetadata FileMetadata::of(const QString &path)
{
    FileMetadata metadata;
    // Access 0 is enough to query the file's information, so no right to read its content is
    // needed.
    const HANDLE handle = ::CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return metadata;
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle, &info)) {
        metadata.links_ = info.nNumberOfLinks;
        // FILETIME comes as two 32-bit halves: high 1 and low 2 make 0x100000002.
        metadata.modified_ = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32)
            | info.ftLastWriteTime.dwLowDateTime;
    }
    ::CloseHandle(handle);
    return metadata;
}

bool FileMetadata::giveTo(std::intptr_t) const { return true; }

void FileMetadata::giveTimeTo(std::intptr_t handle) const
{
    // Zero stands for a time that `of` could not read.
    if (modified_ == 0)
        return;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(modified_);
    time.dwHighDateTime = static_cast<DWORD>(modified_ >> 32);
    (void)::SetFileTime(reinterpret_cast<HANDLE>(handle), nullptr, nullptr, &time);
}

#endif

} // namespace mapanalyzer
