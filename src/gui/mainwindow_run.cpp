// The run commands of the window: the built program in its output dialog or
// in a terminal, and its settings.
#include "gui/mainwindow.h"

#include "core/model/projectconfig.h"
#include "core/pipeline/argumentsplit.h"
#include "core/pipeline/buildverdict.h"
#include "core/pipeline/programfreshness.h"
#include "core/pipeline/projectrun.h"
#include "core/pipeline/runnerproposal.h"
#include "core/pipeline/runsession.h"
#include "gui/buildoutputdialog.h"
#include "gui/runinputbar.h"
#include "gui/runsettingsdialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QStatusBar>
#include <QToolButton>

namespace {

// What the dialog's status line makes of the end: a program that did not
// exit with 0 failed.
BuildVerdict runVerdict(const RunEnd &end)
{
    // The default kind is left as it is when the program was neither stopped nor a failure, so
    // only the two other ends set it.
    BuildVerdict verdict;
    if (end.kind == RunEnd::Stopped) {
        verdict.kind = BuildVerdict::Stopped;
    } else if (isRunFailure(end)) {
        verdict.kind = BuildVerdict::Failed;
        verdict.failure = runEndText(end);
    }
    // Filled in for every end, a stopped run included, while the failure text goes only with a
    // failed one.
    verdict.exitCode = runExitStatus(end);
    return verdict;
}

// The terminal runs the program through sh only for what comes after it:
// the program and its arguments are sh's own arguments ("$@"), never parsed
// as shell text, and the window stays until the user has read the end.
const char terminalScript[] = "\"$@\"\n"
                              "status=$?\n"
                              "echo\n"
                              "if [ \"$status\" -gt 128 ]; then\n"
                              "    echo \"💥 程序被信号 $((status - 128)) 结束\"\n"
                              "else\n"
                              "    echo \"程序已退出，退出码：$status\"\n"
                              "fi\n"
                              "printf '%s' '按回车键关闭'\n"
                              "read -r _\n";

} // namespace

// The button is made without a parent, so whoever calls this has to place it in a layout or own
// it. With MenuButtonPopup a click on the face runs the program, and only the arrow beside it
// opens the menu.
QToolButton *MainWindow::createRunButton()
{
    auto *button = new QToolButton;
    button->setText(QStringLiteral("▶ 运行"));
    button->setToolTip(QStringLiteral("运行编译出的程序 (Ctrl+R)；需要时先编译 Debug"));
    button->setMinimumHeight(35);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { background: #607D8B; color: white; font-weight: bold; padding: 0 6px; }"));
    connect(button, &QToolButton::clicked, this, &MainWindow::runProgram);
    // QToolButton::setMenu takes no ownership; the button as parent is what deletes the menu with
    // it.
    auto *menu = new QMenu(button);
    connect(menu->addAction(QStringLiteral("⚙️ 运行设置…")), &QAction::triggered, this,
            &MainWindow::editRunSettings);
    connect(menu->addAction(QStringLiteral("🖥️ 在终端中运行")), &QAction::triggered,
            this, &MainWindow::runInTerminal);
    button->setMenu(menu);
    return button;
}

// The dialog works on the settings it is given, and the model is written only on OK, so a
// cancelled dialog changes nothing in the project.
void MainWindow::editRunSettings()
{
    RunSettingsDialog dialog(config->getRunSettings(),
                             proposedRunner(compilerTargetTriplet(config->getCompilerPath())),
                             this);
    if (dialog.exec() == QDialog::Accepted)
        config->setRunSettings(dialog.settings());
}

// Shared by both run commands. It stops at the first step that says no, and command is written
// only on success, so a caller must not use it after false.
bool MainWindow::prepareRun(RunCommand &command)
{
    if (isBuilding() || !saveBeforeBuild())
        return false;
    // Read after the save, because saving a project that had no file yet is what sets
    // currentFilePath.
    const ProjectRun run = projectRun(*config, currentFilePath);
    if (!run.error.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("警告"), run.error, QMessageBox::Ok);
        return false;
    }
    const ProgramFreshness freshness = programFreshness(*config, currentFilePath);
    if (!freshness.fresh) {
        statusBar()->showMessage(QStringLiteral("先编译 Debug：") + freshness.reason, 3000);
        if (!compileFor(QStringLiteral("Debug")))
            return false;
    }
    command = run.command;
    return true;
}

