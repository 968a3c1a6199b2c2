#pragma once

// What main() does around the window, kept apart from main() so that tests and
// benchmarks start the program exactly as it ships.

#include <functional>

class MainWindow;
class QApplication;
class QStringList;

// The whole program once the application object exists: prepares it, shows
// the one window, wires the termination signals, opens the project named on
// the command line and runs the event loop until the window has closed.
// withWindow, when given, gets the window before it is shown: a probe that
// starts a compile or watches for the first frame runs the program as it ships.
int runApplication(QApplication &app, const std::function<void(MainWindow &)> &withWindow = {});

// The application's identity, the Fusion style and Qt's own texts (dialog
// buttons, file dialogs) in Simplified Chinese, whatever the desktop's
// language, so that they match the window's texts. Without Qt's translation
// file installed those texts stay English.
void prepareApplication(QApplication &app);

// Opens the project file named on the command line, if any. arguments is what
// QCoreApplication::arguments() gives once Qt has taken its own options: the
// program, then the file.
void openCommandLineProject(MainWindow &window, const QStringList &arguments);

// SIGTERM, SIGINT, SIGHUP and SIGQUIT end the program by that signal, as they would without
// this, but first stop a running build and wait until every tool it started
// has ended: the tools run in process groups of their own, which a terminal's
// Ctrl+C never reaches.
void endOnTermination(MainWindow &window);
