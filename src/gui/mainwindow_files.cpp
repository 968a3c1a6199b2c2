// The project file commands of the window: new, open (also by a drop), save
// and save as, and the question about unsaved work that each of them asks.
#include "gui/mainwindow.h"

#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/model/projectfile.h"
#include "core/model/projectpaths.h"
#include "core/platform/filestamp.h"
#include "core/platform/missingfolders.h"
#include "gui/sourcetreeitem.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

namespace {

const QString projectFileFilter()
{
    return QStringLiteral("JSON 配置文件 (*.json);;所有文件 (*)");
}

// The local file a drag carries, if it may be a project: only the first URL
// counts, and only its name is judged.
QString projectFileCandidate(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return QString();
    const QString path = mime->urls().first().toLocalFile();
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? path : QString();
}

} // namespace

QString MainWindow::dialogDirectory() const
{
    return currentFilePath.isEmpty() ? QDir::homePath() : QFileInfo(currentFilePath).absolutePath();
}

void MainWindow::showProjectDirectory()
{
    projectPathLabel->setToolTip(
        currentFilePath.isEmpty() ? QString() : QFileInfo(currentFilePath).absolutePath());
}

bool MainWindow::maybeSave()
{
    if (!isModified)
        return true;
    const auto answer = QMessageBox::warning(
        this, QStringLiteral("Tarnwick"), QStringLiteral("工程已修改，是否保存？"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return saveProject();
    return answer == QMessageBox::Discard;
}

void MainWindow::newProject()
{
    if (!maybeSave())
        return;
    // The previous model stays a child of the window until the window goes.
    config = new ProjectConfig(this);
    currentFilePath.clear();
    isModified = false;
    // Still wired to the fields: every edit that held text writes "" into the
    // new model, before that model is connected to the modified mark.
    projectNameEdit->clear();
    compilerPathEdit->clear();
    assemblerPathEdit->clear();
    linkerPathEdit->clear();
    clearSourceTree(sourceTree);
    showListsFromModel(); // the new model's lists are empty
    showProjectDirectory();
    connectConfig();
    updateWindowTitle();
    statusBar()->showMessage(QStringLiteral("已创建新工程"), 3000);
}

void MainWindow::openProject()
{
    if (!maybeSave())
        return;
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("打开工程"),
                                                          dialogDirectory(), projectFileFilter());
    if (!fileName.isEmpty())
        openProjectFile(fileName);
}

bool MainWindow::openProjectFile(const QString &path)
{
    if (!loadProject(path, false))
        return false;
    statusBar()->showMessage(QStringLiteral("工程已加载：") + path, 3000);
    offerToMoveMissingPaths();
    return true;
}

// A project file from before paths were stored relative, copied or cloned to
// another folder: its absolute paths name the old place. Where the same
// layout stands beside the file, the window offers to take the paths there;
// the moved project is unsaved until the user saves it.
void MainWindow::offerToMoveMissingPaths()
{
    const ProjectPaths::PathMove move =
        ProjectPaths::proposedMove(*config, QFileInfo(currentFilePath).absolutePath());
    if (move.paths.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, QStringLiteral("路径已不存在"),
                    QStringLiteral("工程中有 %1 个路径已不存在，它们原在：%2\n"
                                   "工程文件所在的文件夹中有同样的布局：%3\n\n"
                                   "是否把这些路径改到工程文件所在的文件夹？")
                        .arg(move.paths.size())
                        .arg(move.from, move.to),
                    QMessageBox::Yes | QMessageBox::No, this);
    QStringList details;
    for (const QString &path : move.paths)
        details.append(path + QStringLiteral(" → ") + move.moved(path));
    box.setDetailedText(details.join(QLatin1Char('\n')));
    if (box.exec() != QMessageBox::Yes)
        return;
    ProjectContent content = config->content();
    ProjectPaths::applyMove(content, move);
    config->replaceContent(std::move(content));
    refreshFromModel(false);
    statusBar()->showMessage(
        QStringLiteral("已把 %1 个路径改到：").arg(move.paths.size()) + move.to, 3000);
}

bool MainWindow::saveProject()
{
    if (currentFilePath.isEmpty())
        return saveProjectAs();
    return saveProjectTo(currentFilePath);
}

bool MainWindow::saveProjectTo(const QString &path)
{
    config->setProjectName(projectNameEdit->text());
    config->setCompilerPath(compilerPathEdit->text());
    config->setAssemblerPath(assemblerPathEdit->text());
    config->setLinkerPath(linkerPathEdit->text());
    if (path == currentFilePath && !confirmOverwriteOfChangedFile())
        return false;
    keepRelativeEntriesInPlace(QFileInfo(path).absolutePath());
    // A name typed into the dialog may name folders that do not exist yet;
    // a save that fails takes back the ones it made.
    const MissingFolders folders = createMissingFolders(QFileInfo(path).absolutePath());
    const ProjectFileResult saved =
        folders.ok() ? ProjectFile::save(*config, path) : ProjectFileResult::failure(folders.error);
    if (!saved.ok) {
        folders.removeCreated();
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("无法保存工程文件：") + path + QLatin1Char('\n') +
                                  saved.reason,
                              QMessageBox::Ok);
        return false;
    }
    currentFilePath = path;
    projectFileStamp = FileStamp::of(currentFilePath);
    isModified = false;
    updateWindowTitle();
    showProjectDirectory();
    statusBar()->showMessage(QStringLiteral("工程已保存：") + currentFilePath, 3000);
    return true;
}

