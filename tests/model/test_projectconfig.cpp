// The model's mutators: which call emits configChanged (the window's modified
// state follows it) and the exact content each one leaves behind.

#include "core/model/projectconfig.h"
#include "projectdescription.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <initializer_list>
#include <utility>

using namespace testsupport;

using Operation = std::function<void(ProjectConfig &)>;
// Test data columns store their values as QVariant, so a type of our own must be declared to the
// meta-type system before addColumn() and QFETCH can use it.
Q_DECLARE_METATYPE(Operation)
using Add = std::function<bool(ProjectConfig &)>;
// A separate type from Operation because these functions hand back what the mutator returned.
Q_DECLARE_METATYPE(Add)
Q_DECLARE_METATYPE(ProjectList)

namespace {

// Loaded, not built through the mutators, so that it can hold a duplicate
// library and package and an assembler and linker other than the default.
QJsonObject fixtureJson()
{
    QJsonObject dirs;
    dirs.insert("A", QJsonObject{{"name", "A"}, {"files", QJsonArray{}}});
    // The files stand out of alphabetical order on purpose of the checks below: a mutator that
    // sorted them would change the described text.
    dirs.insert("src", QJsonObject{{"name", "src"}, {"files", QJsonArray{"b.c", "a.c"}}});
    return QJsonObject{{"projectName", "demo"},
                       {"projectPath", "p"},
                       {"compilerPath", "gcc"},
                       {"assemblerPath", "as"},
                       {"linkerPath", "ld"},
                       {"outputDir", "out"},
                       {"virtualDirs", dirs},
                       {"includeDirs", QJsonArray{"inc"}},
                       {"libraries", QJsonArray{"m", "pthread", "m"}},
                       {"defines", QJsonArray{"DEBUG"}},
                       {"compilerOptions", QJsonArray{"-O2"}},
                       {"packages", QJsonArray{"zlib", "glib-2.0>=2.56", "zlib"}}};
}

// The text describe() gives for the loaded fixture: twelve fields parted by "|", in the order of
// describedFields(). A directory reads key:name[files], so key and name can be told apart. No
// field may contain "|" itself, since the rows split the text there.
const char *const fixture = "demo|p|gcc|as|ld|out|{A:A[] src:src[b.c,a.c]}|[inc]|[m,pthread,m]|"
                            "[DEBUG]|[-O2]|[zlib,glib-2.0>=2.56,zlib]";

} // namespace

class ProjectConfigTest : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void mutators_data();
    void mutators();
    void addsSayWhetherTheyAdded_data();
    void addsSayWhetherTheyAdded();
    void everyListFollowsTheSameRules_data();
    void everyListFollowsTheSameRules();
    void directoriesSortByCodeUnit();
    void gettersReturnCopies();
};

void ProjectConfigTest::construction()
{
    ProjectConfig config;
    // The defaults of a new project: the name "Untitled", an empty path, gcc for all three tools,
    // ./build for the output, and no entries. Loading an empty object does not bring these back,
    // as the fromJson row shows.
    QCOMPARE(describe(config), QString("Untitled||gcc|gcc|gcc|./build|{}|[]|[]|[]|[]|[]"));
    QObject parent;
    // Not deleted here: the parent owns it and deletes it when the test returns.
    auto *owned = new ProjectConfig(&parent);
    QCOMPARE(owned->parent(), &parent);
}

