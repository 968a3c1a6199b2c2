#include "core/pipeline/buildfolder.h"

#include "core/platform/filehandle.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A folder below parent (or a path, with AT_FDCWD), never through a link:
// whatever is renamed later, the handle stays on what was opened.
FileHandle openFolder(int parent, const char *name)
{
    return FileHandle(
        ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
}

// The names in a folder, without "." and ".."; false when it cannot be read.
bool namesIn(int folder, QList<QByteArray> &names)
{
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    DIR *dir = ::fdopendir(own);
    if (!dir) {
        ::close(own);
        return false;
    }
    // The copy shares its position with the handle: a folder read before
    // would otherwise seem empty.
    ::rewinddir(dir);
    bool ok = true;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return ok;
}

bool hasEntry(int folder, const char *name, mode_t type)
{
    struct stat status;
    return ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           (status.st_mode & S_IFMT) == type;
}

BuildFolderState stateOf(int folder)
{
    QList<QByteArray> names;
    if (namesIn(folder, names) && names.isEmpty())
        return BuildFolderState::Empty;
    if (hasEntry(folder, "CMakeCache.txt", S_IFREG) || hasEntry(folder, "CMakeFiles", S_IFDIR))
        return BuildFolderState::BuildTree;
    return BuildFolderState::Foreign;
}

// What stands at the path, judged by what opening it without following a
// link finds: a link, live or dangling, is the user's, and removing through a
// live one would reach whatever it points at.
BuildFolderState stateAt(const QByteArray &path, FileHandle &folder)
{
    folder = openFolder(AT_FDCWD, path.constData());
    if (folder.isOpen())
        return stateOf(folder.get());
    struct stat status;
    if (::lstat(path.constData(), &status) != 0 && errno == ENOENT)
        return BuildFolderState::Missing;
    return BuildFolderState::Foreign;
}

// Where a folder lies: its device and, where the kernel tells, its mount, so
// that a bind mount of the same file system counts as another place too.
struct Mount
{
    dev_t device = 0;
    quint64 mountId = 0;
    bool operator!=(const Mount &other) const
    {
        return device != other.device || mountId != other.mountId;
    }
};

bool mountOf(int folder, Mount &mount)
{
    struct statx status;
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_TYPE | STATX_MNT_ID, &status) != 0)
        return false;
    mount.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    mount.mountId = (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
    return true;
}

// Calls visit(parent, name, isFolder) for every entry below folder, children
// before their folder; false as soon as an entry cannot be read or visit says
// so. Every step goes from a handle, never a path, and no link is followed,
// so nothing outside the folder can be reached whatever is renamed meanwhile.
// A folder on another mount is never entered.
template <typename Visit> bool walkFolder(int folder, const Mount &home, Visit visit)
{
    QList<QByteArray> names;
    if (!namesIn(folder, names))
        return false;
    for (const QByteArray &name : qAsConst(names)) {
        struct stat status;
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        const bool isFolder = S_ISDIR(status.st_mode);
        if (isFolder) {
            const FileHandle child = openFolder(folder, name.constData());
            Mount mount;
            if (!child.isOpen() || !mountOf(child.get(), mount) || mount != home ||
                !walkFolder(child.get(), home, visit))
                return false;
        }
        if (!visit(folder, name, isFolder))
            return false;
    }
    return true;
}

// Empties a build folder. Nothing is removed when another file system is
// mounted anywhere inside: emptying it would destroy what does not belong to
// the build.
bool emptyBuildFolder(int folder)
{
    Mount home;
    if (!mountOf(folder, home))
        return false;
    const auto nothing = [](int, const QByteArray &, bool) { return true; };
    if (!walkFolder(folder, home, nothing))
        return false;
    const auto remove = [](int parent, const QByteArray &name, bool isFolder) {
        return ::unlinkat(parent, name.constData(), isFolder ? AT_REMOVEDIR : 0) == 0;
    };
    return walkFolder(folder, home, remove);
}

// Whether the path still names the folder that was emptied: one renamed away
// meanwhile leaves at the path what the build must not take for its own.
bool stillAt(const QByteArray &path, int folder)
{
    struct stat atPath;
    struct stat opened;
    return ::lstat(path.constData(), &atPath) == 0 && ::fstat(folder, &opened) == 0 &&
           atPath.st_dev == opened.st_dev && atPath.st_ino == opened.st_ino;
}

} // namespace

BuildFolderState inspectBuildFolder(const QString &path)
{
    FileHandle folder;
    return stateAt(QFile::encodeName(path), folder);
}

// The folder is emptied rather than removed and made anew: it is never
// missing, so no link can take its place between the two.
BuildFolderReset resetBuildFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    FileHandle folder;
    switch (stateAt(name, folder)) {
    case BuildFolderState::Foreign:
        return BuildFolderReset::Refused;
    case BuildFolderState::Missing:
        // A folder of a project that is not there yet is made with it.
        if (::mkdir(name.constData(), 0777) == 0 || (errno == ENOENT && QDir().mkpath(path)))
            return BuildFolderReset::Created;
        return BuildFolderReset::NotCreated;
    case BuildFolderState::Empty:
    case BuildFolderState::BuildTree:
        break;
    }
    if (!emptyBuildFolder(folder.get()) || !stillAt(name, folder.get()))
        return BuildFolderReset::NotRemoved;
    return BuildFolderReset::Replaced;
}

QString buildFolderFailureText(BuildFolderReset reset, const QString &path)
{
    switch (reset) {
    case BuildFolderReset::Refused:
        return QStringLiteral("build 目录不是 CMake 构建目录，为避免删除其中的文件已停止：") + path;
    case BuildFolderReset::NotRemoved:
        return QStringLiteral("无法删除旧 build 目录：") + path;
    case BuildFolderReset::NotCreated:
        return QStringLiteral("无法创建 build 目录：") + path;
    case BuildFolderReset::Created:
    case BuildFolderReset::Replaced:
        break;
    }
    return QString();
}
