#include "core/platform/filemetadata.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>

#include <sys/xattr.h>
#include <unistd.h>

namespace {

// An attribute that this user may not set, or that the file system does not
// hold, is no failure of the save.
bool notForThisUser(int error)
{
    return error == EPERM || error == EACCES || error == ENOTSUP || error == EOPNOTSUPP;
}

// The list of attribute names, NUL-separated; an errno when it cannot be read.
int attributeNames(int file, QByteArray &names)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::flistxattr(file, nullptr, 0);
        if (size < 0)
            return notForThisUser(errno) ? 0 : errno;
        names.resize(int(size));
        const ssize_t got = ::flistxattr(file, names.data(), size_t(names.size()));
        if (got >= 0) {
            names.resize(int(got));
            return 0;
        }
        if (errno != ERANGE) // it grew meanwhile: ask again
            return errno;
    }
    return ERANGE;
}

int attributeValue(int file, const char *name, QByteArray &value)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::fgetxattr(file, name, nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(int(size));
        const ssize_t got = ::fgetxattr(file, name, value.data(), size_t(value.size()));
        if (got >= 0) {
            value.resize(int(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
    return ERANGE;
}

int copyAttributes(int from, int to)
{
    QByteArray names;
    if (const int error = attributeNames(from, names))
        return error;
    for (int at = 0; at < names.size();) {
        const char *name = names.constData() + at;
        at += int(qstrlen(name)) + 1;
        QByteArray value;
        const int error = attributeValue(from, name, value);
        if (error == ENODATA || (error != 0 && notForThisUser(error)))
            continue; // gone meanwhile, or not readable by this user
        if (error != 0)
            return error;
        if (::fsetxattr(to, name, value.constData(), size_t(value.size()), 0) != 0 &&
            !notForThisUser(errno))
            return errno;
    }
    return 0;
}

} // namespace

int copyFileMetadata(int from, const struct stat &fromStatus, int to)
{
    // The owner first: a change of owner clears set-user-ID and the file
    // capabilities. A user who may not give the file away may still keep its
    // group when it is one of the user's own.
    if (::fchown(to, fromStatus.st_uid, fromStatus.st_gid) != 0) {
        if (!notForThisUser(errno))
            return errno;
        if (::fchown(to, uid_t(-1), fromStatus.st_gid) != 0 && !notForThisUser(errno))
            return errno;
    }
    if (from >= 0) {
        if (const int error = copyAttributes(from, to))
            return error;
    }
    // Last, so that the bits stand exactly as they were; with an access
    // control list they also set its mask, which the group bits mirror.
    return ::fchmod(to, fromStatus.st_mode & 07777) == 0 ? 0 : errno;
}

mode_t newFileMode()
{
    // The umask is read, never set: setting it, even for a moment, would
    // apply to files that other threads make meanwhile.
    QFile status(QStringLiteral("/proc/self/status"));
    mode_t mask = 022;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value);
                break;
            }
        }
    }
    return 0666 & ~mask;
}
