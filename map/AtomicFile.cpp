#include "map/AtomicFile.h"

#include "map/MapError.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

[[noreturn]] void fail(const QString &path, const QString &cause)
{
    throw MapError("cannot write \"" + path.toStdString() + "\": " + cause.toStdString());
}

// QSaveFile gives the temporary file the existing file's permission bits, but it is owned by
// whoever writes it; hand it back to the existing owner where the system permits. Failure
// here is not an error: an ordinary user may not give files away.
void keepOwner(QSaveFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat existing;
    if (::stat(QFile::encodeName(path).constData(), &existing) != 0)
        return;
    if (existing.st_uid == ::geteuid() && existing.st_gid == ::getegid())
        return;
    if (::fchown(file.handle(), existing.st_uid, existing.st_gid) != 0)
        (void)::fchown(file.handle(), static_cast<uid_t>(-1), existing.st_gid);
#else
    (void)file;
    (void)path;
#endif
}

} // namespace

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

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Never fall back to writing in place: that is what could leave a truncated file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    keepOwner(file, path);
    if (const QString cause = writeWholeFile(file, bytes); !cause.isEmpty())
        fail(path, cause); // the destructor removes the temporary file
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace mapanalyzer
