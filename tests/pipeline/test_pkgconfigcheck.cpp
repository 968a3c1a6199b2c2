// The questions the build asks pkg-config before it touches anything, asked
// of the real pkg-config about the real development packages and about
// modules of the test's own that only PKG_CONFIG_PATH or PKG_CONFIG_LIBDIR
// make visible.
#include "core/pipeline/pkgconfigcheck.h"
#include "files.h"
#include "standintools.h"
#include "systempackages.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// The user's environment with PKG_CONFIG_PATH and PKG_CONFIG_LIBDIR as given
// (an empty value removes the variable).
QProcessEnvironment withSearchPaths(const QString &path, const QString &libdir)
{
    // Starting from the full system environment keeps PATH and the rest, so the real pkg-config is
    // still found.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables go first, so a value set in the shell that runs the tests cannot leak into a
    // case that expects the variable to be absent.
    environment.remove(QStringLiteral("PKG_CONFIG_PATH"));
    environment.remove(QStringLiteral("PKG_CONFIG_LIBDIR"));
    if (!path.isEmpty())
        environment.insert(QStringLiteral("PKG_CONFIG_PATH"), path);
    if (!libdir.isEmpty())
        environment.insert(QStringLiteral("PKG_CONFIG_LIBDIR"), libdir);
    return environment;
}

} // namespace

// Lets the enum travel in a QVariant, which the status columns and QFETCH rely on. It has to stand
// at global scope and ahead of the first addColumn that uses the type.
Q_DECLARE_METATYPE(PackageCheck::Status)

class PkgConfigCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs the slots by name: the one ending in _data fills a table, then its partner
    // runs once per row. Renaming one without the other breaks the pair.
    void checksEachPackage_data();
    void checksEachPackage();
    void searchPathsPassThrough_data();
    void searchPathsPassThrough();
    void withoutPkgConfig();
    void pkgConfigThatCrashesIsAFailure();
    void failureTexts_data();
    void failureTexts();
    void whatIsInstalledIsNamed_data();
    void whatIsInstalledIsNamed();
    void queryForm_data();
    void queryForm();
    void listsInstalledModulesSorted();

private:
    // One folder shared by the whole run. The tests that write modules use subfolders of their own
    // (modules, installed, listed), so a module written for one does not show up in another's
    // search path.
    QTemporaryDir scratch;
};

void PkgConfigCheckTest::initTestCase()
{
    QVERIFY(scratch.isValid());
    // Later rows expect these real modules to be found, so their absence would otherwise look like
    // a failure of checkPackages.
    REQUIRE_PKG_MODULES(QStringLiteral("zlib"), QStringLiteral("glib-2.0"),
                        QStringLiteral("sqlite3"));
}

void PkgConfigCheckTest::checksEachPackage_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<PackageCheck::Status>("status");
    QTest::addColumn<QStringList>("missing");
    const auto found = PackageCheck::AllFound;
    const auto missing = PackageCheck::Missing;
    // Nothing asked means nothing missing, so an empty list counts as found.
    QTest::newRow("none") << QStringList() << found << QStringList();
    QTest::newRow("two installed") << QStringList{"zlib", "glib-2.0"} << found << QStringList();
    QTest::newRow("version met") << QStringList{"glib-2.0 >= 2.56"} << found << QStringList();
    QTest::newRow("three, each with its own condition")
        << QStringList{"sqlite3 >= 3.0", "zlib > 1", "glib-2.0 != 1.0"} << found << QStringList();
    // Without blanks the entry must still be read as a name and a condition, not as one long
    // module name; queryForm checks that rewriting by itself.
    QTest::newRow("version met, written as CMake does")
        << QStringList{"glib-2.0>=2.56"} << found << QStringList();
    // What comes back is the entry as the project wrote it, condition included, not the bare
    // module name.
    QTest::newRow("version not met")
        << QStringList{"glib-2.0 >= 999"} << missing << QStringList{"glib-2.0 >= 999"};
    QTest::newRow("upper bound not met")
        << QStringList{"zlib", "glib-2.0 < 2.0"} << missing << QStringList{"glib-2.0 < 2.0"};
    // The b before the a shows that the result is not sorted, and the installed zlib between them
    // drops out.
    QTest::newRow("two missing, in the project's order")
        << QStringList{"tarnwick-no-such-b", "zlib", "tarnwick-no-such-a"} << missing
        << QStringList{"tarnwick-no-such-b", "tarnwick-no-such-a"};
    // Taken as an option, --version would make pkg-config print its own version and succeed, and
    // the entry would pass for an installed package.
    QTest::newRow("an option is no module")
        << QStringList{"--version"} << missing << QStringList{"--version"};
    // An empty entry is reported, not skipped: the missing list holds one empty string, which
    // differs from an empty list.
    QTest::newRow("empty entry") << QStringList{""} << missing << QStringList{""};
    // The quote, the bracket and the # are plain characters of an unknown name here, and the entry
    // must come back unchanged.
    QTest::newRow("CMake syntax") << QStringList{"zlib\") execute_process(COMMAND touch canary) #"}
                                  << missing
                                  << QStringList{"zlib\") execute_process(COMMAND touch canary) #"};
    QTest::newRow("case matters") << QStringList{"ZLIB"} << missing << QStringList{"ZLIB"};
}

