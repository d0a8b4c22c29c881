#include "VisualStyle.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QStyleFactory>

// Resources compiled into a static library must be registered by name, outside any namespace.
static void registerStyleResources()
{
    Q_INIT_RESOURCE(iceberg_classico);
}

namespace mapanalyzer {

// The window's positions were drawn for Tahoma's metrics. Windows has it; on Linux the only
// packaged face with the same metrics is the one Debian's fonts-wine installs for Wine, in a
// folder fontconfig does not search, so the window registers it itself.
static void registerTahoma()
{
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive))
        return;
    static const char *const files[] = {
        "/usr/share/wine/fonts/tahoma.ttf",
        "/usr/share/wine/fonts/tahomabd.ttf",
    };
    for (const char *file : files) {
        if (QFile::exists(QLatin1String(file)))
            QFontDatabase::addApplicationFont(QLatin1String(file));
    }
}

QFont interfaceFont()
{
    registerTahoma();
    // Without Tahoma, narrow faces first; the captions shrink where a wider face would not fit.
    static const QStringList candidates = {
        QStringLiteral("Tahoma"),
        QStringLiteral("Liberation Sans"),
        QStringLiteral("Arial"),
        QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("DejaVu Sans"),
        QStringLiteral("Noto Sans"),
    };
    const QStringList installed = QFontDatabase::families();
    QString family = QStringLiteral("Sans Serif");
    for (const QString &name : candidates) {
        if (installed.contains(name, Qt::CaseInsensitive)) {
            family = name;
            break;
        }
    }
    QFont font(family);
    font.setPixelSize(13);
    return font;
}

QString icebergClassicoStyleSheet()
{
    registerStyleResources();
    QFile file(QStringLiteral(":/styles/iceberg_classico.qss"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

void applyVisualStyle(QApplication &app)
{
    // One base style everywhere, so the sheet looks the same whatever the desktop.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setFont(interfaceFont());
    app.setStyleSheet(icebergClassicoStyleSheet());
}

} // namespace mapanalyzer
