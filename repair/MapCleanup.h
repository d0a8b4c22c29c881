#pragma once
#include "map/MapOutline.h"
#include "repair/ByteCuts.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mapanalyzer {

// The backup file name for a clean-up at `when`: folder\map_prefixed_tavel_yymmddhhmmss.conf.
std::string backupFileName(const std::string &backupFolder, const QDateTime &when);

// Where the backups of a map go: `backupFolder` when given, else the folder "backup" beside
// the map file (for ..\settings\map.conf that is ..\settings\backup).
std::string backupFolderFor(const std::string &mapPath, const std::string &backupFolder = {});

// Writes the map's bytes to a new file in the backup folder (made when missing, its last
// level only), named by backupFileName for `when`, or with "_2", "_3"... before ".conf" when
// that name is taken. An existing file is never replaced: the backup is created exclusively.
// Returns the backup's path; throws MapError naming the backup and the cause, with nothing
// left behind. The backup has the permission bits of the map file at `mapPath`.
std::string writeBackup(const QByteArray &mapBytes, const std::string &mapPath, const std::string &backupFolder,
                        const QDateTime &when);

// What a clean-up cuts from a map, taken from its outline, which may then be released.
struct CleanUpPlan {
    std::vector<Removal> removals;
    std::string encoding; // the one the map was read in
};
// The faulty references and the empty nodes a map's outline lists. Throws MapError for a map
// the pruning refuses: a Tag, DSetJSON or Transformation that holds markup instead of text.
CleanUpPlan planCleanUp(OutlineCleanup cleanup, const std::string &encoding);

// Saves the repaired map over the map file: `bytes`, the map as it was read and planned on,
// with the planned removals cut out (locateCuts), every other byte as it was. First a
// byte-for-byte backup of the file (writeBackup, into backupFolderFor), then the new bytes,
// written atomically; everything that can fail without writing is done before the backup, and
// a file that no longer holds `bytes` is not written. `beforeWrite`, when given, is called then, and
// whatever it throws leaves the map untouched. Returns the backup's path and the bytes saved;
// throws MapError naming the problem, with the map unchanged.
struct SavedMap {
    std::string backupPath;
    QByteArray bytes;  // the map file as it now is
    PlaceShift places; // where the places of the map as read now stand
};
SavedMap cleanUpMap(const CleanUpPlan &plan, QByteArray bytes, const std::string &mapPath,
                    const std::string &backupFolder,
                    const QDateTime &when = QDateTime::currentDateTime(),
                    const std::function<void()> &beforeWrite = {});

} // namespace mapanalyzer
