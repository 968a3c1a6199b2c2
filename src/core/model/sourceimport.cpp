#include "core/model/sourceimport.h"

#include "core/model/indexedstringlist.h"
#include "core/model/projectconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace {

int fileCount(const QVector<SourceImportPlan::DirFiles> &dirs)
{
    int count = 0;
    for (const SourceImportPlan::DirFiles &dir : dirs)
        count += dir.files.size();
    return count;
}

QStringList allFiles(const QVector<SourceImportPlan::DirFiles> &dirs)
{
    QStringList files;
    files.reserve(fileCount(dirs));
    for (const SourceImportPlan::DirFiles &dir : dirs)
        files += dir.files;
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

QSet<QString> listedFiles(const QMap<QString, VirtualDir> &dirs)
{
    int total = 0;
    for (const VirtualDir &dir : dirs)
        total += dir.files.size();
    QSet<QString> listed;
    listed.reserve(total);
    for (const VirtualDir &dir : dirs) {
        for (const QString &file : dir.files)
            listed.insert(file);
    }
    return listed;
}

QSet<QString> walkedFiles(const SourceTreeWalk &walk)
{
    QSet<QString> walked;
    walked.reserve(walk.sourceCount());
    for (const SourceFolder &folder : walk.folders) {
        for (const QString &file : folder.sources)
            walked.insert(file);
    }
    return walked;
}

// The files of the chosen folder's directories that lie under the folder and
// are gone from disk. The walk answers for what it found; only the others
// cost a look at the disk (a file in a skipped folder is still there).
QVector<SourceImportPlan::DirFiles> vanishedFiles(const QMap<QString, VirtualDir> &dirs,
                                                  const QString &rootKey, const QString &folder,
                                                  const SourceTreeWalk &walk)
{
    const QString prefix = folderPrefix(folder);
    const QSet<QString> walked = walkedFiles(walk);
    QVector<SourceImportPlan::DirFiles> removals;
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        if (!isUnderRoot(it.key(), rootKey))
            continue;
        QStringList gone;
        QSet<QString> seen; // a loaded file may list a path twice; it goes once
        for (const QString &file : it->files) {
            if (file.startsWith(prefix) && !walked.contains(file) && !seen.contains(file) &&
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

QStringList SourceImportPlan::addedFiles() const
{
    return allFiles(additions);
}

QStringList SourceImportPlan::removedFiles() const
{
    return allFiles(removals);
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
    const QSet<QString> listed = listedFiles(dirs);
    const IndexedStringList includeDirs(config.getIncludeDirs());
    for (const SourceFolder &found : walk.folders) {
        plan.foundSources += found.sources.size();
        if (found.holdsHeaders && !includeDirs.contains(found.absolutePath))
            plan.newIncludeDirs.append(found.absolutePath);
        QStringList fresh;
        for (const QString &file : found.sources) {
            if (!listed.contains(file))
                fresh.append(file);
        }
        if (fresh.isEmpty())
            continue;
        const QString key = dirKeyOf(rootKey, found.relativePath);
        if (!dirs.contains(key))
            plan.newDirs.append(key);
        plan.additions.append({key, fresh});
    }
    if (plan.importedBefore)
        plan.removals = vanishedFiles(dirs, rootKey, folder, walk);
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
