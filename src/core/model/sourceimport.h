#pragma once

#include "core/model/projectconfig.h"
#include "core/platform/sourcetreewalk.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// What an import reads of a project, copied, so that its plan can be worked
// out away from the window's thread while the project stays as it is.
struct SourceImportBasis
{
    QMap<QString, VirtualDir> virtualDirs;
    QStringList includeDirs;
    QStringList compilerOptions;
    // Sources the user removed from an imported folder's directories.
    QStringList excludedSources;
    // Where the compiler finds the system's headers: a project header named
    // like one of them must never hide it.
    QStringList systemIncludeDirs;

    static SourceImportBasis of(const ProjectConfig &config);
};

// What importing a folder changes in a project, worked out before anything
// changes so that the user can be asked first. A folder's virtual directory
// is its path from the chosen folder's parent: the chosen folder "demo" gives
// "demo", its folder src/net gives "demo/src/net".
struct SourceImportPlan
{
    struct DirFiles
    {
        QString dirKey;
        QStringList files;
    };

    // The project already holds the chosen folder's directory or one below it,
    // so this import is a sync.
    bool importedBefore = false;
    int foundSources = 0;
    // The sources the project does not list in any directory yet.
    QVector<DirFiles> additions;
    // Listed files under the chosen folder, in its directories, that are gone.
    QVector<DirFiles> removals;
    QStringList newDirs;
    // Folders some file's #include needs, added to the include directories.
    QStringList newIncludeDirs;
    // Folders that quoted include lines need but that hold a header named
    // like a system header: searched for quoted includes only ("-iquote"),
    // so that <time.h> still finds the system's.
    QStringList newQuoteDirs;
    // Sources found that the user removed before: not added again.
    QStringList keptOut;
    // Listed files the walk did not see and whose absence cannot be told
    // (a folder that could not be read, a mount not entered): kept.
    QStringList keptUnconfirmed;
    // Linker scripts found, in the walk's order, but those the user removed.
    QStringList linkerScripts;

    int addedCount() const;
    int removedCount() const;
    // In the walk's order; at most limit of them when a limit is given.
    QStringList addedFiles(int limit = -1) const;
    QStringList removedFiles(int limit = -1) const;
    // No source on disk and none to take out: there is nothing to ask about.
    bool foundNothing() const { return foundSources == 0 && removals.isEmpty(); }
};

// The directory of the chosen folder itself: its name.
QString importRootKey(const QString &folder);

// The directory an import of folder puts file in: its folder's.
QString importDirKey(const QString &folder, const QString &file);

// The compiler option that makes a folder a quoted-include directory.
QString quoteDirOption(const QString &folder);

SourceImportPlan planSourceImport(const SourceImportBasis &basis, const QString &folder,
                                  const SourceTreeWalk &walk);
inline SourceImportPlan planSourceImport(const ProjectConfig &config, const QString &folder,
                                         const SourceTreeWalk &walk)
{
    return planSourceImport(SourceImportBasis::of(config), folder, walk);
}

// Directories first, then their files, then the include directories, each
// through the model's own operations, so the modified mark follows as for
// any edit.
void applySourceImport(ProjectConfig &config, const SourceImportPlan &plan);

// Whether removing path from the directory dirKey takes out a file that an
// import of a folder put there: one whose folder ends in the directory's
// key. Such a removal is remembered, so that the next import leaves the
// file out.
bool isImportedPlacement(const QString &dirKey, const QString &path);
