#include "core/pipeline/runsession.h"

#include "core/pipeline/problemmodel.h"
#include "core/pipeline/toolprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// The terminal goes to the foreground group for as long as the program runs:
// a program in a group of its own that reads a terminal it does not hold is
// stopped by SIGTTIN, and the user's Ctrl+C must reach it. Taking the
// terminal from the background needs SIGTTOU held off.
void giveTerminalTo(pid_t group)
{
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(STDIN_FILENO, group);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool holdsTerminal()
{
    return ::isatty(STDIN_FILENO) && ::tcgetpgrp(STDIN_FILENO) == ::getpgrp();
}

class RunProcess : public ToolProcess
{
public:
    RunProcess(bool takesTerminal, QObject *parent)
        : ToolProcess(parent), takesTerminal(takesTerminal)
    {
    }

protected:
    // In the child, after its own group is made and before the program
    // runs: it holds the terminal from its first instruction on.
    void setupChildProcess() override
    {
        ToolProcess::setupChildProcess();
        if (takesTerminal)
            giveTerminalTo(::getpgrp());
    }

private:
    bool takesTerminal;
};

// Where the search path finds a program named without a folder; the path as
// given otherwise. Empty when there is no such file.
QString located(const QString &program, const QString &workingDirectory,
                const QProcessEnvironment &environment)
{
    if (program.contains(QLatin1Char('/'))) {
        const QString path = QDir(workingDirectory).absoluteFilePath(program);
        return QFileInfo::exists(path) ? path : QString();
    }
    const QStringList searchPath =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, searchPath);
}

} // namespace

RunSession::RunSession(QObject *parent) : QObject(parent)
{
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(25);
    connect(&flushTimer, &QTimer::timeout, this, &RunSession::flush);
    problemModel = new ProblemModel(this);
}

RunSession::~RunSession()
{
    if (tookTerminal)
        giveTerminalTo(::getpgrp());
}

void RunSession::start(const RunCommand &command, Streams streams)
{
    running = true;
    inputOpen = streams == Streams::Captured;
    ending = RunEnd();
    decoder.reset();
    const QString projectDirectory = command.projectDirectory.isEmpty()
                                         ? command.workingDirectory
                                         : command.projectDirectory;
    reports = std::make_unique<RuntimeReportParser>(projectDirectory);
    if (problemModel)
        problemModel->setProjectDirectory(projectDirectory);
    QStringList arguments = command.arguments;
    executable = command.program;
    if (!command.runner.isEmpty()) {
        executable = command.runner.first();
        arguments = command.runner.mid(1) + QStringList(command.program) + arguments;
    }
    if (!QFileInfo(command.workingDirectory).isDir()) {
        finishNotStarted(QStringLiteral("工作目录不存在：") + command.workingDirectory);
        return;
    }
    const QString path = located(executable, command.workingDirectory, command.environment);
    if (path.isEmpty()) {
        finishNotStarted(QString::fromLocal8Bit(std::strerror(ENOENT)));
        return;
    }

    tookTerminal = streams == Streams::Inherited && holdsTerminal();
    auto *started = new RunProcess(tookTerminal, this);
    process = started;
    if (streams == Streams::Captured) {
        started->setProcessChannelMode(QProcess::MergedChannels);
        started->keepInputOpen();
        connect(started, &QProcess::readyReadStandardOutput, this, &RunSession::read);
    } else {
        started->setProcessChannelMode(QProcess::ForwardedChannels);
        started->setInputChannelMode(QProcess::ForwardedInputChannel);
    }
    connect(started, &ToolProcess::ended, this, &RunSession::onEnded);
    if (tookTerminal)
        connect(started, &QProcess::started, this,
                [started] { giveTerminalTo(static_cast<pid_t>(started->processId())); });
    started->startTool(path, arguments, command.workingDirectory, command.environment);
}

void RunSession::finishNotStarted(const QString &reason)
{
    ending.kind = RunEnd::NotStarted;
    ending.program = executable;
    ending.reason = reason;
    // Queued, as a program that fails to start is told: never from inside
    // the call that asked for the start.
    QMetaObject::invokeMethod(
        this,
        [this] {
            running = false;
            emit finished();
        },
        Qt::QueuedConnection);
}

void RunSession::sendLine(const QString &line)
{
    if (!isInputOpen() || !process)
        return;
    // What the program printed before comes first, as on a terminal.
    read();
    pending += line + QLatin1Char('\n');
    flush();
    process->write(line.toUtf8() + '\n');
}

void RunSession::closeInput()
{
    if (!isInputOpen() || !process)
        return;
    inputOpen = false;
    process->closeWriteChannel();
}

void RunSession::stop()
{
    if (process)
        process->stop();
}

void RunSession::forwardSignal(int signalNumber)
{
    if (process)
        process->signalGroup(signalNumber);
}

void RunSession::read()
{
    if (!process)
        return;
    const QString text = decoder.decode(process->readAllStandardOutput());
    if (text.isEmpty())
        return;
    pending += text;
    if (!flushTimer.isActive())
        flushTimer.start();
}

void RunSession::flush()
{
    flushTimer.stop();
    if (pending.isEmpty())
        return;
    const QString text = std::exchange(pending, QString());
    emit output(text);
    reports->feed(text);
    publishProblems();
}

void RunSession::publishProblems()
{
    if (problemModel && reports)
        problemModel->update(
            reports->problems(), reports->takeChanged(),
            {reports->errorCount(), reports->warningCount(), reports->droppedCount()});
}

ProblemModel *RunSession::problems() const
{
    return problemModel;
}

qint64 RunSession::outputLineCount() const
{
    return reports ? reports->lineCount() : 0;
}

void RunSession::onEnded()
{
    if (tookTerminal) {
        giveTerminalTo(::getpgrp());
        tookTerminal = false;
    }
    read();
    flush();
    reports->finish();
    publishProblems();
    const ToolOutcome outcome = process->outcome();
    switch (outcome.status) {
    case ToolOutcome::Finished:
        ending.kind = RunEnd::Exited;
        ending.exitCode = outcome.exitCode;
        break;
    case ToolOutcome::Crashed:
        ending.kind = RunEnd::Signalled;
        ending.signalNumber = outcome.signalNumber;
        break;
    case ToolOutcome::FailedToStart: {
        ending.kind = RunEnd::NotStarted;
        ending.program = executable;
        // "execvp: Exec format error": the system's own words for why.
        QString reason = process->errorString();
        const int colon = reason.indexOf(QStringLiteral(": "));
        if (colon >= 0)
            reason = reason.mid(colon + 2);
        ending.reason = reason;
        ending.wrongFormat = reason == QString::fromLocal8Bit(std::strerror(ENOEXEC));
        break;
    }
    case ToolOutcome::TimedOut:
    case ToolOutcome::Stopped:
        ending.kind = RunEnd::Stopped;
        break;
    }
    process->deleteLater();
    running = false;
    inputOpen = false;
    emit finished();
}
