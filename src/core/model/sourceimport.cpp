#include "core/model/sourceimport.h"

#include "core/model/indexedstringlist.h"
#include "core/model/projectconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

#include <cerrno>

#include <sys/stat.h>

namespace {

int fileCount(const QVector<SourceImportPlan::DirFiles> &dirs)
{
    int count = 0;
    for (const SourceImportPlan::DirFiles &dir : dirs)
        count += dir.files.size();
    return count;
}

QStringList firstFiles(const QVector<SourceImportPlan::DirFiles> &dirs, int limit)
{
    const int count = fileCount(dirs);
    const int wanted = limit < 0 ? count : std::min(limit, count);
    QStringList files;
    files.reserve(wanted);
    for (const SourceImportPlan::DirFiles &dir : dirs) {
        if (files.size() + dir.files.size() <= wanted) {
            files += dir.files;
            continue;
        }
        files += dir.files.mid(0, wanted - files.size());
        break;
    }
    return files;
}

QString dirKeyOf(const QString &rootKey, const QString &relativePath)
{
    if (relativePath.isEmpty())
        return rootKey;
    return rootKey.isEmpty() ? relativePath : rootKey + QLatin1Char('/') + relativePath;
}

bool isUnderRoot(const QString &dirKey, const QString &rootKey)
{
    return dirKey == rootKey || dirKey.startsWith(rootKey + QLatin1Char('/'));
}

// Every file the project lists, in any directory; built only when a file
// is not in its own directory already, so that a sync with nothing new and
// an import into an empty project skip it.
class ListedFiles
{
public:
    explicit ListedFiles(const QMap<QString, VirtualDir> &dirs) : dirs(dirs) {}

    bool contains(const QString &file)
    {
        if (!built) {
            int total = 0;
            for (const VirtualDir &dir : dirs)
                total += dir.files.size();
            all.reserve(total);
            for (const VirtualDir &dir : dirs) {
                for (const QString &listed : dir.files)
                    all.insert(listed);
            }
            built = true;
        }
        return all.contains(file);
    }
    bool isEmpty() const
    {
        for (const VirtualDir &dir : dirs) {
            if (!dir.files.isEmpty())
                return false;
        }
        return true;
    }

private:
    const QMap<QString, VirtualDir> &dirs;
    QSet<QString> all;
    bool built = false;
};

// The folder's sources the project does not list yet. A directory that holds
// exactly what the walk found (the usual sync) costs one comparison.
QStringList freshSources(const SourceFolder &found, const VirtualDir *own, ListedFiles &listed,
                         bool nothingListed)
{
    if (nothingListed)
        return found.sources;
    if (own && own->files == found.sources)
        return {};
    const QSet<QString> ownFiles = own ? StringIndex::build(own->files) : QSet<QString>();
    QStringList fresh;
    for (const QString &file : found.sources) {
        if (!ownFiles.contains(file) && !listed.contains(file))
            fresh.append(file);
    }
    return fresh;
}

bool isUnderAny(const QString &file, const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (file.startsWith(folderPrefix(folder)))
            return true;
    }
    return false;
}

// What the disk says of a listed file the walk did not find.
enum class Presence
{
    Gone,       // it does not exist: the only case in which it is taken out
    There,      // it exists, only not where the walk looks (a FIFO, a hidden folder)
    Unconfirmed // it cannot be looked at (a folder that cannot be searched)
};

Presence presenceOf(const QString &file)
{
    struct stat status;
    if (::lstat(QFile::encodeName(file).constData(), &status) == 0)
        return Presence::There;
    return errno == ENOENT || errno == ENOTDIR ? Presence::Gone : Presence::Unconfirmed;
}

