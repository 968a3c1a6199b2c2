#pragma once

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How a run of an external tool ended. A tool that never started, or that was
// killed because it outlived its wait, has no exit code worth reading: Qt
// reports 0 for it, which must not pass for success.
struct ToolOutcome
{
    enum Status
    {
        Finished,
        FailedToStart,
        TimedOut,
        Crashed
    };
    Status status = Finished;
    int exitCode = 0; // only meaningful when status is Finished

    bool succeeded() const { return status == Finished && exitCode == 0; }
};

// Tool output as text: UTF-8, cut at the first NUL byte.
QString toolText(const QByteArray &bytes);

// A wait in milliseconds as the seconds shown to the user ("10", "1.5").
QString waitSeconds(int milliseconds);

// One run of a command-line tool, started by name through the search path.
// The waits block the calling thread; output arrives through the two ready
// signals while waitForOutcome runs, or stays buffered for the take functions.
class ToolProcess : public QObject
{
    Q_OBJECT

public:
    ToolProcess(const QString &program, const QStringList &arguments,
                const QString &workingDirectory, QObject *parent = nullptr);

    void setEnvironment(const QProcessEnvironment &environment);
    void start();
    // Waits at most timeoutMs for the tool to end; a tool still running then
    // is killed, so nothing outlives the command that started it.
    ToolOutcome waitForOutcome(int timeoutMs);

    QString takeStandardOutput();
    QString takeStandardError();

signals:
    void standardOutputReady();
    void standardErrorReady();

private:
    QProcess process;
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
enum class BuildFolderReset
{
    Created,
    Replaced,
    Refused
};

BuildFolderReset resetBuildFolder(const QString &path);

// The environment for make: the generated debug and release targets run
// "cmake --build", which builds on one core unless CMAKE_BUILD_PARALLEL_LEVEL
// says otherwise. A value the user has set is kept.
QProcessEnvironment parallelBuildEnvironment(
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());

// Why a run gave no usable result, in the user's words ("cmake 异常退出");
// empty for a tool that finished, whatever its exit code. productName is how
// the install advice names the tool ("CMake").
QString toolFailureText(const QString &program, const QString &productName,
                        const ToolOutcome &outcome, int timeoutMs);
