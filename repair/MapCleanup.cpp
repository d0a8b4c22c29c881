#include "repair/MapCleanup.h"

#include "map/AtomicFile.h"
#include "map/MapError.h"
#include "map/MapPath.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

// The name as the system's file API takes it: UTF-16 on Windows, whatever the code page.
std::filesystem::path fileSystemPath(const QString &name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

// Only the last level is created. Throws naming the folder and why it cannot be made.
void makeBackupFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return;
    std::error_code error;
    if (QFileInfo::exists(folder))
        error = std::make_error_code(std::errc::not_a_directory);
    else if (std::filesystem::create_directory(fileSystemPath(folder), error) || !error)
        return; // made now, or by someone else meanwhile
    throw fileError(MapErrorKind::BackupFolder,
                    "cannot create the backup folder " + folder.toStdString() + ": " + error.message()
                        + "; the map was not changed",
                    folder.toStdString(), error);
}

} // namespace

std::string backupFileName(const std::string &backupFolder, const QDateTime &when)
{
    return backupFolder + "\\map_prefixed_tavel_" + when.toString(QStringLiteral("yyMMddHHmmss")).toStdString()
        + ".conf";
}

std::string backupFolderFor(const std::string &mapPath, const std::string &backupFolder)
{
    if (!backupFolder.empty())
        return backupFolder;
    return QFileInfo(localPath(mapPath)).path().toStdString() + "/backup";
}

namespace {

// `code` is the system's reason, by default that of the call that just failed.
[[noreturn]] void backupFailed(const QString &path, const QString &cause, std::error_code code = lastSystemError())
{
    throw fileError(MapErrorKind::Backup,
                    "cannot write the backup \"" + path.toStdString() + "\": " + cause.toStdString()
                        + "; the map was not changed",
                    path.toStdString(), code);
}

// A backup is as readable as the map it copies: a temporary file is made for its owner alone.
// Windows files have no permission bits; there, and for a map that is gone, it stays so.
void takePermissionsOf(const std::string &mapPath, QTemporaryFile &file)
{
#ifdef Q_OS_UNIX
    struct stat map;
    if (::stat(QFile::encodeName(localPath(mapPath)).constData(), &map) == 0)
        (void)::fchmod(file.handle(), map.st_mode & 0777);
#else
    (void)mapPath;
    (void)file;
#endif
}

// Writes the whole copy into a temporary file beside the backups, with the map's permissions,
// and syncs it; the cause on failure, else an empty text.
QString stage(QTemporaryFile &file, const QByteArray &bytes, const std::string &mapPath)
{
    if (!file.open())
        return file.errorString();
    takePermissionsOf(mapPath, file);
    QString cause = writeWholeFile(file, bytes);
#ifdef Q_OS_UNIX
    if (cause.isEmpty() && ::fsync(file.handle()) != 0)
        cause = qt_error_string(errno);
#endif
    file.close();
    if (cause.isEmpty() && file.error() != QFileDevice::NoError)
        cause = file.errorString();
    return cause;
}

constexpr int kMaxBackupsPerSecond = 10000;

} // namespace

std::string writeBackup(const QByteArray &bytes, const std::string &mapPath, const std::string &backupFolder,
                        const QDateTime &when)
{
    makeBackupFolder(localPath(backupFolder));
    const QString first = localPath(backupFileName(backupFolder, when));
    // The copy is complete before it takes a backup's name, so a kill or a full disk never
    // leaves a truncated file that looks like a backup. Renaming never replaces a file.
    QTemporaryFile staging(first + QStringLiteral(".XXXXXX.tmp"));
    if (const QString cause = stage(staging, bytes, mapPath); !cause.isEmpty())
        backupFailed(first, cause);
    // Asking for the name gives an unnamed temporary file (Linux) one, so that a rename refused
    // because the backup's name is taken leaves it there for the next name.
    (void)staging.fileName();
    const QString stem = first.chopped(5); // without ".conf"
    for (int n = 1; n <= kMaxBackupsPerSecond; ++n) {
        const QString path = n == 1 ? first : stem + "_" + QString::number(n) + ".conf";
        // Renamed through the temporary file itself: it still holds its handle after close(),
        // and Windows renames no file that is open.
        if (staging.rename(path)) {
            staging.setAutoRemove(false);
            return path.toStdString();
        }
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            backupFailed(path, staging.errorString());
    }
    backupFailed(first, QStringLiteral("every name for this second is taken"),
                 std::make_error_code(std::errc::file_exists));
}

CleanUpPlan planCleanUp(OutlineCleanup cleanup, const std::string &encoding)
{
    if (cleanup.fault != TextFault::None)
        throw textFaultError(cleanup.fault);
    return {std::move(cleanup.removals), encoding};
}

namespace {

// True when the file still holds exactly `bytes`: read again a piece at a time, so the check
// costs no second copy of a large map.
bool fileStillHolds(const std::string &mapPath, const QByteArray &bytes)
{
    QFile file(localPath(mapPath));
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(MapErrorKind::Read,
                        "cannot read \"" + file.fileName().toStdString() + "\": " + file.errorString().toStdString(),
                        file.fileName().toStdString(), lastSystemError());
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qsizetype at = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), kPiece);
        if (got < 0)
            return false;
        if (got == 0)
            return at == bytes.size();
        if (got > bytes.size() - at || std::memcmp(piece.constData(), bytes.constData() + at, static_cast<std::size_t>(got)) != 0)
            return false;
        at += got;
    }
}

} // namespace

SavedMap cleanUpMap(const CleanUpPlan &plan, QByteArray bytes, const std::string &mapPath,
                    const std::string &backupFolder, const QDateTime &when, const std::function<void()> &beforeWrite)
{
    if (!fileStillHolds(mapPath, bytes))
        throw kindError(MapErrorKind::ChangedWhileAnalysed,
                        "the file changed while it was analysed; the map was not changed");
    const std::vector<ByteCut> cuts = locateCuts(bytes, plan.encoding, plan.removals);
    if (beforeWrite)
        beforeWrite();
    SavedMap saved;
    saved.backupPath = writeBackup(bytes, mapPath, backupFolderFor(mapPath, backupFolder), when);
    saved.places = PlaceShift(bytes, plan.encoding, cuts);
    // Cut in place: the save costs no second copy of a large map.
    applyCuts(bytes, cuts);
    writeFileAtomically(localPath(mapPath), bytes);
    saved.bytes = std::move(bytes);
    return saved;
}

} // namespace mapanalyzer
