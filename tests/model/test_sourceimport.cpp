// Importing a folder into a project: the plan worked out from one walk of a
// real tree, and what applying it leaves in the model; importing the same
// folder again follows the disk and touches nothing else.
#include "core/model/projectconfig.h"
#include "core/model/sourceimport.h"
#include "sourcetrees.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace testsupport;

namespace {

// Paths under the temporary folder shown relative to it, so that rows read
// as the tree does.
class Tree
{
public:
    Tree() : root(dir.path() + QStringLiteral("/demo")) {}

    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QString shown(const QString &absolute) const
    {
        return absolute.startsWith(dir.path() + QLatin1Char('/'))
                   ? absolute.mid(dir.path().size() + 1)
                   : absolute;
    }
    QStringList shown(const QStringList &absolutes) const
    {
        QStringList result;
        for (const QString &absolute : absolutes)
            result << shown(absolute);
        return result;
    }
    // "key[file,file]" per directory, files relative to the tree.
    QStringList dirs(const ProjectConfig &config) const
    {
        QStringList result;
        const auto map = config.getVirtualDirs();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            result << it.key() + QLatin1Char('[') + shown(it->files).join(QLatin1Char(',')) +
                          QLatin1Char(']');
        return result;
    }

    SourceImportPlan plan(const ProjectConfig &config) const
    {
        return planSourceImport(config, root, walkSourceTree(root));
    }
    void import(ProjectConfig &config) const { applySourceImport(config, plan(config)); }

    QTemporaryDir dir;
    const QString root;
};

QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result << QString::fromUtf8(item);
    return result;
}

} // namespace

class SourceImportTest : public QObject
{
    Q_OBJECT

private slots:
    void firstImport();
    void planChangesNothing();
    void filesListedAnywhereAreNotAddedAgain();
    void syncFollowsTheDisk_data();
    void syncFollowsTheDisk();
    void rootKeyIsTheFolderName_data();
    void rootKeyIsTheFolderName();
};

// The demo tree into a project that already holds a directory of the user's
// and one of the include folders.
void SourceImportTest::firstImport()
{
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), demoSourceTree()));
    ProjectConfig config;
    config.addVirtualDir(QStringLiteral("mine"));
    config.addSourceFile(QStringLiteral("mine"), QStringLiteral("/elsewhere/m.c"));
    config.addIncludeDir(tree.path(QStringLiteral("demo/include")));

    const SourceImportPlan plan = tree.plan(config);
    QVERIFY(!plan.importedBefore);
    QVERIFY(!plan.foundNothing());
    QCOMPARE(plan.foundSources, 4);
    QCOMPARE(plan.newDirs, list({"demo", "demo/src", "demo/src/net"}));
    QCOMPARE(tree.shown(plan.addedFiles()),
             list({"demo/main.c", "demo/src/a.c", "demo/src/b.c", "demo/src/net/http.c"}));
    QCOMPARE(plan.addedCount(), 4);
    QCOMPARE(plan.removedCount(), 0);
    QCOMPARE(tree.shown(plan.newIncludeDirs), list({"demo", "demo/src"}));

    QSignalSpy changes(&config, &ProjectConfig::configChanged);
    applySourceImport(config, plan);
    QVERIFY(!changes.isEmpty());
    QCOMPARE(tree.dirs(config),
             list({"demo[demo/main.c]", "demo/src[demo/src/a.c,demo/src/b.c]",
                   "demo/src/net[demo/src/net/http.c]", "mine[/elsewhere/m.c]"}));
    QCOMPARE(tree.shown(config.getIncludeDirs()), list({"demo/include", "demo", "demo/src"}));
    // Absolute, as the folder dialog gives the folder.
    QCOMPARE(config.getVirtualDirs().value(QStringLiteral("demo")).files,
             QStringList{tree.path(QStringLiteral("demo/main.c"))});
    QCOMPARE(config.getVirtualDirs().value(QStringLiteral("demo/src")).name,
             QStringLiteral("demo/src"));
}

void SourceImportTest::planChangesNothing()
{
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), demoSourceTree()));
    ProjectConfig config;
    QSignalSpy changes(&config, &ProjectConfig::configChanged);
    const SourceImportPlan plan = tree.plan(config);
    QCOMPARE(plan.addedCount(), 4);
    QVERIFY(changes.isEmpty());
    QVERIFY(config.getVirtualDirs().isEmpty());
    QVERIFY(config.getIncludeDirs().isEmpty());
}

// Compiled twice, a file would break the link: one the user already put into
// a directory of their own stays there alone.
void SourceImportTest::filesListedAnywhereAreNotAddedAgain()
{
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), demoSourceTree()));
    ProjectConfig config;
    config.addVirtualDir(QStringLiteral("mine"));
    config.addSourceFile(QStringLiteral("mine"), tree.path(QStringLiteral("demo/src/a.c")));
    config.addSourceFile(QStringLiteral("mine"), tree.path(QStringLiteral("demo/src/net/http.c")));
    const SourceImportPlan plan = tree.plan(config);
    QCOMPARE(tree.shown(plan.addedFiles()), list({"demo/main.c", "demo/src/b.c"}));
    // A folder whose every file is listed elsewhere gets no empty directory.
    QCOMPARE(plan.newDirs, list({"demo", "demo/src"}));
    applySourceImport(config, plan);
    QCOMPARE(tree.dirs(config), list({"demo[demo/main.c]", "demo/src[demo/src/b.c]",
                                      "mine[demo/src/a.c,demo/src/net/http.c]"}));
}

