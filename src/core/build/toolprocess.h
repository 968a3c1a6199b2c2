#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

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
