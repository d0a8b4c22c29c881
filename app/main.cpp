#include "MainWindow.h"
#include "QtTranslations.h"
#include "StartUp.h"
#include "VisualStyle.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallQtTranslations(app);
    ApplyVisualStyle(app);
    MainWindow form;
    form.show();
    OpenMapFromCommandLine(form, QCoreApplication::arguments());
    return app.exec();
}
