#pragma once
#include <pugixml.hpp>

#include <QByteArray>
#include <QDateTime>
#include <string>

namespace mapanalyzer {

class MapDocument;

// Removes empty id attributes, empty Tag, DSetJSON and Transformation elements and Origin
// elements without attributes everywhere below `node`.
void pruneEmptyNodes(pugi::xml_node node);

// The backup file name for a clean-up at `when`: folder\map_prefixed_tavel_yymmddhhmmss.conf.
std::string backupFileName(const std::string &backupFolder, const QDateTime &when);

// Where the backups of a map go: `backupFolder` when given, else the folder "backup" beside
// the map file (for ..\settings\map.conf that is ..\settings\backup).
std::string backupFolderFor(const std::string &mapPath, const std::string &backupFolder = {});

// Copies the map file, byte for byte as it is on disk, to a new file in the backup folder
// (made when missing, its last level only), named by backupFileName for `when`, or with
// "_2", "_3"... before ".conf" when that name is taken. An existing file is never replaced:
// the backup is created exclusively. Returns the backup's path; throws MapError naming the
// backup and the cause, with nothing left behind. The backup has the map file's permission bits.
std::string backUpMap(const std::string &mapPath, const std::string &backupFolder, const QDateTime &when);
// The same with the map's bytes already read.
std::string writeBackup(const QByteArray &mapBytes, const std::string &mapPath, const std::string &backupFolder,
                        const QDateTime &when);

// Saves the repaired document over the map file: first a byte-for-byte backup of the file as
// it is on disk (backUpMap, into backupFolderFor), then the pruned document, written
// atomically. Nothing is written to the map unless the backup is complete. Returns the
// backup's path and the bytes saved; throws MapError naming the file.
struct SavedMap {
    std::string backupPath;
    QByteArray bytes; // the map file as it now is
};
SavedMap cleanUpMap(MapDocument &document, const std::string &mapPath, const std::string &backupFolder,
                       const QDateTime &when = QDateTime::currentDateTime());

} // namespace mapanalyzer
