#pragma once
#include <QFont>
#include <QString>

class QApplication;

namespace mapanalyzer {

// The window font: Tahoma at 13 pixels (Wine's metric twin on Linux), else the closest sans-serif
// that renders Cyrillic.
QFont interfaceFont();

// The style sheet "Iceberg Classico", carried among the program's resources.
QString icebergClassicoStyleSheet();

// Applies font and style sheet to the whole application; call before the window is made.
void applyVisualStyle(QApplication &app);

} // namespace mapanalyzer
