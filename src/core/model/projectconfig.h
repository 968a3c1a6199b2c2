#pragma once

#include "core/model/indexedstringlist.h"
#include "core/model/projectlist.h"
#include "core/model/runsettings.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// One named group of source files. It exists only in the project, never on disk.
struct VirtualDir
{
    QString name;
    QStringList files;
};

bool operator==(const VirtualDir &a, const VirtualDir &b);
inline bool operator!=(const VirtualDir &a, const VirtualDir &b)
{
    return !(a == b);
}

// Everything a project holds, as one value: what a load puts in place at once.
struct ProjectContent
{
    QString projectName;
    QString projectPath;
    QString compilerPath;
    QString assemblerPath;
    QString linkerPath;
    QString outputDir;
    QString target;
    QMap<QString, VirtualDir> virtualDirs;
    PerProjectList<QStringList> lists;
    RunSettings run;
};

// The project being edited. Every mutator that may have changed the content
// announces itself through configChanged(); the window's modified state is
// derived from exactly these emissions, so which call emits is part of the
// contract (refused adds and equal setter values stay silent, removes and
// clears always emit). The add functions also return whether they added, so
// that a caller learns of a refused duplicate without a copy of the index.
//
// The in-place edits follow the adds: a rename gives the entry at index the
// new value unless the list holds that value already (the entry's own value
// included), and a move takes the entry at from to the place to; each returns
// whether it changed the list, and emits exactly then.
class ProjectConfig : public QObject
{
    Q_OBJECT

public:
    explicit ProjectConfig(QObject *parent = nullptr);
    ~ProjectConfig() override;

    void setProjectName(const QString &value);
    void setProjectPath(const QString &value);
    void setCompilerPath(const QString &value);
    void setAssemblerPath(const QString &value);
    void setLinkerPath(const QString &value);
    void setOutputDir(const QString &value);
    // The GNU target triplet the user gives for the program ("arm-none-eabi");
    // empty to take the one the compiler reports.
    void setTarget(const QString &value);

    QString getProjectName() const { return projectName; }
    QString getProjectPath() const { return projectPath; }
    QString getCompilerPath() const { return compilerPath; }
    QString getAssemblerPath() const { return assemblerPath; }
    QString getLinkerPath() const { return linkerPath; }
    QString getOutputDir() const { return outputDir; }
    QString getTarget() const { return target; }

    void setRunSettings(const RunSettings &settings);
    RunSettings getRunSettings() const { return runSettings; }

    // The lists, all through the same operations (see the class comment).
    bool addEntry(ProjectList list, const QString &value);
    void removeEntry(ProjectList list, const QString &value);
    void clearList(ProjectList list);
    bool renameEntry(ProjectList list, int index, const QString &value);
    bool moveEntry(ProjectList list, int from, int to);
    QStringList entries(ProjectList list) const { return lists[list].list(); }

    // The lists by name.
    bool addIncludeDir(const QString &dir) { return addEntry(ProjectList::IncludeDirs, dir); }
    void removeIncludeDir(const QString &dir) { removeEntry(ProjectList::IncludeDirs, dir); }
    void clearIncludeDirs() { clearList(ProjectList::IncludeDirs); }
    QStringList getIncludeDirs() const { return entries(ProjectList::IncludeDirs); }

    bool addLibrary(const QString &library) { return addEntry(ProjectList::Libraries, library); }
    void removeLibrary(const QString &library) { removeEntry(ProjectList::Libraries, library); }
    void clearLibraries() { clearList(ProjectList::Libraries); }
    QStringList getLibraries() const { return entries(ProjectList::Libraries); }

    bool addDefine(const QString &define) { return addEntry(ProjectList::Defines, define); }
    void removeDefine(const QString &define) { removeEntry(ProjectList::Defines, define); }
    void clearDefines() { clearList(ProjectList::Defines); }
    QStringList getDefines() const { return entries(ProjectList::Defines); }

    bool addCompilerOption(const QString &option)
    {
        return addEntry(ProjectList::CompilerOptions, option);
    }
    void removeCompilerOption(const QString &option)
    {
        removeEntry(ProjectList::CompilerOptions, option);
    }
    void clearCompilerOptions() { clearList(ProjectList::CompilerOptions); }
    QStringList getCompilerOptions() const { return entries(ProjectList::CompilerOptions); }

    // pkg-config modules, each optionally with a version condition
    // ("glib-2.0 >= 2.56").
    bool addPackage(const QString &package) { return addEntry(ProjectList::Packages, package); }
    void removePackage(const QString &package) { removeEntry(ProjectList::Packages, package); }
    void clearPackages() { clearList(ProjectList::Packages); }
    QStringList getPackages() const { return entries(ProjectList::Packages); }

    // Options for the link alone ("-Wl,--gc-sections").
    bool addLinkOption(const QString &option) { return addEntry(ProjectList::LinkOptions, option); }
    void removeLinkOption(const QString &option) { removeEntry(ProjectList::LinkOptions, option); }
    void clearLinkOptions() { clearList(ProjectList::LinkOptions); }
    QStringList getLinkOptions() const { return entries(ProjectList::LinkOptions); }

    bool addVirtualDir(const QString &name);
    // Removes exactly the directory under this key; the others, their names
    // included, stay as they are.
    void removeVirtualDir(const QString &key);
    // The directory under key, its files unchanged, goes under newKey and
    // takes it as its name; refused when key is missing or newKey is taken.
    bool renameVirtualDir(const QString &key, const QString &newKey);
    bool addSourceFile(const QString &dirKey, const QString &path);
    // Appends those of the paths the directory does not hold yet, in their
    // order, and emits once when any was added: an import of 100 000 files
    // is one change, not 100 000. Returns how many were added.
    int addSourceFiles(const QString &dirKey, const QStringList &paths);
    void removeSourceFile(const QString &dirKey, const QString &path);
    void clearVirtualDirs();
    QMap<QString, VirtualDir> getVirtualDirs() const { return virtualDirs; }

    // Puts the whole content in place at once, as it stands: a file may hold
    // what the add operations would refuse (repeated entries), and a load
    // must cost no more than its parse. Emits configChanged() once.
    void replaceContent(ProjectContent content);
    // The whole content as one value, the counterpart of replaceContent():
    // a copy that another thread may read while this object goes on.
    ProjectContent content() const;

    // The project file form, defined with the file format (projectfile.cpp).
    // A load replaces the whole content and emits configChanged() once; a
    // save emits nothing.
    QJsonObject toJson() const;
    void fromJson(const QJsonObject &json);
    bool loadConfig(const QString &path);
    bool saveConfig(const QString &path);

signals:
    void configChanged();

private:
    void setText(QString &member, const QString &value);

    QString projectName;
    QString projectPath;
    QString compilerPath;
    QString assemblerPath;
    QString linkerPath;
    QString outputDir;
    QString target;
    RunSettings runSettings;
    QMap<QString, VirtualDir> virtualDirs;
    // The files of a directory as a set, built at the first add to it (a load
    // stays as fast as the parse) and kept in step from then on, so that the
    // duplicate check of addSourceFile does not scan the directory.
    QSet<QString> &filesIndex(const QString &dirKey, const QStringList &files);
    QHash<QString, QSet<QString>> fileIndex;
    PerProjectList<IndexedStringList> lists;
};
