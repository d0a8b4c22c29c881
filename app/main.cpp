#include "MainWindow.h"
#include "VisualStyle.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ApplyVisualStyle(app);
    MainWindow form;
    form.show();
    return app.exec();
}
