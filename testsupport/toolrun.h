#pragma once

// Runs a real tool to its end, bounded in time, for tests that build what the
// generator wrote: a tool that hangs fails the test instead of stalling it.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ToolRun
{
    bool finished = false; // started, ended by itself within the time and not by a crash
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
    result.finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs) &&
                      process.exitStatus() == QProcess::NormalExit;
    if (!result.finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

} // namespace testsupport
