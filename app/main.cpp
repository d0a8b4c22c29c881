#include "MainWindow.h"
#include "ProcessEnd.h"
#include "QtTranslations.h"
#include "StartUp.h"
#include "VisualStyle.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    int status = 0;
    {
        QApplication app(argc, argv);
        InstallQtTranslations(app);
        ApplyVisualStyle(app);
        MainWindow form;
        form.show();
        OpenMapFromCommandLine(form, QCoreApplication::arguments());
        status = app.exec();
    }
    return EndOfMain(status);
}