// The files of the chosen folder's directories that lie under the folder and
// are gone from disk. The walk answers for the files it found in the
// directory's own folder; only the others cost a look at the disk (a file in
// a skipped folder, or listed in another directory, is still there). A file
// under a folder the walk could not see is kept without a look: a dead mount
// would not answer it.
QVector<SourceImportPlan::DirFiles>
vanishedFiles(const QMap<QString, VirtualDir> &dirs, const QString &rootKey, const QString &folder,
              const QHash<QString, const SourceFolder *> &walkedByKey, const SourceTreeWalk &walk,
              QStringList &unconfirmed)
{
    const QString prefix = folderPrefix(folder);
    const QStringList unseen = walk.unseenFolders();
    QVector<SourceImportPlan::DirFiles> removals;
    QHash<QString, Presence> looked; // a file listed in two directories is looked at once
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        if (!isUnderRoot(it.key(), rootKey))
            continue;
        const SourceFolder *walked = walkedByKey.value(it.key());
        if (walked && it->files == walked->sources)
            continue;
        const QSet<QString> found = walked ? StringIndex::build(walked->sources) : QSet<QString>();
        QStringList gone;
        QSet<QString> seen; // a loaded file may list a path twice; it goes once
        for (const QString &file : it->files) {
            if (!file.startsWith(prefix) || found.contains(file) || seen.contains(file))
                continue;
            seen.insert(file);
            auto known = looked.constFind(file);
            if (known == looked.cend()) {
                known = looked.insert(file, isUnderAny(file, unseen) ? Presence::Unconfirmed
                                                                     : presenceOf(file));
                if (*known == Presence::Unconfirmed)
                    unconfirmed.append(file);
            }
            if (*known == Presence::Gone)
                gone.append(file);
        }
        if (!gone.isEmpty())
            removals.append({it.key(), gone});
    }
    return removals;
}

QString joined(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

// Which folders the tree's #include lines need, from the headers the walk
// found, by relative path.
class IncludeNeeds
{
public:
    IncludeNeeds(const SourceTreeWalk &walk, const QStringList &systemDirs) : systemDirs(systemDirs)
    {
        for (const SourceFolder &folder : walk.folders) {
            for (const QString &header : folder.headers) {
                headers.insert(joined(folder.relativePath, header));
                holdersByName[header].append(folder.relativePath);
            }
        }
        for (const SourceFolder &folder : walk.folders) {
            for (const QString &name : folder.includes.quoted)
                need(folder.relativePath, name, false);
            for (const QString &name : folder.includes.angled)
                need(folder.relativePath, name, true);
        }
    }

    // The folders needed, parent first, names in order.
    QStringList folders() const
    {
        QStringList sorted(needed.cbegin(), needed.cend());
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return a.split(QLatin1Char('/')) < b.split(QLatin1Char('/'));
        });
        return sorted;
    }

    // A folder holding a header that some file includes under a system
    // header's name: on the include path it would hide the system's.
    bool shadowsSystemHeader(const QString &folder) const
    {
        for (const QString &name : systemNamed) {
            if (headers.contains(joined(folder, name)))
                return true;
        }
        return false;
    }

private:
    void need(const QString &from, const QString &name, bool angled)
    {
        if (name.contains(QStringLiteral("..")) || name.startsWith(QLatin1Char('/')))
            return;
        // The compiler finds a quoted header beside the including file first.
        if (headers.contains(joined(from, name)))
            return;
        const bool system = isSystemHeader(name);
        if (system)
            systemNamed.insert(name);
        // <time.h> means the system's, whatever the project holds.
        if (system && angled)
            return;
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        const QString base = name.mid(slash + 1);
        const QString dirPart = name.left(slash + 1); // "net/" or empty
        for (const QString &holder : holdersByName.value(base)) {
            // A null text ends with nothing, not even an empty one: compared by hand.
            const QString holderPath = holder.isEmpty() ? QString() : holder + QLatin1Char('/');
            if (!dirPart.isEmpty() && !holderPath.endsWith(dirPart))
                continue;
            const QString top = holderPath.left(holderPath.size() - dirPart.size());
            if (!top.isEmpty() && !top.endsWith(QLatin1Char('/')))
                continue;
            needed.insert(top.isEmpty() ? top : top.chopped(1));
        }
    }

    bool isSystemHeader(const QString &name)
    {
        const auto known = systemHeaders.constFind(name);
        if (known != systemHeaders.cend())
            return *known;
        bool found = false;
        for (const QString &dir : systemDirs)
            found = found || QFileInfo::exists(folderPrefix(dir) + name);
        systemHeaders.insert(name, found);
        return found;
    }

    const QStringList &systemDirs;
    QSet<QString> headers;
    QHash<QString, QStringList> holdersByName;
    QHash<QString, bool> systemHeaders;
    QSet<QString> systemNamed;
    QSet<QString> needed;
};

QString absoluteOf(const QString &folder, const QString &relative)
{
    return relative.isEmpty() ? folder : folderPrefix(folder) + relative;
}

} // namespace

int SourceImportPlan::addedCount() const
{
    return fileCount(additions);
}

int SourceImportPlan::removedCount() const
{
    return fileCount(removals);
}

QStringList SourceImportPlan::addedFiles(int limit) const
{
    return firstFiles(additions, limit);
}

