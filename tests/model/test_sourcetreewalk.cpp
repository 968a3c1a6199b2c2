// The one walk behind importing a folder: which folders and files it takes
// from real trees, in which order, and how it reports what it cannot read.
#include "core/platform/sourcetreewalk.h"
#include "files.h"
#include "sourcetrees.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// One line per folder: its relative path, its sources' names, "+h" when it
// holds headers and "+ld:" with its linker scripts' names.
QStringList describe(const SourceTreeWalk &walk)
{
    QStringList lines;
    for (const SourceFolder &folder : walk.folders) {
        const auto names = [](const QStringList &paths) {
            QStringList result;
            for (const QString &path : paths)
                result << QFileInfo(path).fileName();
            return result.join(QLatin1Char(','));
        };
        lines << folder.relativePath + QLatin1Char(':') + names(folder.sources) +
                     (folder.holdsHeaders() ? QStringLiteral(" +h") : QString()) +
                     (folder.linkerScripts.isEmpty()
                          ? QString()
                          : QStringLiteral(" +ld:") + names(folder.linkerScripts));
    }
    return lines;
}

// The most this process's memory ever held, in KiB.
long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A name as the file system holds it, bytes and all.
bool makeRawFile(const QString &folder, const QByteArray &name)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return file >= 0 && ::close(file) == 0;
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
    void deepTreeStopsAtTheLimit();
    void namesThatCannotBuildAreLeftOut();
    void otherFileSystemsAreNotEntered_data();
    void otherFileSystemsAreNotEntered();
    void cancelStopsTheWalk();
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
    QTest::newRow("suffixes exactly .c, .s, .S, .h and .ld")
        << list({"demo/a.C", "demo/b.cc", "demo/.c", "demo/c.c~", "demo/d.H", "demo/e.hpp",
                 "demo/.hidden.c", "demo/.s", "demo/f.sx", "demo/g.ldx", "demo/.ld"})
        << list({":.hidden.c"}) << 1;
    QTest::newRow("assembly sources and a linker script")
        << list({"demo/boot/startup.S", "demo/boot/vectors.s", "demo/boot/main.c",
                 "demo/boot/link.ld", "demo/ld/only.lds"})
        << list({"boot:main.c,startup.S,vectors.s +ld:link.ld", "ld: +ld:only.lds"}) << 3;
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

