#include "ApplicationTitle.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ApplicationTitle(const QString &programPath)
{
    const QString name = QFileInfo(programPath).fileName().section(QLatin1Char('.'), 0, 0);
    // Installed names are lower case on Linux; the title still reads "Mapanalyzer".
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString ApplicationTitle()
{
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}
