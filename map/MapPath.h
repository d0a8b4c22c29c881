#pragma once
#include <QByteArray>
#include <QString>
#include <string>

namespace mapanalyzer {

// Map file names are written the Windows way ("..\settings\map.conf"); here a
// backslash is a directory separator. Relative names resolve against the current directory.
QString localPath(const std::string &mapPath);

// True when a regular file (not a directory) of that name exists.
bool mapFileExists(const std::string &mapPath);

// The whole file; throws MapError naming the file and the cause.
QByteArray readMapBytes(const std::string &mapPath);

} // namespace mapanalyzer
