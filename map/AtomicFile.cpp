#include "map/AtomicFile.h"

#include "map/MapError.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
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

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Never fall back to writing in place: that is what could leave a truncated file.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    keepOwner(file, path);
    if (file.write(bytes) != bytes.size())
        fail(path, file.errorString()); // the destructor removes the temporary file
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace mapanalyzer