void ProjectConfigTest::mutators_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<int>("emissions");
    QTest::addColumn<QString>("after");

    // A row names only the fields its operation changes, with their new text;
    // every other field must still read as in the fixture.
    using Changes = std::initializer_list<std::pair<const char *, const char *>>;
    // Builds the expected text from the fixture's: split at "|", replace the named fields, join
    // again. With {"projectName", "Demo"} field 0 changes and the text begins "Demo|p|gcc|as".
    const auto row = [](const char *name, Operation op, int emissions, Changes changes) {
        QStringList after = QString::fromUtf8(fixture).split(QLatin1Char('|'));
        for (const auto &change : changes) {
            const int field = describedFields().indexOf(QLatin1String(change.first));
            // A misspelt field name or a change that changes nothing is a mistake in the table
            // itself, so the program stops instead of running a row that proves less than it says.
            // The test for -1 must come first, as at() needs a valid index.
            if (field < 0 || after.at(field) == QString::fromUtf8(change.second))
                qFatal("row %s: %s is no field, or no change of it", name, change.first);
            after[field] = QString::fromUtf8(change.second);
        }
        QTest::newRow(name) << op << emissions << after.join(QLatin1Char('|'));
    };
    // For operations that leave the content as it was. The emission count is still given, because
    // removing an absent entry changes nothing and emits all the same.
    const auto same = [&](const char *name, Operation op, int emissions) {
        row(name, op, emissions, {});
    };

    // clang-format off
    same("setProjectName equal", [](ProjectConfig &c) { c.setProjectName("demo"); }, 0);
    // Setters compare exactly: "demo" against "Demo" is a change and emits, the same text again
    // does not.
    row("setProjectName other case", [](ProjectConfig &c) { c.setProjectName("Demo"); }, 1, {{"projectName", "Demo"}});
    same("setProjectPath equal", [](ProjectConfig &c) { c.setProjectPath("p"); }, 0);
    // An empty text is stored like any other value, not refused and not replaced by a default.
    row("setProjectPath empty", [](ProjectConfig &c) { c.setProjectPath(""); }, 1, {{"projectPath", ""}});
    same("setCompilerPath equal", [](ProjectConfig &c) { c.setCompilerPath("gcc"); }, 0);
    row("setCompilerPath other", [](ProjectConfig &c) { c.setCompilerPath("/usr/bin/gcc"); }, 1, {{"compilerPath", "/usr/bin/gcc"}});
    same("setAssemblerPath equal", [](ProjectConfig &c) { c.setAssemblerPath("as"); }, 0);
    row("setAssemblerPath other", [](ProjectConfig &c) { c.setAssemblerPath("gcc"); }, 1, {{"assemblerPath", "gcc"}});
    same("setLinkerPath equal", [](ProjectConfig &c) { c.setLinkerPath("ld"); }, 0);
    row("setLinkerPath other", [](ProjectConfig &c) { c.setLinkerPath("ld.gold"); }, 1, {{"linkerPath", "ld.gold"}});
    same("setOutputDir equal", [](ProjectConfig &c) { c.setOutputDir("out"); }, 0);
    row("setOutputDir empty", [](ProjectConfig &c) { c.setOutputDir(""); }, 1, {{"outputDir", ""}});

    same("addIncludeDir duplicate", [](ProjectConfig &c) { c.addIncludeDir("inc"); }, 0);
    row("addIncludeDir differs in case", [](ProjectConfig &c) { c.addIncludeDir("Inc"); }, 1, {{"includeDirs", "[inc,Inc]"}});
    same("addLibrary duplicate", [](ProjectConfig &c) { c.addLibrary("pthread"); }, 0);
    row("addLibrary appends", [](ProjectConfig &c) { c.addLibrary("dl"); }, 1, {{"libraries", "[m,pthread,m,dl]"}});
    same("addDefine duplicate", [](ProjectConfig &c) { c.addDefine("DEBUG"); }, 0);
    // The empty string is an entry too, seen as the nothing after the comma in "[DEBUG,]". The
    // second call finds it there, so two calls make one emission.
    row("addDefine empty twice", [](ProjectConfig &c) { c.addDefine(""); c.addDefine(""); }, 1, {{"defines", "[DEBUG,]"}});
    same("addCompilerOption duplicate", [](ProjectConfig &c) { c.addCompilerOption("-O2"); }, 0);
    row("addCompilerOption appends unsorted", [](ProjectConfig &c) { c.addCompilerOption("-Wall"); }, 1, {{"compilerOptions", "[-O2,-Wall]"}});
    same("addPackage duplicate", [](ProjectConfig &c) { c.addPackage("glib-2.0>=2.56"); }, 0);
    row("addPackage differs in case", [](ProjectConfig &c) { c.addPackage("ZLIB"); }, 1, {{"packages", "[zlib,glib-2.0>=2.56,zlib,ZLIB]"}});
    // The whole text is compared, condition included, so the same module may stand in the list
    // under two conditions.
    row("addPackage same module, other condition", [](ProjectConfig &c) { c.addPackage("glib-2.0>=2.60"); }, 1, {{"packages", "[zlib,glib-2.0>=2.56,zlib,glib-2.0>=2.60]"}});

    row("removeIncludeDir present", [](ProjectConfig &c) { c.removeIncludeDir("inc"); }, 1, {{"includeDirs", "[]"}});
    // "INC" does not match "inc", so nothing goes, yet the signal is sent: removing from a plain
    // list emits whether or not it found anything.
    same("removeIncludeDir absent", [](ProjectConfig &c) { c.removeIncludeDir("INC"); }, 1);
    // Both "m" entries go in one call with one emission.
    row("removeLibrary every occurrence", [](ProjectConfig &c) { c.removeLibrary("m"); }, 1, {{"libraries", "[pthread]"}});
    same("removeLibrary absent", [](ProjectConfig &c) { c.removeLibrary("z"); }, 1);
    row("removeDefine present", [](ProjectConfig &c) { c.removeDefine("DEBUG"); }, 1, {{"defines", "[]"}});
    same("removeCompilerOption absent", [](ProjectConfig &c) { c.removeCompilerOption("-O3"); }, 1);
    row("removePackage every occurrence", [](ProjectConfig &c) { c.removePackage("zlib"); }, 1, {{"packages", "[glib-2.0>=2.56]"}});
    // The bare module name does not match "glib-2.0>=2.56"; a removal needs the entry's full text.
    same("removePackage absent", [](ProjectConfig &c) { c.removePackage("glib-2.0"); }, 1);

    row("clearIncludeDirs", [](ProjectConfig &c) { c.clearIncludeDirs(); }, 1, {{"includeDirs", "[]"}});
    row("clearLibraries", [](ProjectConfig &c) { c.clearLibraries(); }, 1, {{"libraries", "[]"}});
    row("clearDefines", [](ProjectConfig &c) { c.clearDefines(); }, 1, {{"defines", "[]"}});
    // Clearing emits even when the list is already empty, so two calls give two emissions.
    row("clearCompilerOptions also when empty", [](ProjectConfig &c) { c.clearCompilerOptions(); c.clearCompilerOptions(); }, 2, {{"compilerOptions", "[]"}});
    row("clearPackages also when empty", [](ProjectConfig &c) { c.clearPackages(); c.clearPackages(); }, 2, {{"packages", "[]"}});

    same("addVirtualDir existing keeps files", [](ProjectConfig &c) { c.addVirtualDir("src"); }, 0);
    // Capitals come before small letters, so "Drivers" lands between "A" and "a", whatever the
    // order of the calls.
    row("addVirtualDir sorts capitals first", [](ProjectConfig &c) { c.addVirtualDir("Drivers"); c.addVirtualDir("a"); }, 2, {{"virtualDirs", "{A:A[] Drivers:Drivers[] a:a[] src:src[b.c,a.c]}"}});
    // The empty key is accepted, has an empty name, reads ":[]" and sorts before the others.
    row("addVirtualDir empty key", [](ProjectConfig &c) { c.addVirtualDir(""); }, 1, {{"virtualDirs", "{:[] A:A[] src:src[b.c,a.c]}"}});

    same("addSourceFile duplicate", [](ProjectConfig &c) { c.addSourceFile("src", "a.c"); }, 0);
    // A file is added only to a directory that exists; an unknown key neither creates one nor
    // emits.
    same("addSourceFile missing key creates nothing", [](ProjectConfig &c) { c.addSourceFile("lib", "x.c"); }, 0);
    same("addSourceFile key differs in case", [](ProjectConfig &c) { c.addSourceFile("SRC", "x.c"); }, 0);
    row("addSourceFile appends unsorted", [](ProjectConfig &c) { c.addSourceFile("src", "0.c"); }, 1, {{"virtualDirs", "{A:A[] src:src[b.c,a.c,0.c]}"}});
    // Duplicates are judged within one directory: "a.c" is already in src and may still go into A.
    row("addSourceFile same path in two dirs", [](ProjectConfig &c) { c.addSourceFile("A", "a.c"); }, 1, {{"virtualDirs", "{A:A[a.c] src:src[b.c,a.c]}"}});

    // Of the four paths c.c and d.c are new, a.c is held, and the second c.c repeats one from the
    // same call, so 2 are added under a single signal. QCOMPARE returns from the enclosing
    // function when it fails, which is why these operations return nothing.
    row("addSourceFiles appends the new ones, one emission", [](ProjectConfig &c) { QCOMPARE(c.addSourceFiles("src", {"c.c", "a.c", "d.c", "c.c"}), 2); }, 1, {{"virtualDirs", "{A:A[] src:src[b.c,a.c,c.c,d.c]}"}});
    same("addSourceFiles all held", [](ProjectConfig &c) { QCOMPARE(c.addSourceFiles("src", {"a.c", "b.c"}), 0); }, 0);
    same("addSourceFiles missing key creates nothing", [](ProjectConfig &c) { QCOMPARE(c.addSourceFiles("lib", {"x.c"}), 0); }, 0);
    // The bulk add must also enter its paths where the single add looks for duplicates; otherwise
    // x.c would appear twice and a second signal would follow.
    row("addSourceFiles then addSourceFile sees them", [](ProjectConfig &c) { c.addSourceFiles("A", {"x.c"}); c.addSourceFile("A", "x.c"); }, 1, {{"virtualDirs", "{A:A[x.c] src:src[b.c,a.c]}"}});

    row("removeSourceFile present", [](ProjectConfig &c) { c.removeSourceFile("src", "b.c"); }, 1, {{"virtualDirs", "{A:A[] src:src[a.c]}"}});
    // An absent path in an existing directory still emits, while the missing key in the next row
    // does not.
    same("removeSourceFile absent path", [](ProjectConfig &c) { c.removeSourceFile("src", "z.c"); }, 1);
    same("removeSourceFile missing key", [](ProjectConfig &c) { c.removeSourceFile("lib", "a.c"); }, 0);
    // A directory that loses its last file stays, with an empty file list.
    row("removeSourceFile last file keeps dir", [](ProjectConfig &c) { c.removeSourceFile("src", "a.c"); c.removeSourceFile("src", "b.c"); }, 2, {{"virtualDirs", "{A:A[] src:src[]}"}});

    row("clearVirtualDirs also when empty", [](ProjectConfig &c) { c.clearVirtualDirs(); c.clearVirtualDirs(); }, 2, {{"virtualDirs", "{}"}});
    row("removeVirtualDir existing", [](ProjectConfig &c) { c.removeVirtualDir("A"); }, 1, {{"virtualDirs", "{src:src[b.c,a.c]}"}});
    // Unlike removal from a plain list, removing a key that does not exist emits nothing. The key
    // differs from "A" only in case.
    same("removeVirtualDir missing", [](ProjectConfig &c) { c.removeVirtualDir("a"); }, 0);

    row("renameIncludeDir", [](ProjectConfig &c) { QVERIFY(c.renameEntry(ProjectList::IncludeDirs, 0, "include")); }, 1, {{"includeDirs", "[include]"}});
    // After the rename "inc" must no longer count as held, or the add would be refused: [inc]
    // becomes [x], then [x,inc].
    row("renameIncludeDir frees the old value", [](ProjectConfig &c) { c.renameEntry(ProjectList::IncludeDirs, 0, "x"); QVERIFY(c.addIncludeDir("inc")); }, 2, {{"includeDirs", "[x,inc]"}});
    same("renameIncludeDir to its own value", [](ProjectConfig &c) { QVERIFY(!c.renameEntry(ProjectList::IncludeDirs, 0, "inc")); }, 0);
    // The list has one entry, so 1 is just past its end and -1 just before it; both are refused
    // without a signal.
    same("renameIncludeDir outside the list", [](ProjectConfig &c) { QVERIFY(!c.renameEntry(ProjectList::IncludeDirs, 1, "x")); QVERIFY(!c.renameEntry(ProjectList::IncludeDirs, -1, "x")); }, 0);
    // The other way round from the row above: a second "m" remains at index 2, so the old value
    // must still count as held and adding it is refused.
    row("renameLibrary one of two equal entries", [](ProjectConfig &c) { QVERIFY(c.renameEntry(ProjectList::Libraries, 0, "dl")); QVERIFY(!c.addLibrary("m")); }, 1, {{"libraries", "[dl,pthread,m]"}});
    // A rename may not create a repeat, though repeats that were loaded are left alone.
    same("renameLibrary to a held value", [](ProjectConfig &c) { QVERIFY(!c.renameEntry(ProjectList::Libraries, 0, "pthread")); }, 0);
    row("renameDefine", [](ProjectConfig &c) { QVERIFY(c.renameEntry(ProjectList::Defines, 0, "NDEBUG")); QVERIFY(!c.addDefine("NDEBUG")); }, 1, {{"defines", "[NDEBUG]"}});
    row("renameCompilerOption differs in case", [](ProjectConfig &c) { QVERIFY(c.renameEntry(ProjectList::CompilerOptions, 0, "-o2")); }, 1, {{"compilerOptions", "[-o2]"}});
    row("renamePackage", [](ProjectConfig &c) { QVERIFY(c.renameEntry(ProjectList::Packages, 1, "glib-2.0>=2.60")); }, 1, {{"packages", "[zlib,glib-2.0>=2.60,zlib]"}});
    same("renamePackage to a held value", [](ProjectConfig &c) { QVERIFY(!c.renameEntry(ProjectList::Packages, 1, "zlib")); }, 0);

    row("moveLibrary up", [](ProjectConfig &c) { QVERIFY(c.moveEntry(ProjectList::Libraries, 1, 0)); }, 1, {{"libraries", "[pthread,m,m]"}});
    // The first move gives [pthread,m,m]. The second exchanges two equal entries, so the text
    // stays the same, but the move counts and emits.
    row("moveLibrary down twice", [](ProjectConfig &c) { c.moveEntry(ProjectList::Libraries, 0, 1); c.moveEntry(ProjectList::Libraries, 1, 2); }, 2, {{"libraries", "[pthread,m,m]"}});
    // Valid indexes are 0 to 2, so the target 3 and the source -1 are refused, as is a move onto
    // the same place.
    same("moveLibrary outside the list or in place", [](ProjectConfig &c) { QVERIFY(!c.moveEntry(ProjectList::Libraries, 2, 3)); QVERIFY(!c.moveEntry(ProjectList::Libraries, -1, 0)); QVERIFY(!c.moveEntry(ProjectList::Libraries, 1, 1)); }, 0);
    same("moveIncludeDir of a single entry", [](ProjectConfig &c) { QVERIFY(!c.moveEntry(ProjectList::IncludeDirs, 0, 1)); }, 0);

    // The new key takes its sorted place, "0lib" before "A" because digits come before capitals,
    // and the name changes with the key. The refused add shows that the files are still known
    // under the new key.
    row("renameVirtualDir keeps its files, sorted anew", [](ProjectConfig &c) { QVERIFY(c.renameVirtualDir("src", "0lib")); QVERIFY(!c.addSourceFile("0lib", "a.c")); }, 1, {{"virtualDirs", "{0lib:0lib[b.c,a.c] A:A[]}"}});
    // The add and the rename emit once each. After that c.c is refused under "lib" as a duplicate
    // and under "src" because that key is gone, so neither sends a signal.
    row("renameVirtualDir after an add, the index follows", [](ProjectConfig &c) { c.addSourceFile("src", "c.c"); c.renameVirtualDir("src", "lib"); QVERIFY(!c.addSourceFile("lib", "c.c")); QVERIFY(c.addSourceFile("src", "c.c") == false); }, 2, {{"virtualDirs", "{A:A[] lib:lib[b.c,a.c,c.c]}"}});
    row("renameVirtualDir differs in case", [](ProjectConfig &c) { QVERIFY(c.renameVirtualDir("A", "a")); }, 1, {{"virtualDirs", "{a:a[] src:src[b.c,a.c]}"}});
    // Renaming onto another directory would merge or lose files, so a held key is refused, the
    // directory's own key included.
    same("renameVirtualDir to a held key", [](ProjectConfig &c) { QVERIFY(!c.renameVirtualDir("A", "src")); QVERIFY(!c.renameVirtualDir("A", "A")); }, 0);
    same("renameVirtualDir of a missing key", [](ProjectConfig &c) { QVERIFY(!c.renameVirtualDir("lib", "x")); }, 0);

    // Missing keys load as empty text and empty lists, not as the defaults of a new project, and
    // the whole load is announced once.
    row("fromJson empty object", [](ProjectConfig &c) { c.fromJson(QJsonObject()); }, 1, {{"projectName", ""}, {"projectPath", ""}, {"compilerPath", ""}, {"assemblerPath", ""}, {"linkerPath", ""}, {"outputDir", ""}, {"virtualDirs", "{}"}, {"includeDirs", "[]"}, {"libraries", "[]"}, {"defines", "[]"}, {"compilerOptions", "[]"}, {"packages", "[]"}});
    // clang-format on
}

