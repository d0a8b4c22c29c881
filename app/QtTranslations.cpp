#include "QtTranslations.h"

#include "MissingQtTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace mapanalyzer {

QStringList qtTranslationFolders()
{
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool installQtTranslations(QCoreApplication &app)
{
    // Russian dates and numbers, and the file kinds the file dialog takes from the MIME database.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    bool installed = false;
    for (const QString &folder : qtTranslationFolders()) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ru"), folder) && QCoreApplication::installTranslator(translator)) {
            installed = true;
            break;
        }
        delete translator;
    }
    // Installed last, so asked first; it answers only what the catalogue lacks.
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
    return installed;
}

} // namespace mapanalyzer
