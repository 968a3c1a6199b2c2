#include "buildtools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTextDecoder>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

const BuildTool cmakeTool{"cmake", "CMake"};
const BuildTool makeTool{"make", "make"};

QString secondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

ToolTextDecoder::ToolTextDecoder() : decoder(QTextCodec::codecForName("UTF-8")->makeDecoder()) {}

ToolTextDecoder::~ToolTextDecoder() = default;

QString ToolTextDecoder::decode(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    return decoder->toUnicode(bytes);
}

void ToolTextDecoder::reset()
{
    decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
}

BoundedText::BoundedText(int maxLines) : maxLines(maxLines) {}

void BoundedText::append(const QString &text)
{
    kept += text;
    lineCount += text.count(QLatin1Char('\n'));
    // Trimmed in steps of a tenth, so that a steady flood costs one copy per
    // many appends rather than one per append.
    if (lineCount <= maxLines + maxLines / 10)
        return;
    int cut = 0;
    while (lineCount > maxLines) {
        cut = kept.indexOf(QLatin1Char('\n'), cut) + 1;
        --lineCount;
        ++dropped;
    }
    kept.remove(0, cut);
}

QString BoundedText::text() const
{
    if (dropped == 0)
        return kept;
    return droppedLinesText(dropped) + QLatin1Char('\n') + kept;
}

QString droppedLinesText(qint64 count)
{
    return QStringLiteral("⚠️ 输出过长，已省略前面的 ") + QString::number(count) +
           QStringLiteral(" 行");
}

ToolProcess::ToolProcess(QObject *parent) : QProcess(parent)
{
    deadline.setSingleShot(true);
    grace.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this] { endGroup(ToolOutcome::TimedOut); });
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
        deadline.stop();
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
    if (!waitForFinished(grace.interval() > 0 ? grace.interval() : 3000)) {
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
                            const QString &workingDirectory, const QProcessEnvironment &environment,
                            int timeout, int stopGraceMs)
{
    timeoutMs = timeout;
    grace.setInterval(stopGraceMs);
    setProgram(program);
    setArguments(arguments);
    setWorkingDirectory(workingDirectory);
    setProcessEnvironment(environment);
    deadline.start(timeoutMs);
    // Read-write, as the build commands have always started their tools: the
    // tool's standard input is a pipe from this program, never the terminal
    // the program was started from. Nothing is ever written to it; closing it
    // at once gives a tool that reads its input end-of-file instead of a wait
    // for a user who cannot answer.
    start(QIODevice::ReadWrite);
    closeWriteChannel();
}

void ToolProcess::stop()
{
    endGroup(ToolOutcome::Stopped);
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
    deadline.stop();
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
    deadline.stop();
    grace.stop();
    if (endReason != ToolOutcome::Finished) {
        result.status = endReason;
        // The tool is gone; what it started, and what ignored SIGTERM, goes
        // now, and the end is told only once nothing of the group runs.
        signalGroup(SIGKILL);
        sweepClock.start();
        sweep.start();
        return;
    }
    result.status =
        exitStatus == QProcess::CrashExit ? ToolOutcome::Crashed : ToolOutcome::Finished;
    if (result.status == ToolOutcome::Finished)
        result.exitCode = exitCode;
    emit ended();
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

namespace {

// Where a folder lies: its device and, where the kernel tells, its mount, so
// that a bind mount of the same file system counts as another place too.
struct Mount
{
    dev_t device = 0;
    quint64 mountId = 0;
    bool operator!=(const Mount &other) const
    {
        return device != other.device || mountId != other.mountId;
    }
};

bool mountOf(const QByteArray &path, Mount &mount)
{
    struct statx status;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID,
                &status) != 0)
        return false;
    mount.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    mount.mountId = (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
    return true;
}

// Calls visit(path, isFolder) for every entry below folder, children before
// their folder, without following links; false as soon as an entry cannot be
// read or visit says so. A folder on another mount is never entered.
template <typename Visit> bool walkFolder(const QByteArray &folder, const Mount &home, Visit visit)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray child = folder + '/' + name;
        struct stat status;
        if (::lstat(child.constData(), &status) != 0) {
            ok = false;
            break;
        }
        const bool isFolder = S_ISDIR(status.st_mode);
        Mount mount;
        if (isFolder && (!mountOf(child, mount) || mount != home)) {
            ok = false;
            break;
        }
        ok = (!isFolder || walkFolder(child, home, visit)) && visit(child, isFolder);
    }
    ::closedir(dir);
    return ok;
}

