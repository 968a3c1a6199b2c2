#include "gui/startup.h"

#include "core/platform/qttranslation.h"
#include "core/platform/terminationsignals.h"
#include "gui/mainwindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QStyleFactory>

int runApplication(QApplication &app, const std::function<void(MainWindow &)> &withWindow)
{
    prepareApplication(app);
    MainWindow window;
    if (withWindow)
        withWindow(window);
    window.show();
    endOnTermination(window);
    // After show(): a file that does not load is reported over the window.
    openCommandLineProject(window, QCoreApplication::arguments());
    return app.exec();
}

void prepareApplication(QApplication &app)
{
    QCoreApplication::setApplicationName(QStringLiteral("Tarnwick"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrane.Tarnwick"));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    loadQtTranslation();
}

// A file manager passes one file (the desktop entry's %f); further names are
// not projects this one window could show at once, so only the first counts.
void openCommandLineProject(MainWindow &window, const QStringList &arguments)
{
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return;
    // Absolute, as the open dialog would give it: the title shows the whole
    // path and the project directory stays right whatever the working directory.
    window.openProjectFile(QFileInfo(arguments.at(1)).absoluteFilePath());
}

void endOnTermination(MainWindow &window)
{
    auto *termination = new TerminationSignals(&window);
    // Not a quit of the event loop: a modal box (such as the one for a project
    // on the command line that does not load) may be running its own loop, and
    // a quit from inside it is lost when the program's loop starts.
    QObject::connect(
        termination, &TerminationSignals::received, &window, [&window](int signalNumber) {
            QObject::connect(&window, &MainWindow::readyToQuit, &window,
                             [signalNumber] { TerminationSignals::endBy(signalNumber); });
            window.requestQuit();
        });
}
