/*
 * Takes the removals out of a map's outline, turns them into byte ranges of the map as read, and
 * has a MapWriter back up and replace the file.
 */
#include "repair/MapCleanup.h"

#include "map/MapError.h"
#include "repair/MapWriter.h"

#include <vector>

namespace mapanalyzer {

CleanUpPlan planCleanUp(OutlineCleanup cleanup, const std::string &encoding)
{
    if (cleanup.fault != TextFault::None)
        throw placedAt(textFaultError(cleanup.fault), cleanup.faultPlace.line, cleanup.faultPlace.column);
    return {std::move(cleanup.removals), encoding};
}

SavedMap cleanUpMap(const CleanUpPlan &plan, QByteArray bytes, const std::string &mapPath,
                    const std::string &backupFolder, const QDateTime &when, const std::function<void()> &beforeWrite)
{
    // Located before the lock is taken, so a failure here leaves no backup behind.
    const std::vector<ByteCut> cuts = locateCuts(bytes, plan.encoding, plan.removals);
    if (beforeWrite)
        beforeWrite();
    MapWriter writer(mapPath, backupFolder);
    writer.confirmUnchanged(bytes);
    SavedMap saved;
    saved.backupPath = writer.backUp(bytes, when);
    // The backup and the shifted places both need the bytes as read, so they come before applyCuts
    // changes them.
    saved.places = PlaceShift(bytes, plan.encoding, cuts);
    // Cut in place: the save costs no second copy of a large map.
    applyCuts(bytes, cuts);
    writer.replace(bytes);
    saved.bytes = std::move(bytes);
    return saved;
}

} // namespace mapanalyzer
