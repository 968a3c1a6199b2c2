#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QTextDecoder;

// How a run of an external tool ended. A tool that never started, or that was
// ended because it outlived its wait or was stopped, has no exit code worth
// reading: Qt reports 0 for it, which must not pass for success.
struct ToolOutcome
{
    enum Status
    {
        Finished,
        FailedToStart,
        TimedOut,
        Crashed,
        Stopped
    };
    Status status = Finished;
    int exitCode = 0; // only meaningful when status is Finished

    bool succeeded() const { return status == Finished && exitCode == 0; }
};

// A tool by the name the search path finds it under and the name the install
// advice uses.
struct BuildTool
{
    const char *program;
    const char *productName;
};
extern const BuildTool cmakeTool;
extern const BuildTool makeTool;

// How long the build commands wait for their tools before ending them, and how
// long an ended tool may take to go after SIGTERM before it gets SIGKILL.
struct BuildTimeouts
{
    int generateCmakeMs = 10000;
    int compileCmakeMs = 30000;
    int makeMs = 300000;
    int stopGraceMs = 3000;
};

// A wait in milliseconds as the seconds shown to the user ("10", "1.5").
QString secondsText(int milliseconds);

// Tool output as text, one decoder per stream: a UTF-8 character whose bytes
// arrive in two reads stays one character, and a NUL byte is dropped alone
// instead of cutting off what follows it.
class ToolTextDecoder
{
public:
    ToolTextDecoder();
    ~ToolTextDecoder();
    QString decode(QByteArray bytes);
    // A new stream begins: nothing of the last one's is held over.
    void reset();

private:
    std::unique_ptr<QTextDecoder> decoder;
};

// The last lines of a text that may grow without bound: a tool that floods
// its output must not take the program's memory with it.
class BoundedText
{
public:
    explicit BoundedText(int maxLines = 20000);
    void append(const QString &text);
    // The kept lines, after one line that says how many were dropped, if any.
    QString text() const;

private:
    int maxLines;
    int lineCount = 0; // line feeds in kept
    qint64 dropped = 0;
    QString kept;
};

// The line that stands for the lines a view or a capture left out.
QString droppedLinesText(qint64 count);

// One run of a command-line tool, started by name through the search path in
// a process group of its own, so that ending it ends everything it started:
// make's compilers and the inner cmake --build of the debug target included.
// Runs asynchronously: ended() follows every start exactly once.
class ToolProcess : public QProcess
{
    Q_OBJECT

public:
    explicit ToolProcess(QObject *parent = nullptr);
    // A tool still running is ended with its whole group before it goes.
    ~ToolProcess() override;

    void startTool(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory, const QProcessEnvironment &environment,
                   int timeoutMs, int stopGraceMs);
    // Ends the tool's whole group: SIGTERM, then SIGKILL after the grace.
    void stop();
    ToolOutcome outcome() const { return result; }

signals:
    void ended();

protected:
    void setupChildProcess() override;

private:
    void endGroup(ToolOutcome::Status reason);
    void signalGroup(int signalNumber) const;
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onSweep();
    bool groupIsAlive() const;

    // How long an ended tool's group may take to go after SIGKILL before its
    // end is told anyway (a process stuck in the kernel cannot be waited for).
    static constexpr int sweepLimitMs = 5000;
    QTimer deadline;
    QTimer grace;
    QTimer sweep;
    QElapsedTimer sweepClock;
    qint64 group = 0;
    int timeoutMs = 0;
    ToolOutcome::Status endReason = ToolOutcome::Finished;
    ToolOutcome result;
};

// What is in the folder a configure step is about to replace.
enum class BuildFolderState
{
    Missing,
    Empty,
    BuildTree, // holds CMakeCache.txt or CMakeFiles/
    Foreign,   // anything else: the user's files, a plain file, a symbolic link
};

BuildFolderState inspectBuildFolder(const QString &path);

// Prepares an empty build folder. Only a folder that is empty or a CMake build
// tree is removed first; anything else is left exactly as it is and Refused.
// A removal that fails part-way, or a folder with another file system mounted
// inside it (which is never entered), is NotRemoved.
enum class BuildFolderReset
{
    Created,
    Replaced,
    Refused,
    NotRemoved
};

BuildFolderReset resetBuildFolder(const QString &path);

// Why a build folder could not be prepared, in the user's words; empty when it
// could.
QString buildFolderFailureText(BuildFolderReset reset, const QString &path);

// The tools' arguments: cmake configures the project in the parent folder for
// the build type (none for the generate command's configure, an empty type);
// make builds the generated target named after the build type.
QStringList cmakeArguments(const QString &buildType);
QStringList makeArguments(const QString &buildType);

// The environments the tools run in, from the user's own: what a user has set,
// even to an empty value, is kept.
// cmake: the project's compiler as CC, so that CMake identifies and checks the
// compiler it will use; ccache as the launcher of a new build tree when it is
// installed (in its depend mode, unless the user says otherwise);
// compile_commands.json for editors.
QProcessEnvironment cmakeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                     bool ccacheInstalled);
// make: the same, since the debug and release targets configure again, and
// the core count for their inner "cmake --build", which builds on one core
// unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
QProcessEnvironment makeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                    bool ccacheInstalled, int cores);
// Whether ccache is on the environment's search path.
bool ccacheInstalled(const QProcessEnvironment &environment);

// Why a run gave no usable result, in the user's words ("cmake 异常退出");
// empty for a tool that finished, whatever its exit code.
QString toolFailureText(const BuildTool &tool, const ToolOutcome &outcome, int timeoutMs);
