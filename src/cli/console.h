#pragma once

#include <QString>

#include <unistd.h>

// Standard output and standard error, written through at once: a build's
// output has to reach a terminal or a CI log as it happens, not when a buffer
// fills. A write that fails means nobody reads the stream any more.
class Console
{
public:
    enum Stream
    {
        Out,
        Err
    };

    bool write(Stream stream, const QString &text);

    // One of the program's own pieces, on lines of its own as in the window's
    // output dialog, also after a tool's unfinished line.
    bool line(Stream stream, const QString &text);

private:
    struct State
    {
        int fd;
        bool atLineStart;
    };
    State streams[2] = {{STDOUT_FILENO, true}, {STDERR_FILENO, true}};
};
