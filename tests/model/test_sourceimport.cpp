// Importing a folder into a project: the plan worked out from one walk of a
// real tree, and what applying it leaves in the model; importing the same
// folder again follows the disk and touches nothing else.
#include "core/cmake/cmakegenerator.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/model/sourceimport.h"
#include "core/pipeline/compilersearchdirs.h"
#include "sourcetrees.h"
#include "toolrun.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Paths under the temporary folder shown relative to it, so that rows read
// as the tree does.
class Tree
{
public:
    // Only the path is formed here; the folder demo itself appears when a test calls
    // makeSourceTree.
    Tree() : root(dir.path() + QStringLiteral("/demo")) {}

    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    // Paths outside the temporary folder come back unchanged, so a row can show /elsewhere/m.c as
    // it is.
    QString shown(const QString &absolute) const
    {
        // The slash belongs to the prefix, so a neighbouring folder whose name merely begins the
        // same is not cut. The cut drops one character more than the folder's path, which is that
        // slash.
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
        // One copy is held for the whole loop, so that both iterators belong to the same map.
        const auto map = config.getVirtualDirs();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            result << it.key() + QLatin1Char('[') + shown(it->files).join(QLatin1Char(',')) +
                          QLatin1Char(']');
        return result;
    }

    // Walks the disk anew on each call, so a plan shows the tree as it is at that moment; call it
    // after the test's changes to the files.
    SourceImportPlan plan(const ProjectConfig &config) const
    {
        return planSourceImport(config, root, walkSourceTree(root));
    }
    // For tests that set the system's include folders themselves before planning.
    SourceImportPlan plan(const SourceImportBasis &basis) const
    {
        return planSourceImport(basis, root, walkSourceTree(root));
    }
    void import(ProjectConfig &config) const { applySourceImport(config, plan(config)); }

    // Must stay declared above root: members are initialised in the order of declaration, and root
    // is built from dir.path(). The folder and what is in it go away with the Tree.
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

// Tests that need files build a Tree of their own and share nothing. Most then follow one pattern:
// import, change the disk or the project, plan, check the plan, apply it and check the model. The
// plan is checked separately because it is what says in advance which files come and go.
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
    void includeDirsFollowTheIncludes_data();
    void includeDirsFollowTheIncludes();
    void wrappedSystemHeaderBuilds();
    void syncKeepsWhatItCannotLookAt();
    void removedSourcesStayOut();
    void fileGoneFromTwoDirectoriesLeavesBoth();
    void importedPlacement_data();
    void importedPlacement();
    void importDirKeyIsTheFileFolder_data();
    void importDirKeyIsTheFileFolder();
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
    // Listed beforehand, so the plan must leave it out of the new include folders, and applying
    // must put the new ones after it.
    config.addIncludeDir(tree.path(QStringLiteral("demo/include")));

    const SourceImportPlan plan = tree.plan(config);
    // A directory of the user's own does not make this a repeated import.
    QVERIFY(!plan.importedBefore);
    QVERIFY(!plan.foundNothing());
    QCOMPARE(plan.foundSources, 4);
    // demo/include is on the include path but gets no directory.
    QCOMPARE(plan.newDirs, list({"demo", "demo/src", "demo/src/net"}));
    QCOMPARE(tree.shown(plan.addedFiles()),
             list({"demo/main.c", "demo/src/a.c", "demo/src/b.c", "demo/src/net/http.c"}));
    QCOMPARE(plan.addedCount(), 4);
    QCOMPARE(plan.removedCount(), 0);
    QCOMPARE(tree.shown(plan.newIncludeDirs), list({"demo", "demo/src"}));

