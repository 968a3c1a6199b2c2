#pragma once

#include "core/platform/filehandle.h"

#include <QByteArray>
#include <QString>

// The low-level steps that every writer of a file shares.

// A new file beside name in folder, made afresh with mode 0600 so that nobody
// else can read what is written into it before its owner and mode are set:
// never one that someone else put there. Its name goes to temporaryName.
FileHandle createTemporaryFile(int folder, const QByteArray &name, QByteArray &temporaryName);

// Every byte written, or the system's reason why not (an errno). A write
// cut short sets no error of its own; writing the rest again makes the system
// name the cause (a full disk, a size limit).
int writeAll(int file, const char *data, qint64 size);
inline int writeAll(int file, const QByteArray &bytes)
{
    return writeAll(file, bytes.constData(), bytes.size());
}

// The file's data on disk; 0 or an errno. A full disk may only show here.
int syncFile(int file);

// The system's own description of an errno.
QString systemErrorText(int error);
