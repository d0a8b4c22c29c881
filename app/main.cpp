#include "MainWindow.h"
#include "ProcessEnd.h"
#include "QtTranslations.h"
#include "StartUp.h"
#include "VisualStyle.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
#ifndef _WIN32
    // A report saved to a pipe closed early or past a file size limit fails its write, which
    // the window tells in a box, instead of ending the process by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
#endif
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
