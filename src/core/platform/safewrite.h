#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces a file in one step: the bytes go to a temporary file beside it that
// is renamed over the target only once every byte is on disk. A failure at any
// point leaves the previous file as it was. The new file keeps the previous
// one's permission bits, set-user-ID, set-group-ID and sticky included.
//
// A link at the path is never followed: the rename replaces the link itself,
// so nothing it points to is ever written.
struct SafeWriteResult
{
    enum Status
    {
        Written,
        OpenFailed,
        WriteFailed,
        Refused // mayReplace said no to what stands at the path
    };
    Status status = Written;
    QString errorString; // the system's own description of what went wrong

    bool ok() const { return status == Written; }
};

// What may be replaced, judged on what actually stands at the path when the
// new file takes its place: a handle to it opened without following a link,
// or -1 when nothing is there. Anything that cannot be opened so (a link, a
// file this user may not read) is not replaced.
using ReplaceCheck = std::function<bool(int existingFile)>;

SafeWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    const ReplaceCheck &mayReplace = ReplaceCheck());