void ProjectConfigTest::mutators()
{
    QFETCH(Operation, operation);
    QFETCH(int, emissions);
    QFETCH(QString, after);

    ProjectConfig config;
    // Loaded before the connection is made, because fromJson() itself emits and would be counted
    // as part of the operation.
    config.fromJson(fixtureJson());
    QCOMPARE(describe(config), QString::fromUtf8(fixture));

    // Receivers must already see the new content when the signal arrives.
    QStringList seenAtEmission;
    // Stores what the model says at the moment of each signal, so one list serves for both the
    // number of emissions and the content receivers saw.
    connect(&config, &ProjectConfig::configChanged, [&] { seenAtEmission << describe(config); });
    operation(config);

    QCOMPARE(seenAtEmission.size(), emissions);
    QCOMPARE(describe(config), after);
    // Guarded because last() needs a non-empty list. Only the last signal is compared; earlier
    // ones of a two-call row saw an intermediate state.
    if (emissions > 0)
        QCOMPARE(seenAtEmission.last(), after);
}

void ProjectConfigTest::addsSayWhetherTheyAdded_data()
{
    // The rows wrap each lambda in Add(...) because the value streamed into a row must have the
    // column's type, and a bare lambda has a type of its own.
    QTest::addColumn<Add>("add");
    QTest::addColumn<bool>("added");
    // clang-format off
    QTest::newRow("addIncludeDir duplicate") << Add([](ProjectConfig &c) { return c.addIncludeDir("inc"); }) << false;
    QTest::newRow("addIncludeDir new") << Add([](ProjectConfig &c) { return c.addIncludeDir("Inc"); }) << true;
    QTest::newRow("addLibrary duplicate") << Add([](ProjectConfig &c) { return c.addLibrary("pthread"); }) << false;
    QTest::newRow("addLibrary new") << Add([](ProjectConfig &c) { return c.addLibrary("dl"); }) << true;
    QTest::newRow("addDefine duplicate") << Add([](ProjectConfig &c) { return c.addDefine("DEBUG"); }) << false;
    QTest::newRow("addDefine empty") << Add([](ProjectConfig &c) { return c.addDefine(""); }) << true;
    QTest::newRow("addCompilerOption duplicate") << Add([](ProjectConfig &c) { return c.addCompilerOption("-O2"); }) << false;
    QTest::newRow("addCompilerOption new") << Add([](ProjectConfig &c) { return c.addCompilerOption("-Wall"); }) << true;
    QTest::newRow("addPackage duplicate") << Add([](ProjectConfig &c) { return c.addPackage("zlib"); }) << false;
    QTest::newRow("addPackage new") << Add([](ProjectConfig &c) { return c.addPackage("sqlite3"); }) << true;
    QTest::newRow("addVirtualDir existing") << Add([](ProjectConfig &c) { return c.addVirtualDir("src"); }) << false;
    QTest::newRow("addVirtualDir new") << Add([](ProjectConfig &c) { return c.addVirtualDir("lib"); }) << true;
    QTest::newRow("addSourceFile duplicate") << Add([](ProjectConfig &c) { return c.addSourceFile("src", "a.c"); }) << false;
    // False for another reason than the row above: not a duplicate but no such directory.
    QTest::newRow("addSourceFile missing key") << Add([](ProjectConfig &c) { return c.addSourceFile("lib", "x.c"); }) << false;
    QTest::newRow("addSourceFile new") << Add([](ProjectConfig &c) { return c.addSourceFile("A", "a.c"); }) << true;
    // clang-format on
}

