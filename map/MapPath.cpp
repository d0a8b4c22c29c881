/*
 * Turns a map's file name into a local path, reads the file whole into one buffer, and later hands
 * that buffer's memory back piece by piece. Reading and the existence test both go through
 * localPath, so they agree on which file a name means. releaseMapBytes keeps no state: the caller
 * passes each result into the next call.
 */
#include "map/MapPath.h"

#include "map/FileIdentity.h"
#include "map/MapError.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace mapanalyzer {

QString localPath(const std::string &mapPath)
{
    QString path = QString::fromStdString(mapPath);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool mapFileExists(const std::string &mapPath)
{
    if (mapPath.empty())
        return false;
    const QFileInfo info(localPath(mapPath));
    return info.exists() && !info.isDir();
}

QByteArray readMapBytes(const std::string &mapPath, [[maybe_unused]] const StreamStopCheck &stopCheck)
{
    const QString path = localPath(mapPath);
#ifndef _WIN32
    // Pipes and devices must leave here, before QFile opens them, since opening a pipe can block
    // until a writer comes and stopCheck would not be heard.
    if (const std::optional<FileIdentity> file = FileIdentity::of(path); file && file->kind == FileIdentity::Kind::Other)
        return readMapStream(path, stopCheck);
#endif
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Taken before the message is built, because later calls may overwrite the system's error.
        const std::error_code cause = lastSystemError();
        throw fileError(MapErrorKind::Read,
                        "cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString(),
                        path.toStdString(), cause);
    }
    QByteArray bytes;
    // Zero, for a sequential or seemingly empty file, skips the sized read and leaves everything
    // to readAll below.
    const qint64 expected = file.isSequential() ? 0 : file.size();
    if (expected > 0) {
        bytes = QByteArray(expected, Qt::Uninitialized);
        qint64 got = 0;
        for (qint64 n; got < expected && (n = file.read(bytes.data() + got, expected - got)) > 0;)
            got += n;
        // The buffer started uninitialised, so the part a shorter file never filled must be cut
        // off.
        bytes.truncate(got);
    }
    // A file that grew while it was read, or one whose size is not known beforehand.
    if (file.error() == QFileDevice::NoError)
        bytes += file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const std::error_code cause = lastSystemError();
        throw fileError(MapErrorKind::Read,
                        "cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString(),
                        path.toStdString(), cause);
    }
    return bytes;
}

qsizetype releaseMapBytes([[maybe_unused]] char *data, qsizetype released, [[maybe_unused]] qsizetype upTo)
{
#ifdef __linux__
    constexpr std::uintptr_t kUnit = std::uintptr_t(2) << 20;
    const auto base = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down, so bytes outside the range stay untouched. With data 1
    // MB past a unit boundary, released 0 and upTo 6 MB, the units from 2 MB to 6 MB go and the
    // result is 5 MB, counted from data.
    const std::uintptr_t from = (base + static_cast<std::uintptr_t>(released) + kUnit - 1) & ~(kUnit - 1);
    const std::uintptr_t to = (base + static_cast<std::uintptr_t>(upTo)) & ~(kUnit - 1);
    if (to <= from || ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) != 0)
        return released;
    return static_cast<qsizetype>(to - base);
#else
    return released;
#endif
}

} // namespace mapanalyzer
