// The model keeps an index beside each list and each directory's files so that
// its duplicate checks do not scan. These tests drive the sequences in which
// an index could fall out of step with its list: repeats read from a file,
// removes, clears, reloads, directories removed and added again.

#include "core/model/projectconfig.h"
#include "projectdescription.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include <functional>

using namespace testsupport;

using Operation = std::function<void(ProjectConfig &)>;
// QTest passes the data table's cells around by meta type, so this type has to be known to Qt
// before it can be a column.
Q_DECLARE_METATYPE(Operation)

namespace {

// Read from a file, so every list and one directory hold a repeat, and one
// directory's key differs from its name.
QJsonObject fixtureJson()
{
    QJsonObject dirs;
    // An empty directory beside src lets a row add to it names that src also holds, which shows
    // whether the two are kept apart.
    dirs.insert("A", QJsonObject{{"name", "A"}, {"files", QJsonArray{}}});
    dirs.insert("k", QJsonObject{{"name", "n"}, {"files", QJsonArray{"f.c"}}});
    dirs.insert("src", QJsonObject{{"name", "src"}, {"files", QJsonArray{"b.c", "a.c", "b.c"}}});
    return QJsonObject{{"virtualDirs", dirs},
                       {"includeDirs", QJsonArray{"inc", "inc"}},
                       {"libraries", QJsonArray{"m", "pthread", "m"}},
                       {"defines", QJsonArray{"DEBUG", "DEBUG"}},
                       {"compilerOptions", QJsonArray{"-O2", "-O2"}},
                       {"packages", QJsonArray{"zlib", "zlib"}}};
}

// Builds the text expected from describe(): six leading bars with nothing between them, the
// directories in braces, then the lists. The whole text is compared, so an operation that disturbs
// some other list or directory fails its row as well.
QString state(const char *dirs, const char *lists)
{
    return QStringLiteral("||||||{") + QString::fromUtf8(dirs) + QStringLiteral("}|") +
           QString::fromUtf8(lists);
}

// Each entry reads key:name[files], and the entries stand in key order; k:n[f.c] is the directory
// with key k and name n.
const char *const fixtureDirs = "A:A[] k:n[f.c] src:src[b.c,a.c,b.c]";
// In order: include directories, libraries, defines, compiler options, packages.
const char *const fixtureLists = "[inc,inc]|[m,pthread,m]|[DEBUG,DEBUG]|[-O2,-O2]|[zlib,zlib]";

} // namespace

// The table covers short sequences with a known outcome, each on a freshly loaded project. The
// random test covers longer interleavings, where the expected outcome is worked out alongside.
class ProjectIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void randomSequencesMatchAPlainList();
};

