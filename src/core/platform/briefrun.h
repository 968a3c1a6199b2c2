#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// One run of a tool that answers a question in moments (pkg-config, a
// compiler's -dumpmachine, size), waited for on the spot and ended when it
// takes longer than its time. Standard input is empty; standard error is
// dropped unless it is merged into the output.
struct BriefRun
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
    QByteArray output;

    bool succeeded() const { return status == Finished && exitCode == 0; }
};

BriefRun runBriefly(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &environment, int timeoutMs,
                    bool mergeErrors = false);