    QSignalSpy changes(&config, &ProjectConfig::configChanged);
    applySourceImport(config, plan);
    // Asks only that there is a signal; how many an import emits is left open.
    QVERIFY(!changes.isEmpty());
    QCOMPARE(tree.dirs(config),
             list({"demo[demo/main.c]", "demo/src[demo/src/a.c,demo/src/b.c]",
                   "demo/src/net[demo/src/net/http.c]", "mine[/elsewhere/m.c]"}));
    QCOMPARE(tree.shown(config.getIncludeDirs()), list({"demo/include", "demo", "demo/src"}));
    // Absolute, as the folder dialog gives the folder.
    QCOMPARE(config.getVirtualDirs().value(QStringLiteral("demo")).files,
             QStringList{tree.path(QStringLiteral("demo/main.c"))});
    // An imported directory is named by its whole key, not by the last part of it.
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
    // Shows that the plan had work to do; with an empty plan the checks below would prove nothing.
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
    // This is the only source the import would put into demo/src/net, which is why that directory
    // is missing from newDirs below.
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
    // Entries use the notation of makeSourceTree and are relative to the temporary folder. The
    // deletions are carried out before the creations, and a deleted entry may be a whole folder.
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("newDirs");
    QTest::addColumn<QStringList>("dirsAfter");
    // Neither of these files exists after the first import. The sync must still not take them out,
    // since their directories are not the import's.
    const QStringList untouched = list({"demo-old[demo/src/old.c]", "mine[demo/src/gone.c]"});
    // In the model's order: by key.
    const auto with = [&untouched](const QStringList &dirs) {
        QStringList all = dirs + untouched;
        // Sorting the whole strings would give another order: '-' and '/' come before '[', so
        // "demo-old[" would sort ahead of "demo[" and "demo/src/net[" ahead of "demo/src[". Cut at
        // the bracket, "demo" is a prefix of the others and comes first.
        const auto key = [](const QString &dir) { return dir.left(dir.indexOf(QLatin1Char('['))); };
        std::sort(all.begin(), all.end(),
                  [&key](const QString &a, const QString &b) { return key(a) < key(b); });
        return all;
    };
    // main.c comes from the import, the other two are added by hand afterwards; the order is the
    // order of adding.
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
    // The file is reported as removed, but its directory stays in the project with nothing in it.
    QTest::newRow("a folder deleted keeps its directory")
        << QStringList() << list({"demo/src/net"}) << QStringList() << list({"demo/src/net/http.c"})
        << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[]")});
    // Created as z.c, then y.c, but expected as y.c, then z.c: the plan's order does not follow
    // the order of creation.
    QTest::newRow("a new folder") << list({"demo/lib/z.c", "demo/lib/y.c"}) << QStringList()
                                  << list({"demo/lib/y.c", "demo/lib/z.c"}) << QStringList()
                                  << list({"demo/lib"})
                                  << with({demoDir,
                                           QStringLiteral("demo/lib[demo/lib/y.c,demo/lib/z.c]"),
                                           QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                                           QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    // The walk passes over hidden folders, so the file counts as gone from its old place and is
    // not picked up at the new one.
    QTest::newRow("a file moved into a hidden folder")
        << list({"demo/.attic/main.c"}) << list({"demo/main.c"}) << QStringList()
        << list({"demo/main.c"}) << QStringList()
        << with({QStringLiteral("demo[/elsewhere/gone.c,demo/build/gen.c]"),
                 QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    // The directory mine already lists gone.c, so its appearance on disk adds nothing to demo/src.
    QTest::newRow("a file that another directory lists appears")
        << list({"demo/src/gone.c"}) << QStringList() << QStringList() << QStringList()
        << QStringList()
        << with({demoDir, QStringLiteral("demo/src[demo/src/a.c,demo/src/b.c]"),
                 QStringLiteral("demo/src/net[demo/src/net/http.c]")});
    // Something still exists under that path, so the file is not taken out; and as it is still
    // listed, there is nothing to add.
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
    // From here on the project gets its entries that are not the import's. They are added after
    // the first import, so that only the second one has to deal with them.
    config.addSourceFile(demo, QStringLiteral("/elsewhere/gone.c"));
    config.addSourceFile(demo, tree.path(QStringLiteral("demo/build/gen.c")));
    // The directories have to exist first, because adding a file to a missing key does nothing.
    for (const char *name : {"mine", "demo-old"})
        config.addVirtualDir(QString::fromUtf8(name));
    config.addSourceFile(QStringLiteral("mine"), tree.path(QStringLiteral("demo/src/gone.c")));
    config.addSourceFile(QStringLiteral("demo-old"), tree.path(QStringLiteral("demo/src/old.c")));

    // Deleting comes first because one row puts a FIFO under the name of a file it deletes.
    for (const QString &relative : qAsConst(deleted)) {
        const QString path = tree.path(relative);
        // A row may name a folder, which QFile::remove does not delete.
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    }
    QVERIFY(makeSourceTree(tree.dir.path(), created));

    const SourceImportPlan plan = tree.plan(config);
    // The directories left by the first import are enough for the plan to recognise the folder.
    QVERIFY(plan.importedBefore);
    QCOMPARE(tree.shown(plan.addedFiles()), added);
    QCOMPARE(tree.shown(plan.removedFiles()), removed);
    QCOMPARE(plan.newDirs, newDirs);
    // None of the rows brings in a header that would call for another include folder.
    QVERIFY(plan.newIncludeDirs.isEmpty());
    applySourceImport(config, plan);
    QCOMPARE(tree.dirs(config), dirsAfter);
}

void SourceImportTest::rootKeyIsTheFolderName_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("/home/dev/demo") << QStringLiteral("demo");
    // Taking whatever follows the last slash would give an empty key here.
    QTest::newRow("trailing slash") << QStringLiteral("/home/dev/demo/") << QStringLiteral("demo");
    // The path is resolved before its last part is taken: /home/dev/./demo/../lib is
    // /home/dev/lib, hence lib.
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

// Which folders the includes of a tree need. "sys" stands for the system's
// own header folder, holding time.h and stdio.h.
void SourceImportTest::includeDirsFollowTheIncludes_data()
{
    // An entry is a path, or a path, "<<" and the file's text. The folder sys is added by the test
    // itself.
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<QStringList>("includeDirs");
    // Folders passed with -iquote, which the compiler searches for #include "..." but not for
    // #include <...>.
    QTest::addColumn<QStringList>("quoteDirs");
    const QStringList none;
    // clang-format off
    QTest::newRow("beside its includer")
        << list({"demo/a.c << #include \"a.h\"", "demo/a.h", "demo/other/a.h"}) << none << none;
    QTest::newRow("in another folder")
        << list({"demo/src/a.c << #include \"util.h\"", "demo/inc/util.h"}) << list({"demo/inc"}) << none;
    // The folder needed is what is left of the header's path without the path in the include:
    // demo/lib/net/http.h less net/http.h gives demo/lib.
    QTest::newRow("by a path below the folder")
        << list({"demo/main.c << #include \"net/http.h\"", "demo/lib/net/http.h", "demo/lib/x.c"})
        << list({"demo/lib"}) << none;
    // The system's folder has a proj folder as well, but only other.h in it. It does not answer
    // for proj/api.h, so the project's folder is still needed.
    QTest::newRow("a project header in angle brackets")
        << list({"demo/main.c << #include <proj/api.h>", "demo/include/proj/api.h"})
        << list({"demo/include"}) << none;
    // Headers are read for includes too; here a.c includes nothing, and the need comes from a.h
    // alone.
    QTest::newRow("included from a header")
        << list({"demo/a.c", "demo/inc/a.h << #include \"cfg/b.h\"", "demo/x/cfg/b.h"})
        << list({"demo/x"}) << none;
    // Nothing tells which of the two is meant, so both folders are taken.
    QTest::newRow("a header in two folders")
        << list({"demo/a.c << #include \"cfg.h\"", "demo/x/cfg.h", "demo/y/cfg.h"})
        << list({"demo/x", "demo/y"}) << none;
    QTest::newRow("a header nobody includes")
        << list({"demo/a.c << #include <stdio.h>", "demo/inc/x.h"}) << none << none;
    QTest::newRow("time.h wrapping the system's, beside its includer")
        << list({"demo/time.h << #include <time.h>", "demo/main.c << #include \"time.h\""}) << none << none;
    // The system's folder answers an include in angle brackets first, so demo/compat is not
    // needed.
    QTest::newRow("<time.h> is the system's, a project time.h elsewhere notwithstanding")
        << list({"demo/src/a.c << #include <time.h>", "demo/compat/time.h"}) << none << none;
    // a.c needs demo for both headers. On the ordinary include path, demo/time.h would also answer
    // <time.h>, including the one in itself; a folder for quoted includes serves a.c without that.
    QTest::newRow("a folder with a time.h that others need: quoted includes only")
        << list({"demo/time.h << #include <time.h>", "demo/util.h",
                 "demo/src/a.c << #include \"time.h\"\n#include \"util.h\""})
        << none << list({"demo"});
    // Nobody asks for the project's time.h, yet its presence decides: with demo/inc on the
    // ordinary path, the <time.h> in b.c would find it instead of the system's.
    QTest::newRow("a shadowing folder needed only for its other header, still quoted only")
        << list({"demo/inc/time.h", "demo/inc/util.h", "demo/src/a.c << #include \"util.h\"",
                 "demo/src/b.c << #include <time.h>"})
        << none << list({"demo/inc"});
    // The first include is found from the includer's own folder, and the other two lines are no
    // include directives, so b.h calls for no folder.
    QTest::newRow("a path out of the tree, and a line that only mentions include")
        << list({"demo/src/a.c << #include \"../inc/a.h\"\n// #include \"b.h\"\n#define include \"b.h\"",
                 "demo/inc/a.h", "demo/inc/b.h"})
        << none << none;
    // clang-format on
}

void SourceImportTest::includeDirsFollowTheIncludes()
{
    QFETCH(QStringList, tree);
    QFETCH(QStringList, includeDirs);
    QFETCH(QStringList, quoteDirs);
    Tree fixture;
    // The folder sys lies beside demo, outside the folder being imported, so its headers are not
    // taken for the project's.
    QVERIFY(makeSourceTree(fixture.dir.path(),
                           tree + list({"sys/time.h", "sys/stdio.h", "sys/proj/other.h"})));
    ProjectConfig config;
    SourceImportBasis basis = SourceImportBasis::of(config);
    // With the fixture's own folder in place of a real one, the expected results do not depend on
    // the headers installed on the machine.
    basis.systemIncludeDirs = QStringList{fixture.path(QStringLiteral("sys"))};
    const SourceImportPlan plan = fixture.plan(basis);
    QCOMPARE(fixture.shown(plan.newIncludeDirs), includeDirs);
    QCOMPARE(fixture.shown(plan.newQuoteDirs), quoteDirs);

    applySourceImport(config, plan);
    QStringList options;
    // Quoted folders reach the project as compiler options, the flag and the absolute path in one
    // string. Rows without such folders expect the options to stay empty.
    for (const QString &dir : qAsConst(quoteDirs))
        options << QStringLiteral("-iquote") + fixture.path(dir);
    QCOMPARE(config.getCompilerOptions(), options);
    // A second look finds everything in place.
    const SourceImportPlan again = fixture.plan([&] {
        // The basis has to be taken again: the first was made before the plan was applied and
        // knows nothing of the folders added since.
        SourceImportBasis now = SourceImportBasis::of(config);
        now.systemIncludeDirs = basis.systemIncludeDirs;
        return now;
    }());
    QVERIFY(again.newIncludeDirs.isEmpty());
    QVERIFY(again.newQuoteDirs.isEmpty());
}

// A program whose own time.h wraps the system's, and whose other folder needs
// a header beside it: imported, generated and built with the real tools, it
// runs. Had its folder gone onto the include path, <time.h> would include
// itself until the compiler gives up.
void SourceImportTest::wrappedSystemHeaderBuilds()
{
    Tree tree;
    // clang-format off
    QVERIFY(makeSourceTree(tree.dir.path(), list({
        "demo/time.h << #ifndef DEMO_TIME_H\n#define DEMO_TIME_H\n#include <time.h>\n"
            "int demo_started(void);\n#endif\n",
        "demo/time.c << #include \"time.h\"\nint demo_started(void) { return time(0) > 0; }\n",
        "demo/util.h << int twice(int value);\n",
        "demo/util.c << #include \"util.h\"\nint twice(int value) { return 2 * value; }\n",
        "demo/src/main.c << #include <stdio.h>\n#include \"time.h\"\n#include \"util.h\"\n"
            "int main(void) { printf(\"started %d twice %d\\n\", demo_started(), twice(21)); "
            "return 0; }\n",
    })));
    // clang-format on
    ProjectConfig config;
    config.setProjectName(QStringLiteral("wrapped"));
    SourceImportBasis basis = SourceImportBasis::of(config);
    // This test uses the folders of the real compiler, because the real compiler also builds the
    // result.
    basis.systemIncludeDirs = compilerSystemIncludeDirs(QString());
    const SourceImportPlan plan = tree.plan(basis);
    // main.c needs time.h and util.h from demo, and demo holds a header that the system has too,
    // so the folder may serve quoted includes only.
    QCOMPARE(tree.shown(plan.newQuoteDirs), list({"demo"}));
    QVERIFY(plan.newIncludeDirs.isEmpty());
    applySourceImport(config, plan);

    const QString project = tree.path(QStringLiteral("demo"));
    CMakeGenerator generator;
    QVERIFY(generator.generate(&config, project + QStringLiteral("/CMakeLists.txt")));
    const ToolRun configure = runTool(
        QStringLiteral("cmake"),
        {QStringLiteral("-S"), project, QStringLiteral("-B"), project + QStringLiteral("/build")},
        project, 120000);
    // On failure the tool's own output is printed, which is where the compiler's message stands.
    QVERIFY2(configure.finished && configure.exitCode == 0, qPrintable(configure.output));
    const ToolRun build =
        runTool(QStringLiteral("cmake"),
                {QStringLiteral("--build"), project + QStringLiteral("/build")}, project, 120000);
    QVERIFY2(build.finished && build.exitCode == 0, qPrintable(build.output));
    const ToolRun run = runTool(programPath(config, project), {}, project, 30000);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(run.output));
    // demo_started() yields 1 because time(0) is above zero, and twice(21) is 42. The right
    // numbers show that both headers and both sources in demo were found and linked.
    QCOMPARE(run.output, QStringLiteral("started 1 twice 42\n"));
}

// A folder that cannot be read right now does not make its files gone: they
// stay, and are named; a file that does not exist is still taken out. Root
// reads any folder, so as root the walk looks as another user does.
void SourceImportTest::syncKeepsWhatItCannotLookAt()
{
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), list({"demo/src/a.c", "demo/src/b.c", "demo/locked/c.c",
                                                  "demo/.attic/old.c"})));
    ProjectConfig config;
    tree.import(config);
    const QString old = tree.path(QStringLiteral("demo/.attic/old.c"));
    // The import made no directory demo, since no source lies directly in that folder. It has to
    // be added before old.c can go into it.
    QVERIFY(config.addVirtualDir(QStringLiteral("demo")));
    QVERIFY(config.addSourceFile(QStringLiteral("demo"), old));
    // Really deleted, in a folder that stays readable: the one file whose absence can be
    // confirmed.
    QVERIFY(QFile::remove(tree.path(QStringLiteral("demo/src/a.c"))));

