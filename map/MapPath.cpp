#include "map/MapPath.h"

#include "map/MapError.h"

#include <QFile>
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

QByteArray readMapBytes(const std::string &mapPath)
{
    const QString path = localPath(mapPath);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw MapError("cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw MapError("cannot read \"" + path.toStdString() + "\": " + file.errorString().toStdString());
    return bytes;
}

} // namespace mapanalyzer
