#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// Replaces a file in one step: the bytes go to a temporary file beside it that
// is renamed over the target only once every byte is on disk. A failure at any
// point leaves the previous file as it was. The new file keeps the previous
// one's permission bits, set-user-ID, set-group-ID and sticky included.
struct SafeWriteResult
{
    enum Status
    {
        Written,
        OpenFailed,
        WriteFailed
    };
    Status status = Written;
    QString errorString; // the file's own description of what went wrong

    bool ok() const { return status == Written; }
};

SafeWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    QIODevice::OpenMode extraMode = QIODevice::NotOpen);
