#pragma once
#include "map/MapStream.h"

#include <QByteArray>
#include <QString>
#include <string>

namespace mapanalyzer {

// Map file names are written the Windows way ("..\settings\map.conf"); here a
// backslash is a directory separator. Relative names resolve against the current directory.
QString localPath(const std::string &mapPath);

// True when a regular file (not a directory) of that name exists.
bool mapFileExists(const std::string &mapPath);

// The whole file; throws MapError naming the file and the cause. A pipe or a device is read
// as readMapStream reads it (on POSIX), hearing `stopCheck` while it waits.
QByteArray readMapBytes(const std::string &mapPath, const StreamStopCheck &stopCheck = {});
// Gives the memory of the bytes before `upTo` of a buffer readMapBytes filled back to the
// system, in whole 2 MB units and where the system allows it (Linux); those bytes read as
// zeros afterwards. `released` is what an earlier call gave; gives how far memory is given
// back now.
qsizetype releaseMapBytes(char *data, qsizetype released, qsizetype upTo);

} // namespace mapanalyzer
