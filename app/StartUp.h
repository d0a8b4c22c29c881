#pragma once
#include <QString>
#include <QStringList>

namespace mapanalyzer {

class MainWindow;

// The map named on the command line ("open with", a file dropped on the program): the first
// argument after the program's name, or an empty text.
QString mapPathArgument(const QStringList &arguments);
// Runs on that map as soon as the window's event loop turns; nothing without one.
void openMapFromCommandLine(MainWindow &form, const QStringList &arguments);

} // namespace mapanalyzer