// A relative path typed into a list means the path below the project folder
// it was typed in; saved into another folder it must still name that path.
void MainWindow::keepRelativeEntriesInPlace(const QString &newFolder)
{
    if (currentFilePath.isEmpty())
        return;
    const QString folder = QFileInfo(currentFilePath).absolutePath();
    ProjectContent content = config->content();
    if (folder == newFolder || !ProjectPaths::resolve(content, folder))
        return;
    config->replaceContent(std::move(content));
    showSourceTreeFromModel(true);
    showListsFromModel();
}

// Another program has changed the file since the window read or wrote it:
// writing would throw that change away, so the user decides.
bool MainWindow::confirmOverwriteOfChangedFile()
{
    const FileStamp now = FileStamp::of(currentFilePath);
    if (projectFileStamp.path != currentFilePath || !now.exists || now == projectFileStamp)
        return true;
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("工程文件已被其他程序修改：") + currentFilePath +
                                 QStringLiteral("\n是否用当前内容覆盖？"),
                             QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool MainWindow::saveProjectAs()
{
    QFileDialog dialog(this, QStringLiteral("保存工程"), dialogDirectory(), projectFileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString proposed = config->getProjectName() + QStringLiteral(".json");
    if (!config->getProjectName().isEmpty() && isUsableProgramName(proposed))
        dialog.selectFile(proposed);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets ".json", or the open dialog's filter
    // would hide the file. Qt's own dialog adds the suffix before it asks about
    // an existing file, so the overwrite question names the file it writes; a
    // native one asks about the typed name and then writes another.
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    const QString refusal = ProjectPaths::saveAsRefusal(
        *config, currentFilePath.isEmpty() ? QString() : QFileInfo(currentFilePath).absolutePath(),
        chosen);
    if (!refusal.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("不能另存为：") + chosen + QLatin1Char('\n') + refusal,
                              QMessageBox::Ok);
        return false;
    }
    // The window keeps its file until the new one is written.
    return saveProjectTo(chosen);
}

bool MainWindow::loadProject(const QString &path, bool expandTree)
{
    const ProjectFileResult loaded = ProjectFile::load(*config, path);
    if (!loaded.ok) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("无法加载工程文件：") + path + QLatin1Char('\n') +
                                  loaded.reason,
                              QMessageBox::Ok);
        return false;
    }
    currentFilePath = path;
    projectFileStamp = FileStamp::of(path);
    // The load itself emitted configChanged and so marked the window modified.
    isModified = false;
    refreshFromModel(expandTree);
    updateWindowTitle();
    showProjectDirectory();
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QString candidate = projectFileCandidate(event->mimeData());
    if (candidate.isEmpty())
        return;
    event->acceptProposedAction();
    statusBar()->showMessage(QStringLiteral("📂 释放鼠标打开工程：") + candidate, 3000);
}

// The drop is never accepted: the project is opened from the file, nothing is
// taken from the drag source.
void MainWindow::dropEvent(QDropEvent *event)
{
    const QString candidate = projectFileCandidate(event->mimeData());
    if (candidate.isEmpty() || !maybeSave())
        return;
    if (!loadProject(candidate, true))
        return;
    statusBar()->showMessage(QStringLiteral("✅ 工程已加载：") + candidate, 5000);
    offerToMoveMissingPaths();
}
