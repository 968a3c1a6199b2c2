#pragma once

// Real folder trees for the import tests and its benchmark, written from a
// short description, one entry a line:
//   "src/a.c"          an empty regular file, its folders made first
//   "empty/"           a folder
//   "fifo x.c"         a FIFO
//   "link loop -> ."   a symbolic link with this target, as written

#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

// False at the first entry that could not be made.
inline bool makeSourceTree(const QString &root, const QStringList &entries)
{
    for (const QString &entry : entries) {
        const QString fifo = QStringLiteral("fifo ");
        const QString link = QStringLiteral("link ");
        if (entry.startsWith(fifo)) {
            const QString path = root + QLatin1Char('/') + entry.mid(fifo.size());
            if (!QDir().mkpath(QFileInfo(path).absolutePath()) ||
                ::mkfifo(QFile::encodeName(path).constData(), 0644) != 0)
                return false;
        } else if (entry.startsWith(link)) {
            const QStringList parts = entry.mid(link.size()).split(QStringLiteral(" -> "));
            const QString path = root + QLatin1Char('/') + parts.value(0);
            if (parts.size() != 2 || !QDir().mkpath(QFileInfo(path).absolutePath()) ||
                ::symlink(QFile::encodeName(parts.at(1)).constData(),
                          QFile::encodeName(path).constData()) != 0)
                return false;
        } else if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(root + QLatin1Char('/') + entry))
                return false;
        } else if (!placeFile(root + QLatin1Char('/') + entry, QByteArray())) {
            return false;
        }
    }
    return true;
}

// The tree every import test starts from: nested folders, headers, a build
// tree, hidden folders, a link loop, a FIFO named like a source and a file
// that only starts like one.
inline QStringList demoSourceTree()
{
    return {
        QStringLiteral("demo/main.c"),
        QStringLiteral("demo/util.h"),
        QStringLiteral("demo/notes.c.txt"),
        QStringLiteral("fifo demo/x.c"),
        QStringLiteral("demo/src/b.c"),
        QStringLiteral("demo/src/a.c"),
        QStringLiteral("demo/src/net/http.c"),
        QStringLiteral("demo/src/net/http.h"),
        QStringLiteral("demo/include/demo.h"),
        QStringLiteral("demo/build/CMakeCache.txt"),
        QStringLiteral("demo/build/gen.c"),
        QStringLiteral("demo/build/sub/deep.c"),
        QStringLiteral("demo/.git/hooks/hook.c"),
        QStringLiteral("demo/.cache/cached.c"),
        QStringLiteral("link demo/loop -> ."),
        QStringLiteral("link demo/linked.c -> src/a.c"),
        QStringLiteral("demo/docs/"),
    };
}

// demo, demo/1, demo/1/2, ... down to the given depth, parent first.
inline QStringList nestedFolders(int depth)
{
    QStringList folders{QStringLiteral("demo")};
    for (int level = 1; level <= depth; ++level)
        folders << folders.last() + QStringLiteral("/%1").arg(level);
    return folders;
}

// One source in each folder, so a walk that stops early shows where.
inline QStringList nestedSourceTree(const QStringList &folders)
{
    QStringList tree;
    for (const QString &folder : folders)
        tree << folder + QStringLiteral("/x.c");
    return tree;
}

} // namespace testsupport