// Removes a build folder with its contents. Nothing is removed when another
// file system is mounted anywhere inside: emptying it would destroy what does
// not belong to the build.
bool removeBuildFolder(const QString &path)
{
    const QByteArray root = QFile::encodeName(path);
    Mount home;
    if (!mountOf(root, home))
        return false;
    const auto nothing = [](const QByteArray &, bool) { return true; };
    if (!walkFolder(root, home, nothing))
        return false;
    const auto remove = [](const QByteArray &child, bool isFolder) {
        return (isFolder ? ::rmdir(child.constData()) : ::unlink(child.constData())) == 0;
    };
    return walkFolder(root, home, remove) && ::rmdir(root.constData()) == 0;
}

} // namespace

BuildFolderReset resetBuildFolder(const QString &path)
{
    const BuildFolderState state = inspectBuildFolder(path);
    if (state == BuildFolderState::Foreign)
        return BuildFolderReset::Refused;
    if (state != BuildFolderState::Missing && !removeBuildFolder(path))
        return BuildFolderReset::NotRemoved;
    if (!QDir().mkpath(path))
        return BuildFolderReset::NotRemoved;
    return state == BuildFolderState::Missing ? BuildFolderReset::Created
                                              : BuildFolderReset::Replaced;
}

QString buildFolderFailureText(BuildFolderReset reset, const QString &path)
{
    switch (reset) {
    case BuildFolderReset::Refused:
        return QStringLiteral("build 目录不是 CMake 构建目录，为避免删除其中的文件已停止：") + path;
    case BuildFolderReset::NotRemoved:
        return QStringLiteral("无法删除旧 build 目录：") + path;
    case BuildFolderReset::Created:
    case BuildFolderReset::Replaced:
        break;
    }
    return QString();
}

QStringList cmakeArguments(const QString &buildType)
{
    if (buildType.isEmpty())
        return {QStringLiteral("..")};
    return {QStringLiteral("-DCMAKE_BUILD_TYPE=") + buildType, QStringLiteral("..")};
}

QStringList makeArguments(const QString &buildType)
{
    return {buildType.toLower()};
}

namespace {

void insertUnlessSet(QProcessEnvironment &environment, const QString &key, const QString &value)
{
    if (!environment.contains(key))
        environment.insert(key, value);
}

} // namespace

QProcessEnvironment cmakeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                     bool ccacheInstalled)
{
    if (!compilerPath.isEmpty())
        environment.insert(QStringLiteral("CC"), compilerPath);
    if (ccacheInstalled && !environment.contains(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"))) {
        environment.insert(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"), QStringLiteral("ccache"));
        // The cache's depend mode reads the compiler's own dependency file
        // instead of running the preprocessor once more on every miss, which
        // costs a cold compile almost half again on small files.
        if (!environment.contains(QStringLiteral("CCACHE_NODEPEND")))
            insertUnlessSet(environment, QStringLiteral("CCACHE_DEPEND"), QStringLiteral("1"));
    }
    insertUnlessSet(environment, QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS"),
                    QStringLiteral("ON"));
    return environment;
}

QProcessEnvironment makeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                    bool ccacheInstalled, int cores)
{
    environment = cmakeEnvironment(std::move(environment), compilerPath, ccacheInstalled);
    insertUnlessSet(environment, QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"),
                    QString::number(cores));
    return environment;
}

bool ccacheInstalled(const QProcessEnvironment &environment)
{
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return !QStandardPaths::findExecutable(QStringLiteral("ccache"), path).isEmpty();
}

QString toolFailureText(const BuildTool &tool, const ToolOutcome &outcome, int timeoutMs)
{
    const QString program = QLatin1String(tool.program);
    switch (outcome.status) {
    case ToolOutcome::FailedToStart:
        return QStringLiteral("无法启动 ") + program + QStringLiteral("，请确认已安装 ") +
               QLatin1String(tool.productName) + QStringLiteral(" 并且 ") + program +
               QStringLiteral(" 在 PATH 中");
    case ToolOutcome::TimedOut:
        return program + QStringLiteral(" 运行超时（") + secondsText(timeoutMs) +
               QStringLiteral(" 秒），已终止");
    case ToolOutcome::Crashed:
        return program + QStringLiteral(" 异常退出");
    case ToolOutcome::Finished:
    case ToolOutcome::Stopped:
        break;
    }
    return QString();
}
