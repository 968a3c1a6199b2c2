// The generate and compile commands of the real window (offscreen), with the
// real cmake and make on a small C project, and with stand-in tools on PATH
// for the failures a real tool rarely shows on demand.
#include "core/pipeline/tooloutput.h"
#include "environment.h"
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "standintools.h"
#include "toolrun.h"
#include "windowbuildfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace testsupport;

namespace {

// Prints which branch the preprocessor took, so running the built program shows whether DEBUG was
// defined for its build type. Tests that compile for Debug expect "debug build".
const QByteArray mainSource = "#include <stdio.h>\n"
                              "int main(void)\n"
                              "{\n"
                              "#ifdef DEBUG\n"
                              "    puts(\"debug build\");\n"
                              "#else\n"
                              "    puts(\"release build\");\n"
                              "#endif\n"
                              "    return 0;\n"
                              "}\n";

// The undeclared name is an error in C, and compileErrorShowsMakeExitCode looks for that very word
// in the dialog's text.
const QByteArray brokenSource = "int main(void) { return undeclared_name; }\n";

// The box continues this text with the build folder's path and then ownFolderAdvice; the test
// compares the three joined together.
const QString refusalPrefix =
    QStringLiteral("build 目录不是 CMake 构建目录，为避免删除其中的文件已停止：");
const QString foreignCMakeFilePrefix =
    QStringLiteral("CMakeLists.txt 不是由 Tarnwick 生成的，为避免覆盖其中的内容已停止：");
// What the boxes about the user's own CMakeLists.txt or build folder add.
const QString ownFolderAdvice =
    QStringLiteral("\n\n请用“另存为”把工程文件保存到单独的文件夹（例如源码目录下的 tarnwick/），"
                   "CMakeLists.txt 和 build 目录会生成在那里。");

// The two commands that write the generated file and configure: the window's
// generate command and a Debug compile.
void addGenerateAndCompileRows()
{
    // Adds the one column that runGenerateOrCompile() takes as its argument. A test whose data
    // function calls this fetches it as a bool named "compile".
    QTest::addColumn<bool>("compile");
    QTest::newRow("generate") << false;
    QTest::newRow("compile") << true;
}

} // namespace

class TestBuildCommands : public QObject, private WindowBuildFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Real cmake and make
    void compileBuildsTheBuildType_data();
    void compileBuildsTheBuildType();
    void compileErrorShowsMakeExitCode();
    void usersCMakeGeneratorIsNotTaken_data();
    void usersCMakeGeneratorIsNotTaken();
    void projectCompilerIsTheOneCmakeChecks();
    void outputDialogLayoutAndTexts();
    void compilesKeepOneDialog();
    void generateAnnouncesBeforeCmakeRuns();
    void generateReplacesAnOldBuildTree();
    void compileKeepsTheUsersFilesInTheBuildFolder();
    void generateReportsCmakeRejectingTheFile();

    // Stand-in tools
    void compilePipelineTextAndArguments_data();
    void compilePipelineTextAndArguments();
    void userParallelLevelIsKept();
    void generateReportsToolFailures_data();
    void generateReportsToolFailures();
    void compileReportsToolFailures_data();
    void compileReportsToolFailures();

    // Stops before anything is built
    void userFilesInBuildFolderStopTheCommand_data();
    void userFilesInBuildFolderStopTheCommand();
    void cancelledSaveKeepsGenerateAnnounced();
    void refusedProjectTouchesNothing_data();
    void refusedProjectTouchesNothing();
    void refusalOffersSaveAsAndRunsAgain_data();
    void refusalOffersSaveAsAndRunsAgain();
    void generatedFileIsReplaced_data();
    void generatedFileIsReplaced();
    void failedWriteIsToldOnce_data();
    void failedWriteIsToldOnce();
    void stopDuringThePackageCheck_data();
    void stopDuringThePackageCheck();
    void compileSucceedsOnlyWithItsProgram_data();
    void compileSucceedsOnlyWithItsProgram();
    void sourcesNamedAsKeywordsAreBuilt_data();
    void sourcesNamedAsKeywordsAreBuilt();

private:
    // A window on a saved project in a fresh folder whose path has a space.
    void openProject(const QByteArray &source = mainSource);
    // Lets one test body cover both commands. The command is over when this returns, so the
    // callers check boxes, files and texts right after it, and queue their answers before it.
    void runGenerateOrCompile(bool compile)
    {
        if (compile)
            MainWindowTester::compileDebug(*window);
        else
            MainWindowTester::generateCMake(*window);
    }
    // Only joins the path: nothing is created and nothing is checked, so it also serves for files
    // that must not exist.
    QString projectFile(const QString &name) const { return project->filePath(name); }
    QString buildDir() const { return project->filePath(QStringLiteral("build")); }
    // Stand-ins for both tools that do nothing but leave mark when they run.
    void useMarkingStandInTools(const QString &mark)
    {
        // The scripts use a shell builtin and a redirection, so they work although no system tools
        // follow them on PATH. The mark is quoted because the project folder's path has a space. A
        // test then proves that neither tool ran by finding no mark.
        tools->putFirstOnPath(StandInTools::After::Nothing);
        for (const char *name : {"cmake", "make"})
            QVERIFY(tools->write(QLatin1String(name), ": > '" + QFile::encodeName(mark) + "'\n"));
    }
};

void TestBuildCommands::initTestCase()
{
    // A failure in initTestCase() ends the whole run at once, with one clear reason instead of a
    // failure in test after test.
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("make")).isEmpty())
        QFAIL("cmake and make must be installed for these tests");
}

void TestBuildCommands::init()
{
    // The X's are replaced to make the name unique. The space before them stays, so the tests also
    // cover how the paths are quoted on their way to cmake, make and the shell.
    QVERIFY(setUp(QDir::tempPath() + QStringLiteral("/tarnwick project XXXXXX")));
}

void TestBuildCommands::cleanup()
{
    // tearDown() answers with a text that is empty when there is nothing to complain of. Anything
    // else fails the row that has just run, even if its own checks passed.
    const QString unexpected = tearDown();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
}

// Fills the window's fields and its configuration directly, without a dialog. The source file's
// own name has a space too. Each check in here leaves only this helper when it fails, not the test
// that called it.
void TestBuildCommands::openProject(const QByteArray &source)
{
    const QString mainFile = projectFile(QStringLiteral("src/main file.c"));
    QVERIFY(placeFile(mainFile, source));
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("hello"));
    MainWindowTester::compilerPathEdit(*window)->setText(QStringLiteral("gcc"));
    ProjectConfig *config = MainWindowTester::config(*window);
    // The virtual folder is added first, then the file that is listed under it by its absolute
    // path.
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), mainFile);
    // Gives the project a file name so that the commands do not ask for one;
    // cancelledSaveKeepsGenerateAnnounced leaves this out and meets the save dialog. hello.json is
    // not written here: tests that need it on disk call saveProject() themselves.
    MainWindowTester::currentFilePath(*window) = projectFile(QStringLiteral("hello.json"));
}

