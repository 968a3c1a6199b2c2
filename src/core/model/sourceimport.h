#pragma once

#include "core/platform/sourcetreewalk.h"

#include <QString>
#include <QStringList>
#include <QVector>

class ProjectConfig;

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
    QStringList newIncludeDirs;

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

SourceImportPlan planSourceImport(const ProjectConfig &config, const QString &folder,
                                  const SourceTreeWalk &walk);

// Directories first, then their files, then the include directories, each
// through the model's own operations, so the modified mark follows as for
// any edit.
void applySourceImport(ProjectConfig &config, const SourceImportPlan &plan);
