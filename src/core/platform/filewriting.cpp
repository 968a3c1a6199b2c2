/*
 * Thin wrappers over the system calls for writing a file, which report failure as an errno value
 * or, for a new file, as a closed handle with errno left set.
 */
#include "core/platform/filewriting.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>

FileHandle createTemporaryFile(int folder, const QByteArray &name, QByteArray &temporaryName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", QRandomGenerator::global()->generate());
        temporaryName = name + suffix;
        FileHandle file(::openat(folder, temporaryName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // Only a name already taken is worth another suffix; any other failure would repeat, so it
        // goes straight back.
        if (file.isOpen() || errno != EEXIST)
            return file;
    }
    return FileHandle();
}

int writeAll(int file, const char *data, qint64 size)
{
    size_t left = size_t(size);
    while (left > 0) {
        const ssize_t written = ::write(file, data, left);
        // Interrupted before a byte was written: data and left still hold, so the same call is
        // repeated.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= size_t(written);
    }
    return 0;
}

int syncFile(int file)
{
    return ::fsync(file) == 0 ? 0 : errno;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
