#pragma once

#include "core/platform/safewrite.h"

#include <QByteArray>
#include <QString>

// Writes an output that the user pointed somewhere (a log for CI, a report):
// what stands at the path decides how.
// - A FIFO or a character device (/dev/null, a terminal) is written in place,
//   as a shell's redirection would; so is whatever /dev/stdout, /dev/fd/N or
//   /proc/PID/fd/N stands for, a pipe or an open file (appended to).
// - A link is followed; its target is written as this list says.
// - Only a regular file, or nothing, is replaced, in one step by a rename
//   (writeFileAtomically: owner, mode and attributes kept).
// - A folder, a block device or a socket is refused.
SafeWriteResult writeOutputFile(const QString &path, const QByteArray &bytes);
