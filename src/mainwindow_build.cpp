// The build commands of the window: generate + configure, and the compiles.
#include "mainwindow.h"

#include "buildoutputdialog.h"
#include "buildtools.h"
#include "cmakegenerator.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStatusBar>

namespace {

// The two tools, by the name the search path finds them under and the name the
// install advice uses.
struct Tool
{
    const char *program;
    const char *productName;
};
const Tool cmakeTool{"cmake", "CMake"};
const Tool makeTool{"make", "make"};

// timeoutMs is the limit the wait for this outcome was given; pass the same value to both.
QString failureText(const Tool &tool, const ToolOutcome &outcome, int timeoutMs)
{
    return toolFailureText(QLatin1String(tool.program), QLatin1String(tool.productName), outcome,
                           timeoutMs);
}

QString failureLine(const Tool &tool, const ToolOutcome &outcome, int timeoutMs)
{
    return QStringLiteral("❌ ") + failureText(tool, outcome, timeoutMs);
}

// Configures for buildType and builds its target, reporting every step into the
// dialog; true only for a make that finished with exit code 0. A cmake that
// never ran or was killed leaves no build tree worth running make in.
bool configureAndBuild(BuildOutputDialog *dialog, const QString &buildType,
                       const QString &buildDirectory, const BuildTimeouts &timeouts)
{
    dialog->appendPiece(QStringLiteral("📋 正在配置 CMake...\n"));
    // The build folder lies directly in the project folder, so ".." names the folder that holds
    // CMakeLists.txt.
    ToolProcess cmake(QLatin1String(cmakeTool.program),
                      {QStringLiteral("-DCMAKE_BUILD_TYPE=") + buildType, QStringLiteral("..")},
                      buildDirectory);
    cmake.start();
    const ToolOutcome configured = cmake.waitForOutcome(timeouts.compileCmakeMs);
    // Checked before any output is taken, since a tool that did not start has written none.
    if (configured.status == ToolOutcome::FailedToStart) {
        dialog->appendPiece(failureLine(cmakeTool, configured, timeouts.compileCmakeMs));
        return false;
    }
    dialog->appendPiece(cmake.takeStandardOutput());
    const QString cmakeErrors = cmake.takeStandardError();
    // CMake writes plain warnings to standard error too, so text there is shown but does not count
    // as a failure.
    if (!cmakeErrors.isEmpty())
        dialog->appendPiece(QStringLiteral("⚠️ CMake 警告/错误:\n") + cmakeErrors);
    if (configured.status != ToolOutcome::Finished)
        dialog->appendPiece(failureLine(cmakeTool, configured, timeouts.compileCmakeMs));
    // The exit code of cmake is not tested: after one that finished with an error make still runs,
    // and its result decides.
    if (configured.status == ToolOutcome::TimedOut)
        return false;

    dialog->appendPiece(QStringLiteral("\n🔨 正在编译 ") + buildType + QStringLiteral("...\n"));
    // The target is the build type in lower case, so "Debug" builds the target debug; the
    // generated build files have to define targets of these names.
    ToolProcess make(QLatin1String(makeTool.program), {buildType.toLower()}, buildDirectory);
    make.setEnvironment(parallelBuildEnvironment());
    make.start();
    // With make as the context object the connections end when it is destroyed, so the reference
    // held by the lambdas cannot outlive it.
    QObject::connect(&make, &ToolProcess::standardOutputReady, &make,
                     [&make, dialog] { dialog->appendStreamed(make.takeStandardOutput()); });
    QObject::connect(&make, &ToolProcess::standardErrorReady, &make,
                     [&make, dialog] { dialog->appendStreamed(make.takeStandardError()); });
    const ToolOutcome built = make.waitForOutcome(timeouts.makeMs);
    // The exit code below is read only for a make that ran to its end.
    if (built.status != ToolOutcome::Finished) {
        dialog->appendPiece(failureLine(makeTool, built, timeouts.makeMs));
        return false;
    }
    if (built.exitCode != 0) {
        dialog->appendPiece(QStringLiteral("\n❌ 编译失败！错误代码：") +
                            QString::number(built.exitCode));
        return false;
    }
    dialog->appendPiece(QStringLiteral("\n✅ 编译成功！"));
    return true;
}

} // namespace

