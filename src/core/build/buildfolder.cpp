#include "core/build/buildfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

BuildFolderState inspectBuildFolder(const QString &path)
{
    const QFileInfo info(path);
    // A link is judged before existence: a dangling one "does not exist" but
    // is still the user's, and removing through a live one would reach
    // whatever it points at.
    if (info.isSymLink())
        return BuildFolderState::Foreign;
    if (!info.exists())
        return BuildFolderState::Missing;
    if (!info.isDir())
        return BuildFolderState::Foreign;
    const QDir dir(path);
    if (dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        return BuildFolderState::Empty;
    const QFileInfo cache(dir.filePath(QStringLiteral("CMakeCache.txt")));
    const QFileInfo cmakeFiles(dir.filePath(QStringLiteral("CMakeFiles")));
    if ((cache.isFile() && !cache.isSymLink()) || (cmakeFiles.isDir() && !cmakeFiles.isSymLink()))
        return BuildFolderState::BuildTree;
    return BuildFolderState::Foreign;
}

namespace {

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

bool mountOf(const QByteArray &path, Mount &mount)
{
    struct statx status;
    if (::statx(AT_FDCWD, path.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MNT_ID,
                &status) != 0)
        return false;
    mount.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    mount.mountId = (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
    return true;
}

// Calls visit(path, isFolder) for every entry below folder, children before
// their folder, without following links; false as soon as an entry cannot be
// read or visit says so. A folder on another mount is never entered.
template <typename Visit> bool walkFolder(const QByteArray &folder, const Mount &home, Visit visit)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return false;
    bool ok = true;
    while (ok) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray child = folder + '/' + name;
        struct stat status;
        if (::lstat(child.constData(), &status) != 0) {
            ok = false;
            break;
        }
        const bool isFolder = S_ISDIR(status.st_mode);
        Mount mount;
        if (isFolder && (!mountOf(child, mount) || mount != home)) {
            ok = false;
            break;
        }
        ok = (!isFolder || walkFolder(child, home, visit)) && visit(child, isFolder);
    }
    ::closedir(dir);
    return ok;
}

// Removes a build folder with its contents. Nothing is removed when another
// file system is mounted anywhere inside: emptying it would destroy what does
// not belong to the build.
bool removeBuildFolder(const QString &path)
{
    const QByteArray root = QFile::encodeName(path);
    Mount home;
    if (!mountOf(root, home))
        return false;
    const auto nothing = [](const QByteArray &, bool) { return true; };
    if (!walkFolder(root, home, nothing))
        return false;
    const auto remove = [](const QByteArray &child, bool isFolder) {
        return (isFolder ? ::rmdir(child.constData()) : ::unlink(child.constData())) == 0;
    };
    return walkFolder(root, home, remove) && ::rmdir(root.constData()) == 0;
}

} // namespace

BuildFolderReset resetBuildFolder(const QString &path)
{
    const BuildFolderState state = inspectBuildFolder(path);
    if (state == BuildFolderState::Foreign)
        return BuildFolderReset::Refused;
    if (state != BuildFolderState::Missing && !removeBuildFolder(path))
        return BuildFolderReset::NotRemoved;
    if (!QDir().mkpath(path))
        return BuildFolderReset::NotRemoved;
    return state == BuildFolderState::Missing ? BuildFolderReset::Created
                                              : BuildFolderReset::Replaced;
}

QString buildFolderFailureText(BuildFolderReset reset, const QString &path)
{
    switch (reset) {
    case BuildFolderReset::Refused:
        return QStringLiteral("build 目录不是 CMake 构建目录，为避免删除其中的文件已停止：") + path;
    case BuildFolderReset::NotRemoved:
        return QStringLiteral("无法删除旧 build 目录：") + path;
    case BuildFolderReset::Created:
    case BuildFolderReset::Replaced:
        break;
    }
    return QString();
}
