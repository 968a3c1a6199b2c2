#include "core/platform/safewrite.h"

#include "core/platform/filehandle.h"
#include "core/platform/filemetadata.h"
#include "core/platform/filewriting.h"
#include "core/platform/inplacewrite.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool renameFlagsUnsupported = false;

std::function<void()> &beforeReplace()
{
    static std::function<void()> hook;
    return hook;
}

SafeWriteResult failure(SafeWriteResult::Status status, int error = 0)
{
    SafeWriteResult result;
    result.status = status;
    if (error != 0)
        result.errorString = systemErrorText(error);
    return result;
}

// Something else was put at the path while it was written, again and again.
SafeWriteResult changedMeanwhile()
{
    SafeWriteResult result = failure(SafeWriteResult::Refused);
    result.errorString = QStringLiteral("写入期间路径上的文件被换掉了");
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

// The same file, and unchanged since it was judged.
bool sameAsJudged(const struct stat &now, const struct stat &judged)
{
    return sameFile(now, judged) && now.st_size == judged.st_size &&
           now.st_mtim.tv_sec == judged.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == judged.st_mtim.tv_nsec;
}

int renameWithFlags(int folder, const char *from, const char *to, unsigned int flags)
{
    if (renameFlagsUnsupported) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(folder, from, folder, to, flags);
}

bool flagsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS;
}

// A file system without hard links (some FUSE and CIFS mounts).
bool linksUnsupported(int error)
{
    return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS ||
           error == EMLINK;
}

enum class Placed
{
    Done,
    Refused,
    Failed,
    Again // what stood at the path changed meanwhile: decide anew
};

// Gives the temporary file the name only while nothing stands there: a link
// fails rather than replaces. Without hard links only a plain rename is left.
Placed placeWhereNothingIs(int folder, const QByteArray &temporary, const QByteArray &name,
                           int &error)
{
    if (::linkat(folder, temporary.constData(), folder, name.constData(), 0) == 0) {
        ::unlinkat(folder, temporary.constData(), 0);
        return Placed::Done;
    }
    if (errno == EEXIST)
        return Placed::Again;
    if (!linksUnsupported(errno)) {
        error = errno;
        return Placed::Failed;
    }
    if (::renameat(folder, temporary.constData(), folder, name.constData()) == 0)
        return Placed::Done;
    error = errno;
    return Placed::Failed;
}

