// System packages on the build's side: the pkg-config check that comes before
// the build folder is touched, in the window's compile and generate and in
// tarnwick-cli's build and generate; and real builds of programs that need
// real development packages, down to the editor that reads the compile
// commands.
#include "core/pipeline/pkgconfigcheck.h"
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "outputdialogview.h"
#include "shownwindow.h"
#include "standintools.h"
#include "systempackages.h"
#include "toolrun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace testsupport;
using T = MainWindowTester;

namespace {

// The build passes the path of the command line program as a string literal macro; without that
// definition the test does not compile.
const QString cliProgram = QStringLiteral(TARNWICK_CLI);

// The commands that build or generate, each as the user starts it.
enum class Command
{
    WindowCompile,
    WindowGenerate,
    CliBuild,
    CliGenerate
};

// A lone header and a define that only the module of the tests' own gives,
// next to zlib from the system.
const QByteArray greetingHeader = "#define GREETING \"hello from the module\"\n";
// Each printed word depends on another source: GREETING on the header folder, GREETING_LEVEL on a
// define in the module's flags, zlibVersion on the linked library. If one of them does not arrive,
// the program fails to build.
const QByteArray greetingSource = "#include <greeting.h>\n"
                                  "#include <stdio.h>\n"
                                  "#include <zlib.h>\n"
                                  "int main(void)\n"
                                  "{\n"
                                  "    printf(\"%s %d %s\\n\", GREETING, GREETING_LEVEL, "
                                  "zlibVersion() ? \"zlib\" : \"none\");\n"
                                  "    return 0;\n"
                                  "}\n";

// The caller hands over the whole environment, which is how the tests hide pkg-config or set
// PKG_CONFIG_PATH for the command line program without changing their own process.
ProgramRun runCli(const QStringList &arguments, const QProcessEnvironment &environment)
{
    return runProgram(cliProgram, arguments, environment, QString(), 300000);
}

// The include folders pkg-config gives for the modules, without "-I".
QStringList includeFolders(const QStringList &modules)
{
    const ToolRun run =
        runTool(QStringLiteral("pkg-config"),
                QStringList{QStringLiteral("--cflags-only-I")} + modules, QDir::tempPath(), 10000);
    QStringList folders;
    // Output such as "-I/a -I/b\n" becomes the folders /a and /b. The words are filtered by
    // prefix, and trimmed() takes off the line break that clings to the last one. Output without
    // such a word gives an empty list.
    const QStringList words = run.output.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words)
        if (word.startsWith(QLatin1String("-I")))
            folders << word.mid(2).trimmed();
    return folders;
}

} // namespace

// Lets the enum travel through the test table with addColumn and QFETCH. The macro specialises a
// Qt template and therefore has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class TestSystemPackages : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this static function before it creates the application object, so it is the
    // place for settings that must already hold at that moment.
    static void initMain() { prepareWindowTests(); }

private slots:
    void initTestCase();
    // init and cleanup run around each row of a data table too, not just around each function, so
    // no row sees the files of another.
    void init();
    void cleanup();

    void refusedBeforeAnythingIsTouched_data();
    void refusedBeforeAnythingIsTouched();
    void windowBuildUsesTwoPackages();
    void cliBuildHonoursTheUsersSearchPath_data();
    void cliBuildHonoursTheUsersSearchPath();
    void cliGenerateAndCheckWithPackages();

private:
    // These paths are built from projectDir at the time of the call, so they follow the fresh
    // folder that init makes for each row.
    QString path(const QString &name) const { return projectDir + QLatin1Char('/') + name; }
    QString projectFile() const { return path(QStringLiteral("pkg.json")); }
    QString buildDir() const { return path(QStringLiteral("build")); }
    // A project of main.c with these packages, saved where the window and
    // the command line find it.
    void writeProject(const QStringList &packages, const QByteArray &source);
    // The window's Debug compile; an empty text when it succeeded and the
    // program printed what it should, otherwise what went wrong.
    QString compileInWindow(const QByteArray &programOutput);

    // A pointer, so that init can make a new temporary folder for each row and cleanup can delete
    // it within the lifetime of the one test object.
    std::unique_ptr<QTemporaryDir> root;
    QString projectDir;
    // This object outlives the rows, unlike the folder. writeProject therefore has to empty its
    // folders and packages before it fills them again.
    ProjectConfig config;
};

