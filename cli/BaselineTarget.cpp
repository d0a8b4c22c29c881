/*
 * Decides whether a file may be replaced by a baseline, going from its identity to its kind to its
 * first line; the first refusal that applies is returned.
 */
#include "cli/BaselineTarget.h"

#include "output/Baseline.h"

#include <QFile>

namespace mapanalyzer {

std::optional<std::string> baselineTargetRefusal(const std::string &target, const MapInputs &maps)
{
    const QString path = QString::fromStdString(target);
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    if (!file)
        return std::nullopt; // a new file
    if (const std::optional<std::size_t> map = maps.naming(*file))
        return "it is the same file as the map " + maps.shownName(*map);
    if (file->kind == FileIdentity::Kind::Folder)
        return "it is a folder";
    if (file->kind == FileIdentity::Kind::Other)
        return "it is not a regular file";
    // Opened after the kind checks, since opening a pipe could block.
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return "cannot read it to see whether it is a baseline: " + existing.errorString().toStdString();
    // At most 256 bytes are read, however long the first line is.
    if (!Baseline::isHeaderLine(existing.readLine(256)))
        return "it exists and is not a mapcheck baseline";
    return std::nullopt;
}

} // namespace mapanalyzer
