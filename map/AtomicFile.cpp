#include "map/AtomicFile.h"

#include "map/MapError.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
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
void keepOwnerAndPermissions(QSaveFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return;
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        if (::fchown(file.handle(), existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(file.handle(), static_cast<uid_t>(-1), existing.st_gid);
    }
    (void)::fchmod(file.handle(), existing.st_mode & 07777);
#else
    (void)file;
    (void)path;
#endif
}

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
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(file.handle(), data, static_cast<std::size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return qt_error_string(errno);
        data += written;
        left -= written;
    }
    return {};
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
void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    const std::wstring target = nativeName(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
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

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    // The rename would put a plain file in the place of a device or pipe, not write to it.
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            fail(path, QStringLiteral("it is a folder"), std::make_error_code(std::errc::is_a_directory));
        if (!S_ISREG(existing.st_mode))
            throw fileError(MapErrorKind::NotRegularFile,
                            "cannot write \"" + path.toStdString() + "\": it is not a regular file", path.toStdString());
    }
#endif
    if (isReadOnlyFile(path))
        fail(path, QStringLiteral("the file is read-only"), std::make_error_code(std::errc::read_only_file_system));
    QSaveFile file(path);
    // Never fall back to writing in place: that is what could leave a truncated file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    keepOwnerAndPermissions(file, path);
    if (const QString cause = writeWholeFile(file, bytes); !cause.isEmpty())
        fail(path, cause); // the destructor removes the temporary file
    if (!file.commit())
        fail(path, file.errorString());
}

#endif

} // namespace mapanalyzer