void TestSystemPackages::initTestCase()
{
    // A missing tool fails the run here, under its own name. A failure in initTestCase keeps the
    // test functions from running, so they do not each fail with a less telling message.
    for (const char *tool : {"cmake", "make", "cc", "pkg-config"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QString::fromLatin1(tool) + QStringLiteral(" is not installed")));
    // The installed modules the tests build on: their version conditions, the generated file and
    // the expected program output take both for present.
    REQUIRE_PKG_MODULES(QStringLiteral("zlib"), QStringLiteral("glib-2.0"));
}

void TestSystemPackages::init()
{
    root = std::make_unique<QTemporaryDir>();
    QVERIFY(root->isValid());
    // A space in the path: the modules' flags and the sources must reach the
    // compiler whole.
    projectDir = root->filePath(QStringLiteral("pkg project"));
    // The project gets a folder below the root instead of the root itself, which leaves room
    // beside it for the user's modules and headers in the search path test.
    QVERIFY(QDir().mkpath(projectDir));
}

void TestSystemPackages::cleanup()
{
    // Destroying the QTemporaryDir removes the folder with its contents. Qt Test calls cleanup
    // after a failed test as well, so nothing is left behind then either.
    root.reset();
}

void TestSystemPackages::writeProject(const QStringList &packages, const QByteArray &source)
{
    QVERIFY(placeFile(path(QStringLiteral("main.c")), source));
    config.setProjectName(QStringLiteral("pkgdemo"));
    // Without this and clearPackages below, the entries of an earlier row would stay in the shared
    // config and be saved with this project.
    config.clearVirtualDirs();
    config.addVirtualDir(QStringLiteral("src"));
    config.addSourceFile(QStringLiteral("src"), path(QStringLiteral("main.c")));
    config.clearPackages();
    for (const QString &package : packages)
        config.addPackage(package);
    // Saving comes last because the window and the command line program read the project from this
    // file; changes made to config afterwards would not reach them.
    QVERIFY(config.saveConfig(projectFile()));
}

void TestSystemPackages::refusedBeforeAnythingIsTouched_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<bool>("withPkgConfig");
    QTest::addColumn<QString>("text");
    // Starts with a line break because it forms the second line of the message. It is appended
    // just for a module that is missing; a wrong version gets no such advice.
    const QString advice =
        QStringLiteral("\n请安装提供 tarnwick-no-such-module.pc 的开发包，或检查名称。");
    // The versions this machine has: the text names them.
    const auto installed = [](const char *module) {
        QProcess pkgConfig;
        pkgConfig.start(QStringLiteral("pkg-config"),
                        {QStringLiteral("--modversion"), QLatin1String(module)});
        pkgConfig.waitForFinished(10000);
        return QString::fromUtf8(pkgConfig.readAllStandardOutput()).trimmed();
    };
    // The version case has three conditions: glib-2.0 >= 2.56 is met and must not be named, while
    // >= 999 and zlib < 1.0 fail and must stand in one message in the project's order. In the
    // missing case zlib is present and goes unmentioned too.
    const struct
    {
        const char *name;
        QStringList packages;
        bool withPkgConfig;
        QString text;
    } cases[] = {
        {"missing module",
         {QStringLiteral("zlib"), QStringLiteral("tarnwick-no-such-module")},
         true,
         QStringLiteral("找不到 pkg-config 包：tarnwick-no-such-module") + advice},
        {"version not met, with one met",
         {QStringLiteral("glib-2.0 >= 2.56"), QStringLiteral("glib-2.0 >= 999"),
          QStringLiteral("zlib < 1.0")},
         true,
         QStringLiteral("pkg-config 包的版本不符合条件：glib-2.0 >= 999（已安装 ") +
             installed("glib-2.0") + QStringLiteral("）、zlib < 1.0（已安装 ") + installed("zlib") +
             QStringLiteral("）")},
        {"no pkg-config",
         {QStringLiteral("zlib")},
         false,
         QStringLiteral("需要 pkg-config 才能使用系统包，请先安装 pkg-config。")},
    };
    const struct
    {
        const char *name;
        Command command;
    } commands[] = {
        {"window compile", Command::WindowCompile},
        {"window generate", Command::WindowGenerate},
        {"cli build", Command::CliBuild},
        {"cli generate", Command::CliGenerate},
    };
    // Four commands times three cases give twelve rows, with names such as "cli build, no
    // pkg-config". The expected text belongs to the case alone, so window and command line have to
    // use the same wording.
    for (const auto &command : commands)
        for (const auto &row : cases)
            QTest::addRow("%s, %s", command.name, row.name)
                << command.command << row.packages << row.withPkgConfig << row.text;
}

