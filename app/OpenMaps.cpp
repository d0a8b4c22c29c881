/*
 * Records the file identity of each map once, at construction, and later compares a save target's
 * identity, looked up at each call, with those records, so the names themselves are never
 * compared.
 */
#include "OpenMaps.h"

#include "map/MapPath.h"

#include <algorithm>

namespace mapanalyzer {

OpenMaps::OpenMaps(const QStringList &mapPaths)
{
    for (const QString &path : mapPaths) {
        if (path.isEmpty())
            continue;
        const std::optional<FileIdentity> file = FileIdentity::of(localPath(path.toStdString()));
        if (file && file->kind == FileIdentity::Kind::Regular)
            files_.push_back(*file);
    }
}

bool OpenMaps::contains(const QString &path) const
{
    const std::optional<FileIdentity> file = FileIdentity::of(path);
    // A path that yields no identity counts as no map, and so does every path when the list is
    // empty.
    return file && std::any_of(files_.begin(), files_.end(), [&](const FileIdentity &map) { return map.sameFileAs(*file); });
}

QString saveOverMapText() { return QStringLiteral("Нельзя сохранить отчёт поверх карты"); }

} // namespace mapanalyzer
