#pragma once

#include <QString>

class BuildPipeline;

// What a finished build comes to, decided once for everything that shows it:
// the window's output dialog and status bar, and the command line's exit code.
struct BuildVerdict
{
    enum Kind
    {
        Succeeded,
        Failed,
        Stopped
    };
    Kind kind = Succeeded;
    // Why it failed, in the user's words; empty otherwise.
    QString failure;
    // A failure in the user's words, for a report of its own (the generate
    // command's box); for a configure that cmake failed, the end of cmake's
    // complaint, which names the error.
    QString report;
    // What a command exits with: 0, make's own exit code, or 1.
    int exitCode = 0;
};

BuildVerdict verdictOf(const BuildPipeline &pipeline);