void TestBuildCommands::compileBuildsTheBuildType_data()
{
    // The button is found by its whole caption, emoji included, so a changed caption ends the test
    // at the check for a null button.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("buildType");
    QTest::addColumn<QByteArray>("programOutput");
    QTest::newRow("Debug") << QStringLiteral("🐛 编译 Debug") << QStringLiteral("Debug")
                           << QByteArray("debug build\n");
    QTest::newRow("Release") << QStringLiteral("🚀 编译 Release") << QStringLiteral("Release")
                             << QByteArray("release build\n");
}

void TestBuildCommands::compileBuildsTheBuildType()
{
    QFETCH(QString, button);
    QFETCH(QString, buildType);
    QFETCH(QByteArray, programOutput);
    openProject();
    // A build tree left by an earlier build is replaced without a word.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeCache.txt"), "stale"));

    QPushButton *compileButton = MainWindowTester::button(*window, button);
    QVERIFY(compileButton);
    // The click comes back when the compile has ended, which is why the final texts are read next
    // without any waiting.
    QTest::mouseClick(compileButton, Qt::LeftButton);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.dialog->windowTitle(), QStringLiteral("编译 ") + buildType);
    // Compared by hand and not with QCOMPARE, so that a failure prints the whole tool output,
    // where the reason for a failed build stands.
    QVERIFY2(out.label->text() == QStringLiteral("✅ 编译 ") + buildType + QStringLiteral(" 成功！"),
             qPrintable(out.text()));
    QCOMPARE(out.label->styleSheet(), successStyle);
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
    // make ran the generated target of this build type, and its output was copied in.
    QVERIFY(
        out.text().contains(QStringLiteral("Building ") + buildType + QStringLiteral(" version")));
    QVERIFY(!statusMessages.contains(QStringLiteral("已删除旧 build 目录")));
    // The messages are joined to search for a part of one; contains() on the list, as in the line
    // before, matches whole messages only. A compile must not announce the generation, which is
    // what the generate command does.
    QVERIFY(!statusMessages.join(QLatin1Char('|')).contains(QStringLiteral("CMake 生成成功")));

    QProcess program;
    // The program carries the project's name, "hello", and lies in the build folder itself. Its
    // output is the proof that the right build type was compiled, beyond what make printed.
    program.start(buildDir() + QStringLiteral("/hello"), QStringList());
    QVERIFY2(program.waitForFinished(10000), qPrintable(program.errorString()));
    QCOMPARE(program.readAllStandardOutput(), programOutput);
}

void TestBuildCommands::usersCMakeGeneratorIsNotTaken_data()
{
    addGenerateAndCompileRows();
}

// Ninja is installed here: with the user's choice cmake would write a tree
// that make cannot build.
void TestBuildCommands::usersCMakeGeneratorIsNotTaken()
{
    // CMake takes its generator from CMAKE_GENERATOR unless the command line has -G. The commands
    // therefore pass -G "Unix Makefiles", and the Makefile without a build.ninja beside it shows
    // that the option won.
    QFETCH(bool, compile);
    openProject();
    ScopedEnvironment environment;
    environment.set("CMAKE_GENERATOR", "Ninja");
    if (compile) {
        MainWindowTester::compileDebug(*window);
        const OutputDialogView out = lastOutputDialog(*window);
        QVERIFY(out.dialog);
        QVERIFY2(out.lastLine() == QStringLiteral("✅ 编译成功！"), qPrintable(out.text()));
        QVERIFY(QFileInfo(buildDir() + QStringLiteral("/hello")).isExecutable());
    } else {
        // Answers the success box of the generation, which comes before cmake runs. The configure
        // result is then read from the status bar.
        dialogs->answerMessageBox(QMessageBox::Ok);
        MainWindowTester::generateCMake(*window);
        QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
    }
    QVERIFY(QFileInfo::exists(buildDir() + QStringLiteral("/Makefile")));
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/build.ninja")));
}

void TestBuildCommands::compileErrorShowsMakeExitCode()
{
    openProject(brokenSource);
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    // The 2 is make's exit status for a failed target, not the compiler's own, which make only
    // reports in its output.
    QCOMPARE(out.lastLine(), QStringLiteral("❌ 编译失败！错误代码：2"));
    QCOMPARE(out.label->text(), QStringLiteral("❌ 编译 Debug 失败！"));
    QCOMPARE(out.label->styleSheet(), failureStyle);
    // The compiler's complaint reached the view through make's error channel.
    QVERIFY2(out.text().contains(QStringLiteral("undeclared_name")), qPrintable(out.text()));
}

void TestBuildCommands::projectCompilerIsTheOneCmakeChecks()
{
    const QString clang = QStandardPaths::findExecutable(QStringLiteral("clang-14"));
    if (clang.isEmpty()) {
        // On a CI machine a missing compiler is a failure, so that the test cannot drop out there
        // unnoticed; on a developer's machine it is skipped.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("clang-14 must be installed for this test");
        QSKIP("clang-14 is not installed");
    }
    // The program says which compiler built it: __clang__ is defined by clang and not by gcc,
    // which openProject() has set and the next line replaces.
    openProject("#include <stdio.h>\n"
                "int main(void)\n"
                "{\n"
                "#ifdef __clang__\n"
                "    puts(\"clang\");\n"
                "#else\n"
                "    puts(\"not clang\");\n"
                "#endif\n"
                "    return 0;\n"
                "}\n");
    MainWindowTester::compilerPathEdit(*window)->setText(clang);
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
    // CMake identified and checked the project's compiler, not the default cc.
    QVERIFY2(out.text().contains(QStringLiteral("The C compiler identification is Clang")),
             qPrintable(out.text()));
    // The cache holds the compiler that cmake settled on, with its full path. Together with the
    // identification in the output and the program's own words, this shows the same compiler at
    // configure and at build time.
    QVERIFY(readFile(buildDir() + QStringLiteral("/CMakeCache.txt"))
                .contains("CMAKE_C_COMPILER:FILEPATH=" + QFile::encodeName(clang)));
    QProcess program;
    program.start(buildDir() + QStringLiteral("/hello"), QStringList());
    QVERIFY2(program.waitForFinished(10000), qPrintable(program.errorString()));
    QCOMPARE(program.readAllStandardOutput(), QByteArray("clang\n"));
}