void ProjectIndexTest::sequences_data()
{
    QTest::addColumn<Operation>("operation");
    // Counts configChanged signals from the operation alone. A refused add emits nothing: in the
    // first row the add of m is refused, then the remove and the second add emit once each, which
    // makes 2.
    QTest::addColumn<int>("emissions");
    QTest::addColumn<QString>("after");

    // clang-format off
    QTest::newRow("loaded repeat: add refused, remove takes both, add again")
        << Operation([](ProjectConfig &c) { c.addLibrary("m"); c.removeLibrary("m"); c.addLibrary("m"); })
        << 2 << state(fixtureDirs, "[inc,inc]|[pthread,m]|[DEBUG,DEBUG]|[-O2,-O2]|[zlib,zlib]");
    // The clear has to empty the index along with the list; a leftover entry would refuse the
    // second add and leave the list empty.
    QTest::newRow("include dirs: cleared value may come back")
        << Operation([](ProjectConfig &c) { c.addIncludeDir("inc"); c.clearIncludeDirs(); c.addIncludeDir("inc"); })
        << 2 << state(fixtureDirs, "[inc]|[m,pthread,m]|[DEBUG,DEBUG]|[-O2,-O2]|[zlib,zlib]");
    // One signal each for the first X, the reload and the second X. DEBUG came back with the
    // reload and is refused, so the index must be rebuilt from the file and not just emptied.
    QTest::newRow("defines: reload forgets entries added before it")
        << Operation([](ProjectConfig &c) { c.addDefine("X"); c.fromJson(fixtureJson()); c.addDefine("X"); c.addDefine("DEBUG"); })
        << 3 << state(fixtureDirs, "[inc,inc]|[m,pthread,m]|[DEBUG,DEBUG,X]|[-O2,-O2]|[zlib,zlib]");
    // A remove emits even when the value is not there, so the count is 2: the remove and the first
    // add. The absent value must not leave a trace that blocks that add.
    QTest::newRow("compiler options: removed absent value, then added")
        << Operation([](ProjectConfig &c) { c.removeCompilerOption("-g"); c.addCompilerOption("-g"); c.addCompilerOption("-g"); })
        << 2 << state(fixtureDirs, "[inc,inc]|[m,pthread,m]|[DEBUG,DEBUG]|[-O2,-O2,-g]|[zlib,zlib]");
    QTest::newRow("packages: loaded repeat refused, remove takes both, add again")
        << Operation([](ProjectConfig &c) { c.addPackage("zlib"); c.removePackage("zlib"); c.addPackage("zlib"); c.addPackage("zlib"); })
        << 2 << state(fixtureDirs, "[inc,inc]|[m,pthread,m]|[DEBUG,DEBUG]|[-O2,-O2]|[zlib]");

    QTest::newRow("files: loaded repeat refused, remove takes both, add again")
        << Operation([](ProjectConfig &c) { c.addSourceFile("src", "b.c"); c.removeSourceFile("src", "b.c"); c.addSourceFile("src", "b.c"); })
        << 2 << state("A:A[] k:n[f.c] src:src[a.c,b.c]", fixtureLists);
    // All five calls emit. Had the index outlived the directory, a.c and x.c would both be refused
    // as repeats and src would stay empty.
    QTest::newRow("files: removed directory comes back empty")
        << Operation([](ProjectConfig &c) { c.addSourceFile("src", "x.c"); c.removeVirtualDir("src"); c.addVirtualDir("src"); c.addSourceFile("src", "a.c"); c.addSourceFile("src", "x.c"); })
        << 5 << state("A:A[] k:n[f.c] src:src[a.c,x.c]", fixtureLists);
    QTest::newRow("files: cleared directories come back empty")
        << Operation([](ProjectConfig &c) { c.addSourceFile("src", "x.c"); c.clearVirtualDirs(); c.addVirtualDir("src"); c.addSourceFile("src", "b.c"); })
        << 4 << state("src:src[b.c]", "[inc,inc]|[m,pthread,m]|[DEBUG,DEBUG]|[-O2,-O2]|[zlib,zlib]");
    QTest::newRow("files: reload replaces what the directory held")
        << Operation([](ProjectConfig &c) { c.addSourceFile("src", "x.c"); c.fromJson(fixtureJson()); c.addSourceFile("src", "a.c"); c.addSourceFile("src", "x.c"); })
        << 3 << state("A:A[] k:n[f.c] src:src[b.c,a.c,b.c,x.c]", fixtureLists);
    // No directory has the key n, so the first add does nothing although a directory bears that
    // name. The second is a repeat within k, and only g.c is added.
    QTest::newRow("files: looked up by key, not by name")
        << Operation([](ProjectConfig &c) { c.addSourceFile("n", "g.c"); c.addSourceFile("k", "f.c"); c.addSourceFile("k", "g.c"); })
        << 1 << state("A:A[] k:n[f.c,g.c] src:src[b.c,a.c,b.c]", fixtureLists);
    // Having held a.c in A and lost it again must not make src forget its own a.c, so the third
    // call is refused. The other three emit.
    QTest::newRow("files: each directory has its own index")
        << Operation([](ProjectConfig &c) { c.addSourceFile("A", "a.c"); c.removeSourceFile("A", "a.c"); c.addSourceFile("src", "a.c"); c.addSourceFile("A", "b.c"); })
        << 3 << state("A:A[b.c] k:n[f.c] src:src[b.c,a.c,b.c]", fixtureLists);
    // The first add finds no directory and emits nothing. If it still noted a.c under that key,
    // the add after addVirtualDir would be refused.
    QTest::newRow("files: missing directory creates no index entry that later counts")
        << Operation([](ProjectConfig &c) { c.addSourceFile("new", "a.c"); c.addVirtualDir("new"); c.addSourceFile("new", "a.c"); })
        << 2 << state("A:A[] k:n[f.c] new:new[a.c] src:src[b.c,a.c,b.c]", fixtureLists);
    // clang-format on
}

