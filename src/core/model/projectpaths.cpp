#include "core/model/projectpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace ProjectPaths {

namespace {

QString absoluteIn(const QString &folder, const QString &entry)
{
    if (QDir::isAbsolutePath(entry) || folder.isEmpty())
        return QDir::cleanPath(QFileInfo(entry).absoluteFilePath());
    return QDir::cleanPath(folder + QLatin1Char('/') + entry);
}

// The same file under another name: a link, a second hard link.
struct Identity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;

    static Identity of(const QString &path)
    {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return {};
        return {true, info.st_dev, info.st_ino};
    }
    bool operator==(const Identity &other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }
};

} // namespace

bool libraryIsPath(const QString &entry)
{
    return !entry.startsWith(QLatin1Char('-')) && entry.contains(QLatin1Char('/'));
}

EntryKind kindOf(ProjectList list)
{
    switch (list) {
    case ProjectList::IncludeDirs:
        return EntryKind::Path;
    case ProjectList::Libraries:
        return EntryKind::Library;
    default:
        return EntryKind::Text;
    }
}

namespace {

// A CMake variable, a generator expression or a flag is no path of the
// project, whatever it looks like.
bool isPath(const QString &entry, EntryKind kind)
{
    if (kind == EntryKind::Text || entry.isEmpty() || entry.startsWith(QLatin1Char('$')) ||
        entry.startsWith(QLatin1Char('-')))
        return false;
    return kind == EntryKind::Path || libraryIsPath(entry);
}

} // namespace

bool isBelow(const QString &path, const QString &folder)
{
    const QString root = QDir::cleanPath(folder);
    const QString cleaned = QDir::cleanPath(path);
    return cleaned == root ||
           cleaned.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QString storedForm(const QString &entry, EntryKind kind, const QString &folder)
{
    if (folder.isEmpty() || !isPath(entry, kind) || !QDir::isAbsolutePath(entry) ||
        !isBelow(entry, folder))
        return entry;
    const QString root = QDir::cleanPath(folder);
    const QString relative =
        QDir::cleanPath(entry).mid(root.size() + (root.endsWith(QLatin1Char('/')) ? 0 : 1));
    if (relative.isEmpty())
        return QStringLiteral(".");
    if (kind == EntryKind::Library && !libraryIsPath(relative))
        return QStringLiteral("./") + relative;
    return relative;
}

QString resolvedForm(const QString &entry, EntryKind kind, const QString &folder)
{
    if (folder.isEmpty() || !isPath(entry, kind) || QDir::isAbsolutePath(entry))
        return entry;
    return QDir::cleanPath(folder + QLatin1Char('/') + entry);
}

bool resolve(ProjectContent &content, const QString &folder)
{
    bool changed = false;
    const auto resolveAll = [&](QStringList &entries, EntryKind kind) {
        for (QString &entry : entries) {
            QString resolved = resolvedForm(entry, kind, folder);
            if (resolved != entry) {
                entry = std::move(resolved);
                changed = true;
            }
        }
    };
    for (VirtualDir &dir : content.virtualDirs)
        resolveAll(dir.files, EntryKind::Path);
    for (const ProjectListInfo &info : projectLists)
        resolveAll(content.lists[info.list], kindOf(info.list));
    return changed;
}

QString saveAsRefusal(const ProjectConfig &config, const QString &projectFolder,
                      const QString &target)
{
    const QString path = absoluteIn(QString(), target);
    if (QFileInfo(path).fileName() == QLatin1String("CMakeLists.txt"))
        return QStringLiteral("这是工程生成的 CMakeLists.txt");
    // A target that exists is also compared by identity, which costs a look
    // at each listed file; one that does not can only match by name.
    const Identity targetIdentity = Identity::of(path);
    const auto names = [&](const QString &entry) {
        const QString listed = absoluteIn(projectFolder, entry);
        return listed == path || (targetIdentity.exists && Identity::of(listed) == targetIdentity);
    };

    const QMap<QString, VirtualDir> dirs = config.getVirtualDirs();
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        for (const QString &file : it->files) {
            if (names(file))
                return QStringLiteral("这是工程的源文件（虚拟目录 ") + it.key() +
                       QStringLiteral("）");
        }
    }
    const QStringList libraries = config.getLibraries();
    for (const QString &library : libraries) {
        if (libraryIsPath(library) && names(library))
            return QStringLiteral("这是工程的库文件");
    }
    return QString();
}

} // namespace ProjectPaths