void TestBuildCommands::outputDialogLayoutAndTexts()
{
    openProject();
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.dialog->parentWidget(), window.get());
    QVERIFY(out.dialog->isVisible());
    // The dialog stays open beside the window after the build and must not block it, so that the
    // user can go on editing while reading the output.
    QVERIFY(!out.dialog->isModal());
    // boundedTo() takes the smaller value for width and height separately. On an available area of
    // 800 x 600 the expected size is 800 x 600, on one of 1920 x 1040 it is the full 1000 x 700.
    QCOMPARE(out.dialog->size(),
             QSize(1000, 700).boundedTo(out.dialog->screen()->availableGeometry().size()));
    QVERIFY(out.view->isReadOnly());
    QCOMPARE(out.view->font().family(), QStringLiteral("Consolas"));
    QCOMPARE(out.view->font().pointSize(), 10);
    QCOMPARE(out.view->styleSheet(), QStringLiteral("background: #1e1e1e; color: #d4d4d4;"));
    QCOMPARE(out.button->text(), QStringLiteral("❌ 关闭"));
    QCOMPARE(out.button->minimumHeight(), 35);
}

// Each compile's dialog takes the place of the one before it, whose build has
// ended: ten compiles leave one dialog, not ten. Closed after its build, the
// last one goes too.
void TestBuildCommands::compilesKeepOneDialog()
{
    openProject();
    tools->putFirstOnPath(StandInTools::After::Nothing);
    // Neither script makes build/hello. This test looks at the dialogs and the text they hold, not
    // at the outcome of the compile.
    QVERIFY(tools->write(QStringLiteral("cmake"), "exit 0\n"));
    QVERIFY(tools->write(QStringLiteral("make"),
                         "i=0; while [ $i -lt 2000 ]; do echo \"line $i\"; i=$((i+1)); done\n"));
    for (int compile = 0; compile < 10; ++compile) {
        // Even rounds compile Debug and odd ones Release, so two rounds in a row have different
        // titles. The title check below thus tells the newest dialog from one left by the round
        // before.
        const bool release = compile % 2 == 1;
        if (release)
            MainWindowTester::compileRelease(*window);
        else
            MainWindowTester::compileDebug(*window);
        // A widget given to deleteLater() lives until its deferred delete event is delivered. The
        // test does not go back to the main event loop between rounds, so it has these events
        // delivered here; without that, replaced dialogs would still be counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto live = outputDialogs(*window);
        QCOMPARE(live.size(), 1);
        QCOMPARE(live.first()->windowTitle(),
                 release ? QStringLiteral("编译 Release") : QStringLiteral("编译 Debug"));
        QVERIFY(live.first()->isVisible());
        // The loop in the script counts from 0 to 1999, so this is its last line: the dialog holds
        // the output to its end.
        QVERIFY(lastOutputDialog(*window).text().contains(QStringLiteral("line 1999")));
    }
    // The same button that stops a running build closes the dialog once the build has ended.
    QTest::mouseClick(lastOutputDialog(*window).button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(outputDialogs(*window).isEmpty());
}

void TestBuildCommands::generateAnnouncesBeforeCmakeRuns()
{
    openProject();
    // Starts as false, so the check also fails when the function below has not run.
    bool buildDirEmptyAtBox = false;
    // The function runs while the box is open, the one moment at which the order can be seen: the
    // build folder has been made and cmake has not written into it yet. It has to close the box
    // itself, or the command would wait on.
    dialogs->expect([&](QWidget *box) {
        buildDirEmptyAtBox = QFileInfo(buildDir()).isDir() && QDir(buildDir()).isEmpty();
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(MainWindowTester::generateButton(*window), Qt::LeftButton);

    QVERIFY(dialogs->allAnswered());
    QCOMPARE(dialogs->seen().value(0).title, QStringLiteral("✅ CMake 生成成功"));
    QVERIFY2(buildDirEmptyAtBox, "cmake ran before the success box was closed");
    QVERIFY(QFileInfo::exists(buildDir() + QStringLiteral("/CMakeCache.txt")));
    QVERIFY(QFileInfo::exists(projectFile(QStringLiteral("CMakeLists.txt"))));
    QVERIFY(!statusMessages.contains(QStringLiteral("已删除旧 build 目录")));
    // The last message but one; the last is the success text checked after it. With fewer than two
    // messages value() gives an empty string, and the comparison fails instead of reading outside
    // the list.
    QCOMPARE(statusMessages.value(statusMessages.size() - 2),
             QStringLiteral("CMake 已生成，正在编译..."));
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
    // generate configures only; nothing is compiled.
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/hello")));
}

void TestBuildCommands::generateReplacesAnOldBuildTree()
{
    openProject();
    // A real compile makes the old tree, with a program and object files in it. Its messages are
    // cleared further down, so that the deletion message can only come from the generate command.
    MainWindowTester::compileDebug(*window);
    QVERIFY(QFileInfo::exists(buildDir() + QStringLiteral("/hello")));
    QVERIFY(
        placeFile(buildDir() + QStringLiteral("/CMakeFiles/hello.dir/leftover.o"), "old object"));
    statusMessages.clear();

    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::generateCMake(*window);
    // After a compile the announcement is armed again.
    QCOMPARE(dialogs->seen().value(0).title, QStringLiteral("✅ CMake 生成成功"));
    QVERIFY(statusMessages.contains(QStringLiteral("已删除旧 build 目录")));
    // Configuring does not link anything, so a program found here could only be the old one.
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/hello")));
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/CMakeFiles/hello.dir/leftover.o")));
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
}

// The program reads data/ beside itself in the build folder: a compile
// removes what builds made and keeps the rest, saying so in one line.
void TestBuildCommands::compileKeepsTheUsersFilesInTheBuildFolder()
{
    openProject();
    MainWindowTester::compileDebug(*window);
    QCOMPARE(lastOutputDialog(*window).lastLine(), QStringLiteral("✅ 编译成功！"));
    // One file in nested folders and one directly in the build folder: both kinds must survive,
    // and the notice names just the top entry of each.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/data/levels/1.txt"), "level one\n"));
    QVERIFY(placeFile(buildDir() + QStringLiteral("/notes.txt"), "mine\n"));
    // Lies inside a folder that cmake made, so it goes with the old tree although no build here
    // produced it.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeFiles/hello.dir/stale.o"), "old"));
    // What an earlier build of a firmware made beside its program.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/hello.map"), "old map"));

    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
    QCOMPARE(readFile(buildDir() + QStringLiteral("/data/levels/1.txt")),
             QByteArray("level one\n"));
    QCOMPARE(readFile(buildDir() + QStringLiteral("/notes.txt")), QByteArray("mine\n"));
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/CMakeFiles/hello.dir/stale.o")));
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/hello.map")));
    const QStringList lines = out.text().split(QLatin1Char('\n'));
    // filter() keeps the lines that contain the sign, so equality with a list of one also proves
    // that the notice is given once. It says "data" and not "data/levels/1.txt".
    QCOMPARE(
        lines.filter(QStringLiteral("📁")),
        QStringList{QStringLiteral("📁 build 目录中不是构建生成的文件已保留：data、notes.txt")});
    // The notice is the very first line, ahead of the heading for the configure step.
    QCOMPARE(lines.value(0), lines.filter(QStringLiteral("📁")).value(0));
}

void TestBuildCommands::generateReportsCmakeRejectingTheFile()
{
    openProject();
    // A listed source file that is not on disk makes cmake fail its configure.
    MainWindowTester::config(*window)->addSourceFile(QStringLiteral("src"),
                                                     projectFile(QStringLiteral("src/gone.c")));
    dialogs->answerMessageBox(QMessageBox::Ok); // the success box of the generation
    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::generateCMake(*window);

    QVERIFY(dialogs->allAnswered());
    // Index 1 is the second box. The first is the success box of the generation, which is shown
    // although cmake rejects the file afterwards.
    const SeenDialog warning = dialogs->seen().value(1);
    QCOMPARE(warning.title, QStringLiteral("警告"));
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.parent, window.get());
    QVERIFY2(warning.text.startsWith(QStringLiteral("CMake 配置失败：\n")),
             qPrintable(warning.text));
    // The file's name comes from cmake's own complaint, so the box passes on the reason and not
    // merely the fact of the failure.
    QVERIFY2(warning.text.contains(QStringLiteral("gone.c")), qPrintable(warning.text));
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置失败"));
}

void TestBuildCommands::compilePipelineTextAndArguments_data()
{
    // The script's printf repeats its format for each argument, which puts every argument in its
    // own brackets. "[Unix Makefiles]" is thus one argument with a space in it, and "[..]" the
    // project folder as seen from the build folder.
    QTest::addColumn<QByteArray>("cmakeScript");
    QTest::addColumn<QString>("cmakePieces"); // what the view shows of cmake's run

    // Output that looks like HTML is still shown as the tool wrote it.
    QTest::newRow("both channels")
        << QByteArray("printf '<b>cmake</b>'\nprintf ' [%s]' \"$@\"\nprintf '\\n'\n"
                      "printf 'careful\\n' >&2\n")
        << QStringLiteral(
               "<b>cmake</b> [-G] [Unix Makefiles] [-DCMAKE_BUILD_TYPE=MinSizeRel] [..]\n\n"
               "⚠️ CMake 警告/错误:\ncareful\n\n");
    // Nothing printed, nothing shown; no error block without errors.
    QTest::newRow("silent") << QByteArray("exit 0\n") << QString();
}

void TestBuildCommands::compilePipelineTextAndArguments()
{
    QFETCH(QByteArray, cmakeScript);
    QFETCH(QString, cmakePieces);
    openProject();
    tools->putFirstOnPath(StandInTools::After::Nothing);
    // Without a level from the user the build sets its own, which the expected text gives as the
    // ideal thread count. A value inherited from the machine running the test would show up in its
    // place.
    qunsetenv("CMAKE_BUILD_PARALLEL_LEVEL");
    QVERIFY(tools->write(QStringLiteral("cmake"), cmakeScript));
    // Prints the arguments, the working folder and the parallel level, all of which the expected
    // text checks. Its last command makes an empty "hello", because a compile without its program
    // counts as failed.
    QVERIFY(tools->write(QStringLiteral("make"),
                         "printf 'make %s in %s with %s\\n' \"$*\" \"$(pwd)\" "
                         "\"$CMAKE_BUILD_PARALLEL_LEVEL\"\n: > hello\n"));
    // Any type a caller gives is used as it stands, and in lower case for make.
    MainWindowTester::compileProject(*window, QStringLiteral("MinSizeRel"));

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    // Taken after the compile, since canonicalPath() is empty for a folder that does not exist.
    // The folder that make prints is compared with links resolved, while the line naming the
    // program uses buildDir() as it stands. The whole text is compared, so blank lines between the
    // steps count as well.
    const QString where = QDir(buildDir()).canonicalPath();
    // clang-format off
    const QString expected = QStringLiteral("📋 正在配置 CMake...\n\n")
        + cmakePieces
        + QStringLiteral("\n🔨 正在编译 MinSizeRel...\n\n")
        + QStringLiteral("make -k minsizerel in ") + where + QStringLiteral(" with ")
            + QString::number(QThread::idealThreadCount()) + QStringLiteral("\n\n")
        + QStringLiteral("\n📦 程序：") + buildDir() + QStringLiteral("/hello")
        + QStringLiteral("\n✅ 编译成功！");
    // clang-format on
    QCOMPARE(out.text(), expected);
    QCOMPARE(out.label->text(), QStringLiteral("✅ 编译 MinSizeRel 成功！"));
}

void TestBuildCommands::userParallelLevelIsKept()
{
    openProject();
    tools->putFirstOnPath(StandInTools::After::Nothing);
    qputenv("CMAKE_BUILD_PARALLEL_LEVEL", "3");
    QVERIFY(tools->write(QStringLiteral("cmake"), "exit 0\n"));
    QVERIFY(tools->write(QStringLiteral("make"), "echo \"level=$CMAKE_BUILD_PARALLEL_LEVEL\"\n"));
    MainWindowTester::compileDebug(*window);
    // Removed before the checks: a failed check returns from the test at once and would leave the
    // level set for the tests after it.
    qunsetenv("CMAKE_BUILD_PARALLEL_LEVEL");
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QVERIFY2(out.text().contains(QStringLiteral("level=3\n")), qPrintable(out.text()));
}

void TestBuildCommands::generateReportsToolFailures_data()
{
    QTest::addColumn<QByteArray>("cmakeScript"); // empty: no cmake on PATH
    QTest::addColumn<QString>("boxText");
    QTest::newRow("not on PATH") << QByteArray()
                                 << QStringLiteral(
                                        "无法启动 cmake，请确认已安装 CMake 并且 cmake 在 PATH 中");
    // The shell sends the signal to itself, so the process ends by a signal and has no exit status
    // to report. The box therefore has a text of its own, without cmake's output.
    QTest::newRow("kills itself") << QByteArray("kill -SEGV $$\n")
                                  << QStringLiteral("cmake 异常退出");
    QTest::newRow("exit 1") << QByteArray("echo 'CMake Error: bad' >&2\nexit 1\n")
                            << QStringLiteral("CMake 配置失败：\nCMake Error: bad\n");
    // A flood of complaints: the box keeps their end, which names the error.
    QString floodEnd;
    // The script numbers its lines from 0 to 4999. The last 40 are 4960 to 4999, and the 4960
    // before them are the number that the notice above them gives.
    for (int i = 4960; i < 5000; ++i)
        floodEnd += QStringLiteral("complaint %1\n").arg(i);
    QTest::newRow("exit 1, 5000 lines")
        << QByteArray("i=0; while [ $i -lt 5000 ]; do echo \"complaint $i\" >&2; i=$((i+1)); done\n"
                      "exit 1\n")
        << QStringLiteral("CMake 配置失败：\n⚠️ 输出过长，已省略前面的 4960 "
                          "行\n") +
               floodEnd;
    // 20 MB on one line: the box holds the end of it (40 lines' worth of
    // characters), after the line that the kept output began with.
    QTest::newRow("exit 1, one line of 20 MB")
        << QByteArray("/usr/bin/head -c 20000000 /dev/zero | /usr/bin/tr '\\0' x >&2\n"
                      "echo ' the reason' >&2\nexit 1\n")
        << QStringLiteral("CMake 配置失败：\n") + droppedLinesText(2) + QLatin1Char('\n') +
               QString(40 * 256 - 12, QLatin1Char('x')) + QStringLiteral(" the reason\n");
}

void TestBuildCommands::generateReportsToolFailures()
{
    QFETCH(QByteArray, cmakeScript);
    QFETCH(QString, boxText);
    openProject();
    tools->putFirstOnPath(StandInTools::After::Nothing);
    // With an empty script no file is written, so that no cmake can be found on PATH and starting
    // it fails.
    if (!cmakeScript.isEmpty())
        QVERIFY(tools->write(QStringLiteral("cmake"), cmakeScript));
    // Two boxes come in turn: the success box of the generation, then the warning about cmake,
    // which is read below as index 1.
    dialogs->answerMessageBox(QMessageBox::Ok);
    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::generateCMake(*window);

    QVERIFY(dialogs->allAnswered());
    const SeenDialog warning = dialogs->seen().value(1);
    QCOMPARE(warning.title, QStringLiteral("警告"));
    // The whole text is compared, so the limits are exact. For the row of 20 MB the box keeps 40 *
    // 256 = 10240 characters: " the reason" and its newline take 12 of them, which leaves 10228
    // times x.
    QCOMPARE(warning.text, boxText);
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置失败"));
}

// What a failure comes to is the build session's (test_buildsession); the
// dialog ends with its line and says so in red.
void TestBuildCommands::compileReportsToolFailures_data()
{
    QTest::addColumn<QByteArray>("cmakeScript"); // empty: the tool is not on PATH
    QTest::addColumn<QString>("lastLine");
    QTest::newRow("no cmake") << QByteArray()
                              << QStringLiteral(
                                     "❌ 无法启动 cmake，请确认已安装 CMake 并且 cmake 在 PATH 中");
    // The number in the text is the exit status of cmake; the script prints nothing, so the line
    // has to do without any complaint of the tool.
    QTest::newRow("a failed configure")
        << QByteArray("exit 1\n") << QStringLiteral("❌ CMake 配置失败，错误代码：1");
}

void TestBuildCommands::compileReportsToolFailures()
{
    QFETCH(QByteArray, cmakeScript);
    QFETCH(QString, lastLine);
    openProject();
    tools->putFirstOnPath(StandInTools::After::Nothing);
    if (!cmakeScript.isEmpty())
        QVERIFY(tools->write(QStringLiteral("cmake"), cmakeScript));
    // No answer is queued for a box: a compile tells of a failing tool in its output dialog, where
    // the generate command opens a warning.
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.lastLine(), lastLine);
    QCOMPARE(out.label->text(), QStringLiteral("❌ 编译 Debug 失败！"));
    QCOMPARE(out.label->styleSheet(), failureStyle);
}

// The refusal itself is the build session's (test_buildsession); the window
// says it in a box that offers Save As, and opens no output.
void TestBuildCommands::userFilesInBuildFolderStopTheCommand_data()
{
    addGenerateAndCompileRows();
}

void TestBuildCommands::userFilesInBuildFolderStopTheCommand()
{
    QFETCH(bool, compile);
    openProject();
    // Nothing made by cmake lies beside this file, so the folder is not taken for a build tree. In
    // compileKeepsTheUsersFilesInTheBuildFolder such files lie in a real tree, and there the
    // compile goes on and keeps them.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/deploy.sh"), "scp app server:\n"));
    dialogs->answerMessageBox(QMessageBox::Ok);
    runGenerateOrCompile(compile);

    QVERIFY(dialogs->allAnswered());
    // One box, and for generate this also means no success box: the command has ended before it
    // announced anything.
    QCOMPARE(dialogs->seen().size(), 1);
    const SeenDialog box = dialogs->seen().at(0);
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, refusalPrefix + buildDir() + ownFolderAdvice);
    QCOMPARE(box.buttonTexts, (QStringList{QStringLiteral("OK"), QStringLiteral("另存为…")}));
    QVERIFY(outputDialogs(*window).isEmpty());
    QVERIFY(!statusMessages.contains(QStringLiteral("已删除旧 build 目录")));
}