// A project file /work/demo/app.prj gives /work/demo/build. Both generateCMake() and
// compileProject() call saveProject() before they use the path.
QString MainWindow::buildDirectory() const
{
    return QFileInfo(currentFilePath).absolutePath() + QStringLiteral("/build");
}

// Has to stay one level above buildDirectory(), because cmake is started there with ".." as its
// source.
QString MainWindow::cmakeFilePath() const
{
    return QFileInfo(currentFilePath).absolutePath() + QStringLiteral("/CMakeLists.txt");
}

// Has to succeed before cmake starts, as that runs inside this folder. On a refusal the user is
// told here and false stops the caller; announceRemoval affects the status message alone.
bool MainWindow::prepareBuildDirectory(bool announceRemoval)
{
    const QString directory = buildDirectory();
    const BuildFolderReset reset = resetBuildFolder(directory);
    if (reset == BuildFolderReset::Refused) {
        QMessageBox::critical(
            this, QStringLiteral("错误"),
            QStringLiteral("build 目录不是 CMake 构建目录，为避免删除其中的文件已停止：") +
                directory,
            QMessageBox::Ok);
        return false;
    }
    if (announceRemoval && reset == BuildFolderReset::Replaced)
        statusBar()->showMessage(QStringLiteral("已删除旧 build 目录"), 2000);
    return true;
}

void MainWindow::generateCMake()
{
    if (!saveProject() || !prepareBuildDirectory(true))
        return;
    if (!cmakeGenerator->generate(config, cmakeFilePath()))
        return;
    statusBar()->showMessage(QStringLiteral("CMake 已生成，正在编译..."), 2000);

    // No build type is passed here, unlike in configureAndBuild(): this run only configures and
    // starts no make.
    ToolProcess cmake(QLatin1String(cmakeTool.program), {QStringLiteral("..")}, buildDirectory());
    cmake.start();
    const ToolOutcome outcome = cmake.waitForOutcome(buildTimeouts.generateCmakeMs);
    const QString errors = cmake.takeStandardError();
    if (outcome.succeeded()) {
        statusBar()->showMessage(QStringLiteral("CMake 配置成功！"), 3000);
        return;
    }
    statusBar()->showMessage(QStringLiteral("CMake 配置失败"), 3000);
    // Success has returned above, so Finished here means that cmake ended by itself with an error,
    // and its own error text is the reason. Any other state is described by failureText().
    const QString reason = outcome.status == ToolOutcome::Finished
                               ? QStringLiteral("CMake 配置完成但有警告：\n") + errors
                               : failureText(cmakeTool, outcome, buildTimeouts.generateCmakeMs);
    QMessageBox::warning(this, QStringLiteral("警告"), reason, QMessageBox::Ok);
}

void MainWindow::compileDebug()
{
    // compileProject() sets this back to true when it stops before the output dialog opens;
    // otherwise it stays false.
    showGenerateDialog = false;
    compileProject(QStringLiteral("Debug"));
}

void MainWindow::compileRelease()
{
    showGenerateDialog = false;
    compileProject(QStringLiteral("Release"));
}

void MainWindow::compileProject(const QString &buildType)
{
    // Only a successful generation re-arms the announcement; a compile that
    // stops before it must not swallow the next generate's notice.
    if (!saveProject() || !prepareBuildDirectory(false)) {
        showGenerateDialog = true;
        return;
    }
    if (!cmakeGenerator->generate(config, cmakeFilePath())) {
        showGenerateDialog = true;
        QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("生成 CMake 失败！"),
                              QMessageBox::Ok);
        return;
    }

    // Created on the heap with the window as its parent, because it stays open after this function
    // returns.
    auto *dialog = new BuildOutputDialog(buildType, this);
    dialog->show();
    if (configureAndBuild(dialog, buildType, buildDirectory(), buildTimeouts))
        dialog->showSucceeded();
    else
        dialog->showFailed();
    // Called after success and failure alike, but not before configureAndBuild() has returned,
    // since that writes to the dialog through a plain pointer until its end.
    dialog->allowClosing();
}
