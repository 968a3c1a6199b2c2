// The build commands of the window: generate + configure, and the compiles.
#include "gui/mainwindow.h"

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/generatedfile.h"
#include "core/pipeline/buildpipeline.h"
#include "core/pipeline/buildverdict.h"
#include "gui/buildoutputdialog.h"
#include "gui/inputdiscarder.h"

#include <QAbstractButton>
#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <vector>

namespace {

// How long the generate command's configure runs before its output is shown.
const int configureDialogDelayMs = 1000;
// How long a build's preparation runs before its dialog is shown.
const int preparationDialogDelayMs = 500;

// Everything the build says goes into the dialog as it comes, cmake's
// complaints under a heading of their own, and the problems the build finds
// in it under the output; the dialog's stop ends the build.
void showOutputIn(BuildPipeline &pipeline, BuildOutputDialog *dialog)
{
    dialog->showProblems(pipeline.problems());
    QObject::connect(&pipeline, &BuildPipeline::message, dialog, &BuildOutputDialog::appendPiece);
    QObject::connect(&pipeline, &BuildPipeline::toolOutput, dialog,
                     [dialog, &pipeline, headed = false](BuildPipeline::Step step,
                                                         QProcess::ProcessChannel channel,
                                                         const QString &text) mutable {
                         if (step == BuildPipeline::Step::Configure &&
                             channel == QProcess::StandardError && !headed) {
                             headed = true;
                             dialog->appendPiece(QStringLiteral("⚠️ CMake 警告/错误:"));
                         }
                         dialog->appendStreamed(text, pipeline.outputLineCount());
                     });
    QObject::connect(dialog, &BuildOutputDialog::stopRequested, &pipeline, &BuildPipeline::stop);
}

// A build that did not get to its tools leaves no dialog behind: the box that
// follows says why.
void discardDialog(BuildOutputDialog *dialog)
{
    dialog->setParent(nullptr);
    dialog->deleteLater();
}

} // namespace

void MainWindow::announceGeneration(const QString &path)
{
    statusBar()->showMessage(QStringLiteral("CMake 生成成功：") + path, 3000);
    // clang-format off
    QMessageBox::information(this, QStringLiteral("✅ CMake 生成成功"),
        QStringLiteral("CMakeLists.txt 已生成！\n\n📁 位置：") + path +
        QStringLiteral("\n\n") + CMakeGenerator::makeTargetsUsage(),
        QMessageBox::Ok, QMessageBox::NoButton);
    // clang-format on
}

void MainWindow::showGenerationError(const QString &error)
{
    statusBar()->showMessage(QStringLiteral("错误：") + error, 5000);
    QMessageBox::critical(this, QStringLiteral("错误"), error, QMessageBox::Ok,
                          QMessageBox::NoButton);
}

bool MainWindow::isBuilding() const
{
    return runningBuild != nullptr;
}

void MainWindow::requestQuit()
{
    if (!runningBuild) {
        emit readyToQuit();
        return;
    }
    // Queued: the build's own loop must end before the program's does. A
    // stopped preparation ends the build there, a stopped tool at finished().
    if (runningBuild->isPreparing())
        connect(runningBuild, &BuildPipeline::prepared, this, &MainWindow::readyToQuit,
                Qt::QueuedConnection);
    else
        connect(runningBuild, &BuildPipeline::finished, this, &MainWindow::readyToQuit,
                Qt::QueuedConnection);
    runningBuild->stop();
}

void MainWindow::runBuild(BuildPipeline &pipeline, QWidget *responsive)
{
    QEventLoop loop;
    connect(&pipeline, &BuildPipeline::finished, &loop, &QEventLoop::quit);
    connect(&pipeline, &BuildPipeline::prepared, &loop, &QEventLoop::quit);
    runningBuild = &pipeline;
    {
        InputDiscarder discarder(responsive);
        // What reaches a command without being input (a queued click, an
        // action triggered from elsewhere) is dropped as well: the window's
        // buttons and actions say nothing while the build runs.
        std::vector<QSignalBlocker> silenced;
        for (QAbstractButton *button : findChildren<QAbstractButton *>())
            if (button->window() == this)
                silenced.emplace_back(button);
        for (QAction *action : actions())
            silenced.emplace_back(action);
        if (pipeline.isRunning() || pipeline.isPreparing())
            loop.exec();
    }
    runningBuild = nullptr;
    // The program is quitting under the build (QCoreApplication::exit ends
    // every loop): the pipeline ends its tools when it goes.
}

// A build needs the project as the window shows it on disk, but an unchanged
// project is not written again: a rewrite would drop what the program does
// not know of the file and revert an edit made by another program meanwhile.
bool MainWindow::saveBeforeBuild()
{
    if (currentFilePath.isEmpty() || isModified || !QFileInfo::exists(currentFilePath))
        return saveProject();
    if (FileStamp::of(currentFilePath) == projectFileStamp)
        return true;
    if (!loadProject(currentFilePath, true))
        return false;
    statusBar()->showMessage(QStringLiteral("工程文件已在外部修改，已重新加载"), 3000);
    return true;
}