void TestBuildCommands::cancelledSaveKeepsGenerateAnnounced()
{
    // A project never saved: the compile asks for a file name first.
    dialogs->cancel();
    // openProject() is not called, so the window has no project file. The cancelled dialog ends
    // the compile before an output dialog is opened.
    MainWindowTester::compileDebug(*window);
    QVERIFY(dialogs->allAnswered());
    QCOMPARE(dialogs->seen().value(0).className, QStringLiteral("QFileDialog"));
    QVERIFY(outputDialogs(*window).isEmpty());
}

void TestBuildCommands::refusedProjectTouchesNothing_data()
{
    QTest::addColumn<bool>("compile");
    QTest::addColumn<QString>("what"); // what stands in the way
    // Gives 14 rows: seven obstacles for each of the two commands. The test chooses its checks by
    // how these texts end ("name", "link", "outside"), so a new obstacle needs an ending that fits
    // the checks meant for it.
    for (const bool compile : {false, true})
        for (const char *what : {"foreign file", "folder", "live link", "dangling link", "name",
                                 "build folder's own name", "output folder linked outside"})
            QTest::addRow("%s, %s", compile ? "compile" : "generate", what)
                << compile << QString::fromLatin1(what);
}

void TestBuildCommands::refusedProjectTouchesNothing()
{
    QFETCH(bool, compile);
    QFETCH(QString, what);
    openProject();
    const QString ran = projectFile(QStringLiteral("tool-ran"));
    useMarkingStandInTools(ran);
    // An old build tree that a refused command must not empty.
    const QString oldObject = buildDir() + QStringLiteral("/CMakeFiles/main.o");
    // The cache file makes the folder pass for an old build tree, which an accepted command would
    // replace. The object file surviving shows that the refusal came before any clearing.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeCache.txt"), "cache"));
    QVERIFY(placeFile(oldObject, "object"));

    const QString cmakeFile = projectFile(QStringLiteral("CMakeLists.txt"));
    const QString outside = projectFile(QStringLiteral("outside/CMakeLists.txt"));
    // A valid file but without the heading that the program writes into its own, so it counts as
    // the user's.
    const QByteArray users = "cmake_minimum_required(VERSION 3.16)\nproject(mine C)\n";
    QTemporaryDir elsewhere;
    // Holds for the four rows in which something stands at the path of CMakeLists.txt; the other
    // three put their own text in its place.
    QString expectedText = foreignCMakeFilePrefix + cmakeFile + ownFolderAdvice;
    if (what == QLatin1String("foreign file")) {
        QVERIFY(placeFile(cmakeFile, users));
    } else if (what == QLatin1String("folder")) {
        // A folder stands where the file should go; it is refused with the same text as a foreign
        // file.
        QVERIFY(QDir().mkpath(cmakeFile));
    } else if (what == QLatin1String("live link")) {
        QVERIFY(placeFile(outside, users));
        // Writing to CMakeLists.txt would follow the link and change the file in the other folder.
        QVERIFY(QFile::link(outside, cmakeFile));
    } else if (what == QLatin1String("dangling link")) {
        // The target does not exist, and a plain existence check follows links and would report
        // nothing there. Writing would then create the file at the far end of the link.
        QVERIFY(QFile::link(outside, cmakeFile));
    } else if (what == QLatin1String("name")) {
        // The slash makes the name a path, so the program could not be a file of that name in its
        // folder.
        MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("bin/app"));
        // Another folder would not help: no way out is offered.
        expectedText = QStringLiteral("工程名称不能用作程序文件名：bin/app");
    } else if (what == QLatin1String("output folder linked outside")) {
        // bin is a link to a folder outside the project that holds a tool
        // named as the project: the link would replace it.
        QVERIFY(placeFile(elsewhere.filePath(QStringLiteral("hello")), "a tool of its own"));
        // The setting "./bin" looks like a folder inside the project and only the resolved link
        // shows that it is not. That is why the expected text gives both the setting and the
        // canonical path.
        QVERIFY(QFile::link(elsewhere.path(), projectFile(QStringLiteral("bin"))));
        MainWindowTester::config(*window)->setOutputDir(QStringLiteral("./bin"));
        expectedText =
            QStringLiteral("输出目录在工程文件夹之外，为避免覆盖那里的文件已停止：./bin（") +
            QFileInfo(elsewhere.path()).canonicalFilePath() + QStringLiteral("）");
    } else {
        // The program would be linked over the build folder's own Makefile.
        MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("Makefile"));
        expectedText = QStringLiteral("工程名称不能用作程序文件名：Makefile"
                                      "（build 目录中 CMake 或 make 自己的文件也叫这个名字）");
    }
    dialogs->answerMessageBox(QMessageBox::Ok);
    runGenerateOrCompile(compile);

    QVERIFY(dialogs->allAnswered());
    QCOMPARE(dialogs->seen().size(), 1);
    const SeenDialog box = dialogs->seen().at(0);
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.text, expectedText);
    // Saving elsewhere helps where the user's own CMakeLists.txt is in the way. A bad name, or an
    // output folder that leads outside, offers no such way out.
    QCOMPARE(box.buttonTexts.contains(QStringLiteral("另存为…")),
             !what.endsWith(QLatin1String("name")) && !what.endsWith(QLatin1String("outside")));
    QCOMPARE(readFile(oldObject), QByteArray("object"));
    if (what.endsWith(QLatin1String("outside")))
        QCOMPARE(readFile(elsewhere.filePath(QStringLiteral("hello"))),
                 QByteArray("a tool of its own"));
    QVERIFY(!QFileInfo::exists(ran));
    QVERIFY(outputDialogs(*window).isEmpty());
    if (what == QLatin1String("foreign file"))
        QCOMPARE(readFile(cmakeFile), users);
    if (what == QLatin1String("live link"))
        QCOMPARE(readFile(outside), users);
    // Nothing was created through the link.
    if (what == QLatin1String("dangling link"))
        QVERIFY(!QFileInfo::exists(outside));
    // Matches the live and the dangling link: the link itself must still be there and not have
    // been replaced by a plain file. The row with the linked output folder ends in "outside" and
    // is not meant.
    if (what.endsWith(QLatin1String("link")))
        QVERIFY(QFileInfo(cmakeFile).isSymLink());
    // With a name that cannot be used the command stops before the generated file is written.
    if (what.endsWith(QLatin1String("name")))
        QVERIFY(!QFileInfo::exists(cmakeFile));
}

