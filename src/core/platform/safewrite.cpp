#include "core/platform/safewrite.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

SafeWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    QIODevice::OpenMode extraMode)
{
    SafeWriteResult result;
    // QSaveFile carries the old file's permissions over only as far as
    // QFileDevice::Permissions reach: set-user-ID, set-group-ID and sticky are
    // lost, and what the saving user may do is added to the owner's bits (a
    // 0444 file saved by root came out 0644). So the old bits are taken here
    // and put on the new file exactly; a new file gets QSaveFile's default.
    // Links are followed, as QSaveFile writes to the file a link names.
    struct stat original;
    const bool replacing = ::stat(QFile::encodeName(path).constData(), &original) == 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | extraMode)) {
        result.status = SafeWriteResult::OpenFailed;
        result.errorString = file.errorString();
        return result;
    }
    // A short write or a failed flush means the disk did not take the bytes;
    // commit() alone has been seen to succeed on a full disk with a truncated
    // file, so the count is checked before anything replaces the target. A
    // write cut short sets no error of its own; writing the rest again makes
    // the system name the cause (a full disk, a size limit).
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 chunk = file.write(bytes.constData() + written, bytes.size() - written);
        if (chunk <= 0)
            break;
        written += chunk;
    }
    // Drops the temporary file; the target stays as it was.
    const auto abandon = [&result, &file](const QString &error) {
        result.status = SafeWriteResult::WriteFailed;
        result.errorString = error;
        file.cancelWriting();
        file.commit();
        return result;
    };
    if (written != bytes.size() || !file.flush())
        return abandon(file.errorString());
    // After the last write: the system clears set-user-ID and set-group-ID
    // when an unprivileged process writes to a file.
    if (replacing && ::fchmod(file.handle(), original.st_mode & 07777) != 0)
        return abandon(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit()) {
        result.status = SafeWriteResult::WriteFailed;
        result.errorString = file.errorString();
    }
    return result;
}