void PkgConfigCheckTest::checksEachPackage()
{
    QFETCH(QStringList, packages);
    QFETCH(PackageCheck::Status, status);
    QFETCH(QStringList, missing);
    const PackageCheck check = checkPackages(packages, QProcessEnvironment::systemEnvironment());
    QCOMPARE(check.status, status);
    QCOMPARE(check.missing, missing);
    // Compares two booleans: the text must be empty for AllFound and must say something for the
    // other status.
    QCOMPARE(packageCheckFailureText(check).isEmpty(), status == PackageCheck::AllFound);
}

void PkgConfigCheckTest::searchPathsPassThrough_data()
{
    QTest::addColumn<bool>("onPath");   // the folder as PKG_CONFIG_PATH
    QTest::addColumn<bool>("asLibdir"); // the folder as PKG_CONFIG_LIBDIR
    QTest::addColumn<QStringList>("missing");
    // The system's own modules stand in the default folders, which
    // PKG_CONFIG_LIBDIR replaces and PKG_CONFIG_PATH only adds to.
    QTest::newRow("neither") << false << false << QStringList{"tarnwick-fixture >= 1.2"};
    // The fixture comes from the folder and zlib from the default folders, so nothing is missing.
    QTest::newRow("PKG_CONFIG_PATH") << true << false << QStringList();
    // The fixture is found, but zlib is lost along with the default folders.
    QTest::newRow("PKG_CONFIG_LIBDIR") << false << true << QStringList{"zlib"};
}

void PkgConfigCheckTest::searchPathsPassThrough()
{
    QFETCH(bool, onPath);
    QFETCH(bool, asLibdir);
    QFETCH(QStringList, missing);
    const QString folder = scratch.filePath(QStringLiteral("modules"));
    // Written for the "neither" row too, which shows that the file's existence alone does not make
    // the module visible.
    QVERIFY(writeModule(folder, QStringLiteral("tarnwick-fixture")));
    const QProcessEnvironment environment =
        withSearchPaths(onPath ? folder : QString(), asLibdir ? folder : QString());
    // One module of the test's own and one of the system's: which of them is missing tells which
    // folders were searched.
    const PackageCheck check = checkPackages(
        {QStringLiteral("tarnwick-fixture >= 1.2"), QStringLiteral("zlib")}, environment);
    QCOMPARE(check.missing, missing);
    QCOMPARE(check.status, missing.isEmpty() ? PackageCheck::AllFound : PackageCheck::Missing);
}

void PkgConfigCheckTest::withoutPkgConfig()
{
    const StandInTools none;
    QVERIFY(none.isValid());
    const QProcessEnvironment environment = none.environment(StandInTools::After::Nothing);
    QVERIFY(pkgConfigProgram(environment).isEmpty());
    const PackageCheck check = checkPackages({QStringLiteral("zlib")}, environment);
    QCOMPARE(check.status, PackageCheck::NoPkgConfig);
    // With nobody to ask, zlib is not known to be absent, so it must not be listed as missing.
    QVERIFY(check.missing.isEmpty());
    QVERIFY(installedPackages(environment).isEmpty());
    // A project without packages needs no pkg-config.
    QCOMPARE(checkPackages({}, environment).status, PackageCheck::AllFound);
}

