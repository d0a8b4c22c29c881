/*
 * Replaces a file's content with new bytes and, on failure, decides what becomes of the backup by
 * how far the write got. The version found while comparing the file with the bytes read is kept
 * and checked again just before writing; the backup's path is kept for restoring the map or for
 * deleting the backup. Normally a new file is moved over the old one, otherwise the old one is
 * rewritten in place. Both ways exist once for POSIX and once for Windows under the same
 * signatures, so the member functions at the end serve both.
 */
#include "repair/MapWriter.h"

#include "map/AtomicFile.h"
#include "map/MapError.h"
#include "map/MapPath.h"
#include "repair/BackupCopy.h"
#include "repair/FileMetadata.h"
#include "repair/MapBackups.h"
#include "repair/SyncedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "map/WindowsFiles.h"

#include <io.h>
#else
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapanalyzer {
namespace {

// replace() looks for this text at the end of a message to learn that the map is whole. An outcome
// in which the map was touched must end differently, or its backup is deleted.
constexpr char kNotChanged[] = "; the map was not changed";

[[noreturn]] void changedMeanwhile()
{
    throw kindError(MapErrorKind::ChangedWhileAnalysed,
                    "the file changed while it was analysed; the map was not changed");
}

// The default for `code` is evaluated at each call, so it holds the system's last error at that
// moment, not a fixed value.
[[noreturn]] void notSaved(const QString &path, const QString &cause, std::error_code code = lastSystemError(),
                           const char *outcome = kNotChanged)
{
    throw fileError(MapErrorKind::MapNotSaved,
                    "cannot write \"" + path.toStdString() + "\": " + cause.toStdString() + outcome, path.toStdString(),
                    code);
}

// The file whose bytes are replaced: a symbolic link's target, so that the link stays.
QString writtenFile(const QString &map)
{
    const QFileInfo file(map);
    if (!file.isSymLink())
        return map;
    // Empty for a link whose target does not exist; the link's own path is then used.
    const QString target = file.canonicalFilePath();
    return target.isEmpty() ? map : target;
}

// The version of the open file, read with the bytes: changed while read when the two ends disagree.
std::optional<FileVersion> versionOf(QFile &file)
{
#ifdef _WIN32
    return FileVersion::ofOpen(static_cast<qintptr>(::_get_osfhandle(file.handle())));
#else
    return FileVersion::ofOpen(file.handle());
#endif
}

// The version of the file when it holds exactly `bytes`, read again a piece at a time so that
// the check costs no second copy of a large map; nullopt when it holds anything else.
std::optional<FileVersion> versionHolding(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(MapErrorKind::Read,
                        "cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString(),
                        path.toStdString(), lastSystemError());
    const std::optional<FileVersion> before = versionOf(file);
    constexpr qint64 kPiece = 1 << 20;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qsizetype at = 0;
    for (;;) {
        const qint64 got = file.read(piece.data(), kPiece);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        // The length is tested first so that memcmp stays inside `bytes`: with 10 bytes expected
        // and 12 read, 12 > 10 - 0 ends it before comparing.
        if (got > bytes.size() - at
            || std::memcmp(piece.constData(), bytes.constData() + at, static_cast<std::size_t>(got)) != 0)
            return std::nullopt;
        at += got;
    }
    // A file that is merely the beginning of `bytes` passes every comparison above; its length
    // gives it away here.
    if (at != bytes.size() || !before || !(versionOf(file) == before))
        return std::nullopt;
    return before;
}

#ifndef _WIN32

QString causeOf(int error) { return QString::fromStdString(std::generic_category().message(error)); }

// Every byte at the file's start, then the file cut to their length, then to the disk.
int writeFromStart(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    off_t at = 0;
    for (qsizetype left = bytes.size(); left > 0;) {
        // Writes at an explicit offset, so a second call on the same descriptor starts at 0 again
        // without a seek. A short write goes on where it stopped: 600 of 1000 bytes written leaves
        // 400 for offset 600.
        const ssize_t written = ::pwrite(fd, data, static_cast<std::size_t>(left), at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        data += written;
        at += written;
        left -= written;
    }
    // Cut after writing, since shorter content leaves the old end standing: 80 bytes over a file
    // of 100 would keep the last 20.
    if (::ftruncate(fd, at) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

// The editors' way for a file with several names: its own bytes rewritten, so that every name
// sees them and the file keeps all it carries. The backup is complete before; a write that
// fails half-way puts the backup's bytes back.
void writeInPlace(const QString &path, const QByteArray &bytes, const FileVersion &confirmed, const QString &backup)
{
    // Opened without O_TRUNC: the content must survive if the version check below refuses the
    // file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        notSaved(path, causeOf(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Asks the open descriptor rather than the path, so the file checked is the file written.
    if (!(FileVersion::ofOpen(fd) == confirmed))
        changedMeanwhile();
    const int error = writeFromStart(fd, bytes);
    if (error == 0)
        return;
    // `error` holds the first failure, as the restoring calls may overwrite errno. The restore
    // also cuts the file to the backup's length, so nothing of a longer partial write remains.
    QFile original(backup);
    if (original.open(QIODevice::ReadOnly) && writeFromStart(fd, original.readAll()) == 0)
        notSaved(path, causeOf(error), std::error_code(error, std::generic_category()),
                 "; the map was put back from its backup");
    notSaved(path, causeOf(error), std::error_code(error, std::generic_category()),
             ("; the map is damaged: its backup is \"" + backup.toStdString() + "\"").c_str());
}

// A new file beside the map with the map's metadata, renamed over it. False, with nothing
// written, when the new file cannot carry the map's extended attributes.
bool replaceAtomically(const QString &path, const QByteArray &bytes, const FileVersion &confirmed,
                       const FileMetadata &metadata)
{
    // mkostemps fills in the X's within this buffer, and 4 is the length of ".tmp". Being in the
    // map's own folder lets the file be renamed over the map.
    QByteArray name = QFile::encodeName(path) + ".XXXXXX.tmp";
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0)
        notSaved(path, causeOf(errno));
    // Built once the name is final. Each way out before the rename, thrown or returned, closes the
    // new file and removes it.
    struct Staged {
        int fd;
        QByteArray name;
        bool renamed = false;
        ~Staged()
        {
            ::close(fd);
            if (!renamed)
                ::unlink(name.constData());
        }
    } staged{fd, name};
    // Tried before any content is written, so a refusal costs little and replace() can turn to
    // writeInPlace.
    if (!metadata.giveTo(fd))
        return false;
    QFile file;
    // The descriptor stays Staged's to close; QFile closing it too would close it twice.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        notSaved(path, file.errorString());
    if (const QString cause = writeWholeFile(file, bytes); !cause.isEmpty())
        notSaved(path, cause);
    // On the disk before the rename, so that a crash afterwards does not leave the map's name on
    // content that was not yet stored.
    if (::fsync(fd) != 0)
        notSaved(path, causeOf(errno));
    if (!(FileVersion::of(path) == confirmed))
        changedMeanwhile();
    if (::rename(name.constData(), QFile::encodeName(path).constData()) != 0)
        notSaved(path, causeOf(errno));
    staged.renamed = true;
    syncFolderOf(path);
    return true;
}

#else

using windows::lastError;
using windows::nativeName;
using windows::writeAll;

// Gives an empty string on success. The pointer is moved to the start because a restore follows a
// partial write on the same handle; SetEndOfFile then cuts at the pointer, just after the last
// byte written.
QString writeFromStart(HANDLE handle, const QByteArray &bytes)
{
    LARGE_INTEGER start = {};
    if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN))
        return lastError();
    if (QString cause = writeAll(handle, bytes); !cause.isEmpty())
        return cause;
    return ::SetEndOfFile(handle) && ::FlushFileBuffers(handle) ? QString() : lastError();
}

// The same steps as the POSIX version: open without truncating, check the open handle, write, and
// on failure write the backup's bytes through that handle.
void writeInPlace(const QString &path, const QByteArray &bytes, const FileVersion &confirmed, const QString &backup)
{
    const HANDLE handle = ::CreateFileW(nativeName(path).c_str(), GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        notSaved(path, lastError());
    struct Closer {
        HANDLE handle;
        ~Closer() { ::CloseHandle(handle); }
    } closer{handle};
    if (!(FileVersion::ofOpen(reinterpret_cast<qintptr>(handle)) == confirmed))
        changedMeanwhile();
    const QString cause = writeFromStart(handle, bytes);
    if (cause.isEmpty())
        return;
    QFile original(backup);
    // An empty code is passed because the system's last error may by now come from the restore;
    // `cause` was taken before it.
    if (original.open(QIODevice::ReadOnly) && writeFromStart(handle, original.readAll()).isEmpty())
        notSaved(path, cause, {}, "; the map was put back from its backup");
    notSaved(path, cause, {}, ("; the map is damaged: its backup is \"" + backup.toStdString() + "\"").c_str());
}

// Returns true or throws, so on Windows the link count alone leads replace() to writeInPlace. The
// attributes are read from the map here instead of from the metadata.
bool replaceAtomically(const QString &path, const QByteArray &bytes, const FileVersion &confirmed,
                       const FileMetadata &)
{
    const std::wstring target = nativeName(path);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    std::wstring name;
    const HANDLE handle = windows::createBeside(path, name);
    if (handle == INVALID_HANDLE_VALUE)
        notSaved(path, lastError());
    struct Staged {
        std::wstring name;
        bool renamed = false;
        ~Staged()
        {
            if (!renamed)
                ::DeleteFileW(name.c_str());
        }
    } staged{name};
    // The handle is closed before the outcome is looked at, so neither Staged's deletion nor the
    // move meets it still open.
    const QString cause = writeAll(handle, bytes);
    ::CloseHandle(handle);
    if (!cause.isEmpty())
        notSaved(path, cause);
    if (attributes != INVALID_FILE_ATTRIBUTES) // hidden, archive and the like stay as they were
        ::SetFileAttributesW(name.c_str(), attributes & ~FILE_ATTRIBUTE_NORMAL);
    if (!(FileVersion::of(path) == confirmed))
        changedMeanwhile();
    if (!::MoveFileExW(name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        notSaved(path, lastError());
    staged.renamed = true;
    return true;
}

#endif

// What keeps a file from being replaced at all: a folder, a device or pipe, a read-only file.
void refuseUnwritable(const QString &path)
{
    // A file that cannot be identified passes both kind checks and is left to the later steps.
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    if (file && file->kind == FileIdentity::Kind::Folder)
        notSaved(path, QStringLiteral("it is a folder"), std::make_error_code(std::errc::is_a_directory));
    if (file && file->kind == FileIdentity::Kind::Other)
        notSaved(path, QStringLiteral("it is not a regular file"), {});
    // Asked explicitly because on POSIX a rename needs write permission on the folder, not on the
    // file it replaces, and would go through.
    if (isReadOnlyFile(path))
        notSaved(path, QStringLiteral("the file is read-only"), std::make_error_code(std::errc::read_only_file_system));
}

} // namespace

MapWriter::MapWriter(const std::string &mapPath, const std::string &backupFolder)
    : mapPath_(mapPath), map_(localPath(mapPath))
{
    const std::string folder = backupFolderFor(mapPath, backupFolder);
    backupFolder_ = folder;
    // The folder comes first, since the lock file is created inside it.
    makeBackupFolder(localPath(folder));
    lock_ = std::make_unique<MapLock>(localPath(folder), QFileInfo(map_).fileName());
}

MapWriter::~MapWriter() = default;

void MapWriter::confirmUnchanged(const QByteArray &read)
{
    // Opening the path follows a symbolic link, so this is the target's version, the same file
    // replace() checks and writes.
    confirmed_ = versionHolding(map_, read);
    if (!confirmed_)
        changedMeanwhile();
}

std::string MapWriter::backUp(const QByteArray &read, const QDateTime &when)
{
    backup_ = QString::fromStdString(writeBackup(read, mapPath_, backupFolder_, when));
    return backup_.toStdString();
}

void MapWriter::replace(const QByteArray &bytes)
{
    if (!confirmed_)
        changedMeanwhile();
    const QString path = writtenFile(map_);
    // Declared outside the try block because the handler needs to know which way was under way.
    bool inPlace = false;
    try {
        refuseUnwritable(path);
        const FileMetadata metadata = FileMetadata::of(path);
        // With several names a rename would move one name to the new file and leave the others on
        // the old content, so the atomic way is not even tried.
        inPlace = metadata.linkCount() > 1 || !replaceAtomically(path, bytes, *confirmed_, metadata);
        if (inPlace)
            writeInPlace(path, bytes, *confirmed_, backup_);
    } catch (const MapError &error) {
        // Written in part and put back, or damaged: the backup is what the map was.
        const bool partly = inPlace && error.details().kind == MapErrorKind::MapNotSaved
            && !std::string_view(error.what()).ends_with(kNotChanged);
        // A failed rename leaves inPlace false, and the backup goes. In place, a failed open still
        // ends in kNotChanged and a changed file has another kind, so it goes as well; a message
        // ending in "put back from its backup" keeps it.
        if (!partly)
            removeBackup();
        throw;
    }
}

void MapWriter::removeBackup()
{
    // Empty when replace() was called without backUp().
    if (!backup_.isEmpty())
        QFile::remove(backup_);
    backup_.clear();
}

} // namespace mapanalyzer
