// The build commands of the window: generate + configure, and the compiles.
#include "mainwindow.h"

void MainWindow::generateCMake() {}
void MainWindow::compileDebug() {}
void MainWindow::compileRelease() {}
void MainWindow::compileProject(const QString &) {}
