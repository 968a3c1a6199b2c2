#pragma once

#include "core/pipeline/runend.h"
#include "core/pipeline/runtimereportparser.h"
#include "core/pipeline/tooloutput.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class ProblemModel;
class ToolProcess;

// What to run: the built program with the user's arguments, behind a runner
// (an emulator, "qemu-aarch64 -L /usr/aarch64-linux-gnu") when one is set,
// in the working folder. No shell ever sees the arguments.
struct RunCommand
{
    QString program;
    QStringList arguments;
    QStringList runner; // the runner's own words, put before the program
    QString workingDirectory;
    // Where the project's sources are: a report's first frame in there is its
    // place. The working folder when empty.
    QString projectDirectory;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// One run of the user's program, in a process group of its own, so that a
// stop ends whatever the program started as well. Runs asynchronously; the
// end is told once, by finished(), also for a program that never started.
class RunSession : public QObject
{
    Q_OBJECT

public:
    enum class Streams
    {
        // The program's output, standard error into standard output so that
        // their order is kept, arrives as output(); its input is sendLine().
        Captured,
        // The program uses this program's own standard input, output and
        // error (and its terminal, if it has one): the command line's run.
        Inherited
    };

    explicit RunSession(QObject *parent = nullptr);
    // A program still running is ended with its group.
    ~RunSession() override;

    void start(const RunCommand &command, Streams streams = Streams::Captured);
    bool isRunning() const { return running; }

    // The line and a line feed go to the program's standard input, and into
    // the output where a terminal would echo them.
    void sendLine(const QString &line);
    // The program reads end-of-file from now on, as after Ctrl+D.
    void closeInput();
    bool isInputOpen() const { return running && inputOpen; }

    // Ends the program's whole group: SIGTERM, then SIGKILL after a grace.
    void stop();
    // Sends the signal to the program's whole group (the command line's
    // Ctrl+C or a SIGTERM that it was sent), and nothing more: how the
    // program ends is its own.
    void forwardSignal(int signalNumber);

    RunEnd end() const { return ending; }
    // What the program reported about itself in its captured output
    // (sanitizers, failed assertions), complete once it has ended. Whoever
    // shows it may take it as a child.
    ProblemModel *problems() const;
    // Output lines so far, as the problems count them: the line the next
    // output() starts on or goes on with.
    qint64 outputLineCount() const;
    // The command as it was started: the runner's program or the program.
    QString startedProgram() const { return executable; }

signals:
    // Output as it arrives, gathered for a little less than a frame; the
    // problems in it are found right after.
    void output(const QString &text);
    void finished();

private:
    void read();
    void flush();
    void onEnded();
    void finishNotStarted(const QString &reason);
    void publishProblems();

    QPointer<ToolProcess> process;
    ToolTextDecoder decoder;
    QString pending;
    std::unique_ptr<RuntimeReportParser> reports;
    QPointer<ProblemModel> problemModel;
    QTimer flushTimer;
    QString executable;
    RunEnd ending;
    bool running = false;
    bool inputOpen = false;
    bool tookTerminal = false;
};