// A source tree with its own CMakeLists.txt or build folder: the box's
// "另存为…" saves the project into a folder of its own, and the refused
// command then runs there with the real tools, leaving the user's files be.
void TestBuildCommands::refusalOffersSaveAsAndRunsAgain_data()
{
    QTest::addColumn<bool>("compile");
    QTest::addColumn<QString>("what"); // what stands in the way
    QTest::addColumn<bool>("saved");   // the save dialog is answered, not cancelled
    for (const bool compile : {false, true})
        for (const char *what : {"CMakeLists.txt", "build folder"})
            QTest::addRow("%s, %s", compile ? "compile" : "generate", what)
                << compile << QString::fromLatin1(what) << true;
    // The fifth row: the user takes the way out and then gives up in the save dialog, which must
    // leave the project where it was.
    QTest::newRow("compile, save cancelled") << true << QStringLiteral("CMakeLists.txt") << false;
}

void TestBuildCommands::refusalOffersSaveAsAndRunsAgain()
{
    QFETCH(bool, compile);
    QFETCH(QString, what);
    QFETCH(bool, saved);
    openProject();
    // Puts hello.json on disk, so the project has a place of its own before it is saved to
    // another.
    QVERIFY(MainWindowTester::saveProject(*window));
    // Each of the two stands for one refusal: a CMakeLists.txt that the program did not write, or
    // a file in a build folder that is no build tree.
    const QString users = what == QLatin1String("CMakeLists.txt")
                              ? projectFile(QStringLiteral("CMakeLists.txt"))
                              : buildDir() + QStringLiteral("/deploy.sh");
    const QByteArray usersText = "the user's own\n";
    QVERIFY(placeFile(users, usersText));
    const QString ownFolder = projectFile(QStringLiteral("tarnwick"));
    QVERIFY(QDir().mkpath(ownFolder));

    // The answers are given in the order in which the dialogs will come: the refusal, the save
    // dialog, and for a generate that goes on the success box.
    dialogs->clickButton(QStringLiteral("另存为…"));
    if (saved)
        dialogs->typeFileName(ownFolder, QStringLiteral("hello.json"));
    else
        dialogs->cancel();
    if (saved && !compile)
        dialogs->answerMessageBox(QMessageBox::Ok); // the generation's success box
    runGenerateOrCompile(compile);

    QVERIFY(dialogs->allAnswered());
    // Three dialogs for a saved generate; two for a compile, which has no success box, and for the
    // cancelled save.
    QCOMPARE(dialogs->seen().size(), saved && !compile ? 3 : 2);
    const SeenDialog box = dialogs->seen().at(0);
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.endsWith(ownFolderAdvice), qPrintable(box.text));
    const SeenDialog saveDialog = dialogs->seen().at(1);
    QCOMPARE(saveDialog.title, QStringLiteral("保存工程"));
    // The save dialog starts from the current project file, with its folder and its name, so that
    // the user has only to change the folder.
    QCOMPARE(saveDialog.directory, QDir(project->path()).absolutePath());
    QCOMPARE(saveDialog.fileName, QStringLiteral("hello.json"));
    QCOMPARE(readFile(users), usersText);

    const QString moved = ownFolder + QStringLiteral("/hello.json");
    const QString movedBuild = ownFolder + QStringLiteral("/build");
    // After a cancelled save the project keeps its old path, nothing is written to the new folder,
    // and the refused command is not run again.
    if (!saved) {
        QCOMPARE(MainWindowTester::currentFilePath(*window),
                 projectFile(QStringLiteral("hello.json")));
        QVERIFY(!QFileInfo::exists(moved));
        QVERIFY(outputDialogs(*window).isEmpty());
        return;
    }
    QCOMPARE(MainWindowTester::currentFilePath(*window), moved);
    // The generated file now lies beside the moved project file, while the user's own, checked
    // above, still has its text.
    QVERIFY(readFile(ownFolder + QStringLiteral("/CMakeLists.txt")).contains("project(hello C)"));
    QVERIFY(QFileInfo::exists(movedBuild + QStringLiteral("/CMakeCache.txt")));
    if (!compile) {
        QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
        // A configure that took its time has shown its own dialog; nothing compiled.
        for (const BuildOutputDialog *dialog : outputDialogs(*window))
            QCOMPARE(dialog->windowTitle(), QStringLiteral("CMake 配置"));
        return;
    }
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    // The refused attempt opened no output dialog, so the one here belongs to the run after
    // saving.
    QCOMPARE(outputDialogs(*window).size(), 1);
    QVERIFY2(out.lastLine() == QStringLiteral("✅ 编译成功！"), qPrintable(out.text()));
    // Runs the program from the new build folder, which shows that the sources in the old place
    // were still found from there.
    const ToolRun program = runTool(movedBuild + QStringLiteral("/hello"), {}, movedBuild, 10000);
    QVERIFY2(program.finished && program.exitCode == 0, qPrintable(program.output));
    QCOMPARE(program.output, QStringLiteral("debug build\n"));
}