// The check comes before the build folder is touched: an earlier build tree
// stays as it was and no CMakeLists.txt is written; nothing is built.
void TestSystemPackages::refusedBeforeAnythingIsTouched()
{
    QFETCH(Command, command);
    QFETCH(QStringList, packages);
    QFETCH(bool, withPkgConfig);
    QFETCH(QString, text);
    writeProject(packages, programUsingZlibAndGlib());
    const QString cache = buildDir() + QStringLiteral("/CMakeCache.txt");
    // A marker with content that cmake would not write itself. If the command configured the
    // folder in spite of the refusal, the text would change or other files would appear beside it.
    QVERIFY(placeFile(cache, "earlier build\n"));
    StandInTools noTools;
    QVERIFY(noTools.isValid());

    if (command == Command::CliBuild || command == Command::CliGenerate) {
        // The command line program is a separate process, so the rows without pkg-config simply
        // give it another environment. The test's own stays as it is.
        const QProcessEnvironment environment =
            withPkgConfig ? QProcessEnvironment::systemEnvironment()
                          : noTools.environment(StandInTools::After::Nothing);
        const QString name =
            command == Command::CliBuild ? QStringLiteral("build") : QStringLiteral("generate");
        const ProgramRun run = runCli({name, projectFile()}, environment);
        QVERIFY2(run.finished, qPrintable(run.out + run.err));
        QCOMPARE(run.exitCode, 1);
        // The message goes to the error output with one line break added, and standard output
        // stays empty, so a script can tell the refusal from a result.
        QCOMPARE(run.err, text + QLatin1Char('\n'));
        QCOMPARE(run.out, QString());
    } else {
        // The window runs inside the test process and looks up tools through that process's own
        // environment. The change has to come before the window is opened and the command started.
        if (!withPkgConfig)
            noTools.putFirstOnPath(StandInTools::After::Nothing);
        ShownWindow window;
        QVERIFY(window.isExposed());
        QVERIFY(openThroughDialog(window, projectFile()));
        ModalDialogs dialogs;
        // The answer is arranged before the command runs: a message box is modal, and the call
        // below would not return until someone closed it.
        dialogs.answerMessageBox(QMessageBox::Ok);
        if (command == Command::WindowCompile)
            T::compileDebug(window);
        else
            T::generateCMake(window);
        QVERIFY(dialogs.allAnswered());
        QVERIFY(dialogs.unexpected().isEmpty());
        // Exactly one box, even when two conditions fail: the problems are gathered into a single
        // message instead of being shown one after the other.
        QCOMPARE(dialogs.seen().size(), 1);
        const SeenDialog box = dialogs.last();
        QCOMPARE(box.className, QStringLiteral("QMessageBox"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.title, QStringLiteral("错误"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.parent, &window);
        // A build reports in an output dialog; that none exists shows the command stopped at the
        // check.
        QVERIFY(outputDialogs(window).isEmpty());
    }
    QCOMPARE(readFile(cache), QByteArray("earlier build\n"));
    // The content alone would not reveal additional files, so the folder's listing must still be
    // the one marker placed above.
    QCOMPARE(QDir(buildDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("CMakeCache.txt")});
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("CMakeLists.txt"))));
}

