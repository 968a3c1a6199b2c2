#pragma once

// Runs a real program to its end, bounded in time: a tool that builds what the
// generator wrote, or the command-line program as its users start it. One
// that hangs fails the test instead of stalling it.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

// Started, then ended by itself within the time and not by a crash; a
// process that did not is killed.
inline bool runsToItsEnd(QProcess &process, int timeoutMs)
{
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs) &&
                          process.exitStatus() == QProcess::NormalExit;
    if (!finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    return finished;
}

struct ToolRun
{
    bool finished = false; // as runsToItsEnd() says
    int exitCode = -1;
    QString output; // standard output and standard error, interleaved
};

inline ToolRun runTool(const QString &program, const QStringList &arguments, const QString &workDir,
                       int timeoutMs)
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    result.finished = runsToItsEnd(process, timeoutMs);
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

// A program whose two streams say different things, read apart.
struct ProgramRun
{
    bool finished = false; // as runsToItsEnd() says
    int exitCode = -1;
    QString out;
    QString err;
};

inline ProgramRun runProgram(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment, const QString &workDir,
                             int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    ProgramRun result;
    result.finished = runsToItsEnd(process, timeoutMs);
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace testsupport