void TestBuildCommands::generatedFileIsReplaced_data()
{
    QTest::addColumn<QByteArray>("earlier");
    // An empty file holds nothing that could be lost, so it is replaced like one of the program's
    // own.
    QTest::newRow("empty file") << QByteArray();
    // The heading is what tells a file of the program's own from a foreign one, whatever project
    // it was written for.
    QTest::newRow("written by the program")
        << QByteArray("# ========================================\n"
                      "# CMakeLists.txt - Tarnwick 自动生成\nproject(old)\n");
}

void TestBuildCommands::generatedFileIsReplaced()
{
    QFETCH(QByteArray, earlier);
    openProject();
    const QString cmakeFile = projectFile(QStringLiteral("CMakeLists.txt"));
    QVERIFY(placeFile(cmakeFile, earlier));
    MainWindowTester::compileDebug(*window);
    QCOMPARE(lastOutputDialog(*window).lastLine(), QStringLiteral("✅ 编译成功！"));
    // The old text named another project or none, so this line can only come from the new file.
    QVERIFY(readFile(cmakeFile).contains("project(hello"));
}

void TestBuildCommands::failedWriteIsToldOnce_data()
{
    addGenerateAndCompileRows();
}

// The write fails past every guard: a file size limit that the project file
// stays under and the generated text does not.
void TestBuildCommands::failedWriteIsToldOnce()
{
    QFETCH(bool, compile);
    openProject();
    ProjectConfig *config = MainWindowTester::config(*window);
    // Makes the generated text outgrow the limit set below. The number is padded to four digits,
    // as in module_0007.c. These files are never created: the command fails before cmake could
    // miss them.
    for (int i = 0; i < 400; ++i)
        config->addSourceFile(
            QStringLiteral("src"),
            projectFile(QStringLiteral("src/module_%1.c").arg(i, 4, 10, QLatin1Char('0'))));
    QVERIFY(MainWindowTester::saveProject(*window));
    // Measured after saving, because the limit has to leave room for the project file in case the
    // command writes it once more.
    const qint64 projectBytes = QFileInfo(projectFile(QStringLiteral("hello.json"))).size();
    const QString ran = projectFile(QStringLiteral("tool-ran"));
    useMarkingStandInTools(ran);

    rlimit saved{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write fails with an error that the program can report.
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, so the saved value can be set again without special rights.
    // For a project file of 30000 bytes, files may grow to 31024.
    limited.rlim_cur = rlim_t(projectBytes + 1024);
    // The limit holds for the whole process, the test's own output files included. It is lifted
    // right after the command and before any further check, since a failed check would return with
    // the limit still in force.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    dialogs->answerMessageBox(QMessageBox::Ok);
    runGenerateOrCompile(compile);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);

    QVERIFY(dialogs->allAnswered());
    // The same failure reaches the user in one box and in the status bar, and not in a second box
    // or an output dialog.
    QCOMPARE(dialogs->seen().size(), 1);
    const SeenDialog box = dialogs->seen().at(0);
    QCOMPARE(box.title, QStringLiteral("错误"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QVERIFY2(box.text.startsWith(QStringLiteral("无法写入 CMakeLists.txt: ")),
             qPrintable(box.text));
    QVERIFY(statusMessages.contains(QStringLiteral("错误：") + box.text));
    // No half-written file is left behind; the next run would have to decide whose it is.
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("CMakeLists.txt"))));
    QVERIFY(!QFileInfo::exists(ran));
    QVERIFY(outputDialogs(*window).isEmpty());
}

