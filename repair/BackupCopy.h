#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <string>

namespace mapanalyzer {

class MapError;

// True for the errors that say a map's backup cannot be made (its folder, its lock file or
// the copy): the map is then left as a read-only map is, and the action only analyses.
bool isBackupRefusal(const MapError &error);

// Makes the backup folder when it is missing (its last level only). Throws MapError
// (BackupFolder) naming the folder and why it cannot be made.
void makeBackupFolder(const QString &folder);

// Writes the map's bytes to a new file in the backup folder, named by backupFileName for
// `when`, or with "_2", "_3"... when that name is taken. The copy is complete and on the disk
// before it takes its name, and it takes a name only if nobody has it: whatever number of
// threads or processes write into one folder, no backup is replaced or truncated. It has the
// map's owner and group (where the process may give them), permission bits, extended
// attributes and modification time. Returns the backup's path; throws MapError (Backup,
// BackupFolder) naming the backup and the cause, with nothing left behind.
std::string writeBackup(const QByteArray &mapBytes, const std::string &mapPath, const std::string &backupFolder,
                        const QDateTime &when);

} // namespace mapanalyzer