// 10 000 levels, far beyond PATH_MAX: the walk neither overflows its stack
// (it does not recurse) nor holds a path per level. It stops at its limit,
// names the first folder it did not enter, and takes what the levels above
// hold.
void SourceTreeWalkTest::deepTreeStopsAtTheLimit()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("demo"));
    QVERIFY(QDir().mkpath(root));
    constexpr int depth = 10000;
    QVERIFY(makeDeepChain(root, depth));
    // A source just above the limit, and one just below it.
    QString atLimit = root;
    for (int level = 0; level < SourceTreeWalk::depthLimit; ++level)
        atLimit += QStringLiteral("/d");
    QVERIFY(writeFile(atLimit + QStringLiteral("/last.c"), QByteArray()));
    QVERIFY(writeFile(atLimit + QStringLiteral("/d/beyond.c"), QByteArray()));

    const long before = peakResidentKiB();
    const SourceTreeWalk walk = walkSourceTree(root);
    const long grown = peakResidentKiB() - before;
    QVERIFY(QFile::remove(atLimit + QStringLiteral("/last.c")));
    QVERIFY(QFile::remove(atLimit + QStringLiteral("/d/beyond.c")));
    QVERIFY(removeDeepChain(root, depth));

    QVERIFY(walk.rootOpened);
    QVERIFY(walk.unreadable.isEmpty());
    QCOMPARE(walk.folders.size(), 1);
    QCOMPARE(walk.folders.at(0).absolutePath, atLimit);
    QCOMPARE(walk.folders.at(0).sources, QStringList{atLimit + QStringLiteral("/last.c")});
    QCOMPARE(walk.tooDeep, QStringList{atLimit + QStringLiteral("/d")});
    QVERIFY2(grown < 32 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

// Names that would break every build, or decode to one text for two files:
// left out and named, undecodable bytes and control characters escaped. A
// folder so named is not entered.
void SourceTreeWalkTest::namesThatCannotBuildAreLeftOut()
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("demo"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/we;ird")));
    QVERIFY(writeFile(root + QStringLiteral("/we;ird/inside.c"), QByteArray()));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/src")));
    const QByteArray names[] = {"bad\xff.c",  "bad\xfe.c",     "semi;colon.c",  "back\\slash.c",
                                "cost${x}.c", "new\nline.c",   "tab\t.c",       "cr\r.S",
                                "ok.c",       "fine $x {y}.c", "\xe4\xb8\xad.c"};
    for (const QByteArray &name : names)
        QVERIFY(makeRawFile(root + QStringLiteral("/src"), name));
    const SourceTreeWalk walk = walkSourceTree(root);
    QCOMPARE(describe(walk), QStringList{QStringLiteral("src:fine $x {y}.c,ok.c,中.c")});
    const QString src = root + QStringLiteral("/src/");
    QStringList expected{
        src + QStringLiteral("back\\slash.c"), src + QStringLiteral("bad\\xFE.c"),
        src + QStringLiteral("bad\\xFF.c"),    src + QStringLiteral("cost${x}.c"),
        src + QStringLiteral("cr\\r.S"),       src + QStringLiteral("new\\nline.c"),
        src + QStringLiteral("semi;colon.c"),  src + QStringLiteral("tab\\t.c"),
        root + QStringLiteral("/we;ird")};
    QStringList unusable = walk.unusableNames;
    std::sort(unusable.begin(), unusable.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(unusable, expected);

    // Chosen itself, such a folder gives nothing: every path would carry its name.
    const SourceTreeWalk inside = walkSourceTree(root + QStringLiteral("/we;ird"));
    QVERIFY(inside.rootOpened);
    QVERIFY(inside.folders.isEmpty());
    QCOMPARE(inside.unusableNames, QStringList{root + QStringLiteral("/we;ird")});
}

// A file system mounted inside the chosen folder is not entered, and named:
// a tmpfs (another device) and a bind mount of a folder of the same file
// system (the same device, known only from the mount table).
void SourceTreeWalkTest::otherFileSystemsAreNotEntered_data()
{
    QTest::addColumn<bool>("bind");
    QTest::newRow("tmpfs") << false;
    QTest::newRow("bind mount of the same file system") << true;
}

void SourceTreeWalkTest::otherFileSystemsAreNotEntered()
{
    QFETCH(bool, bind);
    if (geteuid() != 0)
        QSKIP("mounting a file system needs root");
    QTemporaryDir dir;
    QVERIFY(
        makeSourceTree(dir.path(), {QStringLiteral("demo/main.c"), QStringLiteral("demo/sub/mnt/"),
                                    QStringLiteral("other/inside.c")}));
    const QByteArray point = QFile::encodeName(dir.filePath(QStringLiteral("demo/sub/mnt")));
    const QByteArray source = QFile::encodeName(dir.filePath(QStringLiteral("other")));
    const int mounted =
        bind ? ::mount(source.constData(), point.constData(), nullptr, MS_BIND, nullptr)
             : ::mount("tmpfs", point.constData(), "tmpfs", 0, "size=1m");
    if (mounted != 0)
        QSKIP(qPrintable(QStringLiteral("this system refuses the mount: %1")
                             .arg(QString::fromLocal8Bit(strerror(errno)))));
    if (!bind)
        QVERIFY(writeFile(dir.filePath(QStringLiteral("demo/sub/mnt/inside.c")), QByteArray()));
    const SourceTreeWalk walk = walkSourceTree(dir.filePath(QStringLiteral("demo")));
    QCOMPARE(::umount2(point.constData(), MNT_DETACH), 0);
    QCOMPARE(describe(walk), QStringList{QStringLiteral(":main.c")});
    QCOMPARE(walk.skippedMounts, QStringList{dir.filePath(QStringLiteral("demo/sub/mnt"))});
    QVERIFY(walk.unreadable.isEmpty());
}

void SourceTreeWalkTest::cancelStopsTheWalk()
{
    QTemporaryDir dir;
    QVERIFY(makeSourceTree(dir.path(), nestedSourceTree(nestedFolders(20))));
    std::atomic<bool> cancel{true};
    std::atomic<int> read{0};
    const SourceTreeWalk walk =
        walkSourceTree(dir.filePath(QStringLiteral("demo")), {&cancel, &read});
    QVERIFY(walk.cancelled);
    QCOMPARE(read.load(), 1); // the chosen folder only
    QVERIFY(walk.folders.size() <= 1);

    cancel = false;
    const SourceTreeWalk whole =
        walkSourceTree(dir.filePath(QStringLiteral("demo")), {&cancel, &read});
    QVERIFY(!whole.cancelled);
    QCOMPARE(whole.folders.size(), 21);
    QCOMPARE(read.load(), 1 + 21);
}

QTEST_GUILESS_MAIN(SourceTreeWalkTest)
#include "test_sourcetreewalk.moc"