// Which programs count is the build session's (test_buildsession); the
// dialog names the program it built, or says that there is none.
void TestBuildCommands::stopDuringThePackageCheck_data()
{
    addGenerateAndCompileRows();
}

// A pkg-config that hangs: the window keeps drawing, the build's dialog says
// what it waits for, and its stop ends pkg-config's whole group at once;
// nothing is touched after it and no box asks anything.
void TestBuildCommands::stopDuringThePackageCheck()
{
    QFETCH(bool, compile);
    openProject();
    // A project with a package is what makes the commands ask pkg-config before they touch
    // anything.
    MainWindowTester::config(*window)->addPackage(QStringLiteral("zlib"));
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeCache.txt"), "# cache\n"));
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeFiles/stale.o"), "object"));
    const QString ran = projectFile(QStringLiteral("tool-ran"));
    useMarkingStandInTools(ran);
    // Called after useMarkingStandInTools(), which leaves nothing else on PATH: the pkg-config
    // script needs system tools. The marking cmake and make still come first.
    tools->putFirstOnPath(StandInTools::After::SystemTools);
    const QString pidFile = projectFile(QStringLiteral("pids"));
    tool("pkg-config", processTreeScript(shellQuoted(pidFile)));

    QString shownWhileWaiting;
    // Answers false until the dialog is visible and the script has written its process ids.
    // Stopping earlier could end the command before pkg-config and its child exist, and the test
    // would prove nothing. The text is copied before the click, because stopping adds to it.
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.dialog->isVisible() || !readProcessTree(pidFile).isWritten())
            return false;
        shownWhileWaiting = out.text();
        out.button->click();
        return true;
    });
    runGenerateOrCompile(compile);

    QVERIFY2(shownWhileWaiting.contains(QStringLiteral("🔍 检查系统包…")),
             qPrintable(shownWhileWaiting));
    const OutputDialogView out = lastOutputDialog(*window);
    // Stopping does not close the dialog; it stays open with the reason as its last news.
    QVERIFY(out.dialog && out.dialog->isVisible());
    QVERIFY2(out.text().contains(QStringLiteral("⏹️ 编译已停止")), qPrintable(out.text()));
    QCOMPARE(out.label->styleSheet(), failureStyle);
    QVERIFY(dialogs->seen().isEmpty());
    const ProcessTree pids = readProcessTree(pidFile);
    // The second process was started by the tool and not by the window, so its end shows that the
    // whole group was ended. Processes may need a moment to disappear, hence the check is repeated
    // for up to 10 seconds.
    for (const pid_t pid : {pids.tool, pids.grandchild})
        QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(pid), 10000);
    // The old build tree is untouched, no file was generated and neither tool ran: the stop came
    // before the first change on disk.
    QCOMPARE(readFile(buildDir() + QStringLiteral("/CMakeFiles/stale.o")), QByteArray("object"));
    QVERIFY(!QFileInfo::exists(projectFile(QStringLiteral("CMakeLists.txt"))));
    QVERIFY(!QFileInfo::exists(ran));
}