    const QByteArray locked = QFile::encodeName(tree.path(QStringLiteral("demo/locked")));
    const QByteArray attic = QFile::encodeName(tree.path(QStringLiteral("demo/.attic")));
    // QTemporaryDir creates its folder for the owner alone. Without this, another user could not
    // even reach demo, and everything would look unreadable.
    QCOMPARE(::chmod(QFile::encodeName(tree.dir.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    QCOMPARE(::chmod(attic.constData(), 0), 0);
    const bool asRoot = geteuid() == 0;
    // A process running as root is not held back by the mode bits. Changing the file system user
    // id makes the kernel check this thread's file access as for an ordinary user.
    if (asRoot)
        ::setfsuid(65534); // this thread only: the walk runs on it
    // Tries out whether the lock holds at all. If the folder opens anyway, the test cannot show
    // anything and is skipped further down.
    const int probe = ::open(locked.constData(), O_RDONLY | O_DIRECTORY);
    const SourceImportPlan plan = tree.plan(config);
    // Walked once more, under the same conditions, to see which folders the walk itself reports as
    // unreadable.
    const SourceTreeWalk walk = walkSourceTree(tree.root);
    // User id and modes are put back before the first check, because a failing QCOMPARE returns
    // from the function at once and would leave the folders locked.
    if (asRoot)
        ::setfsuid(0);
    ::chmod(locked.constData(), 0755);
    ::chmod(attic.constData(), 0755);
    if (probe >= 0) {
        ::close(probe);
        QSKIP("this process reads a folder of mode 000 even as another user");
    }

    // The folder .attic is locked as well but not reported: it is hidden, and the walk does not
    // try to enter it.
    QCOMPARE(walk.unreadable.size(), 1);
    QCOMPARE(walk.unreadable.at(0).path, tree.path(QStringLiteral("demo/locked")));
    QCOMPARE(walk.unreadable.at(0).reason, QStringLiteral("Permission denied"));
    QCOMPARE(tree.shown(plan.removedFiles()), list({"demo/src/a.c"}));
    // Two different ways to the same result: c.c lies in a folder the walk could not read, old.c
    // in one the walk skips and that cannot be looked into either. Neither file is known to be
    // gone.
    QCOMPARE(tree.shown(plan.keptUnconfirmed), list({"demo/.attic/old.c", "demo/locked/c.c"}));
    applySourceImport(config, plan);
    QCOMPARE(tree.dirs(config), list({"demo[demo/.attic/old.c]", "demo/locked[demo/locked/c.c]",
                                      "demo/src[demo/src/b.c]"}));
}

// What the user removed from an imported directory stays out of the next
// import; the plan names it. Put back by hand, it is a source like any other.
void SourceImportTest::removedSourcesStayOut()
{
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), list({"demo/src/a.c", "demo/src/b.c", "demo/c.c"})));
    ProjectConfig config;
    tree.import(config);
    const QString a = tree.path(QStringLiteral("demo/src/a.c"));
    config.removeSourceFile(QStringLiteral("demo/src"), a);
    // a.c is still on disk and now listed nowhere, just like a newly written file. The entry among
    // the excluded sources is what tells the two apart.
    QVERIFY(config.addEntry(ProjectList::ExcludedSources, a));
    // One file deleted and one created at the same time show that the ordinary sync goes on around
    // the excluded one.
    QVERIFY(QFile::remove(tree.path(QStringLiteral("demo/c.c"))));
    QVERIFY(makeSourceTree(tree.dir.path(), list({"demo/src/d.c"})));

