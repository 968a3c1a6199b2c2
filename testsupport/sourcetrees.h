#pragma once

// Real folder trees for the import tests and its benchmark, written from a
// short description, one entry a line:
//   "src/a.c"          an empty regular file, its folders made first
//   "src/a.c << text"  a regular file holding text ("\n" for a line feed)
//   "empty/"           a folder
//   "fifo x.c"         a FIFO
//   "link loop -> ."   a symbolic link with this target, as written

#include "files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <fcntl.h>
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
        } else {
            const QString content = QStringLiteral(" << ");
            const int at = entry.indexOf(content);
            const QString path = at < 0 ? entry : entry.left(at);
            const QByteArray text = at < 0 ? QByteArray() : entry.mid(at + content.size()).toUtf8();
            if (!placeFile(root + QLatin1Char('/') + path, text))
                return false;
        }
    }
    return true;
}

// The tree every import test starts from: nested folders, headers, a build
// tree, hidden folders, a link loop, a FIFO named like a source and a file
// that only starts like one. Its includes need demo (util.h from src),
// demo/include (demo.h) and demo/src (net/http.h from the top); a header
// beside its includer and a system header need nothing.
inline QStringList demoSourceTree()
{
    return {
        QStringLiteral("demo/main.c << #include \"util.h\"\n#include \"demo.h\"\n"
                       "  #  include \"net/http.h\"\n#include <stdio.h>\n"),
        QStringLiteral("demo/src/a.c << #include \"util.h\"\n"),
        QStringLiteral("demo/src/net/http.c << #include \"http.h\"\n"),
        QStringLiteral("demo/util.h"),
        QStringLiteral("demo/notes.c.txt"),
        QStringLiteral("fifo demo/x.c"),
        QStringLiteral("demo/src/b.c"),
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

// A chain of folders named "d", depth levels below folder, made one level at
// a time relative to the one above (its path is far longer than PATH_MAX),
// with one source at the bottom. False when a step fails.
inline bool makeDeepChain(const QString &folder, int depth)
{
    int current = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth && current >= 0; ++level) {
        const int below = ::mkdirat(current, "d", 0755) == 0
                              ? ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : -1;
        ::close(current);
        current = below;
    }
    if (current < 0)
        return false;
    const int file = ::openat(current, "x.c", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ::close(current);
    return file >= 0 && ::close(file) == 0;
}

// Removes what makeDeepChain made, bottom up, one level at a time: a path
// longer than PATH_MAX is beyond QDir::removeRecursively.
inline bool removeDeepChain(const QString &folder, int depth)
{
    int current = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int reached = 0;
    for (; reached < depth && current >= 0; ++reached) {
        const int below = ::openat(current, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (below < 0)
            break;
        ::close(current);
        current = below;
    }
    if (current < 0)
        return false;
    ::unlinkat(current, "x.c", 0);
    for (; reached > 0; --reached) {
        const int above = ::openat(current, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(current);
        if (above < 0 || ::unlinkat(above, "d", AT_REMOVEDIR) != 0) {
            if (above >= 0)
                ::close(above);
            return false;
        }
        current = above;
    }
    ::close(current);
    return true;
}

} // namespace testsupport