void PkgConfigCheckTest::pkgConfigThatCrashesIsAFailure()
{
    StandInTools tools;
    QVERIFY(tools.isValid());
    QVERIFY(tools.write(QStringLiteral("pkg-config"), "kill -SEGV $$\n"));
    const QProcessEnvironment environment = tools.environment(StandInTools::After::SystemTools);
    QCOMPARE(pkgConfigProgram(environment), tools.filePath(QStringLiteral("pkg-config")));
    const PackageCheck check = checkPackages({QStringLiteral("zlib")}, environment);
    QCOMPARE(check.status, PackageCheck::Failed);
    // Not a missing module: the module may well be there.
    QVERIFY(check.missing.isEmpty());
    QCOMPARE(packageCheckFailureText(check), QStringLiteral("pkg-config 异常退出"));
}

void PkgConfigCheckTest::failureTexts_data()
{
    QTest::addColumn<PackageCheck::Status>("status");
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QString>("text");
    // The hint names the file a development package provides.
    QTest::newRow("one missing")
        << PackageCheck::Missing << QStringList{"gtk+-3.0"}
        << QStringLiteral(
               "找不到 pkg-config 包：gtk+-3.0\n请安装提供 gtk+-3.0.pc 的开发包，或检查名称。");
    // The first line repeats the entries as written, while the hint strips the condition:
    // glib-2.0>=999 becomes glib-2.0.pc.
    QTest::newRow("two missing") << PackageCheck::Missing << QStringList{"sdl2", "glib-2.0>=999"}
                                 << QStringLiteral(
                                        "找不到 pkg-config 包：sdl2、glib-2.0>=999\n"
                                        "请安装提供 sdl2.pc、glib-2.0.pc 的开发包，或检查名称。");
    QTest::newRow("no pkg-config")
        << PackageCheck::NoPkgConfig << QStringList()
        << QStringLiteral("需要 pkg-config 才能使用系统包，请先安装 pkg-config。");
    QTest::newRow("all found") << PackageCheck::AllFound << QStringList() << QString();
}

void PkgConfigCheckTest::whatIsInstalledIsNamed_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QString>("text");
    // This line ends the text when a name was not found. The rows with just an unmet version lack
    // it, since that package is already installed.
    const QString hint = QStringLiteral("\n请安装提供 %1 的开发包，或检查名称。");
    // As pkg-config's own error does: "Requested '… >= 3' but version of … is 2.1".
    QTest::newRow("a version not met")
        << QStringList{"tarnwick-greeting >= 3"}
        << QStringLiteral("pkg-config 包的版本不符合条件：tarnwick-greeting >= 3（已安装 2.1）");
    QTest::newRow("written without blanks")
        << QStringList{"tarnwick-greeting<2"}
        << QStringLiteral("pkg-config 包的版本不符合条件：tarnwick-greeting<2（已安装 2.1）");
    QTest::newRow("a name in the wrong case")
        << QStringList{"Tarnwick-Greeting"}
        << QStringLiteral("找不到 pkg-config 包：Tarnwick-Greeting（已安装的是 "
                          "tarnwick-greeting，名称区分大小写）") +
               hint.arg(QStringLiteral("Tarnwick-Greeting.pc"));
    // Version 2.1 would meet >= 1, but the name decides first: the entry counts as not found, and
    // the hint drops its condition.
    QTest::newRow("the wrong case with a condition")
        << QStringList{"TARNWICK-GREETING >= 1"}
        << QStringLiteral("找不到 pkg-config 包：TARNWICK-GREETING >= 1（已安装的是 "
                          "tarnwick-greeting，名称区分大小写）") +
               hint.arg(QStringLiteral("TARNWICK-GREETING.pc"));
    // 2.1 is not greater than 2.1, so the second entry fails on its version while the third is
    // found and goes unmentioned. Names not found come before unmet versions, and the hint covers
    // the former alone.
    QTest::newRow("each kind, and one found")
        << QStringList{"tarnwick-nothing", "tarnwick-greeting > 2.1", "tarnwick-greeting"}
        << QStringLiteral("找不到 pkg-config 包：tarnwick-nothing\n"
                          "pkg-config 包的版本不符合条件：tarnwick-greeting > 2.1（已安装 2.1）") +
               hint.arg(QStringLiteral("tarnwick-nothing.pc"));
}

