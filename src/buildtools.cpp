#include "buildtools.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

QString toolText(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

QString waitSeconds(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

ToolProcess::ToolProcess(const QString &program, const QStringList &arguments,
                         const QString &workingDirectory, QObject *parent)
    : QObject(parent)
{
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    connect(&process, &QProcess::readyReadStandardOutput, this, &ToolProcess::standardOutputReady);
    connect(&process, &QProcess::readyReadStandardError, this, &ToolProcess::standardErrorReady);
}

void ToolProcess::setEnvironment(const QProcessEnvironment &environment)
{
    process.setProcessEnvironment(environment);
}

void ToolProcess::start()
{
    process.start(QIODevice::ReadWrite);
}

ToolOutcome ToolProcess::waitForOutcome(int timeoutMs)
{
    ToolOutcome outcome;
    const bool ended = process.waitForFinished(timeoutMs);
    if (!ended && process.error() == QProcess::FailedToStart) {
        outcome.status = ToolOutcome::FailedToStart;
        return outcome;
    }
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(-1);
        outcome.status = ToolOutcome::TimedOut;
        return outcome;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        outcome.status = ToolOutcome::Crashed;
        return outcome;
    }
    outcome.exitCode = process.exitCode();
    return outcome;
}

QString ToolProcess::takeStandardOutput()
{
    return toolText(process.readAllStandardOutput());
}

QString ToolProcess::takeStandardError()
{
    return toolText(process.readAllStandardError());
}

BuildFolderState inspectBuildFolder(const QString &path)
{
    const QFileInfo info(path);
    // A link is judged before existence: a dangling one "does not exist" but
    // is still the user's, and removing through a live one would reach
    // whatever it points at.
    if (info.isSymLink())
        return BuildFolderState::Foreign;
    if (!info.exists())
        return BuildFolderState::Missing;
    if (!info.isDir())
        return BuildFolderState::Foreign;
    const QDir dir(path);
    if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return BuildFolderState::Empty;
    const QFileInfo cache(dir.filePath(QStringLiteral("CMakeCache.txt")));
    const QFileInfo cmakeFiles(dir.filePath(QStringLiteral("CMakeFiles")));
    if ((cache.isFile() && !cache.isSymLink()) || (cmakeFiles.isDir() && !cmakeFiles.isSymLink()))
        return BuildFolderState::BuildTree;
    return BuildFolderState::Foreign;
}

BuildFolderReset resetBuildFolder(const QString &path)
{
    const BuildFolderState state = inspectBuildFolder(path);
    if (state == BuildFolderState::Foreign)
        return BuildFolderReset::Refused;
    if (state != BuildFolderState::Missing)
        QDir(path).removeRecursively();
    QDir().mkpath(path);
    return state == BuildFolderState::Missing ? BuildFolderReset::Created
                                              : BuildFolderReset::Replaced;
}

QProcessEnvironment parallelBuildEnvironment(QProcessEnvironment environment)
{
    const QString key = QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL");
    if (!environment.contains(key))
        environment.insert(key, QString::number(QThread::idealThreadCount()));
    return environment;
}

QString toolFailureText(const QString &program, const QString &productName,
                        const ToolOutcome &outcome, int timeoutMs)
{
    switch (outcome.status) {
    case ToolOutcome::FailedToStart:
        return QStringLiteral("无法启动 ") + program + QStringLiteral("，请确认已安装 ") +
               productName + QStringLiteral(" 并且 ") + program + QStringLiteral(" 在 PATH 中");
    case ToolOutcome::TimedOut:
        return program + QStringLiteral(" 运行超时（") + waitSeconds(timeoutMs) +
               QStringLiteral(" 秒），已终止");
    case ToolOutcome::Crashed:
        return program + QStringLiteral(" 异常退出");
    case ToolOutcome::Finished:
        break;
    }
    return QString();
}
