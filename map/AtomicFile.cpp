#include "map/AtomicFile.h"

#include "map/MapError.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include "map/WindowsFiles.h"
#endif

namespace mapanalyzer {
namespace {

// `code` is the system's reason, by default that of the call that just failed.
[[noreturn]] void fail(const QString &path, const QString &cause, std::error_code code = lastSystemError())
{
    throw fileError(MapErrorKind::Write, "cannot write \"" + path.toStdString() + "\": " + cause.toStdString(),
                    path.toStdString(), code);
}

#ifndef Q_OS_WIN

// The temporary file takes the replaced file's owner and group where the system permits (an
// ordinary user may not give files away: not an error), then its permission bits exactly.
// QSaveFile copies the bits through QFile::permissions(), which adds the owner's write bit
// whenever this process may write (root always may): a read-only map would come back writable.
// The bits are set last because a change of owner clears the set-id bits.
void keepOwnerAndPermissions(int handle, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return;
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        if (::fchown(handle, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(handle, static_cast<uid_t>(-1), existing.st_gid);
    }
    (void)::fchmod(handle, existing.st_mode & 07777);
#else
    (void)handle;
    (void)path;
#endif
}

#ifdef Q_OS_UNIX

// Every byte through the descriptor; the cause when that fails, else an empty text.
QString writeAllTo(int handle, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return qt_error_string(errno);
        data += written;
        left -= written;
    }
    return {};
}

// The rename would put a plain file in the place of a device or pipe, not write to it.
void refuseFolderOrDevice(const QString &path, const struct stat &existing)
{
    if (S_ISDIR(existing.st_mode))
        fail(path, QStringLiteral("it is a folder"), std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(existing.st_mode))
        throw fileError(MapErrorKind::NotRegularFile,
                        "cannot write \"" + path.toStdString() + "\": it is not a regular file", path.toStdString());
}

// The name itself, a link not followed: only nothing or a plain file may be replaced.
void refuseLinkOrNonFile(const QString &path)
{
    struct stat existing;
    if (::lstat(QFile::encodeName(path).constData(), &existing) != 0)
        return;
    if (S_ISLNK(existing.st_mode))
        fail(path, QStringLiteral("it is a symbolic link"), std::make_error_code(std::errc::too_many_symbolic_link_levels));
    refuseFolderOrDevice(path, existing);
}

// A temporary file beside the target, made here rather than by QSaveFile, which resolves a
// link of the target's name when it opens. Closed, and removed unless renamed into place.
class TemporaryBeside {
public:
    explicit TemporaryBeside(const QString &target)
    {
        for (int attempt = 0; attempt < 100 && handle_ < 0; ++attempt) {
            name_ = QFile::encodeName(target + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8,
                                                                             16, QLatin1Char('0')));
            // 0666 less the umask for a new file, as QSaveFile makes it; an existing file's
            // bits are copied afterwards.
            handle_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (handle_ < 0 && errno != EEXIST)
                break;
        }
        made_ = handle_ >= 0;
    }
    ~TemporaryBeside()
    {
        if (handle_ >= 0)
            ::close(handle_);
        if (made_ && !kept_)
            ::unlink(name_.constData());
    }
    TemporaryBeside(const TemporaryBeside &) = delete;
    TemporaryBeside &operator=(const TemporaryBeside &) = delete;