// The real pkg-config with a module of the test's own.
void PkgConfigCheckTest::whatIsInstalledIsNamed()
{
    QFETCH(QStringList, packages);
    QFETCH(QString, text);
    const QString folder = scratch.filePath(QStringLiteral("installed"));
    QVERIFY(writeModule(folder, QStringLiteral("tarnwick-greeting"), "2.1"));
    const PackageCheck check = checkPackages(packages, withSearchPaths(folder, QString()));
    // An unknown name and an unmet version share this status; the text is what tells them apart.
    QCOMPARE(check.status, PackageCheck::Missing);
    QCOMPARE(packageCheckFailureText(check), text);
}

void PkgConfigCheckTest::failureTexts()
{
    QFETCH(PackageCheck::Status, status);
    QFETCH(QStringList, missing);
    QFETCH(QString, text);
    // Filled by hand without running pkg-config, so nothing is known about installed versions or
    // similar names and the text can give no such detail.
    PackageCheck check;
    check.status = status;
    check.missing = missing;
    QCOMPARE(packageCheckFailureText(check), text);
}

void PkgConfigCheckTest::queryForm_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("query");
    // A complete condition gets one blank on either side of its operator, with >= and != kept
    // whole: glib-2.0>=2.56 splits before >=, not between > and =. An entry lacking a name or a
    // version, or with an unknown operator such as =>, stays as it is.
    const struct
    {
        const char *name;
        const char *entry;
        const char *query;
    } cases[] = {
        {"name", "zlib", "zlib"},
        {"pkg-config's form", "glib-2.0 >= 2.56", "glib-2.0 >= 2.56"},
        {"CMake's form", "glib-2.0>=2.56", "glib-2.0 >= 2.56"},
        {"blank on one side", "glib-2.0 <2.80", "glib-2.0 < 2.80"},
        {"equal", "zlib=1.2.13", "zlib = 1.2.13"},
        {"not equal", "zlib!=1.0", "zlib != 1.0"},
        {"plus in the name", "gtk+-3.0>3", "gtk+-3.0 > 3"},
        {"no version", "glib-2.0 >=", "glib-2.0 >="},
        {"no name", ">= 2", ">= 2"},
        {"no operator of pkg-config's", "a => 2", "a => 2"},
    };
    for (const auto &row : cases)
        QTest::newRow(row.name) << QString::fromUtf8(row.entry) << QString::fromUtf8(row.query);
}

void PkgConfigCheckTest::queryForm()
{
    QFETCH(QString, entry);
    QFETCH(QString, query);
    QCOMPARE(pkgConfigQuery(entry), query);
}

void PkgConfigCheckTest::listsInstalledModulesSorted()
{
    const QString folder = scratch.filePath(QStringLiteral("listed"));
    QVERIFY(writeModule(folder, QStringLiteral("zeta-fixture")));
    QVERIFY(writeModule(folder, QStringLiteral("Beta-fixture")));
    QVERIFY(writeModule(folder, QStringLiteral("alpha-fixture")));
    // The folder replaces the default ones, so the list can be compared exactly. The order ignores
    // case: by character code, Beta-fixture would come first, as B (66) precedes a (97).
    QCOMPARE(installedPackages(withSearchPaths(QString(), folder)),
             (QStringList{"alpha-fixture", "Beta-fixture", "zeta-fixture"}));

    // What else the machine has installed is unknown, so the checks here are for modules
    // initTestCase required, for the absence of the fixture, and for the order.
    const QStringList system = installedPackages(QProcessEnvironment::systemEnvironment());
    QVERIFY(system.contains(QStringLiteral("zlib")));
    QVERIFY(system.contains(QStringLiteral("glib-2.0")));
    QVERIFY(!system.contains(QStringLiteral("alpha-fixture")));
    QStringList sorted = system;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(system, sorted);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PkgConfigCheckTest)
#include "test_pkgconfigcheck.moc"
