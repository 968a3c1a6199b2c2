#include "core/pipeline/toolprocess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

ToolProcess::ToolProcess(QObject *parent) : QProcess(parent)
{
    grace.setSingleShot(true);
    grace.setInterval(stopGraceMs);
    connect(&grace, &QTimer::timeout, this, [this] { signalGroup(SIGKILL); });
    sweep.setInterval(10);
    connect(&sweep, &QTimer::timeout, this, &ToolProcess::onSweep);
    connect(this, &QProcess::started, this, [this] {
        group = processId();
        // Also set from this side: a stop that comes before the child has run
        // its own setpgid must still reach the group.
        ::setpgid(static_cast<pid_t>(group), static_cast<pid_t>(group));
    });
    connect(this, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        result.status = ToolOutcome::FailedToStart;
        // Queued: a caller that has only just asked for the start must not
        // hear of its end from inside that call.
        QMetaObject::invokeMethod(this, &ToolProcess::ended, Qt::QueuedConnection);
    });
    connect(this, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &ToolProcess::onFinished);
}

ToolProcess::~ToolProcess()
{
    if (state() == QProcess::NotRunning)
        return;
    signalGroup(SIGTERM);
    if (!waitForFinished(stopGraceMs)) {
        signalGroup(SIGKILL);
        waitForFinished(-1);
    }
    signalGroup(SIGKILL);
    QElapsedTimer clock;
    clock.start();
    while (groupIsAlive() && clock.elapsed() < sweepLimitMs)
        QThread::msleep(10);
}

void ToolProcess::startTool(const QString &program, const QStringList &arguments,
                            const QString &workingDirectory, const QProcessEnvironment &environment)
{
    setProgram(program);
    setArguments(arguments);
    setWorkingDirectory(workingDirectory);
    setProcessEnvironment(environment);
    // Read-write, as the build commands have always started their tools: the
    // tool's standard input is a pipe from this program, never the terminal
    // the program was started from. Nothing is ever written to it; closing it
    // at once gives a tool that reads its input end-of-file instead of a wait
    // for a user who cannot answer.
    start(QIODevice::ReadWrite);
    if (!inputStaysOpen)
        closeWriteChannel();
}

void ToolProcess::stop()
{
    endGroup(ToolOutcome::Stopped);
}

void ToolProcess::endForTime()
{
    endGroup(ToolOutcome::TimedOut);
}

void ToolProcess::setupChildProcess()
{
    ::setpgid(0, 0);
}

void ToolProcess::endGroup(ToolOutcome::Status reason)
{
    if (state() == QProcess::NotRunning || endReason != ToolOutcome::Finished)
        return;
    endReason = reason;
    signalGroup(SIGTERM);
    grace.start();
}

void ToolProcess::signalGroup(int signalNumber) const
{
    if (group > 0)
        ::kill(-static_cast<pid_t>(group), signalNumber);
}

void ToolProcess::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    grace.stop();
    if (endReason != ToolOutcome::Finished) {
        result.status = endReason;
    } else {
        result.status =
            exitStatus == QProcess::CrashExit ? ToolOutcome::Crashed : ToolOutcome::Finished;
        // Qt gives the signal's number as the exit code of a crash.
        if (result.status == ToolOutcome::Finished)
            result.exitCode = exitCode;
        else
            result.signalNumber = exitCode;
    }
    // The tool is gone, however it ended; what it left running (a job sent
    // to the background, a child that ignored SIGTERM) goes now, and the end
    // is told only once nothing of the group runs.
    signalGroup(SIGKILL);
    if (!groupIsAlive()) {
        emit ended();
        return;
    }
    sweepClock.start();
    sweep.start();
}

void ToolProcess::onSweep()
{
    if (groupIsAlive() && sweepClock.elapsed() < sweepLimitMs)
        return;
    sweep.stop();
    emit ended();
}

// A member of the group that is not yet collected by its new parent still
// counts as a process; only one that is still running keeps the group alive.
bool ToolProcess::groupIsAlive() const
{
    if (group <= 0)
        return false;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return ::kill(-static_cast<pid_t>(group), 0) == 0;
    bool alive = false;
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        QFile stat(QStringLiteral("/proc/") + QLatin1String(entry->d_name) +
                   QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid pgrp ...": the name may hold anything.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields.at(2).toLongLong() == group && fields.at(0) != "Z") {
            alive = true;
            break;
        }
    }
    ::closedir(proc);
    return alive;
}