// Failures come back as text because QVERIFY and QCOMPARE use a plain return, which a function
// with a return value does not allow. The caller checks that the text is empty and prints it
// otherwise.
QString TestSystemPackages::compileInWindow(const QByteArray &programOutput)
{
    ShownWindow window;
    if (!window.isExposed() || !openThroughDialog(window, projectFile()))
        return QStringLiteral("the project did not open");
    ModalDialogs dialogs;
    T::compileDebug(window);
    const OutputDialogView out = lastOutputDialog(window);
    // Looked at before the output dialog: a refused build shows a message box and no output
    // dialog, and the text of the box tells more than the missing dialog would.
    if (!dialogs.unexpected().isEmpty())
        return QStringLiteral("unexpected dialog: ") + dialogs.unexpected().first().text;
    if (!out.dialog)
        return QStringLiteral("no output dialog");
    if (out.label->text() != QStringLiteral("✅ 编译 Debug 成功！"))
        return out.text();
    // The program has the project name that writeProject sets, pkgdemo. Running it also proves
    // that the linked libraries are found at run time, which a successful build does not show.
    const ToolRun program = runTool(buildDir() + QStringLiteral("/pkgdemo"), {}, buildDir(), 10000);
    if (!program.finished || program.exitCode != 0 || program.output.toUtf8() != programOutput)
        return QStringLiteral("the program printed: ") + program.output;
    return QString();
}

