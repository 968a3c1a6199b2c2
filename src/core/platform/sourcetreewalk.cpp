#include "core/platform/sourcetreewalk.h"

#include "core/platform/buildablename.h"
#include "core/platform/filehandle.h"
#include "core/platform/includelines.h"
#include "core/platform/mountpoints.h"

#include <QByteArray>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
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

QStringList SourceTreeWalk::unseenFolders() const
{
    QStringList unseen = skippedMounts + tooDeep;
    for (const Unreadable &folder : unreadable)
        unseen << folder.path;
    return unseen;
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

bool hasSuffix(const char *name, size_t length, const char *suffix)
{
    // A bare ".c" names no source: it has no stem.
    const size_t suffixLength = std::strlen(suffix);
    return length > suffixLength &&
           std::memcmp(name + length - suffixLength, suffix, suffixLength) == 0;
}

bool isSource(const char *name, size_t length)
{
    return hasSuffix(name, length, ".c") || hasSuffix(name, length, ".s") ||
           hasSuffix(name, length, ".S");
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
    std::vector<QByteArray> sources;
    std::vector<QByteArray> headers;
    std::vector<QByteArray> linkerScripts;
    std::vector<QByteArray> subfolders;
    std::vector<QByteArray> unusable; // names that cannot stand in a build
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

void takeEntry(const char *name, size_t length, unsigned char type, FolderEntries &entries)
{
    std::vector<QByteArray> *into = nullptr;
    if (type == DT_DIR && name[0] != '.')
        into = &entries.subfolders;
    else if (type == DT_REG && isSource(name, length))
        into = &entries.sources;
    else if (type == DT_REG && (hasSuffix(name, length, ".ld") || hasSuffix(name, length, ".lds")))
        into = &entries.linkerScripts;
    else if (type == DT_REG && hasSuffix(name, length, ".h"))
        into = &entries.headers;
    if (!into)
        return;
    // A header is never named in the build, only found by the compiler.
    if (into != &entries.headers && !isBuildableName(name, int(length)))
        into = &entries.unusable;
    into->emplace_back(name, int(length));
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
        takeEntry(name, length, entryType(folder, entry), entries);
    }
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// One level of the walk: its open folder and the subfolders still to visit.
struct Level
{
    DirHandle dir;
    std::vector<QByteArray> subfolders;
    size_t next = 0;
    int parentPathLength = 0; // the walk's path before this level's name
};

class Walker
{
public:
    Walker(const QString &root, const SourceTreeWalkControl &control, SourceTreeWalk &result)
        : root(root), prefix(folderPrefix(root)), control(control), result(result)
    {
    }

    void run()
    {
        const QByteArray rootName = QFile::encodeName(root);
        if (!isBuildableName(rootName.constData(), rootName.size())) {
            // Every path below would carry the name: nothing is taken.
            result.rootOpened = true;
            result.unusableNames << shownName(rootName);
            return;
        }
        // The chosen folder itself may be reached through a link: the user named it.
        FileHandle top(
            ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat status;
        if (!top.isOpen() || ::fstat(top.get(), &status) != 0) {
            result.rootError = errorText(errno);
            return;
        }
        device = status.st_dev;
        findMountPoints();
        rootBytes = QFile::encodeName(root).size();
        if (enter(std::move(top), 0) == Entered::Failed) {
            result.rootError = errorText(failure);
            return;
        }
        result.rootOpened = true;
        while (!levels.empty()) {
            if (cancelled()) {
                result.cancelled = true;
                return;
            }
            Level &level = levels.back();
            if (level.next == level.subfolders.size()) {
                path.truncate(level.parentPathLength);
                levels.pop_back();
                continue;
            }
            visit(level.dir.get(), level.subfolders.at(level.next++));
        }
    }

private:
    bool cancelled() const { return control.cancel && control.cancel->load(); }

    QString shownPath() const { return path.isEmpty() ? root : prefix + QString::fromUtf8(path); }

    void findMountPoints()
    {
        char *real = ::realpath(QFile::encodeName(root).constData(), nullptr);
        if (!real)
            return;
        realRoot = real;
        std::free(real);
        if (!realRoot.endsWith('/'))
            realRoot += '/';
        mountPoints = mountPointsBelow(realRoot);
    }

    void visit(DIR *parent, const QByteArray &name)
    {
        const int parentPathLength = path.size();
        if (!path.isEmpty())
            path += '/';
        path += name;
        const int depth = int(levels.size());
        if (depth > SourceTreeWalk::depthLimit || rootBytes + 1 + path.size() >= PATH_MAX) {
            result.tooDeep << shownPath();
        } else if (!mountPoints.isEmpty() && mountPoints.contains(realRoot + path)) {
            result.skippedMounts << shownPath();
        } else {
            // O_NOFOLLOW: a folder swapped for a link since the listing is not entered.
            FileHandle sub(::openat(::dirfd(parent), name.constData(),
                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            struct stat status;
            if (!sub.isOpen() || ::fstat(sub.get(), &status) != 0) {
                result.unreadable.append({shownPath(), errorText(errno)});
            } else if (status.st_dev != device) {
                result.skippedMounts << shownPath();
            } else {
                const Entered entered = enter(std::move(sub), parentPathLength);
                if (entered == Entered::AsLevel)
                    return; // the path stays until its level is done
                if (entered == Entered::Failed)
                    result.unreadable.append({shownPath(), errorText(failure)});
            }
        }
        path.truncate(parentPathLength);
    }

    // Lists the folder and takes what it holds; it becomes the walk's next
    // level when it has subfolders. Fails with errno set when the folder
    // cannot be listed, having taken nothing from it.
    enum class Entered
    {
        Failed,
        Read,    // listed, nothing below it to visit
        AsLevel, // listed, its subfolders to visit next
    };
    Entered enter(FileHandle descriptor, int parentPathLength)
    {
        DirHandle dir(::fdopendir(descriptor.get()));
        if (!dir) {
            failure = errno;
            return Entered::Failed;
        }
        descriptor.release(); // the DIR owns it now
        if (control.foldersRead)
            control.foldersRead->fetch_add(1);
        FolderEntries entries;
        if (!readEntries(dir.get(), entries)) {
            failure = errno;
            return Entered::Failed;
        }
        if (entries.buildTree)
            return Entered::Read;
        for (const QByteArray &name : entries.unusable)
            result.unusableNames << (path.isEmpty() ? prefix : shownPath() + QLatin1Char('/')) +
                                        shownName(name);
        take(::dirfd(dir.get()), entries);
        if (entries.subfolders.empty())
            return Entered::Read;
        std::sort(entries.subfolders.begin(), entries.subfolders.end());
        Level level;
        level.dir = std::move(dir);
        level.subfolders = std::move(entries.subfolders);
        level.parentPathLength = parentPathLength;
        levels.push_back(std::move(level));
        return Entered::AsLevel;
    }

    void take(int folder, FolderEntries &entries)
    {
        if (entries.sources.empty() && entries.headers.empty() && entries.linkerScripts.empty())
            return;
        for (auto *names : {&entries.sources, &entries.headers, &entries.linkerScripts})
            std::sort(names->begin(), names->end());
        const QString absolute = shownPath();
        const QString filePrefix = folderPrefix(absolute);
        SourceFolder found;
        found.relativePath = QString::fromUtf8(path);
        found.absolutePath = absolute;
        const auto readIncludes = [&](const QByteArray &name) {
            if (cancelled())
                return;
            FileHandle file(
                ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat status;
            if (!file.isOpen() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
                return;
            found.includes.merge(includedHeaders(file.get()));
        };
        found.sources.reserve(int(entries.sources.size()));
        for (const QByteArray &name : entries.sources) {
            found.sources << filePrefix + QString::fromUtf8(name);
            if (name.endsWith(".c"))
                readIncludes(name);
        }
        for (const QByteArray &name : entries.headers) {
            found.headers << QFile::decodeName(name);
            readIncludes(name);
        }
        for (const QByteArray &name : entries.linkerScripts)
            found.linkerScripts << filePrefix + QString::fromUtf8(name);
        result.folders.append(std::move(found));
    }

    const QString root;
    const QString prefix;
    const SourceTreeWalkControl control;
    SourceTreeWalk &result;
    dev_t device = 0;
    int failure = 0; // why the last folder could not be listed
    int rootBytes = 0;
    QByteArray realRoot;
    QSet<QByteArray> mountPoints;
    // The current folder's path from the root, its names joined by "/".
    QByteArray path;
    std::vector<Level> levels;
};

} // namespace

SourceTreeWalk walkSourceTree(const QString &root, const SourceTreeWalkControl &control)
{
    SourceTreeWalk result;
    Walker(root, control, result).run();
    return result;
}
