#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

// How a run of an external tool ended. A tool that never started, or that was
// ended because it outlived its wait or was stopped, has no exit code worth
// reading: Qt reports 0 for it, which must not pass for success. Only a
// caller's own bounded wait ends a tool for its time (TimedOut): a ToolProcess
// runs until it ends or is stopped.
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
    int exitCode = 0;     // only meaningful when status is Finished
    int signalNumber = 0; // the signal that ended a Crashed tool

    bool succeeded() const { return status == Finished && exitCode == 0; }
};

// One run of a command-line tool, started by name through the search path in
// a process group of its own, so that ending it ends everything it started:
// make's compilers and the inner cmake --build of the debug target included.
// Runs asynchronously, for as long as the tool takes: no time limit ends it,
// only stop() and the end of its object. ended() follows every start exactly
// once.
class ToolProcess : public QProcess
{
    Q_OBJECT

public:
    explicit ToolProcess(QObject *parent = nullptr);
    // A tool still running is ended with its whole group before it goes.
    ~ToolProcess() override;

    void startTool(const QString &program, const QStringList &arguments,
                   const QString &workingDirectory, const QProcessEnvironment &environment);
    // Ends the tool's whole group: SIGTERM, then SIGKILL after the grace.
    void stop();
    // The same for a caller whose wait for the tool has run out (TimedOut).
    void endForTime();
    // Sends the signal to the tool's whole group, as a terminal sends the
    // user's Ctrl+C to a job.
    void signalGroup(int signalNumber) const;
    ToolOutcome outcome() const { return result; }
    // A tool that reads what the user types keeps its standard input open
    // after the start; set before startTool().
    void keepInputOpen() { inputStaysOpen = true; }

signals:
    void ended();

protected:
    void setupChildProcess() override;

private:
    void endGroup(ToolOutcome::Status reason);
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onSweep();
    bool groupIsAlive() const;

    // How long a stopped tool's group may take to go after SIGTERM before it
    // gets SIGKILL.
    static constexpr int stopGraceMs = 3000;
    // How long an ended tool's group may take to go after SIGKILL before its
    // end is told anyway (a process stuck in the kernel cannot be waited for).
    static constexpr int sweepLimitMs = 5000;
    QTimer grace;
    QTimer sweep;
    QElapsedTimer sweepClock;
    qint64 group = 0;
    ToolOutcome::Status endReason = ToolOutcome::Finished;
    ToolOutcome result;
    bool inputStaysOpen = false;
};
