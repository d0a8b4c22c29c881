#include "StartUp.h"

#include "MainWindow.h"

#include <QTimer>

QString MapPathArgument(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.at(1) : QString();
}

void OpenMapFromCommandLine(MainWindow &form, const QStringList &arguments)
{
    const QString path = MapPathArgument(arguments);
    if (path.isEmpty())
        return;
    // Queued, so that the window is on screen before the run starts.
    QTimer::singleShot(0, &form, [&form, path] { form.openMap(path); });
}
