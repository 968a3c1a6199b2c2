/*
 * Holds the project's settings, ordered lists and source directories, and turns each accepted edit
 * into one configChanged(). Texts go through setText() and the lists through the entry functions,
 * which leave duplicate and range checks to IndexedStringList. Source directories live in a map by
 * key, with a lazily built set of files beside it in fileIndex. Whatever removes, renames or
 * replaces a directory must treat fileIndex alike, or later adds are judged against files that are
 * no longer there.
 */
#include "core/model/projectconfig.h"

// File order counts: {a.c, b.c} and {b.c, a.c} are different directories.
bool operator==(const VirtualDir &a, const VirtualDir &b)
{
    return a.name == b.name && a.files == b.files;
}

ProjectConfig::ProjectConfig(QObject *parent)
    : QObject(parent), projectName(QStringLiteral("Untitled")), compilerPath(QStringLiteral("gcc")),
      assemblerPath(QStringLiteral("gcc")), linkerPath(QStringLiteral("gcc")),
      outputDir(QStringLiteral("./build"))
{
}

ProjectConfig::~ProjectConfig() = default;

// The member is taken by reference, so one comparison and one emission serve every text setter.
void ProjectConfig::setText(QString &member, const QString &value)
{
    if (member == value)
        return;
    member = value;
    emit configChanged();
}

bool ProjectConfig::addEntry(ProjectList list, const QString &value)
{
    if (!lists[list].appendIfAbsent(value))
        return false;
    emit configChanged();
    return true;
}

void ProjectConfig::removeEntry(ProjectList list, const QString &value)
{
    lists[list].removeAll(value);
    emit configChanged();
}

void ProjectConfig::clearList(ProjectList list)
{
    lists[list].clear();
    emit configChanged();
}

bool ProjectConfig::renameEntry(ProjectList list, int index, const QString &value)
{
    if (!lists[list].replaceAt(index, value))
        return false;
    emit configChanged();
    return true;
}

bool ProjectConfig::moveEntry(ProjectList list, int from, int to)
{
    if (!lists[list].move(from, to))
        return false;
    emit configChanged();
    return true;
}

void ProjectConfig::setProjectName(const QString &value)
{
    setText(projectName, value);
}
void ProjectConfig::setProjectPath(const QString &value)
{
    setText(projectPath, value);
}
void ProjectConfig::setCompilerPath(const QString &value)
{
    setText(compilerPath, value);
}
void ProjectConfig::setAssemblerPath(const QString &value)
{
    setText(assemblerPath, value);
}
void ProjectConfig::setTarget(const QString &value)
{
    setText(target, value);
}

void ProjectConfig::setLinkerPath(const QString &value)
{
    setText(linkerPath, value);
}
void ProjectConfig::setRunSettings(const RunSettings &settings)
{
    if (runSettings == settings)
        return;
    runSettings = settings;
    emit configChanged();
}
void ProjectConfig::setOutputDir(const QString &value)
{
    setText(outputDir, value);
}

// The name becomes both key and display name, but only keys are checked for a clash; a loaded
// directory may carry a name that differs from its key.
bool ProjectConfig::addVirtualDir(const QString &name)
{
    if (virtualDirs.contains(name))
        return false;
    virtualDirs.insert(name, VirtualDir{name, {}});
    emit configChanged();
    return true;
}

// Call this before changing the list: a set built after an append would already hold the new path,
// and the add would be refused. An existing set is returned without looking at files. The
// reference points into fileIndex, so it must not be kept across an insertion or removal there.
QSet<QString> &ProjectConfig::filesIndex(const QString &dirKey, const QStringList &files)
{
    auto index = fileIndex.find(dirKey);
    if (index == fileIndex.end())
        index = fileIndex.insert(dirKey, StringIndex::build(files));
    return *index;
}

void ProjectConfig::removeVirtualDir(const QString &key)
{
    if (virtualDirs.remove(key) == 0)
        return;
    // A set left behind would make a new directory under the same key refuse the old files as
    // duplicates.
    fileIndex.remove(key);
    emit configChanged();
}

bool ProjectConfig::renameVirtualDir(const QString &key, const QString &newKey)
{
    const auto it = virtualDirs.find(key);
    // Renaming a directory to its own key is refused here too, since that key is taken.
    if (it == virtualDirs.end() || virtualDirs.contains(newKey))
        return false;
    // The value is moved out first because erasing ends the iterator's validity.
    VirtualDir dir = std::move(*it);
    virtualDirs.erase(it);
    dir.name = newKey;
    virtualDirs.insert(newKey, std::move(dir));
    // The set follows its directory to the new key; a directory that has none yet gets it at its
    // next add.
    const auto index = fileIndex.find(key);
    if (index != fileIndex.end()) {
        QSet<QString> files = std::move(*index);
        fileIndex.erase(index);
        fileIndex.insert(newKey, std::move(files));
    }
    emit configChanged();
    return true;
}

bool ProjectConfig::addSourceFile(const QString &dirKey, const QString &path)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return false;
    if (!StringIndex::appendIfAbsent(it->files, filesIndex(dirKey, it->files), path))
        return false;
    emit configChanged();
    return true;
}

int ProjectConfig::addSourceFiles(const QString &dirKey, const QStringList &paths)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return 0;
    // The set also catches repeats within paths: adding {b.c, a.c, b.c} to a directory holding a.c
    // appends b.c once and returns 1.
    QSet<QString> &index = filesIndex(dirKey, it->files);
    it->files.reserve(it->files.size() + paths.size());
    int added = 0;
    for (const QString &path : paths)
        added += StringIndex::appendIfAbsent(it->files, index, path) ? 1 : 0;
    if (added > 0)
        emit configChanged();
    return added;
}

void ProjectConfig::removeSourceFile(const QString &dirKey, const QString &path)
{
    const auto it = virtualDirs.find(dirKey);
    if (it == virtualDirs.end())
        return;
    // Without a set, scanning the list is enough. With one, both must lose the path, or adding it
    // again would be refused.
    const auto index = fileIndex.find(dirKey);
    if (index == fileIndex.end())
        it->files.removeAll(path);
    else
        StringIndex::removeAll(it->files, *index, path);
    emit configChanged();
}

void ProjectConfig::clearVirtualDirs()
{
    virtualDirs.clear();
    fileIndex.clear();
    emit configChanged();
}

void ProjectConfig::replaceContent(ProjectContent content)
{
    projectName = std::move(content.projectName);
    projectPath = std::move(content.projectPath);
    compilerPath = std::move(content.compilerPath);
    assemblerPath = std::move(content.assemblerPath);
    linkerPath = std::move(content.linkerPath);
    outputDir = std::move(content.outputDir);
    target = std::move(content.target);
    runSettings = std::move(content.run);
    virtualDirs = std::move(content.virtualDirs);
    // The directories were replaced wholesale; their indexes are rebuilt at
    // the next add.
    fileIndex.clear();
    // The assignment keeps repeated entries and drops each list's old index.
    for (const ProjectListInfo &info : projectLists)
        lists[info.list].assign(content.lists[info.list]);
    emit configChanged();
}

ProjectContent ProjectConfig::content() const
{
    // Members are filled by position, in the order ProjectContent declares them. The first seven
    // are all strings, so a swapped pair would still compile. The empty braces stand for the
    // lists, filled below.
    ProjectContent content{projectName, projectPath, compilerPath, assemblerPath,
                           linkerPath,  outputDir,   target,       virtualDirs,
                           {},          runSettings};
    for (const ProjectListInfo &info : projectLists)
        content.lists[info.list] = lists[info.list].list();
    return content;
}
