#pragma once

#include <QByteArray>
#include <QString>

// Whether a file or folder name, as the file system holds it, can stand in a
// generated CMakeLists.txt and on a compiler's command line: valid UTF-8
// (otherwise two names may decode to the same text, naming neither file)
// and free of what CMake or make read as syntax (";", "\", "${") or what
// splits a line (control characters such as a line feed, a tab or a CR).
bool isBuildableName(const char *name, int length);

// The name for a box: valid UTF-8 as it reads, each byte that is not as
// "\xFF", and control characters as "\n", "\t", "\r" or "\x01".
QString shownName(const QByteArray &name);
