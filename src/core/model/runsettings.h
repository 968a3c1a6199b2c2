#pragma once

#include <QString>

// How the built program is run, as the user typed it: its arguments (split
// as a shell splits them when it runs), the folder it runs in (the project
// folder when empty; a relative one is taken from there) and a command put
// before it, for a program of another machine ("qemu-aarch64 -L
// /usr/aarch64-linux-gnu").
struct RunSettings
{
    QString arguments;
    QString workingDirectory;
    QString runner;

    bool operator==(const RunSettings &other) const
    {
        return arguments == other.arguments && workingDirectory == other.workingDirectory &&
               runner == other.runner;
    }
    bool operator!=(const RunSettings &other) const { return !(*this == other); }
};
