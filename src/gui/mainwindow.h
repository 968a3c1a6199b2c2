#pragma once

#include "core/model/projectlist.h"
#include "core/pipeline/buildpipeline.h"
#include "core/platform/filestamp.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

class BuildOutputDialog;
class CMakeGenerator;
class ProjectConfig;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class RunSession;
struct RunCommand;
class QTreeWidget;
class QTreeWidgetItem;
namespace testsupport {
class MainWindowTester;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Whether a build command is running its tools.
    bool isBuilding() const;
    // The program is asked to end: readyToQuit follows at once when idle,
    // otherwise once the running build has been stopped and every tool it
    // started has ended.
    void requestQuit();
    // Opens the project file as the open command does once its dialog is
    // answered; false, after telling the user, when the file does not load.
    bool openProjectFile(const QString &path);

signals:
    void readyToQuit();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void newProject();
    void openProject();
    bool saveProject();
    bool saveProjectAs();
    void generateCMake();
    void compileDebug();
    void compileRelease();
    void compileProject(const QString &buildType);
    void runProgram();
    void runInTerminal();
    void editRunSettings();
    void onProjectNameChanged(const QString &text);
    void onCompilerPathChanged();
    void onAssemblerPathChanged();
    void onLinkerPathChanged();
    void onTargetChanged();
    void addVirtualDir();
    void addSourceFile();
    void removeSourceFile();
    void importSourceFolder();
    void browseCompilerPath();
    void browseAssemblerPath();
    void browseLinkerPath();

private:
    friend class testsupport::MainWindowTester; // tests reach the widgets and slots through it

    void setupUI();
    void setupConnections();
    void setupShortcuts();
    // The lists and the directory names are edited in place (mainwindow_editors.cpp).
    void setupInPlaceEditing();
    // Tells in the status bar why an edit in place was not taken; false.
    bool refuseEdit(const QString &reason);
    void updateWindowTitle();
    bool maybeSave();

    // Helpers of the window's own commands (mainwindow.cpp, mainwindow_editors.cpp).
    void connectConfig();
    // Fills the model from the file and the widgets from the model; false,
    // after telling the user, when the file cannot be read.
    bool loadProject(const QString &path, bool expandTree);
    void offerToMoveMissingPaths();
    void refreshFromModel(bool expandTree);
    // Where a file dialog opens: the project file's folder, or the home
    // folder while the project has none, never where the last dialog was.
    QString dialogDirectory() const;
    // The project-path label names the project's folder once there is one.
    void showProjectDirectory();
    // The source tree shows the model's directories again, in one step.
    void showSourceTreeFromModel(bool expandTree);
    struct ListQuestion; // how an add command asks for its entries
    struct ListEditor;   // one row of the table behind the list editors
    // The group that edits the list: its buttons above its widget.
    QGroupBox *listGroup(ProjectList list);
    // Asks the question and adds the answers to the editor's list.
    void addListEntries(const ListEditor &editor, const ListQuestion &question);
    void removeListEntry(const ListEditor &editor);
    // Moves the current row one place up (-1) or down (1), in model and list.
    void moveListEntry(const ListEditor &editor, int step);
    // The list's widget shows the model's entries again.
    void showListFromModel(ProjectList list);
    void rememberRemovedImports(const QString &dirKey, const QStringList &paths);
    // Every list widget shows its model list again.
    void showListsFromModel();
    void browseToolPath(const QString &caption, QLineEdit *field);
    // Adds the chosen paths to the directory of dirItem, in model and tree.
    void addSourceFiles(QTreeWidgetItem *dirItem, const QStringList &paths);

    // Saves to path, which becomes the window's file once it is written.
    bool saveProjectTo(const QString &path);
    // Relative entries are made absolute against the project's folder before
    // a save into newFolder, another one.
    void keepRelativeEntriesInPlace(const QString &newFolder);
    // Whether a save may write over the project file (it asks when another
    // program has changed the file since the window read or wrote it).
    bool confirmOverwriteOfChangedFile();

    // Helpers of the build commands (mainwindow_build.cpp).
    // Saves what is unsaved; an unchanged project is not written again but
    // read again when another program has changed its file.
    bool saveBeforeBuild();
    // Runs the guards and the generation while the window keeps painting,
    // the build's dialog shown when they take their time; anything but Ready
    // has been told to the user. savedElsewhere tells that the user then
    // saved the project elsewhere.
    BuildPipeline::Preparation prepareBuild(BuildPipeline &pipeline, BuildOutputDialog *dialog,
                                            bool &savedElsewhere);
    // Shows why the build was refused; true when the user took the box's way
    // out and the project is now saved in another folder.
    bool showRefusal(const BuildPipeline &pipeline);
    // What the window shows of a written CMakeLists.txt and of a failed
    // generation.
    void announceGeneration(const QString &path);
    void showGenerationError(const QString &error);
    // Waits for the started pipeline while the window keeps painting; input
    // goes only to responsive (the build's dialog, if any) and is otherwise
    // discarded.
    void runBuild(BuildPipeline &pipeline, QWidget *responsive);
    // Shows a build's output dialog in place of the one of the build before,
    // which has ended: one dialog is kept, not one per build.
    void showOutputDialog(BuildOutputDialog *dialog);
    // The compile of compileProject; true when it succeeded.
    bool compileFor(const QString &buildType);

    // Helpers of the run commands (mainwindow_run.cpp).
    // The run button, its menu holding the settings and the terminal run.
    QToolButton *createRunButton();
    // Saves, compiles Debug first when the last built program is not fresh,
    // and makes the command of the run settings; false, after telling the
    // user why, when there is nothing to run.
    bool prepareRun(RunCommand &command);

    QLineEdit *projectNameEdit;
    QLabel *projectPathLabel;
    QLineEdit *compilerPathEdit;
    QLineEdit *assemblerPathEdit;
    QLineEdit *linkerPathEdit;
    // The machine the program is for, as the compiler reports it, and the
    // user's triplet when the guess is wrong.
    QLabel *targetLabel;
    QLineEdit *targetEdit;
    void showTarget();
    QTreeWidget *sourceTree;
    PerProjectList<QListWidget *> listWidgets;
    QPushButton *saveButton;
    QPushButton *generateButton;
    ProjectConfig *config;
    CMakeGenerator *cmakeGenerator;
    QString currentFilePath;
    bool isModified;
    BuildPipeline *runningBuild = nullptr;
    QPointer<BuildOutputDialog> shownOutputDialog;
    QToolButton *runButton;
    QPointer<BuildOutputDialog> runDialog;
    QPointer<RunSession> runningProgram;
    FileStamp projectFileStamp; // the project file as last read or written
};
