#pragma once
#include "map/FileIdentity.h"

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace mapanalyzer {

// The maps a window has open, as files: a report or a comparison saved under any name of one
// of them, links followed, would put its text in the map's place.
class OpenMaps {
public:
    OpenMaps() = default;
    // Map names as the engine reads them ("..\settings\map.conf" too); one that names no
    // regular file now is left out.
    explicit OpenMaps(const QStringList &mapPaths);

    // True when the file is one of the maps, however it is named.
    bool contains(const QString &path) const;

private:
    std::vector<FileIdentity> files_;
};

// Thrown by a save whose file is one of the open maps.
class SaveOverMap : public std::runtime_error {
public:
    SaveOverMap() : std::runtime_error("a report is not saved over a map") {}
};

// What the window says when a save would replace an open map.
QString saveOverMapText();

} // namespace mapanalyzer