// Two real packages, one with a version condition: the program compiles with
// their headers, links with their libraries and runs; its compile command
// carries their include folders, and clangd, started as an editor starts it,
// finds glib.h through that command.
void TestSystemPackages::windowBuildUsesTwoPackages()
{
    writeProject({QStringLiteral("zlib"), QStringLiteral("glib-2.0 >= 2.56")},
                 programUsingZlibAndGlib());
    const QString why = compileInWindow(programUsingZlibAndGlibOutput());
    QVERIFY2(why.isEmpty(), qPrintable(why));

    QFile file(buildDir() + QStringLiteral("/compile_commands.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).array();
    // One entry, because the project has main.c as its single source file.
    QCOMPARE(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    // Both sides are resolved to canonical paths, since the temporary folder may be reached
    // through a symbolic link and the same file would then have two spellings.
    QCOMPARE(QFileInfo(entry.value(QStringLiteral("file")).toString()).canonicalFilePath(),
             QFileInfo(path(QStringLiteral("main.c"))).canonicalFilePath());
    const QString commandLine = entry.value(QStringLiteral("command")).toString();
    const QStringList folders =
        includeFolders({QStringLiteral("glib-2.0"), QStringLiteral("zlib")});
    // With an empty list the loop below would pass without checking anything. glib keeps its
    // headers in folders of their own, so pkg-config has to name at least one.
    QVERIFY(!folders.isEmpty());
    // The spaces on both sides demand the folder as a whole word: /usr/include/glib-2.0 must not
    // be satisfied by a longer path that begins the same way. The leading space fits "-isystem
    // /folder", the form CMake uses for imported targets.
    for (const QString &folder : folders)
        QVERIFY2(commandLine.contains(QLatin1Char(' ') + folder + QLatin1Char(' ')),
                 qPrintable(folder + QStringLiteral(" not in: ") + commandLine));

    // On a CI machine a missing clangd is a failure, so this part cannot drop out unnoticed there;
    // elsewhere the rest of the test has already run and it is skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("clangd-14")).isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("clangd-14 is not installed");
        QSKIP("clangd-14 is not installed");
    }
    // No folder for the compile commands is passed, and the working folder is the root above the
    // project. clangd has to find the database from the source file's location, as it does for an
    // editor.
    const ToolRun check =
        runTool(QStringLiteral("clangd-14"),
                {QStringLiteral("--check=") + path(QStringLiteral("main.c"))}, root->path(), 60000);
    QVERIFY2(check.finished, qPrintable(check.output));
    // Makes sure the result rests on the generated commands. Without a database clangd falls back
    // to a default command, and its findings would say nothing about this project.
    QVERIFY2(check.output.contains(QStringLiteral("Loaded compilation database from ") +
                                   buildDir() + QStringLiteral("/compile_commands.json")),
             qPrintable(check.output));
    QVERIFY2(!check.output.contains(QStringLiteral("glib.h' file not found")),
             qPrintable(check.output));
    QVERIFY2(check.output.contains(QStringLiteral("All checks completed, 0 errors")),
             qPrintable(check.output));
    QCOMPARE(check.exitCode, 0);
}

void TestSystemPackages::cliBuildHonoursTheUsersSearchPath_data()
{
    QTest::addColumn<bool>("onSearchPath");
    QTest::newRow("module on PKG_CONFIG_PATH") << true;
    QTest::newRow("module nowhere pkg-config looks") << false;
}

// A module that only the user's PKG_CONFIG_PATH makes visible: the check,
// cmake's own module check and the compile all see it through the same
// environment, or the build is refused before it starts.
void TestSystemPackages::cliBuildHonoursTheUsersSearchPath()
{
    QFETCH(bool, onSearchPath);
    // Both folders lie beside the project and have a space in their names, so the module's flags
    // have to survive quoting on the way from pkg-config through cmake to the compiler.
    const QString modules = root->filePath(QStringLiteral("my modules"));
    const QString include = root->filePath(QStringLiteral("greeting include"));
    QVERIFY(placeFile(include + QStringLiteral("/greeting.h"), greetingHeader));
    // Version 2.1 meets the project's ">= 2". The quotes inside Cflags keep the -I path in one
    // piece; without them pkg-config would split it at the space in "greeting include".
    QVERIFY(writeModule(modules, QStringLiteral("tarnwick-greeting"), "2.1",
                        "Cflags: -I\"" + QFile::encodeName(include) + "\" -DGREETING_LEVEL=7\n"));
    writeProject({QStringLiteral("tarnwick-greeting >= 2"), QStringLiteral("zlib")},
                 greetingSource);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value inherited from the person running the test could make either row depend on their
    // machine. The rest of the environment stays, because cmake, the compiler and pkg-config are
    // found through it.
    environment.remove(QStringLiteral("PKG_CONFIG_PATH"));
    if (onSearchPath)
        environment.insert(QStringLiteral("PKG_CONFIG_PATH"), modules);

    const ProgramRun run = runCli({QStringLiteral("build"), projectFile()}, environment);
    QVERIFY2(run.finished, qPrintable(run.out + run.err));
    if (!onSearchPath) {
        QCOMPARE(run.exitCode, 1);
        // The first line repeats the package as the project states it, condition included, while
        // the advice names the file by the module alone: tarnwick-greeting.pc.
        QCOMPARE(run.err,
                 QStringLiteral("找不到 pkg-config 包：tarnwick-greeting >= 2\n"
                                "请安装提供 tarnwick-greeting.pc 的开发包，或检查名称。\n"));
        // No build folder was prepared here, so the refusal must not create one either.
        QVERIFY(!QFileInfo::exists(buildDir()));
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
    const ToolRun program = runTool(buildDir() + QStringLiteral("/pkgdemo"), {}, buildDir(), 10000);
    QVERIFY(program.finished);
    // The text comes from the header, 7 from -DGREETING_LEVEL=7 in the module's flags, and "zlib"
    // from a call into the system library, so the one line covers both packages.
    QCOMPARE(program.output, QStringLiteral("hello from the module 7 zlib\n"));
}

// generate writes what the window writes, packages included, and check finds
// the file in step with the project.
void TestSystemPackages::cliGenerateAndCheckWithPackages()
{
    writeProject({QStringLiteral("glib-2.0 >= 2.56"), QStringLiteral("zlib")},
                 programUsingZlibAndGlib());
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const ProgramRun generated = runCli({QStringLiteral("generate"), projectFile()}, environment);
    QVERIFY2(generated.finished && generated.exitCode == 0,
             qPrintable(generated.out + generated.err));
    const QString cmakeFile = path(QStringLiteral("CMakeLists.txt"));
    const QString text = QString::fromUtf8(readFile(cmakeFile));
    // Packages keep the project's order. The quotes matter for "glib-2.0 >= 2.56": without them
    // CMake would pass three arguments instead of one condition.
    QVERIFY2(text.contains(QStringLiteral("pkg_check_modules(SYSTEM_PACKAGES REQUIRED "
                                          "IMPORTED_TARGET\n    \"glib-2.0 >= 2.56\"\n"
                                          "    \"zlib\"\n)\n")),
             qPrintable(text));
    // Runs after generate on the same project file and compares against the CMakeLists.txt just
    // written; exit code 0 means the two agree.
    const ProgramRun checked = runCli({QStringLiteral("check"), projectFile()}, environment);
    QVERIFY2(checked.finished, qPrintable(checked.out + checked.err));
    QCOMPARE(checked.exitCode, 0);
}

// The tests open real windows and dialogs, so they need the main that creates a full application
// object.
QTEST_MAIN(TestSystemPackages)
#include "test_systempackages.moc"
