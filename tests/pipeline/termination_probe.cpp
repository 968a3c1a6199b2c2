// The program as it ships, but with a Debug compile started at once (given
// --compile after it) on the project named on the command line: a test sends it SIGTERM or SIGINT
// while the compile's tools run and watches what is left when it has ended.
#include "gui/mainwindow.h"
#include "gui/startup.h"
#include "mainwindowtester.h"

#include <QApplication>
#include <QTimer>

using namespace testsupport;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The timer fires once the event loop runs: after the project has opened.
    return runApplication(app, [](MainWindow &window) {
        if (QCoreApplication::arguments().contains(QStringLiteral("--compile")))
            QTimer::singleShot(0, &window, [&window] { MainWindowTester::compileDebug(window); });
    });
}
