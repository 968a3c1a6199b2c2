// The program's start-up exactly as main() does it, plus a watcher that
// reports the first painted frame and ends the process.
#include "firstframe.h"
#include "gui/mainwindow.h"
#include "gui/startup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return runApplication(app, [](MainWindow &window) { reportFirstFrame(&window); });
}
