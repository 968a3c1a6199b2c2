#pragma once

// Reaches the private widgets, members and slots of MainWindow for the tests
// and the benchmarks (MainWindow declares this class its friend). Only
// accessors live here: no behaviour, so a test always exercises the window's
// own code.

#include "core/cmake/cmakegenerator.h"
#include "core/model/projectconfig.h"
#include "gui/buildoutputdialog.h"
#include "gui/mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>

namespace testsupport {

class MainWindowTester
{
public:
    // Widgets
    static QLineEdit *projectNameEdit(MainWindow &w) { return w.projectNameEdit; }
    static QLineEdit *compilerPathEdit(MainWindow &w) { return w.compilerPathEdit; }
    static QLineEdit *assemblerPathEdit(MainWindow &w) { return w.assemblerPathEdit; }
    static QLineEdit *linkerPathEdit(MainWindow &w) { return w.linkerPathEdit; }
    static QLineEdit *targetEdit(MainWindow &w) { return w.targetEdit; }
    static QLabel *targetLabel(MainWindow &w) { return w.targetLabel; }
    static QTreeWidget *sourceTree(MainWindow &w) { return w.sourceTree; }
    static QListWidget *listWidget(MainWindow &w, ProjectList list) { return w.listWidgets[list]; }
    static QListWidget *includeDirList(MainWindow &w)
    {
        return listWidget(w, ProjectList::IncludeDirs);
    }
    static QListWidget *libraryList(MainWindow &w) { return listWidget(w, ProjectList::Libraries); }
    static QListWidget *packageList(MainWindow &w) { return listWidget(w, ProjectList::Packages); }
    static QListWidget *defineList(MainWindow &w) { return listWidget(w, ProjectList::Defines); }
    static QListWidget *linkOptionList(MainWindow &w)
    {
        return listWidget(w, ProjectList::LinkOptions);
    }
    static QListWidget *compilerOptionList(MainWindow &w)
    {
        return listWidget(w, ProjectList::CompilerOptions);
    }
    static QPushButton *saveButton(MainWindow &w) { return w.saveButton; }
    static QPushButton *generateButton(MainWindow &w) { return w.generateButton; }

    // State; references so that a test can also put the window into a state.
    static ProjectConfig *config(MainWindow &w) { return w.config; }
    static CMakeGenerator *cmakeGenerator(MainWindow &w) { return w.cmakeGenerator; }
    static QString &currentFilePath(MainWindow &w) { return w.currentFilePath; }
    static bool &isModified(MainWindow &w) { return w.isModified; }

    // Private functions that are not slots
    static bool maybeSave(MainWindow &w) { return w.maybeSave(); }
    static void updateWindowTitle(MainWindow &w) { w.updateWindowTitle(); }
    static void addSourceFiles(MainWindow &w, QTreeWidgetItem *dirItem, const QStringList &paths)
    {
        w.addSourceFiles(dirItem, paths);
    }
    // What the build commands show of a generation's outcome.
    static void announceGeneration(MainWindow &w, const QString &path)
    {
        w.announceGeneration(path);
    }
    static void showGenerationError(MainWindow &w, const QString &error)
    {
        w.showGenerationError(error);
    }
    // The protected drop handler, called as Qt calls it at the end of a drag.
    static void drop(MainWindow &w, QDropEvent *event) { w.dropEvent(event); }

    // Slots, called directly (they block while their modal dialogs are open)
    static void newProject(MainWindow &w) { w.newProject(); }
    static void openProject(MainWindow &w) { w.openProject(); }
    static bool saveProject(MainWindow &w) { return w.saveProject(); }
    static bool saveProjectAs(MainWindow &w) { return w.saveProjectAs(); }
    static void generateCMake(MainWindow &w) { w.generateCMake(); }
    static void compileDebug(MainWindow &w) { w.compileDebug(); }
    static void compileRelease(MainWindow &w) { w.compileRelease(); }
    static void compileProject(MainWindow &w, const QString &type) { w.compileProject(type); }
    static void runProgram(MainWindow &w) { w.runProgram(); }
    static void runInTerminal(MainWindow &w) { w.runInTerminal(); }
    static void editRunSettings(MainWindow &w) { w.editRunSettings(); }
    static QToolButton *runButton(MainWindow &w) { return w.runButton; }
    // The dialog of the last run, while the window keeps it.
    static BuildOutputDialog *runDialog(MainWindow &w) { return w.runDialog; }
    static void addVirtualDir(MainWindow &w) { w.addVirtualDir(); }
    static void addSourceFile(MainWindow &w) { w.addSourceFile(); }
    static void removeSourceFile(MainWindow &w) { w.removeSourceFile(); }
    static void importSourceFolder(MainWindow &w) { w.importSourceFolder(); }
    static void browseCompilerPath(MainWindow &w) { w.browseCompilerPath(); }
    static void browseAssemblerPath(MainWindow &w) { w.browseAssemblerPath(); }
    static void browseLinkerPath(MainWindow &w) { w.browseLinkerPath(); }

    // The text the status bar shows right now ("" once a timed message expired).
    static QString statusText(MainWindow &w) { return w.statusBar()->currentMessage(); }

    // The push button with exactly this text, or nullptr: tests click what the
    // user sees rather than calling the slot behind it.
    static QPushButton *button(MainWindow &w, const QString &text)
    {
        const auto buttons = w.findChildren<QPushButton *>();
        for (QPushButton *b : buttons) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    // All push buttons with this text, in creation order (the three "浏览").
    static QList<QPushButton *> buttons(MainWindow &w, const QString &text)
    {
        QList<QPushButton *> found;
        const auto all = w.findChildren<QPushButton *>();
        for (QPushButton *b : all) {
            if (b->text() == text)
                found.append(b);
        }
        return found;
    }
};

} // namespace testsupport
