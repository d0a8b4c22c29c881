#pragma once
#include "map/FileIdentity.h"
#include "repair/MapLock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace mapanalyzer {

// One write of a map file, as every action that rewrites a map makes it: under the map's
// lock, only while the file still holds what the action read, after a complete backup, and
// never over a file that changed meanwhile. Steps in this order: confirmUnchanged, backUp,
// replace; the lock is released when the writer goes.
class MapWriter {
public:
    // Makes the backup folder (backupFolderFor) and takes the map's lock. Throws MapError:
    // BackupFolder or Backup when the folder or its lock file cannot be made, MapLocked when
    // another run keeps writing the map.
    MapWriter(const std::string &mapPath, const std::string &backupFolder);
    ~MapWriter();
    MapWriter(const MapWriter &) = delete;
    MapWriter &operator=(const MapWriter &) = delete;

    // Throws MapError (ChangedWhileAnalysed) unless the file holds exactly `read`, read again
    // a piece at a time; remembers the file's version for the last check.
    void confirmUnchanged(const QByteArray &read);
    // The backup of `read` (writeBackup); its path.
    std::string backUp(const QByteArray &read, const QDateTime &when);
    // Puts `bytes` in the map file's place. A symbolic link stays a link and its target is
    // written. A map with more than one name, or whose extended attributes (access lists) a new
    // file cannot take, is written in place; any other is replaced atomically by a new file
    // with the map's owner, group, permission bits and extended attributes. Right before, the
    // file is checked once more against the version confirmed: a changed map is not touched.
    // On failure the backup just made is removed, unless the map was written in part (in place)
    // and had to be put back from it; MapError says what became of the map.
    void replace(const QByteArray &bytes);

private:
    void removeBackup();

    std::string mapPath_;
    QString map_; // the local path
    std::string backupFolder_;
    std::unique_ptr<MapLock> lock_;
    std::optional<FileVersion> confirmed_;
    QString backup_;
};

} // namespace mapanalyzer
