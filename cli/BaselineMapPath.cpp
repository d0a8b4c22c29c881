/*
 * Makes both paths absolute against the working directory before relating them, so map
 * /w/maps/a.map with baseline /w/ci/base.txt becomes ../maps/a.map.
 */
#include "cli/BaselineMapPath.h"

#include <QDir>
#include <QFileInfo>

namespace mapanalyzer {

std::string baselineMapPath(const std::string &baselineFile, const std::string &mapArgument)
{
    if (mapArgument == "-")
        return mapArgument;
    const QDir folder(QFileInfo(QString::fromStdString(baselineFile)).absolutePath());
    const QString map = QFileInfo(QString::fromStdString(mapArgument)).absoluteFilePath();
    return QDir::fromNativeSeparators(QDir::cleanPath(folder.relativeFilePath(map))).toStdString();
}

} // namespace mapanalyzer
