#pragma once
#include <QString>
#include <QStringList>

class QCoreApplication;

namespace mapanalyzer {

// Qt's own texts (standard buttons, the file dialog, the line edit's menu) in Russian, like the
// rest of the window, whatever the system's language.
// Folders looked in, in order: "translations" beside the program (as the Windows package ships
// them), then Qt's own translations folder.
QStringList qtTranslationFolders();
// Installs Qt's Russian translation (qtbase_ru: the widgets' and the file dialog's texts) from
// the first folder that has it, the texts it lacks (MissingQtTexts) and Russian as the default
// locale; false when no folder has the catalogue (Qt's texts then stay English).
bool installQtTranslations(QCoreApplication &app);

} // namespace mapanalyzer
