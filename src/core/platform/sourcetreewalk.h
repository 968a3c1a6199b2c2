#pragma once

#include "core/platform/includelines.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>

// One folder of a C code base that holds something a project takes from it.
struct SourceFolder
{
    // From the walked folder, parts joined by "/"; empty for the folder itself.
    QString relativePath;
    QString absolutePath;
    // Absolute paths of its regular source files (".c", ".s", ".S"), ordered
    // by name.
    QStringList sources;
    // Names of its regular ".h" files, ordered by name.
    QStringList headers;
    // Absolute paths of its linker scripts (".ld", ".lds"), ordered by name.
    QStringList linkerScripts;
    // What the #include lines of its ".c" and ".h" files name.
    IncludedHeaders includes;

    bool holdsHeaders() const { return !headers.isEmpty(); }
};

// What one walk of a folder tree found. Folders appear parent first, their
// subfolders ordered by name, and only when they hold sources, headers or
// linker scripts.
struct SourceTreeWalk
{
    // Folders more levels below the chosen one are not entered: no code
    // base nests so deep, and a path that long no compiler can open.
    static constexpr int depthLimit = 100;

    bool rootOpened = false;
    QString rootError; // why the folder itself could not be read
    bool cancelled = false;
    QVector<SourceFolder> folders;
    // Folders below the root that could not be read: whatever they hold is
    // missing from the walk, and the user is told.
    struct Unreadable
    {
        QString path;
        QString reason;
    };
    QVector<Unreadable> unreadable;
    // Folders on another file system (mount points), not entered.
    QStringList skippedMounts;
    // Folders at the depth limit whose subfolders were not entered.
    QStringList tooDeep;
    // Files and folders whose names cannot stand in a build, as shown names
    // (see shownName): left out. The chosen folder itself when its own path
    // cannot: then nothing is taken.
    QStringList unusableNames;

    int sourceCount() const;
    // The folders whose content the walk could not see: what is listed
    // under them may still be there.
    QStringList unseenFolders() const;
};

// How a walk on another thread is followed and stopped.
struct SourceTreeWalkControl
{
    const std::atomic<bool> *cancel = nullptr; // the walk stops soon after it turns true
    std::atomic<int> *foldersRead = nullptr;   // counts the folders listed so far
};

// The folder with one "/" after it: what every path the walk finds under it
// starts with.
QString folderPrefix(const QString &folder);

// Walks the tree under root once, iteratively, holding one descriptor and the
// names still to visit per level, and one path: memory follows the depth,
// not its square. It reads each folder's entries with their types; only an
// entry whose type the file system does not report costs a stat. It does not
// descend into hidden folders (a name starting with "."), folders holding a
// CMakeCache.txt (build trees), links (so it never loops), mount points (it
// stays on the chosen folder's file system, and a dead mount never blocks
// it) or folders below the depth limit; of the files it takes only regular
// ones, so a FIFO named like a source is never opened and a link never
// brings a file in twice. Paths begin with root exactly as given.
SourceTreeWalk walkSourceTree(const QString &root, const SourceTreeWalkControl &control = {});
