#pragma once
#include "map/MapOutline.h"
#include "repair/ByteCuts.h"
#include "repair/MapBackups.h"

#include <QByteArray>
#include <QDateTime>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace mapanalyzer {

// What a clean-up cuts from a map, taken from its outline, which may then be released.
struct CleanUpPlan {
    std::vector<Removal> removals;
    std::string encoding; // the one the map was read in
};
// The faulty references and the empty nodes a map's outline lists. Throws MapError for a map
// the pruning refuses: a Tag, DSetJSON or Transformation that holds markup instead of text.
CleanUpPlan planCleanUp(OutlineCleanup cleanup, const std::string &encoding);

// Saves the repaired map over the map file: `bytes`, the map as it was read and planned on,
// with the planned removals cut out (locateCuts), every other byte as it was. Everything that
// can fail without writing is done first; then `beforeWrite`, when given, is called, and
// whatever it throws leaves the map untouched; then, under the map's lock (MapWriter), a file
// that no longer holds `bytes` is not written, else a byte-for-byte backup of the file
// (writeBackup, into backupFolderFor) and the new bytes in the map's place. Returns the
// backup's path and the bytes saved; throws MapError naming the problem, with the map unchanged.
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
