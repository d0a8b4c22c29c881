#pragma once
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace mapanalyzer {

// Where the backups of a map go: `backupFolder` when given, else the folder "backup" beside
// the map file (for ..\settings\map.conf that is ..\settings\backup).
std::string backupFolderFor(const std::string &mapPath, const std::string &backupFolder = {});

// The backup file name for a clean-up of the map at `when`: for STEM.EXT,
// folder\STEM_prefixed_tavel_yymmddhhmmss.EXT (map.conf: map_prefixed_tavel_….conf); `copy`
// above 1 adds "_N" before the extension, for a name already taken.
std::string backupFileName(const std::string &backupFolder, const std::string &mapPath, const QDateTime &when,
                           int copy = 1);

// A backup of one map as its name tells: when it was made and which copy of that second.
struct MapBackup {
    QString path;
    QString stamp; // yymmddhhmmss
    int copy = 1;
};

// The map's own backups in its backup folder (backupFolderFor), newest first: by the time
// their names carry, then by the copy's number. Another map's backups are not among them.
std::vector<MapBackup> backupsOf(const std::string &mapPath);

// The newest of backupsOf; nullopt when the folder holds none.
std::optional<std::string> newestBackup(const std::string &mapPath);

// A file dialog's name filter that shows only the map's own backups.
QString backupNameFilter(const std::string &mapPath);

} // namespace mapanalyzer
