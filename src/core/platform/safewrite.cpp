#include "core/platform/safewrite.h"

#include "core/platform/filehandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SafeWriteResult failure(SafeWriteResult::Status status, int error = 0)
{
    SafeWriteResult result;
    result.status = status;
    if (error != 0)
        result.errorString = systemError(error);
    return result;
}

// What stands at a name in a folder, opened without following a link and
// without waiting on a FIFO.
struct Existing
{
    bool present = false;
    FileHandle file; // closed for a link or what may not be opened
    struct stat status = {};
};

Existing lookAt(int folder, const char *name)
{
    Existing existing;
    existing.file = FileHandle(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (existing.file.isOpen())
        existing.present = ::fstat(existing.file.get(), &existing.status) == 0;
    else
        existing.present =
            ::fstatat(folder, name, &existing.status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
    return existing;
}

bool allowed(const Existing &existing, const ReplaceCheck &mayReplace)
{
    if (!mayReplace)
        return true;
    if (!existing.present)
        return mayReplace(-1);
    return existing.file.isOpen() && mayReplace(existing.file.get());
}

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The temporary file beside the target, created afresh: never one that
// someone else put there.
FileHandle createTemporary(int folder, const QByteArray &name, QByteArray &temporaryName)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", QRandomGenerator::global()->generate());
        temporaryName = name + suffix;
        FileHandle file(::openat(folder, temporaryName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.isOpen() || errno != EEXIST)
            return file;
    }
    return FileHandle();
}

// Every byte on disk, or the system's reason why not. A write cut short
// sets no error of its own; writing the rest again makes the system name the
// cause (a full disk, a size limit).
int writeEverything(int file, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(file, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return ENOSPC;
        data += written;
        left -= size_t(written);
    }
    // A full disk may only show when the data is flushed.
    return ::fsync(file) == 0 ? 0 : errno;
}

enum class Placed
{
    Done,
    Refused,
    Failed,
    Again // what stood at the path changed meanwhile: decide anew
};

// Puts the temporary file in place of what stands at the path now, re-judged
// on the very file that the rename replaces.
Placed putInPlace(int folder, const QByteArray &temporary, const QByteArray &name,
                  const ReplaceCheck &mayReplace, int &error)
{
    const Existing now = lookAt(folder, name.constData());
    if (!allowed(now, mayReplace))
        return Placed::Refused;
    if (!now.present) {
        // Fails rather than replaces if anything, a link included, has
        // appeared at the path since it was found missing.
        if (::renameat2(folder, temporary.constData(), folder, name.constData(),
                        RENAME_NOREPLACE) == 0)
            return Placed::Done;
        if (errno == EEXIST)
            return Placed::Again;
        if (errno != EINVAL && errno != ENOSYS) {
            error = errno;
            return Placed::Failed;
        }
    } else if (mayReplace) {
        // Exchanged rather than replaced, so that what was replaced can be
        // told apart from what was judged, and put back if it is not the same.
        if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE) ==
            0) {
            struct stat replaced;
            if (::fstatat(folder, temporary.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                sameFile(replaced, now.status)) {
                ::unlinkat(folder, temporary.constData(), 0);
                return Placed::Done;
            }
            ::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE);
            return Placed::Again;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            error = errno;
            return Placed::Failed;
        }
    }
    // A file system without the exchanging renames: a plain rename, which
    // still replaces a link rather than writing through it.
    if (::renameat(folder, temporary.constData(), folder, name.constData()) == 0)
        return Placed::Done;
    error = errno;
    return Placed::Failed;
}

} // namespace

SafeWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    const ReplaceCheck &mayReplace)
{
    const QFileInfo info(path);
    const FileHandle folder(::open(QFile::encodeName(info.absolutePath()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return failure(SafeWriteResult::OpenFailed, errno);
    const QByteArray name = QFile::encodeName(info.fileName());

    struct stat previous = {};
    bool present = false;
    {
        const Existing before = lookAt(folder.get(), name.constData());
        if (!allowed(before, mayReplace))
            return failure(SafeWriteResult::Refused);
        previous = before.status;
        present = before.present;
    }
    const bool replacingFile = present && S_ISREG(previous.st_mode);
    if (present && S_ISDIR(previous.st_mode))
        return failure(SafeWriteResult::OpenFailed, EISDIR);
    // A file that this user may not write is not replaced by one that it may,
    // even where the folder would allow the rename.
    if (replacingFile && ::faccessat(folder.get(), name.constData(), W_OK, AT_EACCESS) != 0)
        return failure(SafeWriteResult::OpenFailed, errno);

    QByteArray temporary;
    FileHandle file = createTemporary(folder.get(), name, temporary);
    if (!file.isOpen())
        return failure(SafeWriteResult::OpenFailed, errno);
    int error = writeEverything(file.get(), bytes);
    // The old file's bits exactly, set after the last write: the system clears
    // set-user-ID and set-group-ID when an unprivileged process writes to a file.
    if (error == 0 && replacingFile && ::fchmod(file.get(), previous.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::close(file.release()) != 0)
        error = errno;

    Placed placed = Placed::Failed;
    for (int attempt = 0; error == 0 && attempt < 3; ++attempt) {
        placed = putInPlace(folder.get(), temporary, name, mayReplace, error);
        if (placed != Placed::Again)
            break;
    }
    if (placed == Placed::Done)
        return SafeWriteResult();
    ::unlinkat(folder.get(), temporary.constData(), 0);
    if (placed == Placed::Refused || placed == Placed::Again)
        return failure(SafeWriteResult::Refused);
    return failure(SafeWriteResult::WriteFailed, error);
}