    bool isOpen() const { return handle_ >= 0; }
    int handle() const { return handle_; }
    const QByteArray &name() const { return name_; }
    // On the disk, then closed; false, errno set, when either fails.
    bool flushAndClose()
    {
        const bool flushed = ::fsync(handle_) == 0;
        const int cause = errno;
        const bool closed = ::close(handle_) == 0;
        handle_ = -1;
        if (!flushed)
            errno = cause;
        return flushed && closed;
    }
    void keep() { kept_ = true; }

private:
    QByteArray name_;
    int handle_ = -1;
    bool made_ = false;
    bool kept_ = false;
};

// The bytes replace the name itself: a link there is refused, and one that appears before the
// rename is replaced, never written through. The name is looked at again right before the
// rename, so that a folder, pipe or device that took it meanwhile stays.
void writeWithoutFollowingLinks(const QString &path, const QByteArray &bytes)
{
    refuseLinkOrNonFile(path);
    if (isReadOnlyFile(path))
        fail(path, QStringLiteral("the file is read-only"), std::make_error_code(std::errc::read_only_file_system));
    TemporaryBeside temporary(path);
    if (!temporary.isOpen())
        fail(path, qt_error_string(errno));
    keepOwnerAndPermissions(temporary.handle(), path);
    if (const QString cause = writeAllTo(temporary.handle(), bytes); !cause.isEmpty())
        fail(path, cause);
    if (!temporary.flushAndClose())
        fail(path, qt_error_string(errno));
    refuseLinkOrNonFile(path);
    if (::rename(temporary.name().constData(), QFile::encodeName(path).constData()) != 0)
        fail(path, qt_error_string(errno));
    temporary.keep();
}

#endif

#else

using windows::lastError;
using windows::nativeName;
using windows::writeAll;

// Closes the handle and removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString &target) : handle_(windows::createBeside(target, name_)) {}
    ~TemporaryFile()
    {
        close();
        if (!kept_)
            ::DeleteFileW(name_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return handle_; }
    const std::wstring &name() const { return name_; }
    void close()
    {
        if (isOpen())
            ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
    void keep() { kept_ = true; }

private:
    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool kept_ = false;
};

#endif

} // namespace

bool isReadOnlyFile(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists() || file.isDir())
        return false;
    const QFile::Permissions anyWrite = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return !file.isWritable() || !(file.permissions() & anyWrite);
}

// Every byte into the temporary file; the cause when that fails, else an empty text.
// QSaveFile only buffers a small write, and commit() ignores a short or failed flush of that
// buffer (disk full, file size limit): it would rename a truncated file over ours. Writing
// through the descriptor also keeps the system's cause, which a short write through Qt loses.
QString writeWholeFile(QFileDevice &file, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    return writeAllTo(file.handle(), bytes);
#else
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    return {};
#endif
}


#ifdef Q_OS_WIN

// The Windows way: a temporary file beside the map, flushed, then moved over the map in one
// step by MoveFileExW. The map is never deleted first, so a failure at any point leaves it whole.
// A file marked read-only stays unchanged, as Windows programs treat that attribute.
void writeFileAtomically(const QString &path, const QByteArray &bytes, LinkAtTarget link)
{
    const std::wstring target = nativeName(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str()); // of a link itself, not followed
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (link == LinkAtTarget::Refuse && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            fail(path, QStringLiteral("it is a symbolic link"),
                 std::make_error_code(std::errc::too_many_symbolic_link_levels));
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            fail(path, QStringLiteral("it is a folder"), std::make_error_code(std::errc::is_a_directory));
        if (attributes & FILE_ATTRIBUTE_READONLY)
            fail(path, QStringLiteral("Access is denied: the file is read-only"),
                 std::make_error_code(std::errc::read_only_file_system));
    }
    TemporaryFile temporary(path);
    if (!temporary.isOpen())
        fail(path, lastError());
    if (const QString cause = writeAll(temporary.handle(), bytes); !cause.isEmpty())
        fail(path, cause);
    temporary.close();
    if (attributes != INVALID_FILE_ATTRIBUTES) // hidden, archive and the like stay as they were
        ::SetFileAttributesW(temporary.name().c_str(), attributes & ~FILE_ATTRIBUTE_NORMAL);
    if (!::MoveFileExW(temporary.name().c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        fail(path, lastError());
    temporary.keep();
}

#else

void writeFileAtomically(const QString &path, const QByteArray &bytes, LinkAtTarget link)
{
#ifdef Q_OS_UNIX
    if (link == LinkAtTarget::Refuse)
        return writeWithoutFollowingLinks(path, bytes);
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0)
        refuseFolderOrDevice(path, existing);
#else
    (void)link;
#endif
    if (isReadOnlyFile(path))
        fail(path, QStringLiteral("the file is read-only"), std::make_error_code(std::errc::read_only_file_system));
    QSaveFile file(path);
    // Never fall back to writing in place: that is what could leave a truncated file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    keepOwnerAndPermissions(file.handle(), path);
    if (const QString cause = writeWholeFile(file, bytes); !cause.isEmpty())
        fail(path, cause); // the destructor removes the temporary file
    if (!file.commit())
        fail(path, file.errorString());
}

#endif

} // namespace mapanalyzer