// What an add returns is what it announced: true exactly when it emitted.
void ProjectConfigTest::addsSayWhetherTheyAdded()
{
    QFETCH(Add, add);
    QFETCH(bool, added);
    ProjectConfig config;
    config.fromJson(fixtureJson());
    // Starts counting after the load, whose own signal would otherwise be the first.
    QSignalSpy changes(&config, &ProjectConfig::configChanged);
    QCOMPARE(add(config), added);
    QCOMPARE(changes.count(), added ? 1 : 0);
    // Whatever the first call did, the same add again finds nothing to add.
    QCOMPARE(add(config), false);
    QCOMPARE(changes.count(), added ? 1 : 0);
}

void ProjectConfigTest::everyListFollowsTheSameRules_data()
{
    // The rows come from the projectLists table, each named after its key, so a new entry in the
    // table is tested without a change here.
    QTest::addColumn<ProjectList>("list");
    for (const ProjectListInfo &info : projectLists)
        QTest::newRow(info.key) << info.list;
}

// One mechanism for every list, a list added later included: each step's
// result, its emission and the list it leaves, and no other list touched.
void ProjectConfigTest::everyListFollowsTheSameRules()
{
    QFETCH(ProjectList, list);
    // Not loaded from the fixture: a new project has empty lists, which the first step's "[a]"
    // depends on.
    ProjectConfig config;
    QSignalSpy changes(&config, &ProjectConfig::configChanged);
    // Joins the contents of the lists other than the one under test. Taken before the steps and
    // again after them, it shows whether a change reached the wrong list.
    const auto others = [&config, list] {
        QStringList all;
        for (const ProjectListInfo &info : projectLists) {
            if (info.list != list)
                all << joined(config.entries(info.list));
        }
        return all.join(QLatin1Char('|'));
    };
    const QString untouched = others();
    // The call under test is an argument, so it has run by the time the body reads the signal
    // count and the list. The emissions are a running total, not a number per step, so an inserted
    // step shifts the numbers after it.
    const auto step = [&](bool result, bool expected, int emissions, const char *after) {
        QCOMPARE(result, expected);
        QCOMPARE(changes.count(), emissions);
        QCOMPARE(joined(config.entries(list)), QString::fromUtf8(after));
    };

    step(config.addEntry(list, "a"), true, 1, "[a]");
    step(config.addEntry(list, "b"), true, 2, "[a,b]");
    step(config.addEntry(list, "a"), false, 2, "[a,b]");
    step(config.addEntry(list, "A"), true, 3, "[a,b,A]");
    step(config.renameEntry(list, 2, "b"), false, 3, "[a,b,A]");
    step(config.renameEntry(list, 2, "c"), true, 4, "[a,b,c]");
    step(config.addEntry(list, "A"), true, 5, "[a,b,c,A]"); // the old value is free again
    // The entry is taken out and put in at the new place while the others move along: [a,b,c,A]
    // becomes [A,a,b,c]. An exchange of the two places would give [A,b,c,a].
    step(config.moveEntry(list, 3, 0), true, 6, "[A,a,b,c]");
    step(config.moveEntry(list, 3, 4), false, 6, "[A,a,b,c]");
    config.removeEntry(list, "z");
    // The remove was called on its own, so true stands on both sides and only the signal count and
    // the list are checked. Nothing matched "z", yet the total goes from 6 to 7.
    step(true, true, 7, "[A,a,b,c]"); // a remove always emits
    config.removeEntry(list, "a");
    step(true, true, 8, "[A,b,c]");
    config.clearList(list);
    step(true, true, 9, "[]");
    config.clearList(list);
    step(true, true, 10, "[]");
    QCOMPARE(others(), untouched);
}

