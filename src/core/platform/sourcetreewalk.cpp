#include "core/platform/sourcetreewalk.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int SourceTreeWalk::sourceCount() const
{
    int count = 0;
    for (const SourceFolder &folder : folders)
        count += folder.sources.size();
    return count;
}

QString folderPrefix(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

namespace {

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool hasSuffix(const char *name, size_t length, char letter)
{
    // A bare ".c" names no source: it has no stem.
    return length > 2 && name[length - 2] == '.' && name[length - 1] == letter;
}

unsigned char typeOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return DT_DIR;
    if (S_ISREG(mode))
        return DT_REG;
    return DT_UNKNOWN; // links, FIFOs, sockets, devices: nothing to take
}

// The entries of one folder that matter, read in one pass.
struct FolderEntries
{
    bool buildTree = false;
    bool holdsHeaders = false;
    std::vector<QByteArray> sources;
    std::vector<QByteArray> subfolders;
};

// What the entry is, by its own type: a link is not followed, to a folder or
// a file alike, so the walk never loops and a link inside the tree never
// brings a file in twice. A stat only where the listing does not say.
unsigned char entryType(int folder, const dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type;
    struct stat status;
    if (::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return typeOfMode(status.st_mode);
}

// Fails with errno set when the listing breaks off.
bool readEntries(DIR *dir, FolderEntries &entries)
{
    const int folder = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            return errno == 0;
        const char *name = entry->d_name;
        const size_t length = std::strlen(name);
        if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.')))
            continue;
        if (std::strcmp(name, "CMakeCache.txt") == 0) {
            entries.buildTree = true;
            return true;
        }
        switch (entryType(folder, entry)) {
        case DT_DIR:
            if (name[0] != '.')
                entries.subfolders.emplace_back(name, int(length));
            break;
        case DT_REG:
            if (hasSuffix(name, length, 'c'))
                entries.sources.emplace_back(name, int(length));
            else if (hasSuffix(name, length, 'h'))
                entries.holdsHeaders = true;
            break;
        default:
            break;
        }
    }
}

class Walker
{
public:
    explicit Walker(SourceTreeWalk &result) : result(result) {}

    // Takes over the folder's descriptor; fails with errno set when the
    // folder cannot be listed, having taken nothing from it.
    bool walk(int descriptor, const QString &absolute, const QString &relative)
    {
        DIR *dir = ::fdopendir(descriptor);
        if (!dir) {
            const int error = errno;
            ::close(descriptor);
            errno = error;
            return false;
        }
        FolderEntries entries;
        const bool listed = readEntries(dir, entries);
        if (!listed || entries.buildTree) {
            const int error = errno;
            ::closedir(dir);
            errno = error;
            return listed;
        }
        std::sort(entries.sources.begin(), entries.sources.end());
        std::sort(entries.subfolders.begin(), entries.subfolders.end());
        const QString prefix = folderPrefix(absolute);
        if (!entries.sources.empty() || entries.holdsHeaders) {
            SourceFolder found{relative, absolute, {}, entries.holdsHeaders};
            found.sources.reserve(int(entries.sources.size()));
            for (const QByteArray &name : entries.sources)
                found.sources.append(prefix + QFile::decodeName(name));
            result.folders.append(std::move(found));
        }
        const int folder = ::dirfd(dir);
        for (const QByteArray &name : entries.subfolders) {
            const QString decoded = QFile::decodeName(name);
            const QString path = prefix + decoded;
            // O_NOFOLLOW: a folder swapped for a link since the listing is not entered.
            const int sub =
                ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                result.unreadable.append({path, errorText(errno)});
                continue;
            }
            if (!walk(sub, path,
                      relative.isEmpty() ? decoded : relative + QLatin1Char('/') + decoded))
                result.unreadable.append({path, errorText(errno)});
        }
        ::closedir(dir);
        return true;
    }

private:
    SourceTreeWalk &result;
};

} // namespace

SourceTreeWalk walkSourceTree(const QString &root)
{
    SourceTreeWalk result;
    // The chosen folder itself may be reached through a link: the user named it.
    const int descriptor =
        ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    result.rootOpened = descriptor >= 0 && Walker(result).walk(descriptor, root, QString());
    if (!result.rootOpened)
        result.rootError = errorText(errno);
    return result;
}