// Without the exchanging rename: the file at the path is moved aside first,
// so that nothing put there meanwhile is replaced, and it goes back unless it
// is the one that was judged.
Placed replaceJudgedWithoutFlags(int folder, const QByteArray &temporary, const QByteArray &name,
                                 const struct stat &judged, int &error)
{
    QByteArray aside;
    {
        // A name of its own: nobody else's file stands under it.
        const FileHandle placeholder = createTemporaryFile(folder, name, aside);
        if (!placeholder.isOpen()) {
            error = errno;
            return Placed::Failed;
        }
    }
    if (::renameat(folder, name.constData(), folder, aside.constData()) != 0) {
        const int moveError = errno;
        ::unlinkat(folder, aside.constData(), 0);
        if (moveError == ENOENT)
            return Placed::Again;
        error = moveError;
        return Placed::Failed;
    }
    struct stat moved;
    const bool judgedOne = ::fstatat(folder, aside.constData(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
                           sameAsJudged(moved, judged);
    if (judgedOne) {
        const Placed placed = placeWhereNothingIs(folder, temporary, name, error);
        // The judged file may go; when something else was put at the path
        // meanwhile, that is decided on anew.
        ::unlinkat(folder, aside.constData(), 0);
        return placed;
    }
    // Not the judged file: back under its name as it was.
    if (::linkat(folder, aside.constData(), folder, name.constData(), 0) == 0)
        ::unlinkat(folder, aside.constData(), 0);
    else if (linksUnsupported(errno))
        ::renameat(folder, aside.constData(), folder, name.constData());
    // A third file at the path meanwhile keeps it; the moved one stays beside.
    return Placed::Again;
}

// Puts the temporary file in place of what stands at the path now, re-judged
// on the very file that the rename replaces.
Placed putInPlace(int folder, const QByteArray &temporary, const QByteArray &name,
                  const ReplaceCheck &mayReplace, int &error)
{
    const Existing now = lookAt(folder, name.constData());
    if (!allowed(now, mayReplace))
        return Placed::Refused;
    if (beforeReplace())
        beforeReplace()();
    if (!now.present) {
        // Fails rather than replaces if anything, a link included, has
        // appeared at the path since it was found missing.
        if (renameWithFlags(folder, temporary.constData(), name.constData(), RENAME_NOREPLACE) == 0)
            return Placed::Done;
        if (errno == EEXIST)
            return Placed::Again;
        if (!flagsUnsupported(errno)) {
            error = errno;
            return Placed::Failed;
        }
        return placeWhereNothingIs(folder, temporary, name, error);
    }
    if (!mayReplace) {
        // Nothing to guard: a plain rename, which still replaces a link
        // rather than writing through it.
        if (::renameat(folder, temporary.constData(), folder, name.constData()) == 0)
            return Placed::Done;
        error = errno;
        return Placed::Failed;
    }
    // Exchanged rather than replaced, so that what was replaced can be told
    // apart from what was judged, and put back if it is not the same.
    if (renameWithFlags(folder, temporary.constData(), name.constData(), RENAME_EXCHANGE) == 0) {
        struct stat replaced;
        if (::fstatat(folder, temporary.constData(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
            sameFile(replaced, now.status)) {
            ::unlinkat(folder, temporary.constData(), 0);
            return Placed::Done;
        }
        ::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_EXCHANGE);
        return Placed::Again;
    }
    if (!flagsUnsupported(errno)) {
        error = errno;
        return Placed::Failed;
    }
    return replaceJudgedWithoutFlags(folder, temporary, name, now.status, error);
}

// A file with other names keeps them: its content is written where it is.
SafeWriteResult writeLinkedFile(int folder, const QByteArray &name, const Existing &judged,
                                const QByteArray &bytes)
{
    const FileHandle writing(::openat(folder, name.constData(),
                                      O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!writing.isOpen())
        return failure(SafeWriteResult::OpenFailed, errno);
    struct stat status;
    if (::fstat(writing.get(), &status) != 0)
        return failure(SafeWriteResult::OpenFailed, errno);
    if (!sameFile(status, judged.status))
        return changedMeanwhile();
    if (const int error =
            writeInPlace(folder, name, judged.file.get(), writing.get(), status, bytes))
        return failure(SafeWriteResult::WriteFailed, error);
    return SafeWriteResult();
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

    Existing before = lookAt(folder.get(), name.constData());
    if (!allowed(before, mayReplace))
        return failure(SafeWriteResult::Refused);
    const struct stat previous = before.status;
    const bool replacingFile = before.present && S_ISREG(previous.st_mode);
    if (before.present && S_ISDIR(previous.st_mode))
        return failure(SafeWriteResult::OpenFailed, EISDIR);
    // A file that this user may not write is not replaced by one that it may,
    // even where the folder would allow the rename.
    if (replacingFile && ::faccessat(folder.get(), name.constData(), W_OK, AT_EACCESS) != 0)
        return failure(SafeWriteResult::OpenFailed, errno);
    if (replacingFile && previous.st_nlink > 1 && before.file.isOpen())
        return writeLinkedFile(folder.get(), name, before, bytes);

    QByteArray temporary;
    FileHandle file = createTemporaryFile(folder.get(), name, temporary);
    if (!file.isOpen())
        return failure(SafeWriteResult::OpenFailed, errno);
    // Owner, attributes and access control list before the first byte, so
    // the new content is never open to more readers than the old one was.
    int error = replacingFile ? copyFileMetadata(before.file.get(), previous, file.get()) : 0;
    before.file = FileHandle();
    if (error == 0)
        error = writeAll(file.get(), bytes);
    if (error == 0)
        error = syncFile(file.get());
    // The bits again after the last write: the system clears set-user-ID and
    // set-group-ID when an unprivileged process writes to a file.
    if (error == 0 &&
        ::fchmod(file.get(), replacingFile ? previous.st_mode & 07777 : newFileMode()) != 0)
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
    if (placed == Placed::Again)
        return changedMeanwhile();
    if (placed == Placed::Refused)
        return failure(SafeWriteResult::Refused);
    return failure(SafeWriteResult::WriteFailed, error);
}

void SafeWriteTesting::setRenameFlagsUnsupported(bool unsupported)
{
    renameFlagsUnsupported = unsupported;
}

void SafeWriteTesting::setBeforeReplace(std::function<void()> hook)
{
    beforeReplace() = std::move(hook);
}