BuildPipeline::Preparation MainWindow::prepareBuild(BuildPipeline &pipeline,
                                                    BuildOutputDialog *dialog, bool &savedElsewhere)
{
    savedElsewhere = false;
    // A preparation that takes its time (pkg-config, the removal of a big
    // tree, a big write) shows the build's dialog, whose stop ends it; one
    // that is over sooner shows nothing of it.
    connect(&pipeline, &BuildPipeline::preparing, dialog, [this, dialog](const QString &text) {
        dialog->appendPiece(text);
        showOutputDialog(dialog);
    });
    QTimer showLater;
    showLater.setSingleShot(true);
    connect(&showLater, &QTimer::timeout, dialog, [this, dialog] { showOutputDialog(dialog); });
    showLater.start(preparationDialogDelayMs);
    BuildPipeline::Preparation preparation = BuildPipeline::Preparation::Stopped;
    connect(&pipeline, &BuildPipeline::prepared, this,
            [&preparation](BuildPipeline::Preparation ended) { preparation = ended; });
    pipeline.prepare(QFileInfo(currentFilePath).absolutePath());
    runBuild(pipeline, dialog);
    showLater.stop();
    switch (preparation) {
    case BuildPipeline::Preparation::Ready:
        break;
    case BuildPipeline::Preparation::Stopped:
        // The user stopped it in the dialog, which says so.
        showOutputDialog(dialog);
        dialog->showVerdict(verdictOf(pipeline));
        dialog->allowClosing();
        break;
    case BuildPipeline::Preparation::Refused:
        discardDialog(dialog);
        savedElsewhere = showRefusal(pipeline);
        break;
    case BuildPipeline::Preparation::GenerationFailed:
        discardDialog(dialog);
        showGenerationError(pipeline.preparationFailure());
        break;
    }
    return preparation;
}

// A source tree that ships its own CMakeLists.txt or build folder cannot hold
// the project's: the box says where the project can go and takes it there.
bool MainWindow::showRefusal(const BuildPipeline &pipeline)
{
    const BuildPipeline::Refusal reason = pipeline.refusalReason();
    if (reason != BuildPipeline::Refusal::UsersCMakeFile &&
        reason != BuildPipeline::Refusal::UsersBuildFolder) {
        QMessageBox::critical(this, QStringLiteral("错误"), pipeline.preparationFailure(),
                              QMessageBox::Ok);
        return false;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"),
                    pipeline.preparationFailure() + QStringLiteral("\n\n") + ownFolderAdvice(),
                    QMessageBox::Ok, this);
    const QAbstractButton *saveAs =
        box.addButton(QStringLiteral("另存为…"), QMessageBox::AcceptRole);
    box.exec();
    return box.clickedButton() == saveAs && saveProjectAs();
}

void MainWindow::showOutputDialog(BuildOutputDialog *dialog)
{
    if (shownOutputDialog && shownOutputDialog != dialog)
        shownOutputDialog->deleteLater();
    shownOutputDialog = dialog;
    dialog->show();
}

void MainWindow::generateCMake()
{
    if (isBuilding() || !saveBeforeBuild())
        return;
    BuildPipeline pipeline(config, cmakeGenerator);
    connect(&pipeline, &BuildPipeline::buildFolderReplaced, this,
            [this] { statusBar()->showMessage(QStringLiteral("已删除旧 build 目录"), 2000); });
    auto *dialog = BuildOutputDialog::forConfigure(this);
    showOutputIn(pipeline, dialog);
    bool savedElsewhere = false;
    if (prepareBuild(pipeline, dialog, savedElsewhere) != BuildPipeline::Preparation::Ready) {
        // The refused command runs again where the project now is.
        if (savedElsewhere)
            generateCMake();
        return;
    }
    announceGeneration(pipeline.cmakeFilePath());
    statusBar()->showMessage(QStringLiteral("CMake 已生成，正在编译..."), 2000);

    // A configure that takes its time shows what cmake says and can be
    // stopped; one that is over sooner shows its outcome alone.
    QTimer showLater;
    showLater.setSingleShot(true);
    connect(&showLater, &QTimer::timeout, dialog, [this, dialog] { showOutputDialog(dialog); });
    showLater.start(configureDialogDelayMs);

    pipeline.start(BuildMode::configure());
    runBuild(pipeline, dialog);
    showLater.stop();
    const BuildVerdict verdict = verdictOf(pipeline);
    if (dialog->isVisible()) {
        dialog->showVerdict(verdict);
        dialog->allowClosing();
    } else {
        dialog->deleteLater();
    }
    switch (verdict.kind) {
    case BuildVerdict::Succeeded:
        statusBar()->showMessage(QStringLiteral("CMake 配置成功！"), 3000);
        return;
    case BuildVerdict::Stopped:
        return;
    case BuildVerdict::Failed:
        break;
    }
    statusBar()->showMessage(QStringLiteral("CMake 配置失败"), 3000);
    QMessageBox::warning(this, QStringLiteral("警告"), verdict.report, QMessageBox::Ok);
}

void MainWindow::compileDebug()
{
    compileProject(QStringLiteral("Debug"));
}

void MainWindow::compileRelease()
{
    compileProject(QStringLiteral("Release"));
}

void MainWindow::compileProject(const QString &buildType)
{
    compileFor(buildType);
}

bool MainWindow::compileFor(const QString &buildType)
{
    if (isBuilding() || !saveBeforeBuild())
        return false;
    BuildPipeline pipeline(config, cmakeGenerator);
    auto *dialog = BuildOutputDialog::forCompile(buildType, this);
    showOutputIn(pipeline, dialog);
    bool savedElsewhere = false;
    if (prepareBuild(pipeline, dialog, savedElsewhere) != BuildPipeline::Preparation::Ready)
        return savedElsewhere && compileFor(buildType);
    showOutputDialog(dialog);

    pipeline.start(BuildMode::compile(buildType));
    runBuild(pipeline, dialog);
    const BuildVerdict verdict = verdictOf(pipeline);
    dialog->showVerdict(verdict);
    dialog->allowClosing();
    return verdict.kind == BuildVerdict::Succeeded;
}