void ProjectIndexTest::sequences()
{
    QFETCH(Operation, operation);
    QFETCH(int, emissions);
    QFETCH(QString, after);

    ProjectConfig config;
    config.fromJson(fixtureJson());
    // Checks the starting point first, repeats included, so that a failure further down is the
    // operation's doing and not the load's.
    QCOMPARE(describe(config), state(fixtureDirs, fixtureLists));
    int seen = 0;
    // Connected only after the load, whose own signal must not be counted.
    connect(&config, &ProjectConfig::configChanged, [&] { ++seen; });
    operation(config);
    QCOMPARE(describe(config), after);
    QCOMPARE(seen, emissions);
}

// A long mixed sequence over a few values, so that repeats, removes of absent
// values, clears and reloads with repeats all happen many times; after every
// step the model must hold what a plain list with the same rules holds, and
// emit exactly when those rules say.
void ProjectIndexTest::randomSequencesMatchAPlainList()
{
    // A fixed seed gives the same sequence on every run, so a failing step can be reproduced.
    QRandomGenerator random(7);
    ProjectConfig config;
    int emissions = 0;
    connect(&config, &ProjectConfig::configChanged, [&] { ++emissions; });
    config.addVirtualDir("d");
    QStringList files;
    QStringList libraries;

    // Only twelve different values, so adds often meet a value that is already there and removes
    // often find one.
    const auto value = [&] { return QStringLiteral("v%1").arg(random.bounded(12)); };
    for (int step = 0; step < 3000; ++step) {
        const int before = emissions;
        // The reload at the end of the switch is the one branch that relies on this 1; the others
        // set their own count.
        int expected = 1;
        const QString v = value();
        // Two cases in seven add, one removes. A clear happens in 1 step of 70 (1/7 times 1/10)
        // and a reload in 3 of 35 (3/7 times 1/5), so the lists have time to fill up in between.
        switch (random.bounded(7)) {
        case 0:
        case 1:
            expected = files.contains(v) ? 0 : 1;
            if (expected)
                files.append(v);
            config.addSourceFile("d", v);
            // Adds to the count for the file, so the step expects 0, 1 or 2 signals. The check has
            // to come before the append below, which would make the value look like a repeat.
            expected += libraries.contains(v) ? 0 : 1;
            if (!libraries.contains(v))
                libraries.append(v);
            config.addLibrary(v);
            break;
        case 2:
            files.removeAll(v);
            config.removeSourceFile("d", v);
            libraries.removeAll(v);
            config.removeLibrary(v);
            // Both removes emit whether or not v was present.
            expected = 2;
            break;
        case 3:
            if (random.bounded(10) == 0) {
                files.clear();
                config.clearVirtualDirs();
                // Clearing took the directory d away too, and later adds would be refused without
                // it. With the two clears this makes three signals.
                config.addVirtualDir("d");
                libraries.clear();
                config.clearLibraries();
                expected = 3;
            } else {
                expected = 0;
            }
            break;
        default: {
            if (random.bounded(5) != 0) {
                expected = 0;
                break;
            }
            // Reload what is there plus a repeat of its first entry, as a
            // hand-edited file may hold.
            if (!files.isEmpty())
                files.append(files.first());
            if (!libraries.isEmpty())
                libraries.append(libraries.first());
            // Starting from the project's own output keeps its other settings; only the two lists
            // under test are replaced, from the plain lists with their repeats.
            QJsonObject json = config.toJson();
            json.insert(
                "virtualDirs",
                QJsonObject{{"d", QJsonObject{{"name", "d"},
                                              {"files", QJsonArray::fromStringList(files)}}}});
            json.insert("libraries", QJsonArray::fromStringList(libraries));
            config.fromJson(json);
            break;
        }
        }
        // Compares with the count taken before this step, so the signal from the initial
        // addVirtualDir does not matter.
        QCOMPARE(emissions - before, expected);
        QCOMPARE(config.getVirtualDirs().value("d").files, files);
        QCOMPARE(config.getLibraries(), libraries);
    }
}

QTEST_GUILESS_MAIN(ProjectIndexTest)
#include "test_projectindex.moc"
