// The one walk behind importing a folder: which folders and files it takes
// from real trees, in which order, and how it reports what it cannot read.
#include "core/platform/sourcetreewalk.h"
#include "files.h"
#include "sourcetrees.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

using namespace testsupport;

namespace {

// One line per folder: its relative path, its sources' names and "+h" when
// it holds headers.
QStringList describe(const SourceTreeWalk &walk)
{
    QStringList lines;
    for (const SourceFolder &folder : walk.folders) {
        QStringList names;
        for (const QString &source : folder.sources)
            names << QFileInfo(source).fileName();
        lines << folder.relativePath + QLatin1Char(':') + names.join(QLatin1Char(',')) +
                     (folder.holdsHeaders ? QStringLiteral(" +h") : QString());
    }
    return lines;
}

int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::NoDotAndDotDot | QDir::System)
        .size();
}

} // namespace

class SourceTreeWalkTest : public QObject
{
    Q_OBJECT

private slots:
    void takesWhatAProjectCompiles_data();
    void takesWhatAProjectCompiles();
    void pathsStartWithTheRootAsGiven();
    void rootThatCannotBeRead_data();
    void rootThatCannotBeRead();
    void folderThatCannotBeOpenedIsReported();
};

void SourceTreeWalkTest::takesWhatAProjectCompiles_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("sources");
    const auto list = [](std::initializer_list<const char *> items) {
        QStringList result;
        for (const char *item : items)
            result << QString::fromUtf8(item);
        return result;
    };
    QTest::newRow("the demo tree")
        << demoSourceTree()
        << list({":main.c +h", "include: +h", "src:a.c,b.c", "src/net:http.c +h"}) << 4;
    QTest::newRow("parents first, names in byte order")
        << list({"demo/z/z.c", "demo/B/b.c", "demo/a/y.c", "demo/a/x.c", "demo/a/deep/d.c"})
        << list({"B:b.c", "a:x.c,y.c", "a/deep:d.c", "z:z.c"}) << 5;
    QTest::newRow("the chosen folder is a build tree")
        << list({"demo/CMakeCache.txt", "demo/main.c", "demo/src/a.c"}) << QStringList() << 0;
    QTest::newRow("a build tree's cache found last still hides the folder")
        << list({"demo/out/a.c", "demo/out/b.c", "demo/out/zz/CMakeCache.txt", "demo/out/zz/c.c"})
        << list({"out:a.c,b.c"}) << 2;
    QTest::newRow("suffixes exactly .c and .h")
        << list({"demo/a.C", "demo/b.cc", "demo/.c", "demo/c.c~", "demo/d.H", "demo/e.hpp",
                 "demo/.hidden.c"})
        << list({":.hidden.c"}) << 1;
    QTest::newRow("links to folders and files are not followed")
        << list({"outside/o.c", "outside/o.h", "link demo/in -> ../outside",
                 "link demo/o.c -> ../outside/o.c", "link demo/dangling.c -> nowhere.c"})
        << QStringList() << 0;
    QTest::newRow("folders with only other files leave no line")
        << list({"demo/docs/readme.txt", "demo/empty/", "demo/deep/er/x.c"})
        << list({"deep/er:x.c"}) << 1;
}

void SourceTreeWalkTest::takesWhatAProjectCompiles()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, expected);
    QFETCH(int, sources);
    QTemporaryDir dir;
    QVERIFY(makeSourceTree(dir.path(), tree));
    const SourceTreeWalk walk = walkSourceTree(dir.filePath(QStringLiteral("demo")));
    QVERIFY(walk.rootOpened);
    QVERIFY(walk.unreadable.isEmpty());
    QCOMPARE(describe(walk), expected);
    QCOMPARE(walk.sourceCount(), sources);
}

void SourceTreeWalkTest::pathsStartWithTheRootAsGiven()
{
    QTemporaryDir dir;
    QVERIFY(makeSourceTree(
        dir.path(), {QStringLiteral("demo/src/net/http.c"), QStringLiteral("demo/inc/a.h")}));
    // Reached through a link, the chosen folder is walked; its paths keep the link.
    const QString viaLink = dir.filePath(QStringLiteral("alias"));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("demo")), viaLink));
    for (const QString &root : {viaLink, viaLink + QLatin1Char('/')}) {
        const SourceTreeWalk walk = walkSourceTree(root);
        QCOMPARE(walk.folders.size(), 2);
        QCOMPARE(walk.folders.at(0).absolutePath, viaLink + QStringLiteral("/inc"));
        QCOMPARE(walk.folders.at(1).relativePath, QStringLiteral("src/net"));
        QCOMPARE(walk.folders.at(1).absolutePath, viaLink + QStringLiteral("/src/net"));
        QCOMPARE(walk.folders.at(1).sources,
                 QStringList{viaLink + QStringLiteral("/src/net/http.c")});
    }
}

void SourceTreeWalkTest::rootThatCannotBeRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QStringLiteral("gone")
                             << QStringLiteral("No such file or directory");
    QTest::newRow("a file") << QStringLiteral("plain.c") << QStringLiteral("Not a directory");
}

void SourceTreeWalkTest::rootThatCannotBeRead()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("plain.c")), QByteArray()));
    const SourceTreeWalk walk = walkSourceTree(dir.filePath(name));
    QVERIFY(!walk.rootOpened);
    QCOMPARE(walk.rootError, reason);
    QVERIFY(walk.folders.isEmpty());
}

// Out of descriptors below some depth: the folders above are taken, and the
// first one that could not be opened is named with the reason, not dropped.
void SourceTreeWalkTest::folderThatCannotBeOpenedIsReported()
{
    QTemporaryDir dir;
    const QStringList chain = nestedFolders(8);
    QVERIFY(makeSourceTree(dir.path(), nestedSourceTree(chain)));
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The walk holds one descriptor per level: a few levels fit.
    tight.rlim_cur = rlim_t(openDescriptors() + 2);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const SourceTreeWalk walk = walkSourceTree(dir.filePath(chain.first()));
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    QVERIFY(walk.rootOpened);
    const int reached = walk.folders.size();
    QVERIFY2(reached >= 1 && reached < chain.size(), qPrintable(QString::number(reached)));
    for (int level = 0; level < reached; ++level)
        QCOMPARE(walk.folders.at(level).absolutePath, dir.filePath(chain.at(level)));
    QCOMPARE(walk.unreadable.size(), 1);
    QCOMPARE(walk.unreadable.at(0).path, dir.filePath(chain.at(reached)));
    QCOMPARE(walk.unreadable.at(0).reason, QStringLiteral("Too many open files"));
}

QTEST_GUILESS_MAIN(SourceTreeWalkTest)
#include "test_sourcetreewalk.moc"
