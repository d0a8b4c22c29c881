#pragma once
#include <QString>

namespace mapanalyzer {

// The folder each kind of save dialog used last, kept between sessions in the user's settings
// (an INI file, so that tests can point Qt at a folder of their own with QSettings::setPath).
namespace RecentFolders {

enum class Kind { Report, Picture };

// The folder used last for this kind, or `fallback` while there is none or it is gone.
QString folder(Kind kind, const QString &fallback);
// Remembers the folder of a file just chosen.
void remember(Kind kind, const QString &filePath);

} // namespace RecentFolders

} // namespace mapanalyzer