void TestBuildCommands::compileSucceedsOnlyWithItsProgram_data()
{
    // A stand-in make's script; empty: the real cmake and make.
    QTest::addColumn<QByteArray>("makeScript");
    QTest::addColumn<bool>("built");
    // With -n make exits with 0 and builds nothing, so its exit status alone would pass for a
    // success.
    QTest::newRow("MAKEFLAGS=-n") << QByteArray() << false;
    QTest::newRow("linked") << QByteArray(": > hello\n") << true;
}

void TestBuildCommands::compileSucceedsOnlyWithItsProgram()
{
    QFETCH(QByteArray, makeScript);
    QFETCH(bool, built);
    openProject();
    ScopedEnvironment environment;
    if (makeScript.isEmpty()) {
        // make prints what it would do and does nothing.
        environment.set("MAKEFLAGS", "-n");
    } else {
        tools->putFirstOnPath(StandInTools::After::SystemTools);
        QVERIFY(tools->write(QStringLiteral("cmake"), ": > CMakeCache.txt\n"));
        QVERIFY(tools->write(QStringLiteral("make"), makeScript));
    }
    const QString program = projectFile(QStringLiteral("build/hello"));
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    if (built) {
        QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
        // The program's path stands just before the closing line, set off by a blank line from
        // what the tools printed.
        QVERIFY2(out.text().endsWith(QStringLiteral("\n\n📦 程序：") + program +
                                     QStringLiteral("\n✅ 编译成功！")),
                 qPrintable(out.text()));
        QCOMPARE(out.label->text(), QStringLiteral("✅ 编译 Debug 成功！"));
    } else {
        // The missing program makes this a failure of its own, told with the path that was looked
        // for and without an exit code.
        QVERIFY2(out.lastLine() == QStringLiteral("❌ 编译失败：没有生成程序 ") + program,
                 qPrintable(out.text()));
        QVERIFY(!out.text().contains(QStringLiteral("📦")));
        QCOMPARE(out.label->text(), QStringLiteral("❌ 编译 Debug 失败！"));
        QCOMPARE(out.label->styleSheet(), failureStyle);
    }
}

void TestBuildCommands::sourcesNamedAsKeywordsAreBuilt_data()
{
    QTest::addColumn<QString>("directory"); // sorted before or after "src"
    QTest::addColumn<QString>("entry");
    // add_executable's own keywords stand first, set()'s last.
    QTest::newRow("EXCLUDE_FROM_ALL first")
        << QStringLiteral("a") << QStringLiteral("EXCLUDE_FROM_ALL");
    QTest::newRow("IMPORTED first") << QStringLiteral("a") << QStringLiteral("IMPORTED");
    // As the last word inside set(), PARENT_SCOPE would set the list for the caller and leave it
    // empty here. At the start of add_executable()'s sources, the words in the other two rows
    // would change the kind of target.
    QTest::newRow("PARENT_SCOPE last") << QStringLiteral("zz") << QStringLiteral("PARENT_SCOPE");
}

// A file of the project spelt as a keyword, listed by a relative path, is
// one of the sources like any other.
void TestBuildCommands::sourcesNamedAsKeywordsAreBuilt()
{
    QFETCH(QString, directory);
    QFETCH(QString, entry);
    openProject();
    QVERIFY(placeFile(projectFile(entry), "notes\n"));
    ProjectConfig *config = MainWindowTester::config(*window);
    // "a" sorts before "src" and "zz" after it, which puts the entry at the start or at the end of
    // the list of sources.
    config->addVirtualDir(directory);
    // The bare name is kept as it is. An absolute path, such as openProject() gives for the main
    // file, would not be mistaken for a keyword.
    config->addSourceFile(directory, entry);
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QVERIFY2(out.lastLine() == QStringLiteral("✅ 编译成功！"), qPrintable(out.text()));
    QProcess program;
    program.start(buildDir() + QStringLiteral("/hello"), QStringList());
    QVERIFY2(program.waitForFinished(10000), qPrintable(program.errorString()));
    // The main file must still have been compiled into the program; the extra entry has no C
    // suffix and holds plain notes.
    QCOMPARE(program.readAllStandardOutput(), QByteArray("debug build\n"));
}

// Creates the QApplication that the windows need and runs the private slots. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestBuildCommands)
#include "test_buildcommands.moc"