// After a first import, the disk changes and the folder is imported again.
// Every row's project also holds what a sync must leave alone: a directory
// of the user's listing a vanished file of the tree, a vanished file from
// elsewhere in the import's own directory, a file of a skipped folder there,
// and a directory whose name only starts like the import's.
void SourceImportTest::syncFollowsTheDisk_data()
{
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("newDirs");
    QTest::addColumn<QStringList>("dirsAfter");
    const QStringList untouched = list({"demo-old[demo/src/old.c]", "mine[demo/src/gone.c]"});
    // In the model's order: by key.
    const auto with = [&untouched](const QStringList &dirs) {
        QStringList all = dirs + untouched;
        const auto key = [](const QString &dir) { return dir.left(dir.indexOf(QLatin1Char('['))); };
        std::sort(all.begin(), all.end(),
                  [&key](const QString &a, const QString &b) { return key(a) < key(b); });
        return all;
    };
    const QString demoDir = QStringLiteral("demo[demo/main.c,/elsewhere/gone.c,demo/build/gen.c]");
    QTest::newRow("nothing changed")
        << QStringList() << QStringList() << QStringList() << QStringList() << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    QTest::newRow("a file added, one deleted")
        << list({"demo/src/c.c"}) << list({"demo/src/a.c"}) << list({"demo/src/c.c"})
        << list({"demo/src/a.c"}) << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/b.c,demo/src/c.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    QTest::newRow("a folder deleted keeps its directory")
        << QStringList() << list({"demo/src/net"}) << QStringList() << list({"demo/src/net/http.c"})
        << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[]")});
    QTest::newRow("a new folder") << list({"demo/lib/z.c", "demo/lib/y.c"}) << QStringList()
                                  << list({"demo/lib/y.c", "demo/lib/z.c"}) << QStringList()
                                  << list({"demo/lib"})
                                  << with({demoDir,
                                           QStringLiteral("demo/lib[demo/lib/y.c,demo/lib/z.c]"),
                                           QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                                           QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    QTest::newRow("a file moved into a hidden folder")
        << list({"demo/.attic/main.c"}) << list({"demo/main.c"}) << QStringList()
        << list({"demo/main.c"}) << QStringList()
        << with({QStringLiteral("demo[/elsewhere/gone.c,demo/build/gen.c]"),
                 QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    QTest::newRow("a file that another directory lists appears")
        << list({"demo/src/gone.c"}) << QStringList() << QStringList() << QStringList()
        << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    QTest::newRow("a file turned into a FIFO stays listed, is not taken again")
        << list({"fifo demo/src/a.c"}) << list({"demo/src/a.c"}) << QStringList() << QStringList()
        << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
}

void SourceImportTest::syncFollowsTheDisk()
{
    QFETCH(QStringList, created);
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, added);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, newDirs);
    QFETCH(QStringList, dirsAfter);
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), demoSourceTree()));
    ProjectConfig config;
    tree.import(config);
    const QString demo = QStringLiteral("demo");
    config.addSourceFile(demo, QStringLiteral("/elsewhere/gone.c"));
    config.addSourceFile(demo, tree.path(QStringLiteral("demo/build/gen.c")));
    for (const char *name : {"mine", "demo-old"})
        config.addVirtualDir(QString::fromUtf8(name));
    config.addSourceFile(QStringLiteral("mine"), tree.path(QStringLiteral("demo/src/gone.c")));
    config.addSourceFile(QStringLiteral("demo-old"), tree.path(QStringLiteral("demo/src/old.c")));

    for (const QString &relative : qAsConst(deleted)) {
        const QString path = tree.path(relative);
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }
    QVERIFY(makeSourceTree(tree.dir.path(), created));

    const SourceImportPlan plan = tree.plan(config);
    QVERIFY(plan.importedBefore);
    QCOMPARE(tree.shown(plan.addedFiles()), added);
    QCOMPARE(tree.shown(plan.removedFiles()), removed);
    QCOMPARE(plan.newDirs, newDirs);
    QVERIFY(plan.newIncludeDirs.isEmpty());
    applySourceImport(config, plan);
    QCOMPARE(tree.dirs(config), dirsAfter);
}

void SourceImportTest::rootKeyIsTheFolderName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("/home/dev/demo") << QStringLiteral("demo");
    QTest::newRow("trailing slash") << QStringLiteral("/home/dev/demo/") << QStringLiteral("demo");
    QTest::newRow("dots") << QStringLiteral("/home/dev/./demo/../lib") << QStringLiteral("lib");
    QTest::newRow("spaces and Chinese")
        << QStringLiteral("/home/dev/我的 工程") << QStringLiteral("我的 工程");
}

void SourceImportTest::rootKeyIsTheFolderName()
{
    QFETCH(QString, folder);
    QFETCH(QString, key);
    QCOMPARE(importRootKey(folder), key);
}

QTEST_GUILESS_MAIN(SourceImportTest)
#include "test_sourceimport.moc"
