/*
 * Sets up the main window together with the project configuration and the CMake generator that its
 * commands share. The order in the constructor matters: updateWindowTitle() asks config for the
 * project name, so config has to exist by then. Both objects are created as children of the
 * window.
 */
#include "mainwindow.h"

#include "cmakegenerator.h"
#include "projectconfig.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>

// Placeholder bodies: the window is being built up step by step.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), currentFilePath(), isModified(false), showGenerateDialog(true)
{
    config = new ProjectConfig(this);
    cmakeGenerator = new CMakeGenerator(this);
    setAcceptDrops(true);
    setupUI();
    setupConnections();
    updateWindowTitle();
}

// Nothing is deleted by hand: as children of the window, config and cmakeGenerator are destroyed
// with it by QObject.
MainWindow::~MainWindow() = default;

void MainWindow::setupUI() { resize(1400, 900); }
void MainWindow::setupConnections() {}
void MainWindow::updateWindowTitle()
{
    // The name is read at the time of the call, so a later change of name shows only after another
    // call.
    setWindowTitle(QStringLiteral("Tarnwick - ") + config->getProjectName());
}
bool MainWindow::maybeSave() { return true; }
void MainWindow::dragEnterEvent(QDragEnterEvent *) {}
void MainWindow::dropEvent(QDropEvent *) {}
void MainWindow::closeEvent(QCloseEvent *event) { event->accept(); }
void MainWindow::newProject() {}
void MainWindow::openProject() {}
bool MainWindow::saveProject() { return false; }
bool MainWindow::saveProjectAs() { return false; }
void MainWindow::onProjectNameChanged(const QString &) {}
void MainWindow::onCompilerPathChanged() {}
void MainWindow::onAssemblerPathChanged() {}
void MainWindow::onLinkerPathChanged() {}
void MainWindow::addVirtualDir() {}
void MainWindow::addSourceFile() {}
void MainWindow::removeSourceFile() {}
void MainWindow::addIncludeDir() {}
void MainWindow::removeIncludeDir() {}
void MainWindow::addLibrary() {}
void MainWindow::removeLibrary() {}
void MainWindow::addDefine() {}
void MainWindow::removeDefine() {}
void MainWindow::addCompilerOption() {}
void MainWindow::removeCompilerOption() {}
void MainWindow::browseCompilerPath() {}
void MainWindow::browseAssemblerPath() {}
void MainWindow::browseLinkerPath() {}