QStringList SourceImportPlan::removedFiles(int limit) const
{
    return firstFiles(removals, limit);
}

QString importRootKey(const QString &folder)
{
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

QString importDirKey(const QString &folder, const QString &file)
{
    const QString relative = file.mid(folderPrefix(folder).size());
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    return dirKeyOf(importRootKey(folder), slash < 0 ? QString() : relative.left(slash));
}

QString quoteDirOption(const QString &folder)
{
    return QStringLiteral("-iquote") + folder;
}

SourceImportBasis SourceImportBasis::of(const ProjectConfig &config)
{
    SourceImportBasis basis;
    basis.virtualDirs = config.getVirtualDirs();
    basis.includeDirs = config.getIncludeDirs();
    basis.compilerOptions = config.getCompilerOptions();
    basis.excludedSources = config.entries(ProjectList::ExcludedSources);
    return basis;
}

SourceImportPlan planSourceImport(const SourceImportBasis &basis, const QString &folder,
                                  const SourceTreeWalk &walk)
{
    SourceImportPlan plan;
    const QString rootKey = importRootKey(folder);
    const QMap<QString, VirtualDir> &dirs = basis.virtualDirs;
    for (auto it = dirs.cbegin(); it != dirs.cend() && !plan.importedBefore; ++it)
        plan.importedBefore = isUnderRoot(it.key(), rootKey);

    // A file listed in any directory is not added again: compiled twice, it
    // would break the link.
    ListedFiles listed(dirs);
    const bool nothingListed = listed.isEmpty();
    const QSet<QString> excluded = StringIndex::build(basis.excludedSources);
    QHash<QString, const SourceFolder *> walkedByKey;
    walkedByKey.reserve(walk.folders.size());
    for (const SourceFolder &found : walk.folders) {
        plan.foundSources += found.sources.size();
        for (const QString &script : found.linkerScripts) {
            if (!excluded.contains(script))
                plan.linkerScripts << script;
        }
        if (found.sources.isEmpty())
            continue;
        const QString key = dirKeyOf(rootKey, found.relativePath);
        walkedByKey.insert(key, &found);
        const auto own = dirs.constFind(key);
        QStringList fresh =
            freshSources(found, own == dirs.cend() ? nullptr : &*own, listed, nothingListed);
        if (!excluded.isEmpty()) {
            const auto removedBefore = [&excluded](const QString &file) {
                return excluded.contains(file);
            };
            for (const QString &file : qAsConst(fresh)) {
                if (removedBefore(file))
                    plan.keptOut << file;
            }
            fresh.erase(std::remove_if(fresh.begin(), fresh.end(), removedBefore), fresh.end());
        }
        if (fresh.isEmpty())
            continue;
        if (own == dirs.cend())
            plan.newDirs.append(key);
        plan.additions.append({key, fresh});
    }

    const IndexedStringList includeDirs(basis.includeDirs);
    const IndexedStringList options(basis.compilerOptions);
    const IncludeNeeds needs(walk, basis.systemIncludeDirs);
    for (const QString &relative : needs.folders()) {
        const QString absolute = absoluteOf(folder, relative);
        if (needs.shadowsSystemHeader(relative)) {
            if (!options.contains(quoteDirOption(absolute)))
                plan.newQuoteDirs << absolute;
        } else if (!includeDirs.contains(absolute)) {
            plan.newIncludeDirs << absolute;
        }
    }
    if (plan.importedBefore)
        plan.removals =
            vanishedFiles(dirs, rootKey, folder, walkedByKey, walk, plan.keptUnconfirmed);
    return plan;
}

void applySourceImport(ProjectConfig &config, const SourceImportPlan &plan)
{
    for (const QString &key : plan.newDirs)
        config.addVirtualDir(key);
    for (const SourceImportPlan::DirFiles &dir : plan.additions)
        config.addSourceFiles(dir.dirKey, dir.files);
    for (const SourceImportPlan::DirFiles &dir : plan.removals) {
        for (const QString &file : dir.files)
            config.removeSourceFile(dir.dirKey, file);
    }
    for (const QString &includeDir : plan.newIncludeDirs)
        config.addIncludeDir(includeDir);
    for (const QString &quoteDir : plan.newQuoteDirs)
        config.addCompilerOption(quoteDirOption(quoteDir));
}

bool isImportedPlacement(const QString &dirKey, const QString &path)
{
    const QString folder = QFileInfo(path).path();
    return !dirKey.isEmpty() && (folder == dirKey || folder.endsWith(QLatin1Char('/') + dirKey));
}
