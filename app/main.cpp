/*
 * Sets up the Qt application and its main window, runs the event loop, and destroys both before
 * endOfMain receives the loop's status and gives the exit code.
 */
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
        mapanalyzer::installQtTranslations(app);
        mapanalyzer::applyVisualStyle(app);
        mapanalyzer::MainWindow form;
        form.show();
        mapanalyzer::openMapFromCommandLine(form, QCoreApplication::arguments());
        status = app.exec();
    }
    return mapanalyzer::endOfMain(status);
}
