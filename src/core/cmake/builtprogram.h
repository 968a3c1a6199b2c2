#pragma once

#include <QByteArray>
#include <QString>

// What a build of the project made at the program's path, remembered in a
// small record among CMake's files in the build folder, so that a later build replaces a file
// there only when it is the very one an earlier build linked: an executable
// of the user's, or a tool of the system's, is never taken for it.
//
// The record names the program's path and the file's identity (device,
// inode, size and time of change): a file put there since, even with the
// same name, is another file.

// Where the record of the build folder stands.
QString builtProgramRecordPath(const QString &buildDirectory);
// Records the program now at programPath as made by the build; false when
// it or the record cannot be read or written.
bool recordBuiltProgram(const QString &buildDirectory, const QString &programPath);
// Whether the file now at programPath is the one recorded.
bool isRecordedBuiltProgram(const QString &buildDirectory, const QString &programPath);
