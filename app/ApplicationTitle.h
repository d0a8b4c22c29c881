#pragma once
#include <QString>

// The title that message boxes carry: the program file's name without its folder, cut at
// its first dot, with a capital first letter and the rest in lower case ("Mapanalyzer").
QString ApplicationTitle(const QString &programPath);

// The title of the running program.
QString ApplicationTitle();
