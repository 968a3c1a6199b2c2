#include "core/model/projectpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sys/stat.h>

namespace ProjectPaths {

namespace {

// QDir::isAbsolutePath builds a QFileInfo; on this system a leading slash
// is what makes a path absolute, and a large project asks 100 000 times.
bool absolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

QString absoluteIn(const QString &folder, const QString &entry)
{
    if (absolute(entry) || folder.isEmpty())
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

namespace {

// A path with no "." or ".." part and no doubled slash is its own clean
// form; the check costs less than cleaning every path of a large project.
bool isClean(const QString &path)
{
    return !path.contains(QLatin1String("/.")) && !path.contains(QLatin1String("//")) &&
           !path.endsWith(QLatin1Char('/'));
}

QString cleaned(const QString &path)
{
    return isClean(path) ? path : QDir::cleanPath(path);
}

// The part of path below root ("" for root itself), or a null string when
// path does not lie there.
QString below(const QString &path, const QString &folder)
{
    const QString root = cleaned(folder);
    // Most paths of a large project lie elsewhere; a path spelt with "..",
    // outside the folder as written, stays absolute, which still names it.
    if (!path.startsWith(root))
        return QString();
    const QString clean = cleaned(path);
    if (clean == root)
        return QLatin1String("");
    const int start = root.endsWith(QLatin1Char('/')) ? root.size() : root.size() + 1;
    if (clean.size() > start && clean.startsWith(root) && clean.at(start - 1) == QLatin1Char('/'))
        return clean.mid(start);
    return QString();
}

} // namespace

bool isBelow(const QString &path, const QString &folder)
{
    return !below(path, folder).isNull();
}

QString storedForm(const QString &entry, EntryKind kind, const QString &folder)
{
    if (folder.isEmpty() || !absolute(entry) || !isPath(entry, kind))
        return entry;
    const QString relative = below(entry, folder);
    if (relative.isNull())
        return entry;
    if (relative.isEmpty())
        return QStringLiteral(".");
    if (kind == EntryKind::Library && !libraryIsPath(relative))
        return QStringLiteral("./") + relative;
    return relative;
}

QString resolvedForm(const QString &entry, EntryKind kind, const QString &folder)
{
    if (folder.isEmpty() || !isPath(entry, kind) || absolute(entry))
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
    // A linker script given as -T FILE (or -TFILE) among the options; one
    // among the sources is a source above.
    for (ProjectList list : {ProjectList::CompilerOptions, ProjectList::LinkOptions}) {
        const QStringList words =
            config.entries(list).join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 0; i < words.size(); ++i) {
            const QString &word = words.at(i);
            if (!word.startsWith(QLatin1String("-T")))
                continue;
            const QString script = word.size() > 2
                                       ? word.mid(2)
                                       : (i + 1 < words.size() ? words.at(i + 1) : QString());
            if (!script.isEmpty() && names(script))
                return QStringLiteral("这是工程的链接脚本");
        }
    }
    return QString();
}

namespace {

// Every path entry of the content that a move may touch, with where it is.
template <typename Visit> void forEachPathEntry(ProjectContent &content, Visit visit)
{
    for (VirtualDir &dir : content.virtualDirs)
        for (QString &file : dir.files)
            visit(file);
    for (QString &dir : content.lists[ProjectList::IncludeDirs])
        visit(dir);
    for (QString &library : content.lists[ProjectList::Libraries])
        if (libraryIsPath(library))
            visit(library);
}

} // namespace

PathMove proposedMove(const ProjectConfig &config, const QString &projectFolder)
{
    PathMove move;
    if (projectFolder.isEmpty())
        return move;
    ProjectContent content = config.content();
    QStringList missing;
    QSet<QString> seen;
    forEachPathEntry(content, [&](const QString &entry) {
        if (absolute(entry) && !isBelow(entry, projectFolder) && !seen.contains(entry)) {
            seen.insert(entry);
            if (!QFileInfo::exists(entry))
                missing.append(entry);
        }
    });
    if (missing.isEmpty())
        return move;
    // The old folder is one of the first missing path's folders: the one
    // under which the most missing paths have their counterpart.
    const QString &first = missing.first();
    for (int slash = first.lastIndexOf(QLatin1Char('/')); slash > 0;
         slash = first.lastIndexOf(QLatin1Char('/'), slash - 1)) {
        const QString from = first.left(slash);
        QStringList found;
        for (const QString &path : missing) {
            if (path.startsWith(from + QLatin1Char('/')) &&
                QFileInfo::exists(projectFolder + path.mid(from.size())))
                found.append(path);
        }
        if (found.size() > move.paths.size())
            move = {from, projectFolder, found};
    }
    return move;
}

void applyMove(ProjectContent &content, const PathMove &move)
{
    const QSet<QString> paths(move.paths.cbegin(), move.paths.cend());
    forEachPathEntry(content, [&](QString &entry) {
        if (paths.contains(entry))
            entry = move.moved(entry);
    });
}

} // namespace ProjectPaths
