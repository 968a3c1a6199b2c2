#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// The command-line program: generate, check and build a project where there is
// no window (CI, ssh, a machine without a display). Needs a QCoreApplication;
// returns the program's exit code.
int runCommandLine(const QStringList &arguments);

// The first line at which a CMakeLists.txt differs from the text the generator
// would write, each line as it stands with its line feed (the last line of a
// file may lack one). A side that has ended has no line there. The time stamp line counts as equal
// whenever both sides hold a time stamp in it: a file generated a second ago is still the
// project's.
struct LineDifference
{
    int lineNumber = 0; // from 1
    std::optional<QByteArray> expected;
    std::optional<QByteArray> found;
};

std::optional<LineDifference> firstDifference(const QByteArray &expected, const QByteArray &found);
