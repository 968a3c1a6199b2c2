#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces a file in one step: the bytes go to a temporary file beside it that
// is renamed over the target only once every byte is on disk. A failure at any
// point leaves the previous file as it was.
//
// The temporary file is made 0600, so nobody else reads it while it is
// written. The new file then keeps what the previous one had: its owner and
// group (where this user may set them), its extended attributes and access
// control list, and its permission bits, set-user-ID, set-group-ID and sticky
// included. A file made anew gets 0666 less the umask.
//
// A file with more than one name (hard links) is written in place instead,
// so that every name sees the new content; see inplacewrite.h for what that
// guarantees.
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
        Refused // mayReplace said no to what stands at the path, or it kept being
                // replaced while the file was written (errorString says so)
    };
    Status status = Written;
    QString errorString; // the system's own description of what went wrong

    bool ok() const { return status == Written; }
};

// What may be replaced, judged on what actually stands at the path when the
// new file takes its place: a handle to it opened without following a link,
// or -1 when nothing is there. Anything that cannot be opened so (a link, a
// file this user may not read) is not replaced.
//
// With a check, the replacement never takes the place of a file other than
// the one judged: the judged file is exchanged with the new one, and put back
// when it turns out that another had been renamed in. Where the file system
// has no exchanging rename (FUSE, NFS, CIFS), the file at the path is first
// moved aside, compared with the judged one, and put back untouched if it is
// not the same.
using ReplaceCheck = std::function<bool(int existingFile)>;

SafeWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes,
                                    const ReplaceCheck &mayReplace = ReplaceCheck());

// Seams for the tests of the guard: the path taken on a file system without
// renameat2's flags, and what another program does at the last moment.
namespace SafeWriteTesting {
void setRenameFlagsUnsupported(bool unsupported);
// Called after the last look at what stands at the path, just before it is
// replaced; empty for none.
void setBeforeReplace(std::function<void()> hook);
} // namespace SafeWriteTesting
