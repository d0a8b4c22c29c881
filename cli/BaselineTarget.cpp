#include "cli/BaselineTarget.h"

#include "map/AtomicFile.h"
#include "map/MapError.h"
#include "output/Baseline.h"

#include <QFile>
#include <QFileInfo>

namespace mapanalyzer {
namespace {

// Where a chain of links ends, followed as QSaveFile follows it; the name itself when it is no
// link. A chain that goes round ends at a link, which the write then refuses.
QString linkedFile(const QString &path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 40 && file.isSymbolicLink(); ++depth)
        file.setFile(file.symLinkTarget());
    return file.filePath();
}

// Why the file, links followed, must not be replaced by a baseline; nullopt when it may.
std::optional<std::string> whyNotReplaced(const QString &path, const MapInputs &maps)
{
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    if (!file)
        return std::nullopt; // a new file
    if (const std::optional<std::size_t> map = maps.naming(*file))
        return "it is the same file as the map " + maps.shownName(*map);
    if (file->kind == FileIdentity::Kind::Folder)
        return "it is a folder";
    if (file->kind == FileIdentity::Kind::Other)
        return "it is not a regular file";
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return "cannot read it to see whether it is a baseline: " + existing.errorString().toStdString();
    if (!Baseline::isHeaderLine(existing.readLine(256)))
        return "it exists and is not a mapcheck baseline";
    return std::nullopt;
}

// Why a new file cannot be made there; nullopt when it can, or the file exists. Found at the
// start, so that the maps are not repaired and saved for a baseline that cannot be written.
std::optional<std::string> whyNotMade(const QString &path)
{
    if (QFileInfo::exists(path))
        return std::nullopt;
    const QFileInfo file(path);
    const QFileInfo folder(file.path());
    const std::string named = folder.filePath().toStdString();
    if (!folder.exists())
        return "the folder " + named + " does not exist";
    if (!folder.isDir())
        return named + " is not a folder";
#ifndef Q_OS_WIN // a folder's read-only attribute says nothing of writing in it there
    if (!folder.isWritable())
        return "the folder " + named + " cannot be written in";
#endif
    return std::nullopt;
}

} // namespace

BaselineTarget::BaselineTarget(std::string path, const MapInputs &maps)
    : path_(std::move(path)), maps_(maps), wasLink_(QFileInfo(QString::fromStdString(path_)).isSymbolicLink())
{
    const QString file = linkedFile(QString::fromStdString(path_));
    if (const std::optional<std::string> why = whyNotReplaced(file, maps_))
        refusal_ = "--write-baseline will not replace it: " + *why + "; nothing was written";
    else if (const std::optional<std::string> why = whyNotMade(file))
        refusal_ = "--write-baseline cannot write it: " + *why + "; nothing was written";
}

std::optional<std::string> BaselineTarget::write(const QByteArray &baseline) const
{
    // The name may have been made a link to a map since the start: what was checked then is
    // followed, nothing more.
    const QString name = QString::fromStdString(path_);
    const QString file = wasLink_ ? linkedFile(name) : name;
    std::optional<std::string> why = whyNotReplaced(file, maps_);
    if (!why && !wasLink_ && QFileInfo(name).isSymbolicLink())
        why = "it has become a symbolic link";
    if (why)
        return "--write-baseline will not replace it, changed during the run: " + *why + "; the baseline was not written";
    try {
        writeFileAtomically(file, baseline, LinkAtTarget::Refuse);
    } catch (const MapError &e) {
        return e.what();
    }
    return std::nullopt;
}

} // namespace mapanalyzer
