#pragma once

#include <QString>

// The CMake target of a project: the project's name where CMake takes it as a
// target, otherwise a name made from it ("output" for no name).
QString targetName(const QString &projectName);

// Whether the program built from a project can carry the project's name as
// its file name: no "/", no backslash (which CMake reads as one), no control
// character, neither "." nor "..", at most 255 bytes in UTF-8. An empty name
// is usable: its program is called "output". generate() refuses any other.
bool isUsableProgramName(const QString &projectName);
// The error text for a name that isUsableProgramName() refuses.
QString unusableProgramNameMessage(const QString &projectName);
