#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// One folder of a C code base that holds something a project takes from it.
struct SourceFolder
{
    // From the walked folder, parts joined by "/"; empty for the folder itself.
    QString relativePath;
    QString absolutePath;
    // Absolute paths of its regular ".c" files, ordered by name.
    QStringList sources;
    bool holdsHeaders = false;
};

// What one walk of a folder tree found. Folders appear parent first, their
// subfolders ordered by name, and only when they hold sources or headers.
struct SourceTreeWalk
{
    bool rootOpened = false;
    QString rootError; // why the folder itself could not be read
    QVector<SourceFolder> folders;
    // Folders below the root that could not be read: whatever they hold is
    // missing from the walk, and the user is told.
    struct Unreadable
    {
        QString path;
        QString reason;
    };
    QVector<Unreadable> unreadable;

    int sourceCount() const;
};

// The folder with one "/" after it: what every path the walk finds under it
// starts with.
QString folderPrefix(const QString &folder);

// Walks the tree under root once, reading each folder's entries with their
// types; only an entry whose type the file system does not report costs a
// stat. It does not descend into hidden folders (a name starting with "."),
// folders holding a CMakeCache.txt (build trees) or links, so it never loops;
// of the files it takes only regular ones, so a FIFO named like a source is
// never opened and a link never brings a file in twice. Paths begin with
// root exactly as given.
SourceTreeWalk walkSourceTree(const QString &root);
