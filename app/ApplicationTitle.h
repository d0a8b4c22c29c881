#pragma once
#include <QString>

namespace mapanalyzer {

// The program's title: the main window's caption (without what a mode adds to it) and the
// caption of every message box.
QString applicationTitle();

} // namespace mapanalyzer
