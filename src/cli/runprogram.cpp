#include "cli/runprogram.h"

#include "cli/console.h"

#include "core/model/projectconfig.h"
#include "core/pipeline/programfreshness.h"
#include "core/pipeline/projectrun.h"
#include "core/pipeline/runsession.h"
#include "core/platform/terminationsignals.h"

#include <QEventLoop>
#include <QFileInfo>

int runProgram(const ProjectConfig &config, const RunRequest &request, Console &console,
               const std::function<int(const QString &buildType)> &compile)
{
    const QString projectFile = QFileInfo(request.project).absoluteFilePath();
    const ProjectRun run = projectRun(config, projectFile, request.arguments);
    if (!run.error.isEmpty()) {
        console.line(Console::Err, run.error);
        return 1;
    }

    const ProgramFreshness freshness = programFreshness(config, projectFile, request.buildType);
    if (!freshness.fresh) {
        const QString type =
            request.buildType.isEmpty() ? QStringLiteral("Debug") : request.buildType;
        console.line(Console::Err,
                     QStringLiteral("先编译 ") + type + QStringLiteral("：") + freshness.reason);
        const int built = compile(type);
        if (built != 0)
            return built;
    }
    // The program writes to the same output: what the build said goes first.
    console.drain();

    RunSession session;
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &session,
                     &RunSession::forwardSignal);
    QEventLoop loop;
    QObject::connect(&session, &RunSession::finished, &loop, &QEventLoop::quit);
    session.start(run.command, RunSession::Streams::Inherited);
    if (session.isRunning())
        loop.exec();

    const RunEnd end = session.end();
    // An exit code is the program's own to tell; a signal or a program that
    // never ran is said, as a shell says it.
    if (end.kind == RunEnd::Signalled || end.kind == RunEnd::NotStarted)
        console.line(Console::Err, runEndText(end));
    return runExitStatus(end);
}
