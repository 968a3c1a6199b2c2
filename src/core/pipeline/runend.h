#pragma once

#include <QString>

// How a run of the user's program ended, for the last line of its output and
// the command line's exit code.
struct RunEnd
{
    enum Kind
    {
        Exited,
        Signalled,  // a signal ended it: a crash, or a kill from outside
        NotStarted, // the program or its runner could not be started
        Stopped     // the user stopped it
    };
    Kind kind = Exited;
    int exitCode = 0;     // for Exited
    int signalNumber = 0; // for Signalled
    // For NotStarted: what could not be started, and why.
    QString program;
    QString reason;
    // The system cannot run the file itself ("exec format error"): a program
    // built for another machine, which wants a runner.
    bool wrongFormat = false;
};

// The line that tells the end ("✅ 程序已退出，退出码：0", "💥 程序崩溃：
// SIGSEGV（信号 11，段错误）" for a crash, "⚠️ 程序被信号结束：SIGINT…" for a
// signal sent to it, "❌ 无法启动 …"), with a hint to set a runner for a
// program of another machine; whether that end is a failure.
QString runEndText(const RunEnd &end);
bool isRunFailure(const RunEnd &end);
// What a command exits with for the run, as a shell reports it: the
// program's own code, 128 + the signal, 127 for one that did not start.
int runExitStatus(const RunEnd &end);
// "SIGSEGV" for 11; "信号 N" for one without a name.
QString signalName(int signalNumber);
