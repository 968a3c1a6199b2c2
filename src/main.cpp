#include "mainwindow.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    prepareApplication(app);

    MainWindow window;
    window.show();
    endOnTermination(window);
    // After show(): a file that does not load is reported over the window.
    openCommandLineProject(window, QCoreApplication::arguments());
    return app.exec();
}
