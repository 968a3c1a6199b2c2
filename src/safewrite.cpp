#include "safewrite.h"

#include <QSaveFile>

SafeWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    QIODevice::OpenMode extraMode)
{
    SafeWriteResult result;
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
    if (written != bytes.size() || !file.flush()) {
        result.status = SafeWriteResult::WriteFailed;
        result.errorString = file.errorString();
        file.cancelWriting();
        file.commit();
        return result;
    }
    if (!file.commit()) {
        result.status = SafeWriteResult::WriteFailed;
        result.errorString = file.errorString();
    }
    return result;
}
