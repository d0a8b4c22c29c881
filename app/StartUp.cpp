#include "StartUp.h"

#include "MainWindow.h"

#include <QTimer>

namespace mapanalyzer {

QString mapPathArgument(const QStringList &arguments)
{
    return arguments.size() > 1 ? arguments.at(1) : QString();
}

void openMapFromCommandLine(MainWindow &form, const QStringList &arguments)
{
    const QString path = mapPathArgument(arguments);
    if (path.isEmpty())
        return;
    // Queued, so that the window is on screen before the run starts.
    QTimer::singleShot(0, &form, [&form, path] { form.openMap(path); });
}

} // namespace mapanalyzer
