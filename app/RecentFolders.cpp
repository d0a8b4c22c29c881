/*
 * Keeps one folder path per dialog kind, each under its own settings key, through a QSettings
 * object opened for each call.
 */
#include "RecentFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace mapanalyzer {

namespace RecentFolders {

namespace {

QString key(Kind kind)
{
    return kind == Kind::Report ? QStringLiteral("folders/report") : QStringLiteral("folders/picture");
}

QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("mapanalyzer"),
                     QStringLiteral("mapanalyzer"));
}

} // namespace

QString folder(Kind kind, const QString &fallback)
{
    const QString last = settings().value(key(kind)).toString();
    return !last.isEmpty() && QDir(last).exists() ? last : fallback;
}

void remember(Kind kind, const QString &filePath)
{
    // Stored as an absolute path, so it holds whatever the working directory is next time. The
    // temporary QSettings writes the change out when it is destroyed.
    settings().setValue(key(kind), QFileInfo(filePath).absolutePath());
}

} // namespace RecentFolders

} // namespace mapanalyzer
