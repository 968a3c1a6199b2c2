#include "core/model/sourceimport.h"

#include "core/model/indexedstringlist.h"
#include "core/model/projectconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>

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

// The files of the chosen folder's directories that lie under the folder and
// are gone from disk. The walk answers for the files it found in the
// directory's own folder; only the others cost a look at the disk (a file in
// a skipped folder, or listed in another directory, is still there).
QVector<SourceImportPlan::DirFiles>
vanishedFiles(const QMap<QString, VirtualDir> &dirs, const QString &rootKey, const QString &folder,
              const QHash<QString, const SourceFolder *> &walkedByKey)
{
    const QString prefix = folderPrefix(folder);
    QVector<SourceImportPlan::DirFiles> removals;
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
            if (file.startsWith(prefix) && !found.contains(file) && !seen.contains(file) &&
                !QFileInfo::exists(file)) {
                gone.append(file);
                seen.insert(file);
            }
        }
        if (!gone.isEmpty())
            removals.append({it.key(), gone});
    }
    return removals;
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

SourceImportPlan planSourceImport(const ProjectConfig &config, const QString &folder,
                                  const SourceTreeWalk &walk)
{
    SourceImportPlan plan;
    const QString rootKey = importRootKey(folder);
    const QMap<QString, VirtualDir> dirs = config.getVirtualDirs();
    for (auto it = dirs.cbegin(); it != dirs.cend() && !plan.importedBefore; ++it)
        plan.importedBefore = isUnderRoot(it.key(), rootKey);

    // A file listed in any directory is not added again: compiled twice, it
    // would break the link.
    ListedFiles listed(dirs);
    const bool nothingListed = listed.isEmpty();
    const IndexedStringList includeDirs(config.getIncludeDirs());
    QHash<QString, const SourceFolder *> walkedByKey;
    walkedByKey.reserve(walk.folders.size());
    for (const SourceFolder &found : walk.folders) {
        plan.foundSources += found.sources.size();
        if (found.holdsHeaders && !includeDirs.contains(found.absolutePath))
            plan.newIncludeDirs.append(found.absolutePath);
        if (found.sources.isEmpty())
            continue;
        const QString key = dirKeyOf(rootKey, found.relativePath);
        walkedByKey.insert(key, &found);
        const auto own = dirs.constFind(key);
        const QStringList fresh =
            freshSources(found, own == dirs.cend() ? nullptr : &*own, listed, nothingListed);
        if (fresh.isEmpty())
            continue;
        if (own == dirs.cend())
            plan.newDirs.append(key);
        plan.additions.append({key, fresh});
    }
    if (plan.importedBefore)
        plan.removals = vanishedFiles(dirs, rootKey, folder, walkedByKey);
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
}
