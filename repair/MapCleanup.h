#pragma once
#include <pugixml.hpp>

#include <QDateTime>
#include <string>

namespace mapanalyzer {

class MapDocument;

// Removes empty id attributes, empty Tag, DSetJSON and Transformation elements and Origin
// elements without attributes everywhere below `node`.
void PruneEmptyNodes(pugi::xml_node node);

// The backup file name for a clean-up at `when`: folder\map_prefixed_tavel_yymmddhhmmss.conf.
std::string BackupFileName(const std::string &backupFolder, const QDateTime &when);

// Saves the repaired document over the map file: first a byte-for-byte backup of the file as
// it is on disk, then the pruned document, written atomically. Nothing is written to the map
// unless the backup is complete. Returns the backup's path; throws MapError naming the file.
std::string CleanUpMap(MapDocument &document, const std::string &mapPath, const std::string &backupFolder,
                       const QDateTime &when = QDateTime::currentDateTime());

} // namespace mapanalyzer