    const SourceImportPlan plan = tree.plan(config);
    QCOMPARE(tree.shown(plan.addedFiles()), list({"demo/src/d.c"}));
    QCOMPARE(tree.shown(plan.keptOut), list({"demo/src/a.c"}));
    QCOMPARE(tree.shown(plan.removedFiles()), list({"demo/c.c"}));
    applySourceImport(config, plan);
    QCOMPARE(tree.dirs(config), list({"demo[]", "demo/src[demo/src/b.c,demo/src/d.c]"}));
    // Applying the plan leaves the exclusion in place, so it holds for later imports too.
    QCOMPARE(config.entries(ProjectList::ExcludedSources), QStringList{a});
}

// One file the import's directories both list, gone: a look at the disk
// answers for both, and both lose it.
void SourceImportTest::fileGoneFromTwoDirectoriesLeavesBoth()
{
    Tree tree;
    QVERIFY(makeSourceTree(tree.dir.path(), list({"demo/main.c", "demo/src/a.c"})));
    ProjectConfig config;
    tree.import(config);
    // Accepted although demo/src lists the same file, since the check for repeats looks at one
    // directory only.
    QVERIFY(
        config.addSourceFile(QStringLiteral("demo"), tree.path(QStringLiteral("demo/src/a.c"))));
    QVERIFY(QFile::remove(tree.path(QStringLiteral("demo/src/a.c"))));
    const SourceImportPlan plan = tree.plan(config);
    // One entry for each directory that lists the file, so the same path appears twice.
    QCOMPARE(tree.shown(plan.removedFiles()), list({"demo/src/a.c", "demo/src/a.c"}));
    applySourceImport(config, plan);
    QCOMPARE(tree.dirs(config), list({"demo[demo/main.c]", "demo/src[]"}));
}

