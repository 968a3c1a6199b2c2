#include "core/pipeline/buildfolder.h"

#include "core/platform/filehandle.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QVector>

#include <algorithm>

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

// How deep a tree below the build folder a reset removes. The walk keeps a
// few bytes per level, not a call frame, so the limit is only there to keep a
// hostile tree from taking all memory; deeper than this, nothing is removed.
const int maxFolderDepth = 16384;

struct FolderId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

bool idOf(int folder, FolderId &id)
{
    struct stat status;
    if (::fstat(folder, &status) != 0)
        return false;
    id = {status.st_dev, status.st_ino};
    return true;
}

enum class Walk
{
    Done,
    Failed,
    TooDeep
};

// Calls visit(parent, name, isFolder) for every entry below top, children
// before their folder; Failed as soon as an entry cannot be read or visit
// says so. Every step goes from a handle, never a path, and no link is
// followed, so nothing outside the folder can be reached whatever is renamed
// meanwhile; the way back up goes through "..", checked to be the folder that
// was left. A folder on another mount is never entered. The walk holds one
// handle and, per level, the names of the folders still to visit there: a
// tree of any depth costs no stack.
template <typename Visit> Walk walkFolder(int top, const Mount &home, Visit visit)
{
    struct Level
    {
        FolderId id;
        QByteArray name; // in the level above
        QList<QByteArray> folders;
    };
    QVector<Level> levels;
    FileHandle owned;
    int current = top;
    // Lists the folder at current: visits its files, keeps its folders.
    const auto enter = [&](const QByteArray &name) {
        Level level;
        level.name = name;
        QList<QByteArray> names;
        if (!idOf(current, level.id) || !namesIn(current, names))
            return false;
        for (const QByteArray &entry : qAsConst(names)) {
            struct stat status;
            if (::fstatat(current, entry.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            if (S_ISDIR(status.st_mode))
                level.folders.append(entry);
            else if (!visit(current, entry, false))
                return false;
        }
        levels.append(std::move(level));
        return true;
    };
    if (!enter(QByteArray()))
        return Walk::Failed;
    for (;;) {
        Level &level = levels.last();
        if (!level.folders.isEmpty()) {
            if (levels.size() > maxFolderDepth)
                return Walk::TooDeep;
            const QByteArray name = level.folders.takeFirst();
            FileHandle child = openFolder(current, name.constData());
            Mount mount;
            if (!child.isOpen() || !mountOf(child.get(), mount) || mount != home)
                return Walk::Failed;
            owned = std::move(child);
            current = owned.get();
            if (!enter(name))
                return Walk::Failed;
            continue;
        }
        if (levels.size() == 1)
            return Walk::Done;
        const QByteArray finished = levels.takeLast().name;
        if (levels.size() == 1) {
            owned = FileHandle();
            current = top;
        } else {
            FileHandle parent = openFolder(current, "..");
            FolderId id;
            if (!parent.isOpen() || !idOf(parent.get(), id) || !(id == levels.last().id))
                return Walk::Failed;
            owned = std::move(parent);
            current = owned.get();
        }
        if (!visit(current, finished, true))
            return Walk::Failed;
    }
}

// What CMake writes into a build tree of Unix Makefiles, with its tests and
// packages: removed by every reset.
bool isCMakeEntry(const QByteArray &name)
{
    static const char *const names[] = {"CMakeCache.txt",
                                        "CMakeFiles",
                                        "Makefile",
                                        "cmake_install.cmake",
                                        "compile_commands.json",
                                        "CTestTestfile.cmake",
                                        "install_manifest.txt",
                                        "Testing",
                                        "_deps",
                                        "CPackConfig.cmake",
                                        "CPackSourceConfig.cmake",
                                        "DartConfiguration.tcl"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *known) { return name == known; });
}

// The programs that earlier builds linked here, by the targets CMake keeps a
// link command for (CMakeFiles/NAME.dir/link.txt), with what is made from
// each: a firmware's .elf, .bin, .hex and its map.
QList<QByteArray> programsIn(int folder)
{
    QList<QByteArray> programs;
    const FileHandle cmakeFiles = openFolder(folder, "CMakeFiles");
    QList<QByteArray> names;
    if (!cmakeFiles.isOpen() || !namesIn(cmakeFiles.get(), names))
        return programs;
    for (const QByteArray &name : qAsConst(names)) {
        if (!name.endsWith(".dir") || name.size() <= 4)
            continue;
        const QByteArray linkCommand = name + "/link.txt";
        if (hasEntry(cmakeFiles.get(), linkCommand.constData(), S_IFREG))
            programs.append(name.left(name.size() - 4));
    }
    return programs;
}

bool isProgramFile(const QByteArray &name, const QList<QByteArray> &programs)
{
    static const char *const outputs[] = {"", ".elf", ".bin", ".hex", ".map", ".exe", ".out"};
    for (const QByteArray &program : programs)
        for (const char *suffix : outputs)
            if (name == program + suffix)
                return true;
    return false;
}

// What a reset removes at the top of the build folder: CMake's files, and the
// programs (which are files, never folders) with their outputs.
bool madeByBuilds(int folder, const QByteArray &name, const QList<QByteArray> &programs)
{
    if (isCMakeEntry(name))
        return true;
    struct stat status;
    return isProgramFile(name, programs) &&
           ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISDIR(status.st_mode);
}

// Removes what builds made from a build folder and names what it kept.
// Nothing is removed when another file system is mounted anywhere inside what
// would go: emptying it would destroy what does not belong to the build.
Walk emptyBuildFolder(int folder, QStringList &kept)
{
    Mount home;
    QList<QByteArray> names;
    if (!mountOf(folder, home) || !namesIn(folder, names))
        return Walk::Failed;
    const QList<QByteArray> programs = programsIn(folder);
    QList<QByteArray> removed;
    for (const QByteArray &name : qAsConst(names)) {
        if (madeByBuilds(folder, name, programs))
            removed.append(name);
        else
            kept.append(QFile::decodeName(name));
    }
    kept.sort();
    const auto nothing = [](int, const QByteArray &, bool) { return true; };
    const auto remove = [](int parent, const QByteArray &name, bool isFolder) {
        return ::unlinkat(parent, name.constData(), isFolder ? AT_REMOVEDIR : 0) == 0;
    };
    // Each pass over everything that goes: first a look, then the removal.
    for (const bool removing : {false, true}) {
        for (const QByteArray &name : qAsConst(removed)) {
            if (!hasEntry(folder, name.constData(), S_IFDIR)) {
                if (removing && ::unlinkat(folder, name.constData(), 0) != 0)
                    return Walk::Failed;
                continue;
            }
            const FileHandle child = openFolder(folder, name.constData());
            Mount mount;
            if (!child.isOpen() || !mountOf(child.get(), mount) || mount != home)
                return Walk::Failed;
            const Walk walked = removing ? walkFolder(child.get(), home, remove)
                                         : walkFolder(child.get(), home, nothing);
            if (walked != Walk::Done)
                return walked;
            if (removing && ::unlinkat(folder, name.constData(), AT_REMOVEDIR) != 0)
                return Walk::Failed;
        }
    }
    return Walk::Done;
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
BuildFolderReset resetBuildFolder(const QString &path, QStringList *keptEntries)
{
    QStringList kept;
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
    const Walk emptied = emptyBuildFolder(folder.get(), kept);
    if (emptied == Walk::TooDeep)
        return BuildFolderReset::TooDeep;
    if (emptied != Walk::Done || !stillAt(name, folder.get()))
        return BuildFolderReset::NotRemoved;
    if (keptEntries)
        *keptEntries = kept;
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
    case BuildFolderReset::TooDeep:
        return QStringLiteral("无法删除旧 build 目录：其中的目录超过 ") +
               QString::number(maxFolderDepth) + QStringLiteral(" 层：") + path;
    case BuildFolderReset::Created:
    case BuildFolderReset::Replaced:
        break;
    }
    return QString();
}

QString keptEntriesText(const QStringList &kept)
{
    // One line: the first names, and how many more.
    const int shown = 10;
    QString names = QStringList(kept.mid(0, shown)).join(QStringLiteral("、"));
    if (kept.size() > shown)
        names += QStringLiteral(" 等 ") + QString::number(kept.size()) + QStringLiteral(" 项");
    return QStringLiteral("📁 build 目录中不是构建生成的文件已保留：") + names;
}