// Sets up the dialog, the session and all connections between them first, and starts the program
// last.
void MainWindow::runProgram()
{
    // One program at a time: the button brings the running one to the front.
    if (runningProgram && runningProgram->isRunning() && runDialog) {
        runDialog->raise();
        runDialog->activateWindow();
        return;
    }
    RunCommand command;
    if (!prepareRun(command))
        return;
    if (runDialog)
        runDialog->deleteLater();
    auto *dialog = BuildOutputDialog::forRun(QFileInfo(command.program).fileName(), this);
    runDialog = dialog;
    auto *session = new RunSession(dialog);
    runningProgram = session;
    RunInputBar *input = dialog->runInput();
    dialog->showProblems(session->problems());
    // The dialog is the context object of this connection, so the lambda, which captures it, is no
    // longer called once the dialog is destroyed.
    connect(session, &RunSession::output, dialog, [dialog, session](const QString &text) {
        dialog->appendStreamed(text, session->outputLineCount());
    });
    connect(input, &RunInputBar::lineEntered, session, &RunSession::sendLine);
    connect(input, &RunInputBar::inputClosed, session, &RunSession::closeInput);
    connect(dialog, &BuildOutputDialog::stopRequested, session, &RunSession::stop);
    connect(session, &RunSession::finished, dialog, [dialog, session] {
        const RunEnd end = session->end();
        dialog->appendPiece(runEndText(end));
        dialog->showVerdict(runVerdict(end));
        dialog->allowClosing();
        // A dialog already hidden when the program ends is deleted here; a visible one stays so
        // that its output can be read, until the next run replaces it.
        if (!dialog->isVisible())
            dialog->deleteLater();
    });

    // Written before the start, so the command line stands above the program's output.
    dialog->appendPiece(
        QStringLiteral("▶ ") +
        commandLineText(command.runner + QStringList(command.program) + command.arguments));
    dialog->show();
    input->line()->setFocus();
    session->start(command);
}

// Hands the program to a terminal and keeps no hold on it: runningProgram is not set, so several
// terminal runs may go on at once, also beside one in the dialog.
void MainWindow::runInTerminal()
{
    RunCommand command;
    if (!prepareRun(command))
        return;
    // Checked first, since a start that fails for want of this folder would otherwise be reported
    // as a missing terminal.
    if (!QFileInfo(command.workingDirectory).isDir()) {
        QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("工作目录不存在：") + command.workingDirectory,
                             QMessageBox::Ok);
        return;
    }
    // TERMINAL may carry options: the words "xterm", "-fa", "Mono" start xterm with "-fa Mono"
    // ahead of "-e". Unset or blank, it leaves no words and the fallback is used.
    QStringList terminal = splitWords(qEnvironmentVariable("TERMINAL")).words;
    if (terminal.isEmpty())
        terminal = QStringList{QStringLiteral("x-terminal-emulator")};
    // After "sh -c script" the next word becomes $0, which "$@" leaves out. "tarnwick-run" fills
    // that place; without it the runner, or the program when there is none, would be swallowed.
    // With runner "qemu-arm", program "/p/app" and argument "-v", "$@" is those three words in
    // that order.
    const QStringList arguments =
        terminal.mid(1) +
        QStringList{QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QString::fromUtf8(terminalScript), QStringLiteral("tarnwick-run")} +
        command.runner + QStringList(command.program) + command.arguments;
    // True means only that the terminal was started; how the program itself ended is shown by the
    // script in the terminal, where a status of 139 reads as signal 11 (139 - 128).
    if (!QProcess::startDetached(terminal.first(), arguments, command.workingDirectory)) {
        QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("无法启动终端：") + terminal.first() +
                                 QStringLiteral("\n\n请安装终端程序，或用环境变量 TERMINAL "
                                                "指定终端。"),
                             QMessageBox::Ok);
        return;
    }
    statusBar()->showMessage(
        QStringLiteral("已在终端中运行：") + QFileInfo(command.program).fileName(), 3000);
}