void SourceImportTest::importedPlacement_data()
{
    // The answer rests on the two strings alone: the folder that holds the file must end in the
    // directory's key, counted in whole path parts.
    QTest::addColumn<QString>("dirKey");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("imported");
    QTest::newRow("its folder's directory") << "demo/src"
                                            << "/home/dev/demo/src/a.c" << true;
    QTest::newRow("the chosen folder's own") << "demo"
                                             << "/home/dev/demo/a.c" << true;
    QTest::newRow("a directory of the user's") << "mine"
                                               << "/home/dev/demo/src/a.c" << false;
    // As plain text the folder does end in demo/src, but the match would begin in the middle of
    // the name olddemo.
    QTest::newRow("a folder only ending like it") << "demo/src"
                                                  << "/home/dev/olddemo/src/a.c" << false;
    // The file's own folder is /home/dev/demo/src, which does not end in demo. Lying somewhere
    // below the folder is not enough.
    QTest::newRow("a file below the folder") << "demo"
                                             << "/home/dev/demo/src/a.c" << false;
}

void SourceImportTest::importedPlacement()
{
    QFETCH(QString, dirKey);
    QFETCH(QString, path);
    QFETCH(bool, imported);
    QCOMPARE(isImportedPlacement(dirKey, path), imported);
}

void SourceImportTest::importDirKeyIsTheFileFolder_data()
{
    // The key is the name of the chosen folder followed by the way from there down to the file's
    // folder.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::newRow("in the folder") << "/home/dev/fw"
                                   << "/home/dev/fw/link.ld"
                                   << "fw";
    // With the slash at the end of the folder, the key is still fw plus ld/stm32, with no empty
    // part in between.
    QTest::newRow("below it") << "/home/dev/fw/"
                              << "/home/dev/fw/ld/stm32/link.ld"
                              << "fw/ld/stm32";
    // The key then matches what isImportedPlacement recognises.
    QTest::newRow("round trip") << "/x/demo"
                                << "/x/demo/src/a.c"
                                << "demo/src";
}

void SourceImportTest::importDirKeyIsTheFileFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, key);
    QCOMPARE(importDirKey(folder, file), key);
    // Checked for every row: a key made by one function must be recognised by the other, or a file
    // placed under it would not count as imported.
    QVERIFY(isImportedPlacement(key, file));
}

QTEST_GUILESS_MAIN(SourceImportTest)
#include "test_sourceimport.moc"
