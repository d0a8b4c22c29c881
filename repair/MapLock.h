#pragma once
#include <QString>

#include <chrono>
#include <cstdint>

namespace mapanalyzer {

// The lock every writer of one map takes before it checks, backs up and replaces the map: an
// advisory lock on a lock file in the map's backup folder (on Windows LockFileEx), which the
// system releases when the process ends, however it ends. The holder removes the file as it
// lets go; one a killed holder left is taken over. Nothing is left beside the map.
class MapLock {
public:
    // Waits up to `patience` for a writer that holds the lock to finish. Throws MapError:
    // MapLocked when it is still held then, Backup when the lock file cannot be made.
    MapLock(const QString &backupFolder, const QString &mapFileName,
            std::chrono::milliseconds patience = std::chrono::seconds(3));
    ~MapLock();
    MapLock(const MapLock &) = delete;
    MapLock &operator=(const MapLock &) = delete;

    // The lock file of a map with that name in that folder.
    static QString lockFilePath(const QString &backupFolder, const QString &mapFileName);

private:
    QString path_;
    std::intptr_t handle_ = -1;
};

} // namespace mapanalyzer