void ProjectConfigTest::directoriesSortByCodeUnit()
{
    ProjectConfig config;
    // The keys are added out of order, and the map sorts them by code unit: A and Z, then a and b,
    // then the Chinese key. A sort that ignored case would put Z after b.
    for (const char *key : {"b", "A", "a", "模块", "Z"})
        config.addVirtualDir(QString::fromUtf8(key));
    QCOMPARE(config.getVirtualDirs().keys(), (QStringList{"A", "Z", "a", "b", "模块"}));
}

void ProjectConfigTest::gettersReturnCopies()
{
    ProjectConfig config;
    config.addVirtualDir("src");
    config.addSourceFile("src", "a.c");
    config.addLibrary("m");
    const QString before = describe(config);

    // The map and its file lists are changed through this local value, both inside an existing
    // directory and by a new key; none of it may reach the model.
    auto dirs = config.getVirtualDirs();
    dirs["src"].files << "b.c";
    dirs.insert("new", VirtualDir{"new", {}});
    QStringList libraries = config.getLibraries();
    libraries << "dl";
    QCOMPARE(describe(config), before);

    // A copy taken earlier keeps the old content.
    config.addSourceFile("src", "c.c");
    // Holds a.c from the model and the b.c added locally, but not the c.c the model received
    // afterwards.
    QCOMPARE(dirs.value("src").files, (QStringList{"a.c", "b.c"}));
}

QTEST_GUILESS_MAIN(ProjectConfigTest)
#include "test_projectconfig.moc"
