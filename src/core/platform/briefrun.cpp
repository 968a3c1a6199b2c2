/*
 * Runs a command to its end on the calling thread and sorts how it ended into a status.
 */
#include "core/platform/briefrun.h"

#include <QProcess>

BriefRun runBriefly(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment, int timeoutMs, bool mergeErrors)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (mergeErrors)
        process.setProcessChannelMode(QProcess::MergedChannels);
    else
        process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    BriefRun run;
    // The limit counts for the start and again for the finish, so 2000 may block for nearly 4000
    // ms.
    if (!process.waitForStarted(timeoutMs)) {
        run.status = BriefRun::FailedToStart;
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        run.status = BriefRun::TimedOut;
        return run;
    }
    // Read before the exit status is judged: a crashed run still hands over what it printed, a
    // timed-out one nothing.
    run.output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::CrashExit) {
        run.status = BriefRun::Crashed;
        return run;
    }
    run.exitCode = process.exitCode();
    return run;
}
