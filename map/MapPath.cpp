#include "map/MapPath.h"

#include <QFileInfo>

namespace mapanalyzer {

QString localPath(const std::string &mapPath)
{
    QString path = QString::fromStdString(mapPath);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

bool mapFileExists(const std::string &mapPath)
{
    if (mapPath.empty())
        return false;
    const QFileInfo info(localPath(mapPath));
    return info.exists() && !info.isDir();
}

} // namespace mapanalyzer
