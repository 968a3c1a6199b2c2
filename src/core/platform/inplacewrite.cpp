#include "core/platform/inplacewrite.h"

#include "core/platform/filewriting.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Copies the first size bytes of one file into another from its start.
int copyContent(int from, int to, off_t size)
{
    static constexpr size_t chunk = 1 << 20;
    std::vector<char> buffer(chunk);
    if (::lseek(to, 0, SEEK_SET) != 0)
        return errno;
    for (off_t at = 0; at < size;) {
        const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break; // shorter than it was: what is there is copied
        if (const int error = writeAll(to, buffer.data(), got))
            return error;
        at += got;
    }
    return 0;
}

int replaceContent(int file, const char *data, qint64 size)
{
    if (::lseek(file, 0, SEEK_SET) != 0)
        return errno;
    if (const int error = writeAll(file, data, size))
        return error;
    if (::ftruncate(file, off_t(size)) != 0)
        return errno;
    return syncFile(file);
}

} // namespace

int writeInPlace(int folder, const QByteArray &name, int reading, int writing,
                 const struct stat &status, const QByteArray &bytes)
{
    QByteArray backupName;
    FileHandle backup = createTemporaryFile(folder, name, backupName);
    if (!backup.isOpen())
        return errno;
    const auto dropBackup = [&] { ::unlinkat(folder, backupName.constData(), 0); };
    int error = copyContent(reading, backup.get(), status.st_size);
    if (error == 0)
        error = syncFile(backup.get());
    // Room for the longer content before the first byte of the old one is
    // overwritten; file systems that cannot reserve it show a full disk below.
    if (error == 0 && bytes.size() > status.st_size &&
        ::fallocate(writing, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 && errno != EOPNOTSUPP)
        error = errno;
    if (error != 0) {
        dropBackup();
        return error;
    }

    error = replaceContent(writing, bytes.constData(), bytes.size());
    if (error == 0) {
        // The system clears set-user-ID and set-group-ID when an unprivileged
        // process writes to a file; the bits stand as they were.
        ::fchmod(writing, status.st_mode & 07777);
        dropBackup();
        return 0;
    }
    const FileHandle backupReading(
        ::openat(folder, backupName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const int restored =
        backupReading.isOpen() ? copyContent(backupReading.get(), writing, status.st_size) : errno;
    if (restored == 0 && ::ftruncate(writing, status.st_size) == 0 && syncFile(writing) == 0) {
        ::fchmod(writing, status.st_mode & 07777);
        dropBackup();
    }
    // Otherwise the backup stays: it holds the old content.
    return error;
}
