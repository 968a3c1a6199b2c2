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
    // file, so the count is checked before anything replaces the target.
    const qint64 written = file.write(bytes);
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
