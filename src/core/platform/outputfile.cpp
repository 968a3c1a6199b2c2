#include "core/platform/outputfile.h"

#include "core/platform/filehandle.h"
#include "core/platform/filewriting.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

SafeWriteResult failure(SafeWriteResult::Status status, int error, const QString &text = QString())
{
    SafeWriteResult result;
    result.status = status;
    result.errorString = error != 0 ? systemErrorText(error) : text;
    return result;
}

// Where the path leads once its links are followed one by one, as the
// system follows them. A link in /proc/PID/fd (which /dev/stdout and /dev/fd
// lead to) stands for an open file that may have no path at all, a pipe: the
// walk stops there.
struct Resolution
{
    QByteArray path; // without links; its last part may not exist
    bool openFileLink = false;
    int error = 0;
};

QString notAnOutputText()
{
    return QStringLiteral("不是普通文件、管道或字符设备");
}

bool onProcFileSystem(const QByteArray &folder)
{
    struct statfs fileSystem;
    return ::statfs(folder.isEmpty() ? "/" : folder.constData(), &fileSystem) == 0 &&
           fileSystem.f_type == PROC_SUPER_MAGIC;
}

QList<QByteArray> partsOf(const QByteArray &path)
{
    return path.split('/');
}

Resolution resolveLinks(const QByteArray &path)
{
    static constexpr int maxLinks = 40; // the system's own limit
    Resolution resolution;
    QList<QByteArray> pending =
        partsOf(path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path);
    QByteArray resolved; // "" is the root
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            resolved.truncate(std::max(0, resolved.lastIndexOf('/')));
            continue;
        }
        const QByteArray candidate = resolved + '/' + part;
        struct stat status;
        if (::lstat(candidate.constData(), &status) != 0) {
            const bool last =
                std::all_of(pending.cbegin(), pending.cend(),
                            [](const QByteArray &p) { return p.isEmpty() || p == "."; });
            if (errno == ENOENT && last) {
                resolved = candidate; // a new file goes there
                break;
            }
            resolution.error = errno;
            return resolution;
        }
        if (!S_ISLNK(status.st_mode)) {
            resolved = candidate;
            continue;
        }
        if (++links > maxLinks) {
            resolution.error = ELOOP;
            return resolution;
        }
        if (onProcFileSystem(resolved)) {
            resolution.openFileLink = true;
            resolution.path = path;
            return resolution;
        }
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length =
            ::readlink(candidate.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            resolution.error = length < 0 ? errno : ENAMETOOLONG;
            return resolution;
        }
        target.truncate(int(length));
        if (target.startsWith('/'))
            resolved.clear();
        pending = partsOf(target) + pending;
    }
    resolution.path = resolved.isEmpty() ? QByteArray("/") : resolved;
    return resolution;
}

enum class Written
{
    Done,
    Failed,
    Again // it became something else meanwhile
};

// The way a shell's redirection writes: into the open file, whatever it is.
Written writeThrough(const QByteArray &path, bool openFileLink, const QByteArray &bytes,
                     SafeWriteResult &result)
{
    // A FIFO without a reader waits for one, as a redirection does.
    const FileHandle file(::open(path.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    struct stat status;
    if (!file.isOpen() || ::fstat(file.get(), &status) != 0) {
        result = failure(SafeWriteResult::OpenFailed, errno);
        return Written::Failed;
    }
    if (S_ISREG(status.st_mode)) {
        if (!openFileLink)
            return Written::Again;
        // An open file, such as standard output sent to a file: what was
        // written to it stays, the log goes after it.
        ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) | O_APPEND);
    } else if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
        result = failure(SafeWriteResult::Refused, 0, notAnOutputText());
        return Written::Failed;
    }
    if (const int error = writeAll(file.get(), bytes)) {
        result = failure(SafeWriteResult::WriteFailed, error);
        return Written::Failed;
    }
    result = SafeWriteResult();
    return Written::Done;
}

// Replaced only while it is a regular file or nothing: judged again on what
// the rename replaces.
bool isFileOrNothing(int existing)
{
    struct stat status;
    return existing < 0 || (::fstat(existing, &status) == 0 && S_ISREG(status.st_mode));
}

} // namespace

SafeWriteResult writeOutputFile(const QString &path, const QByteArray &bytes)
{
    SafeWriteResult result;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Resolution resolution = resolveLinks(QFile::encodeName(path));
        if (resolution.error != 0)
            return failure(SafeWriteResult::OpenFailed, resolution.error);
        if (resolution.openFileLink) {
            writeThrough(resolution.path, true, bytes, result);
            return result;
        }
        struct stat status;
        const bool present = ::lstat(resolution.path.constData(), &status) == 0;
        if (!present && errno != ENOENT)
            return failure(SafeWriteResult::OpenFailed, errno);
        if (present && S_ISDIR(status.st_mode))
            return failure(SafeWriteResult::OpenFailed, EISDIR);
        if (present && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
            if (writeThrough(resolution.path, false, bytes, result) != Written::Again)
                return result;
            continue;
        }
        if (present && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
            return failure(SafeWriteResult::Refused, 0, notAnOutputText());
        result = writeFileAtomically(QFile::decodeName(resolution.path), bytes, isFileOrNothing);
        if (result.status != SafeWriteResult::Refused)
            return result;
    }
    if (result.errorString.isEmpty())
        result.errorString = QStringLiteral("写入期间路径上的文件被换掉了");
    return result;
}
