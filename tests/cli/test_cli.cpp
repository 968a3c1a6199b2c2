// The command-line program run as its users run it: the built binary in a
// child process with no display, on a small real project in a temporary
// folder, with the real cmake and make or with stand-ins on PATH where a test
// has to watch or stop a tool mid-way. Every wait is bounded.
#include "cli/cli.h"
#include "cli/sariflog.h"
#include "core/cmake/cmakegenerator.h"
#include "core/cmake/generatedfile.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/buildfolder.h"
#include "core/pipeline/pkgconfigcheck.h"
#include "core/pipeline/problemparser.h"
#include "core/pipeline/toolinvocation.h"
#include "core/pipeline/toolprocess.h"
#include "files.h"
#include "generatedtext.h"
#include "standintools.h"
#include "toolrun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Both program paths are string literals that the build passes in as macros, so the tests start
// exactly that binary and do not search PATH for it.
const QString cliProgram = QStringLiteral(TARNWICK_CLI);
// The SARIF validator that the test command installs from npm.
const QString sarifValidator = QStringLiteral(TARNWICK_SARIF_MULTITOOL);
// Two minutes, enough for a real configure and compile. A program that hangs then fails its test
// instead of holding up the whole run.
const int runTimeoutMs = 120000;

// What a stand-in make that succeeds leaves, as make would: the project's
// program in its output directory ("./bin"), where a build looks for it.
const QByteArray linksTheProgram = "mkdir -p ../bin && : > ../bin/demo\n";

// clang-format off
const QByteArray mainSource =
    "#include <stdio.h>\n"
    "int main(void) {\n"
    "#ifdef DEBUG\n"
    "    puts(\"mode=debug\");\n"
    "#else\n"
    "    puts(\"mode=release\");\n"
    "#endif\n"
    "    return 0;\n"
    "}\n";
// clang-format on

// The user's environment without any display: what the program finds in CI,
// over ssh and on a server.
QProcessEnvironment noDisplayEnvironment()
{
    // Everything but the display variables stays, PATH above all, because the tests with the real
    // cmake and make have to find them as the user's shell would.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    return environment;
}

// QProcess reads from one current channel at a time. Setting it before each read lets a test
// switch between the two streams without mixing them up.
QByteArray readChannel(QProcess &process, QProcess::ProcessChannel channel)
{
    process.setReadChannel(channel);
    return process.readAll();
}

} // namespace

// Lets the enum travel in a QVariant, which is how QtTest stores the cells of a data table.
// Without it, addColumn and QFETCH for this type would not compile.
Q_DECLARE_METATYPE(QProcess::ProcessChannel)

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around every row of every test, so each row gets a fresh
    // folder and project and no test depends on what another left behind.
    void init();
    void cleanup();

    void helpNamesTheCommands();
    void versionIsPrinted();
    // A slot with the suffix _data fills the table for the test of the same name, which then runs
    // once for each row. QtTest pairs them by name alone, so renaming one means renaming both.
    void usageErrors_data();
    void usageErrors();
    void unloadableProject_data();
    void unloadableProject();
    void linksNoGuiLibrary();

    void generateWritesWhatTheWindowWrites_data();
    void generateWritesWhatTheWindowWrites();
    void movedProjectChecksAndConfigures();
    void generateRefusesAForeignCMakeLists_data();
    void generateRefusesAForeignCMakeLists();
    void generateReportsTheGeneratorsError();

    void firstDifference_data();
    void firstDifference();
    void checkAgreesWithGenerate_data();
    void checkAgreesWithGenerate();
    void checkReportsTheFirstDifferentLine();
    void checkOfAMissingFile();
    void checkTroubleExitsTwo_data();
    void checkTroubleExitsTwo();
    void checkShowsACarriageReturn();
    void controlCharactersAreShownAsEscapes_data();
    void controlCharactersAreShownAsEscapes();
    void generateFailsWhenItCannotPrintThePath();

    void buildWithRealTools_data();
    void buildWithRealTools();
    void buildExitsWithMakesExitCode();
    void buildListsEveryFailedFilesErrors();
    void unwritableCacheIsLeftOut_data();
    void unwritableCacheIsLeftOut();
    void buildStopsAtAFailedConfigure();
    void buildRefusesAForeignBuildFolder();
    void buildReportsAMissingTool();
    void buildWritesAValidSarifLog();
    void aRepeatedWarningIsOneResult();
    void refusedBuildStillWritesItsSarifLog_data();
    void refusedBuildStillWritesItsSarifLog();
    void sarifGoesWhereItsPathLeads_data();
    void sarifGoesWhereItsPathLeads();
    void unwritableSarifLogKeepsMakesExitCode_data();
    void unwritableSarifLogKeepsMakesExitCode();
    void largestSarifLogStaysWritable();
    void toolOutputArrivesAsItIsPrinted_data();
    void toolOutputArrivesAsItIsPrinted();
    void signalEndsTheWholeBuild_data();
    void signalEndsTheWholeBuild();
    void outputFolderOutsideTheProjectIsRefused_data();
    void outputFolderOutsideTheProjectIsRefused();
    void signalDuringThePackageCheckTouchesNothing_data();
    void signalDuringThePackageCheckTouchesNothing();
    void closedOutputEndsTheWholeBuild();
    void noTimeLimitEndsTheTools();
    void buildWithoutAProgramFails();
    void signalEndsABuildWhoseReaderDoesNotRead_data();
    void signalEndsABuildWhoseReaderDoesNotRead();
    void slowReaderGetsTheEndOfAFlood();

private:
    QString path(const QString &name) const { return projectDir + QLatin1Char('/') + name; }
    QString projectFile() const { return path(QStringLiteral("demo.json")); }
    QString cmakeFile() const { return path(QStringLiteral("CMakeLists.txt")); }
    // The folder in which build configures and compiles. Tests place files here to make it look
    // like an old build tree or like somebody's own folder.
    QString buildDir() const { return path(QStringLiteral("build")); }
    // Writes the project file from the model, as the window saves it.
    void saveProject();
    // A failed write marks the test as failed, but the check returns only from this helper and the
    // calling test runs on.
    void tool(const char *name, const QByteArray &body)
    {
        QVERIFY2(tools->write(QLatin1String(name), body), name);
    }
    // Only the stand-ins are found as cmake and make; the shell's own
    // utilities by their full path.
    QProcessEnvironment standInEnvironment() const;
    // Starts the program and leaves it running, for tests that signal it or read its output on the
    // way. run() is for those that need only the result.
    void start(QProcess &process, const QStringList &arguments,
               const QProcessEnvironment &environment = noDisplayEnvironment()) const;
    ProgramRun run(const QStringList &arguments,
                   const QProcessEnvironment &environment = noDisplayEnvironment()) const;
    // What the real SARIF validator finds wrong in a log: its errors under the
    // SARIF rules and under GitHub's, which code scanning applies on upload.
    QStringList sarifErrors(const QString &log) const;
    // `tarnwick-cli build PROJECT | reader` in a shell, with the stand-in
    // tools: the program's exit status (-1 when the shell did not end), and
    // what the reader printed.
    int pipedBuild(const QString &reader, QByteArray *readerOutput = nullptr) const;
    // Hidden entries are included, so a leftover temporary file with a leading dot is noticed as
    // well. Sorting by name lets two snapshots be compared directly.
    QStringList projectEntries() const
    {
        return QDir(projectDir)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> root;
    std::unique_ptr<StandInTools> tools;
    QString projectDir;
    // The model behind the project file. A change to it reaches the program only through
    // saveProject(), so tests that edit it save again before they run anything.
    std::unique_ptr<ProjectConfig> config;
};

void TestCli::init()
{
    root = std::make_unique<QTemporaryDir>();
    tools = std::make_unique<StandInTools>();
    QVERIFY(root->isValid() && tools->isValid());
    // A space in the path: every argument must reach cmake and make whole.
    projectDir = root->filePath(QStringLiteral("demo project"));
    QVERIFY(placeFile(path(QStringLiteral("main.c")), mainSource));
    config = std::make_unique<ProjectConfig>();
    config->setProjectName(QStringLiteral("demo"));
    config->setOutputDir(QStringLiteral("./bin"));
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), path(QStringLiteral("main.c")));
    saveProject();
}

void TestCli::cleanup()
{
    config.reset();
    tools.reset();
    // Deletes the temporary folder with whatever the test left in it. QtTest calls cleanup() after
    // a failed test too, so failures leave no folders behind.
    root.reset();
}

void TestCli::saveProject()
{
    QVERIFY(config->saveConfig(projectFile()));
}

QProcessEnvironment TestCli::standInEnvironment() const
{
    return tools->environment(StandInTools::After::SystemTools, noDisplayEnvironment());
}

void TestCli::start(QProcess &process, const QStringList &arguments,
                    const QProcessEnvironment &environment) const
{
    process.setProcessEnvironment(environment);
    // The working directory is the parent of the project folder. A relative project path can thus
    // be tested, and nothing passes merely because the program happened to start inside the
    // project.
    process.setWorkingDirectory(root->path());
    process.start(cliProgram, arguments);
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
}

ProgramRun TestCli::run(const QStringList &arguments, const QProcessEnvironment &environment) const
{
    // Uses the same working directory as start(). Callers look at finished before they look at
    // exitCode, because the code says nothing about a run that was cut off by the time limit.
    return runProgram(cliProgram, arguments, environment, root->path(), runTimeoutMs);
}

int TestCli::pipedBuild(const QString &reader, QByteArray *readerOutput) const
{
    QProcess shell;
    shell.setProcessEnvironment(standInEnvironment());
    // The program and the project file are passed as $0 and $1, so the blank in the path needs no
    // further quoting, while reader is pasted in as shell text and may be a whole compound
    // command. PIPESTATUS holds the program's own status where $? would give the reader's; it is a
    // bash feature, hence /bin/bash. It is echoed to standard error because standard output
    // carries what the reader printed.
    shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"),
                                              QStringLiteral("\"$0\" build \"$1\" | ") + reader +
                                                  QStringLiteral("; echo \"${PIPESTATUS[0]}\" >&2"),
                                              cliProgram, projectFile()});
    if (!shell.waitForFinished(runTimeoutMs)) {
        // The shell is killed and waited for, so that the QProcess is not destroyed while its
        // process still runs.
        shell.kill();
        shell.waitForFinished(5000);
        return -1;
    }
    if (readerOutput)
        *readerOutput = shell.readAllStandardOutput();
    const QByteArray err = shell.readAllStandardError().trimmed();
    bool isNumber = false;
    // The program's messages share this stream with the status, which comes last because echo runs
    // after the pipeline has ended. Of an error line followed by 141 only the 141 is parsed. With
    // a single line lastIndexOf gives -1, and the whole text is taken.
    const int status = err.mid(err.lastIndexOf('\n') + 1).toInt(&isNumber);
    return isNumber ? status : -1;
}

void TestCli::helpNamesTheCommands()
{
    const ProgramRun help = run({QStringLiteral("--help")});
    QVERIFY(help.finished);
    QCOMPARE(help.exitCode, 0);
    for (const char *word : {"generate <project>", "check <project>", "build <project>", "--type"})
        QVERIFY2(help.out.contains(QLatin1String(word)), word);
    // Help that was asked for is a result and goes to standard output. The same usage text after a
    // mistake goes to standard error, as usageErrors() checks.
    QCOMPARE(help.err, QString());
}

void TestCli::versionIsPrinted()
{
    const ProgramRun version = run({QStringLiteral("--version")});
    QVERIFY(version.finished);
    QCOMPARE(version.exitCode, 0);
    // The whole line is compared, line feed included, since scripts read this output.
    QCOMPARE(version.out, QStringLiteral("tarnwick-cli 1.0\n"));
    QCOMPARE(version.err, QString());
}

void TestCli::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    // A placeholder: the table is filled before init() has made the folder for the row, so the
    // real path is not known yet. usageErrors() puts it in.
    const QString project = QStringLiteral("@project");
    // clang-format off
    QTest::newRow("no command") << QStringList{} << QStringLiteral("缺少命令");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("compile"), project}
                                     << QStringLiteral("未知命令：compile");
    QTest::newRow("generate alone") << QStringList{QStringLiteral("generate")}
                                    << QStringLiteral("缺少工程文件");
    QTest::newRow("check alone") << QStringList{QStringLiteral("check")}
                                 << QStringLiteral("缺少工程文件");
    QTest::newRow("build alone") << QStringList{QStringLiteral("build"), QStringLiteral("--type"),
                                                QStringLiteral("Release")}
                                 << QStringLiteral("缺少工程文件");
    // An empty argument, as an unset shell variable in quotes leaves it, counts as no project at
    // all and not as a path.
    QTest::newRow("empty project") << QStringList{QStringLiteral("build"), QString()}
                                   << QStringLiteral("缺少工程文件");
    QTest::newRow("two projects") << QStringList{QStringLiteral("check"), project, project}
                                  << QStringLiteral("多余的参数：");
    // Only the option's name is expected in the message; the words around it are left open.
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"),
                                                   QStringLiteral("build"), project}
                                    << QStringLiteral("fast");
    QTest::newRow("type without value") << QStringList{QStringLiteral("build"), project,
                                                       QStringLiteral("--type")}
                                        << QStringLiteral("type");
    QTest::newRow("other type") << QStringList{QStringLiteral("build"), project,
                                               QStringLiteral("--type"),
                                               QStringLiteral("RelWithDebInfo")}
                                << QStringLiteral("编译类型只能是 Debug 或 Release：RelWithDebInfo");
    // An option given with an empty value is refused. It must not fall back to the default type as
    // if it had been left out.
    QTest::newRow("empty type") << QStringList{QStringLiteral("build"), project,
                                               QStringLiteral("--type=")}
                                << QStringLiteral("编译类型只能是 Debug 或 Release：");
    // The value is not trimmed: "debug" in any letter case is a type, but with a blank behind it
    // is not. The message repeats the value as given, blank included.
    QTest::newRow("type with a blank") << QStringList{QStringLiteral("build"), project,
                                                      QStringLiteral("--type=debug ")}
                                       << QStringLiteral("编译类型只能是 Debug 或 Release：debug ");
    // An option that belongs to build is refused with the other commands. Ignoring it would let a
    // user believe that it had an effect.
    QTest::newRow("type for generate") << QStringList{QStringLiteral("generate"), project,
                                                      QStringLiteral("--type"),
                                                      QStringLiteral("Debug")}
                                       << QStringLiteral("--type 只用于 build");
    QTest::newRow("sarif for check") << QStringList{QStringLiteral("check"), project,
                                                    QStringLiteral("--sarif"), QStringLiteral("a.sarif")}
                                     << QStringLiteral("--sarif 只用于 build");
    QTest::newRow("sarif without value") << QStringList{QStringLiteral("build"), project,
                                                        QStringLiteral("--sarif")}
                                         << QStringLiteral("sarif");
    QTest::newRow("sarif empty") << QStringList{QStringLiteral("build"), project,
                                                QStringLiteral("--sarif=")}
                                 << QStringLiteral("--sarif 缺少文件名");
    // clang-format on
}

void TestCli::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    // Replaces the marker wherever it occurs in the arguments; rows without a project pass through
    // unchanged.
    arguments.replaceInStrings(QStringLiteral("@project"), projectFile());
    // A snapshot for the last check: a command line that is refused must not create or remove
    // anything in the project folder.
    const QStringList before = projectEntries();

    const ProgramRun usage = run(arguments);
    QVERIFY(usage.finished);
    // Usage errors exit with 2 whichever command was meant, and leave standard output empty, so
    // that a pipe behind the program receives nothing.
    QCOMPARE(usage.exitCode, 2);
    QCOMPARE(usage.out, QString());
    QVERIFY2(usage.err.startsWith(QStringLiteral("tarnwick-cli: ")), qPrintable(usage.err));
    QVERIFY2(usage.err.contains(reason), qPrintable(usage.err));
    // The synopsis may come in Chinese or in English, so either form passes.
    QVERIFY2(usage.err.contains(QStringLiteral("[选项] <command> <project>")) ||
                 usage.err.contains(QStringLiteral("[options] <command> <project>")),
             qPrintable(usage.err));
    QCOMPARE(projectEntries(), before);
}

void TestCli::unloadableProject_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // nothing written when empty
    QTest::addColumn<int>("exitCode");
    // The start of the reason; the parser's own words follow its place.
    QTest::addColumn<QString>("reason");
    const QStringList files = {QStringLiteral("broken.json"), QStringLiteral("missing.json"),
                               QStringLiteral("empty.json")};
    const QByteArray contents[] = {"{\"projectName\": \"demo\",", "", ""};
    const QString reasons[] = {QStringLiteral("JSON 格式错误（第 1 行第 24 列，偏移 23）："),
                               QString::fromLocal8Bit(std::strerror(ENOENT)),
                               QStringLiteral("文件是空的")};
    // check exits 2 for trouble, the others 1 for any failure.
    const QPair<const char *, int> commands[] = {{"generate", 1}, {"check", 2}, {"build", 1}};
    // Three commands by three files give nine rows. contents and reasons are read with the index
    // of files, so the three lists have to stay in the same order.
    for (const auto &command : commands) {
        for (int i = 0; i < files.size(); ++i)
            QTest::addRow("%s %s", command.first, qPrintable(files.at(i)))
                << QString::fromLatin1(command.first) << files.at(i) << contents[i]
                << command.second << reasons[i];
    }
}

void TestCli::unloadableProject()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);
    const QString project = path(file);
    // missing.json is the one file that is not made. empty.json is written without a byte in it,
    // because an empty file and a missing one must get different messages.
    if (file != QLatin1String("missing.json"))
        QVERIFY(placeFile(project, content));
    const QStringList before = projectEntries();

    const ProgramRun failed = run({command, project});
    QVERIFY(failed.finished);
    QCOMPARE(failed.exitCode, exitCode);
    const QString head =
        QStringLiteral("无法加载工程文件：") + project + QLatin1Char('\n') + reason;
    // Exactly two line feeds: one after the heading with the path and one after the reason. The
    // parser's own words may vary, but they have to stay on one line.
    QVERIFY2(failed.err.startsWith(head) && failed.err.endsWith(QLatin1Char('\n')) &&
                 failed.err.count(QLatin1Char('\n')) == 2,
             qPrintable(failed.err));
    QCOMPARE(failed.out, QString());
    QCOMPARE(projectEntries(), before);
}

// A project folder copied elsewhere, as a colleague's clone or CI's checkout:
// its generated file is still up to date there, names nothing of the old
// place, and cmake finds its files.
void TestCli::movedProjectChecksAndConfigures()
{
    QVERIFY(QDir().mkpath(path(QStringLiteral("include"))));
    QVERIFY(placeFile(path(QStringLiteral("include/demo.h")), "#define DEMO 1\n"));
    // The include directory goes in as an absolute path. If the project file or the generated file
    // kept it in that form, the checks further down would find the old folder's name.
    config->addIncludeDir(path(QStringLiteral("include")));
    saveProject();
    const ProgramRun generated = run({QStringLiteral("generate"), projectFile()});
    QCOMPARE(generated.exitCode, 0);

    const QString moved = root->filePath(QStringLiteral("moved elsewhere"));
    // Only the sources, the project file and the generated file are copied, as a checkout would
    // hold them; there is no build folder.
    for (const char *name : {"demo.json", "CMakeLists.txt", "main.c", "include/demo.h"})
        QVERIFY(placeFile(moved + QLatin1Char('/') + QLatin1String(name),
                          readFile(path(QLatin1String(name)))));
    // With the old folder gone, a path that still led there could not be satisfied by accident.
    QVERIFY(QDir(projectDir).removeRecursively());
    QVERIFY(!readFile(moved + QStringLiteral("/demo.json")).contains(projectDir.toUtf8()));
    QVERIFY(!readFile(moved + QStringLiteral("/CMakeLists.txt")).contains(projectDir.toUtf8()));

    const ProgramRun checked = run({QStringLiteral("check"), moved + QStringLiteral("/demo.json")});
    QVERIFY(checked.finished);
    // check makes the text anew for the new place and finds it equal to the copied file, so the
    // generated text does not depend on where the project lies.
    QVERIFY2(checked.exitCode == 0, qPrintable(checked.err));

    // Only the configure step needs cmake. The checks above have already run by then and would
    // have failed the test.
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        QSKIP("cmake is not installed");
    QProcess cmake;
    // Merged channels put cmake's errors into the text that is shown when the last check fails.
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral("cmake"), {QStringLiteral("-S"), moved, QStringLiteral("-B"),
                                          moved + QStringLiteral("/build")});
    QVERIFY(cmake.waitForFinished(120000));
    QVERIFY2(cmake.exitCode() == 0, cmake.readAll().constData());
}

void TestCli::linksNoGuiLibrary()
{
    QProcess readelf;
    // Reads the dynamic section of the binary, which names the libraries it asks for directly. The
    // program itself is not run.
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), cliProgram});
    if (!readelf.waitForStarted(10000))
        QSKIP("readelf (binutils) is not installed");
    QVERIFY(readelf.waitForFinished(30000));
    const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
    // This check gives the next two their meaning: if readelf had printed nothing, or the program
    // named no Qt library at all, the absence of the GUI libraries would prove nothing.
    QVERIFY2(needed.contains(QStringLiteral("libQt5Core")), qPrintable(needed));
    QVERIFY2(!needed.contains(QStringLiteral("libQt5Gui")), qPrintable(needed));
    QVERIFY2(!needed.contains(QStringLiteral("libQt5Widgets")), qPrintable(needed));
}

void TestCli::generateWritesWhatTheWindowWrites_data()
{
    QTest::addColumn<bool>("relative");
    // The second row gives the project by a relative path, while the expected output is the same
    // absolute path in both.
    QTest::newRow("absolute path") << false;
    QTest::newRow("path from the working directory") << true;
}

void TestCli::generateWritesWhatTheWindowWrites()
{
    QFETCH(bool, relative);
    // Kept for the last check: generating reads the project file and must not rewrite it, not even
    // in another layout.
    const QByteArray projectBytes = readFile(projectFile());
    const QString argument =
        relative ? QStringLiteral("demo project/demo.json") : projectFile(); // from root

    const ProgramRun generated = run({QStringLiteral("generate"), argument});
    QVERIFY(generated.finished);
    QCOMPARE(generated.exitCode, 0);
    QCOMPARE(generated.out, cmakeFile() + QLatin1Char('\n'));
    QCOMPARE(generated.err, QString());
    // The expected text comes from the generator itself, called on the model that was saved. The
    // header holds the time of generation, so a plain comparison would fail whenever the two texts
    // were made in different seconds.
    CMakeGenerator generator;
    const QString difference = generatedTextDifference(
        generator.generateContent(config.get(), QFileInfo(cmakeFile()).absolutePath()).toUtf8(),
        readFile(cmakeFile()));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Nothing else: no build folder, and the project file as it was.
    QCOMPARE(projectEntries(),
             (QStringList{QStringLiteral("CMakeLists.txt"), QStringLiteral("demo.json"),
                          QStringLiteral("main.c")}));
    QCOMPARE(readFile(projectFile()), projectBytes);
}

void TestCli::generateRefusesAForeignCMakeLists_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("generate") << QStringLiteral("generate");
    QTest::newRow("build") << QStringLiteral("build");
}

void TestCli::generateRefusesAForeignCMakeLists()
{
    QFETCH(QString, command);
    // A file such as a user writes by hand, with nothing in it that marks it as generated.
    const QByteArray own = "cmake_minimum_required(VERSION 3.10)\nproject(mine C)\n";
    QVERIFY(placeFile(cmakeFile(), own));

    const ProgramRun refused = run({command, projectFile()}, standInEnvironment());
    QVERIFY(refused.finished);
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.err,
             QStringLiteral("CMakeLists.txt 不是由 Tarnwick 生成的，为避免覆盖其中的内容已停止：") +
                 cmakeFile() + QLatin1Char('\n') + ownFolderAdvice() + QLatin1Char('\n'));
    // The user's file is compared byte for byte: refusing is not enough if the file was opened for
    // writing first.
    QCOMPARE(readFile(cmakeFile()), own);
    // The configure line is the first progress line of a build. Its absence shows that build
    // refuses before it starts a step and not in the middle of one.
    QVERIFY(!refused.out.contains(QStringLiteral("正在配置")));
}

void TestCli::generateReportsTheGeneratorsError()
{
    // The slash would turn the program's name into a path, so the generator does not accept it.
    const QString unusable = QStringLiteral("bin/demo");
    config->setProjectName(unusable);
    saveProject();

    const ProgramRun refused = run({QStringLiteral("generate"), projectFile()});
    QVERIFY(refused.finished);
    QCOMPARE(refused.exitCode, 1);
    // The text is taken from the function that words it. The test thus pins which message is
    // printed and on which stream, and survives a change of its wording.
    QCOMPARE(refused.err, unusableProgramNameMessage(unusable) + QLatin1Char('\n'));
    QCOMPARE(refused.out, QString());
    QVERIFY(!QFileInfo::exists(cmakeFile()));
}

void TestCli::firstDifference_data()
{
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("found");
    QTest::addColumn<int>("lineNumber");  // 0: no difference
    QTest::addColumn<QByteArray>("want"); // "<end>": that side has ended
    QTest::addColumn<QByteArray>("got");
    // Three lines with the time stamp in the second. The line numbers in the rows below count from
    // one against this text.
    const QByteArray head = "# a\n# 生成时间：2024-05-06 07:08:09\nb\n";
    // clang-format off
    QTest::newRow("same") << head << head << 0 << QByteArray() << QByteArray();
    // Two well-formed stamps in the same place count as equal, so the file does not become
    // outdated merely because time has passed.
    QTest::newRow("another time") << head << QByteArray("# a\n# 生成时间：2001-01-01 00:00:00\nb\n")
                                  << 0 << QByteArray() << QByteArray();
    QTest::newRow("time edited by hand") << head << QByteArray("# a\n# 生成时间：昨天\nb\n")
                                         << 2 << QByteArray("# 生成时间：2024-05-06 07:08:09\n")
                                         << QByteArray("# 生成时间：昨天\n");
    QTest::newRow("time with more after it")
        << head << QByteArray("# a\n# 生成时间：2001-01-01 00:00:00 x\nb\n")
        << 2 << QByteArray("# 生成时间：2024-05-06 07:08:09\n")
        << QByteArray("# 生成时间：2001-01-01 00:00:00 x\n");
    QTest::newRow("a time where none belongs")
        << head << QByteArray("# 生成时间：2001-01-01 00:00:00\n# 生成时间：2024-05-06 07:08:09\nb\n")
        << 1 << QByteArray("# a\n") << QByteArray("# 生成时间：2001-01-01 00:00:00\n");
    QTest::newRow("changed line") << head << QByteArray("# a\n# 生成时间：2001-01-01 00:00:00\nc\n")
                                  << 3 << QByteArray("b\n") << QByteArray("c\n");
    QTest::newRow("cut short") << head << QByteArray("# a\n")
                               << 2 << QByteArray("# 生成时间：2024-05-06 07:08:09\n")
                               << QByteArray("<end>");
    // The reverse case: the expected text has three lines, so the surplus line is number 4 and the
    // expected side has ended.
    QTest::newRow("a line more") << head << head + "extra\n"
                                 << 4 << QByteArray("<end>") << QByteArray("extra\n");
    QTest::newRow("no line feed at the end") << head << head.left(head.size() - 1)
                                             << 3 << QByteArray("b\n") << QByteArray("b");
    // The carriage return belongs to the line too, which makes the very first line differ,
    // although both look alike on a screen.
    QTest::newRow("carriage returns") << head << QByteArray(head).replace("\n", "\r\n")
                                      << 1 << QByteArray("# a\n") << QByteArray("# a\r\n");
    QTest::newRow("empty file") << head << QByteArray()
                                << 1 << QByteArray("# a\n") << QByteArray("<end>");
    // clang-format on
}

void TestCli::firstDifference()
{
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, found);
    QFETCH(int, lineNumber);
    QFETCH(QByteArray, want);
    QFETCH(QByteArray, got);
    // The leading colons are needed: inside the class the plain name means the test slot
    // firstDifference() and not the function under test.
    const std::optional<LineDifference> difference = ::firstDifference(expected, found);
    QCOMPARE(difference.has_value(), lineNumber != 0);
    if (!difference)
        return;
    QCOMPARE(difference->lineNumber, lineNumber);
    // A side that has ended holds no line. The marker stands in for it, and since it has no line
    // feed it cannot be confused with a line of these texts.
    QCOMPARE(difference->expected.value_or("<end>"), want);
    QCOMPARE(difference->found.value_or("<end>"), got);
}

void TestCli::checkAgreesWithGenerate_data()
{
    QTest::addColumn<QByteArray>("timeStamp"); // empty: as generate wrote it
    QTest::newRow("just generated") << QByteArray();
    // Any well-formed time will do. One far in the past cannot happen to equal the time at which
    // the test runs.
    QTest::newRow("generated a second later") << QByteArray("# 生成时间：2001-02-03 04:05:06");
}

void TestCli::checkAgreesWithGenerate()
{
    QFETCH(QByteArray, timeStamp);
    QCOMPARE(run({QStringLiteral("generate"), projectFile()}).exitCode, 0);
    if (!timeStamp.isEmpty()) {
        QByteArray text = readFile(cmakeFile());
        const int start = text.indexOf("# 生成时间：");
        QVERIFY(start > 0);
        // Replaces the line from its label up to the line feed, which stays. The positions are
        // byte offsets, so the multi-byte characters of the label need no special care.
        text.replace(start, text.indexOf('\n', start) - start, timeStamp);
        QVERIFY(writeFile(cmakeFile(), text));
    }
    const QByteArray before = readFile(cmakeFile());

    const ProgramRun checked = run({QStringLiteral("check"), projectFile()});
    QVERIFY(checked.finished);
    QCOMPARE(checked.exitCode, 0);
    // Agreement is silent on both streams; the exit code alone carries the answer.
    QCOMPARE(checked.out, QString());
    QCOMPARE(checked.err, QString());
    // check compares and leaves everything alone: the file keeps its bytes, and no build folder
    // appears.
    QCOMPARE(readFile(cmakeFile()), before);
    QVERIFY(!QFileInfo::exists(buildDir()));
}

void TestCli::checkReportsTheFirstDifferentLine()
{
    QCOMPARE(run({QStringLiteral("generate"), projectFile()}).exitCode, 0);
    // The model changes after the file was generated, so the file on disk is out of date, just as
    // when a user saves the project without generating again.
    config->setProjectName(QStringLiteral("demo2"));
    saveProject();

    const ProgramRun checked = run({QStringLiteral("check"), projectFile()});
    QVERIFY(checked.finished);
    // Being out of date is an answer and not trouble: exit code 1, with the report on standard
    // output and nothing on standard error. Trouble exits with 2, as checkTroubleExitsTwo() shows.
    QCOMPARE(checked.exitCode, 1);
    // The header names the project in its third line.
    QCOMPARE(checked.out, cmakeFile() + QStringLiteral(":3: CMakeLists.txt 与工程不一致\n"
                                                       "  应为：# 工程名称：demo2\n"
                                                       "  实为：# 工程名称：demo\n"));
    QCOMPARE(checked.err, QString());
}

void TestCli::checkOfAMissingFile()
{
    const ProgramRun checked = run({QStringLiteral("check"), projectFile()});
    QVERIFY(checked.finished);
    // A missing file counts as out of date and exits with 1. check does not create the file to
    // settle the matter.
    QCOMPARE(checked.exitCode, 1);
    QCOMPARE(checked.out,
             QStringLiteral("没有 CMakeLists.txt：") + cmakeFile() + QLatin1Char('\n'));
    QVERIFY(!QFileInfo::exists(cmakeFile()));
}

void TestCli::checkTroubleExitsTwo_data()
{
    QTest::addColumn<QString>("problem");
    // Refused by build alone, which empties the folder that generate leaves
    // be: check says what build says, also with no CMakeLists.txt yet.
    QTest::newRow("a foreign build folder") << QStringLiteral("build folder");
    QTest::newRow("CMakeLists.txt is a folder") << QStringLiteral("folder");
    QTest::newRow("CMakeLists.txt links to an identical file") << QStringLiteral("link");
    QTest::newRow("CMakeLists.txt is a dangling link") << QStringLiteral("dangling");
    QTest::newRow("name that generate refuses") << QStringLiteral("name");
}

// check refuses what generate and build refuse, in the same words, so that a
// CI that runs check before build cannot pass the one and fail the other.
void TestCli::checkTroubleExitsTwo()
{
    QFETCH(QString, problem);
    // The advice of the window's box beside its Save As.
    QString expectedError =
        foreignCMakeFileMessage(cmakeFile()) + QLatin1Char('\n') + ownFolderAdvice();
    // Lies outside the project folder and serves as the target of the links. In the dangling case
    // it is not created.
    const QString elsewhere = root->filePath(QStringLiteral("elsewhere.txt"));
    if (problem == QLatin1String("build folder")) {
        // A file that no build leaves, in a folder without a CMakeCache.txt, marks the folder as
        // somebody's own.
        QVERIFY(placeFile(buildDir() + QStringLiteral("/notes.txt"), "mine\n"));
        expectedError = buildFolderFailureText(BuildFolderReset::Refused, buildDir()) +
                        QLatin1Char('\n') + ownFolderAdvice();
    } else if (problem == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(cmakeFile()));
    } else if (problem == QLatin1String("link")) {
        // The linked file holds exactly the right text, so a comparison of contents alone would
        // call it up to date. It is refused for being a link.
        QCOMPARE(run({QStringLiteral("generate"), projectFile()}).exitCode, 0);
        QVERIFY(QFile::rename(cmakeFile(), elsewhere));
        QVERIFY(QFile::link(elsewhere, cmakeFile()));
    } else if (problem == QLatin1String("dangling")) {
        QVERIFY(QFile::link(elsewhere, cmakeFile()));
    } else {
        // As a program name this would mean the parent folder. The name is refused before
        // CMakeLists.txt is looked at, so the expected message is a different one.
        config->setProjectName(QStringLiteral(".."));
        saveProject();
        expectedError = unusableProgramNameMessage(QStringLiteral(".."));
    }

    const ProgramRun checked = run({QStringLiteral("check"), projectFile()});
    QVERIFY(checked.finished);
    QCOMPARE(checked.exitCode, 2);
    QCOMPARE(checked.err, expectedError + QLatin1Char('\n'));
    QCOMPARE(checked.out, QString());
    // Runs the command that refuses the same project: build for a foreign build folder, which
    // generate has no interest in, and generate for the others. The exit codes differ, 2 against
    // 1, but the error text has to be the same.
    const ProgramRun refused =
        problem == QLatin1String("build folder")
            ? run({QStringLiteral("build"), projectFile()}, standInEnvironment())
            : run({QStringLiteral("generate"), projectFile()});
    QCOMPARE(refused.exitCode, 1);
    QCOMPARE(refused.err, checked.err);
}

void TestCli::checkShowsACarriageReturn()
{
    QCOMPARE(run({QStringLiteral("generate"), projectFile()}).exitCode, 0);
    // As a checkout with CR LF line ends leaves the file.
    QByteArray text = readFile(cmakeFile());
    text.replace("\n", "\r\n");
    QVERIFY(writeFile(cmakeFile(), text));

    const ProgramRun checked = run({QStringLiteral("check"), projectFile()});
    QVERIFY(checked.finished);
    QCOMPARE(checked.exitCode, 1);
    const QString separator = QStringLiteral("# ========================================");
    // The return is printed as a visible \r behind the second separator. Printed as it is, the two
    // lines would look the same and the report could not be understood.
    QCOMPARE(checked.out, cmakeFile() +
                              QStringLiteral(":1: CMakeLists.txt 与工程不一致\n"
                                             "  应为：") +
                              separator + QStringLiteral("\n  实为：") + separator +
                              QStringLiteral("\\r\n"));
}

void TestCli::controlCharactersAreShownAsEscapes_data()
{
    // The text reaches the output by two ways, through an error message that quotes the project
    // name and through a line that check quotes from CMakeLists.txt. Both have to escape it.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("inTheName"); // else in a line of CMakeLists.txt
    QTest::newRow("a name generate refuses") << QStringLiteral("generate") << 1 << true;
    QTest::newRow("a name build refuses") << QStringLiteral("build") << 1 << true;
    QTest::newRow("a name check refuses") << QStringLiteral("check") << 2 << true;
    QTest::newRow("a line check shows") << QStringLiteral("check") << 1 << false;
}

// A clipboard write (OSC 52), a new window title (OSC 0), a cleared screen
// (CSI 2J) and a carriage return never reach the terminal as they are.
void TestCli::controlCharactersAreShownAsEscapes()
{
    QFETCH(QString, command);
    QFETCH(int, exitCode);
    QFETCH(bool, inTheName);
    const QString hostile =
        QStringLiteral("\x1b]52;c;ZWNobyBoaQ==\x07\x1b]0;owned\x07\x1b[2J\rx\ny");
    // The same text with each control character spelled as an escape: \x and two hex digits, or
    // the short \r and \n. The printable characters between them stay as they are.
    const QString shown =
        QStringLiteral("\\x1b]52;c;ZWNobyBoaQ==\\x07\\x1b]0;owned\\x07\\x1b[2J\\rx\\ny");
    QString expected;
    if (inTheName) {
        config->setProjectName(hostile);
        saveProject();
    } else {
        QCOMPARE(run({QStringLiteral("generate"), projectFile()}).exitCode, 0);
        QByteArray text = readFile(cmakeFile());
        const int third = text.indexOf("# 工程名称：");
        QVERIFY(third > 0);
        // The text goes in directly behind the label, so the file's line reads label, inserted
        // text, "demo". Its line feed becomes a blank, as it would otherwise cut the line in two;
        // the expected text below gets the same replacement.
        text.insert(third + int(qstrlen("# 工程名称：")), hostile.toUtf8().replace('\n', ' '));
        QVERIFY(writeFile(cmakeFile(), text));
    }

    const ProgramRun ran = run({command, projectFile()}, standInEnvironment());
    QVERIFY(ran.finished);
    QCOMPARE(ran.exitCode, exitCode);
    // Both streams are searched together, because the refusals print to one and the comparison of
    // check to the other.
    const QString printed = ran.out + ran.err;
    QVERIFY2(!printed.contains(QLatin1Char('\x1b')) && !printed.contains(QLatin1Char('\r')) &&
                 !printed.contains(QLatin1Char('\x07')),
             qPrintable(printed));
    if (inTheName)
        QCOMPARE(ran.err, unusableProgramNameMessage(shown) + QLatin1Char('\n'));
    else
        QVERIFY2(
            ran.out.contains(QStringLiteral("  实为：# 工程名称：") +
                             QString(shown).replace(QStringLiteral("\\n"), QStringLiteral(" ")) +
                             QStringLiteral("demo\n")),
            qPrintable(ran.out));
}

void TestCli::generateFailsWhenItCannotPrintThePath()
{
    QProcess cli;
    // On Linux every write to /dev/full fails with ENOSPC, as on a full disk. The file has to be
    // set before the program starts.
    cli.setStandardOutputFile(QStringLiteral("/dev/full"));
    start(cli, {QStringLiteral("generate"), projectFile()});
    QVERIFY(cli.waitForFinished(runTimeoutMs));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // The path on standard output is the result of generate. If it cannot be delivered the command
    // has failed, so that a script does not go on with an empty path.
    QCOMPARE(cli.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
             QStringLiteral("无法写入标准输出：") + QString::fromLocal8Bit(strerror(ENOSPC)) +
                 QLatin1Char('\n'));
}

void TestCli::buildWithRealTools_data()
{
    QTest::addColumn<QStringList>("typeArguments");
    QTest::addColumn<QString>("buildType");
    QTest::addColumn<QString>("mode");
    // With no type given the build is a Debug build, and the progress line says so.
    QTest::newRow("default") << QStringList{} << QStringLiteral("Debug")
                             << QStringLiteral("mode=debug");
    QTest::newRow("Debug") << QStringList{QStringLiteral("--type"), QStringLiteral("Debug")}
                           << QStringLiteral("Debug") << QStringLiteral("mode=debug");
    // The joined form with an equals sign and the form with two arguments both occur in the rows,
    // so both ways of passing the value are covered.
    QTest::newRow("Release") << QStringList{QStringLiteral("--type=Release")}
                             << QStringLiteral("Release") << QStringLiteral("mode=release");
    // Any letter case names the same type, shown in its own spelling.
    QTest::newRow("release") << QStringList{QStringLiteral("--type"), QStringLiteral("release")}
                             << QStringLiteral("Release") << QStringLiteral("mode=release");
    QTest::newRow("DEBUG") << QStringList{QStringLiteral("--type=DEBUG")} << QStringLiteral("Debug")
                           << QStringLiteral("mode=debug");
    QTest::newRow("rElEaSe") << QStringList{QStringLiteral("--type=rElEaSe")}
                             << QStringLiteral("Release") << QStringLiteral("mode=release");
}

void TestCli::buildWithRealTools()
{
    QFETCH(QStringList, typeArguments);
    QFETCH(QString, buildType);
    QFETCH(QString, mode);
    // A stale tree of an earlier build is replaced, as by the window.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeCache.txt"), "stale\n"));
    // Compared at the end: a build must leave the project file untouched.
    const QByteArray projectBytes = readFile(projectFile());

    const ProgramRun built =
        run(QStringList{QStringLiteral("build"), projectFile()} + typeArguments);
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    QCOMPARE(built.exitCode, 0);
    // Split into lines so that the progress texts have to match a whole line and not part of one.
    const QStringList lines = built.out.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(QStringLiteral("📋 正在配置 CMake...")), qPrintable(built.out));
    QVERIFY2(lines.contains(QStringLiteral("🔨 正在编译 ") + buildType + QStringLiteral("...")),
             qPrintable(built.out));
    // The program, size's own report of it, its sizes in a line, the verdict.
    const QRegularExpression end(
        QStringLiteral("\n\n📦 程序：") +
        QRegularExpression::escape(path(QStringLiteral("bin/demo"))) +
        QStringLiteral(
            "\n +text +data +bss +dec +hex +filename\n +(\\d+) +(\\d+) +(\\d+) +\\d+ +[0-9a-f]+ ") +
        QRegularExpression::escape(path(QStringLiteral("bin/demo"))) +
        QStringLiteral("\n📏 大小：text \\1 B，data \\2 B，bss \\3 B\n✅ 编译成功！\n$"));
    // The back references \1, \2 and \3 tie the short summary to the figures in the table that
    // size printed, whatever they are on this machine. The closing $ makes the verdict the last
    // thing printed.
    QVERIFY2(end.match(built.out).hasMatch(), qPrintable(built.out));
    // cmake's and make's own output, as it came.
    QVERIFY2(built.out.contains(QStringLiteral("Build files have been written to")),
             qPrintable(built.out));
    QVERIFY2(built.out.contains(QStringLiteral("Built target demo")), qPrintable(built.out));
    // The failure mark must not occur, and the counts still close standard error when there is
    // nothing to count.
    QVERIFY2(!built.err.contains(QStringLiteral("❌")), qPrintable(built.err));
    QVERIFY2(built.err.endsWith(QStringLiteral("问题：0 个错误，0 个警告\n")),
             qPrintable(built.err));
    QVERIFY(!QFileInfo::exists(buildDir() + QStringLiteral("/stale")));

    QProcess program;
    program.start(path(QStringLiteral("bin/demo")), QStringList());
    QVERIFY(program.waitForFinished(10000));
    // The program prints its mode by whether DEBUG was defined when it was compiled, so running it
    // proves that the type reached the compiler and not just the progress line.
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), mode + QLatin1Char('\n'));
    QCOMPARE(readFile(projectFile()), projectBytes);
}

void TestCli::buildExitsWithMakesExitCode()
{
    // One undeclared name gives one error, which the summary counts.
    QVERIFY(placeFile(path(QStringLiteral("main.c")), "int main(void) { return missing; }\n"));

    const ProgramRun built = run({QStringLiteral("build"), projectFile()});
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    QCOMPARE(built.exitCode, 2); // GNU make's for a failed target
    // The summary closes the output.
    QVERIFY2(
        built.err.endsWith(QStringLiteral("\n❌ 编译失败！错误代码：2\n问题：1 个错误，0 个警告\n")),
        qPrintable(built.err));
    // The compiler's complaint, on the stream it wrote it to.
    QVERIFY2(built.err.contains(QStringLiteral("missing")), qPrintable(built.err));
    // Progress stays on standard output while the failure is on standard error, so a caller who
    // redirects one of them still gets a readable half.
    QVERIFY2(built.out.contains(QStringLiteral("🔨 正在编译 Debug...")), qPrintable(built.out));
    QVERIFY2(!built.out.contains(QStringLiteral("✅")), qPrintable(built.out));
}

void TestCli::buildListsEveryFailedFilesErrors()
{
    // On one job make would stop at the first file and hide the second.
    QVERIFY(placeFile(path(QStringLiteral("first.c")), "int first(void) { return one; }\n"));
    QVERIFY(placeFile(path(QStringLiteral("second.c")), "int second(void) { return two; }\n"));
    config->addSourceFile(QStringLiteral("src"), path(QStringLiteral("first.c")));
    config->addSourceFile(QStringLiteral("src"), path(QStringLiteral("second.c")));
    saveProject();
    QProcessEnvironment oneJob = noDisplayEnvironment();
    // One job makes the order fixed: without an instruction to keep going, make would end after
    // the first broken file. MAKEFLAGS is removed because options in the caller's environment
    // could decide the outcome instead.
    oneJob.insert(QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"), QStringLiteral("1"));
    oneJob.remove(QStringLiteral("MAKEFLAGS"));

    const ProgramRun built = run({QStringLiteral("build"), projectFile()}, oneJob);
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    QCOMPARE(built.exitCode, 2);
    QVERIFY2(built.err.contains(QStringLiteral("first.c:1:")), qPrintable(built.err));
    QVERIFY2(built.err.contains(QStringLiteral("second.c:1:")), qPrintable(built.err));
    // Two errors, one from each broken file; main.c compiles cleanly.
    QVERIFY2(
        built.err.endsWith(QStringLiteral("\n❌ 编译失败！错误代码：2\n问题：2 个错误，0 个警告\n")),
        qPrintable(built.err));
    // Keeping going after an error must not lead to a link with what did compile.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("bin/demo"))));
}

// What the build comes to is the build session's (test_buildsession); the
// command line exits 1 with the failure and the counts closing standard error.
void TestCli::unwritableCacheIsLeftOut_data()
{
    QTest::addColumn<bool>("usersLauncher");
    QTest::newRow("the cache the build adds") << false;
    // A launcher the user set stays, and with it what it does.
    QTest::newRow("the user's own launcher") << true;
}

// A HOME where no cache can be made (here a folder below a file, which stops
// root as well as any user): the cache that the build adds by itself would
// fail every compile.
void TestCli::unwritableCacheIsLeftOut()
{
    QFETCH(bool, usersLauncher);
    if (QStandardPaths::findExecutable(QStringLiteral("ccache")).isEmpty()) {
        // In CI a missing ccache is a failure, since a skipped test is easily overlooked there. On
        // a developer's machine it is only skipped.
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            QFAIL("ccache is missing: scripts/test installs it");
        QSKIP("ccache is not installed");
    }
    QVERIFY(placeFile(root->filePath(QStringLiteral("plain-file")), "not a folder\n"));
    const QString home = root->filePath(QStringLiteral("plain-file/home"));
    QProcessEnvironment environment = noDisplayEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // Each of these could send ccache to a folder other than the one below HOME, and the cache
    // would then be writable after all.
    for (const char *name : {"CCACHE_DIR", "XDG_CACHE_HOME", "CCACHE_CONFIGPATH"})
        environment.remove(QLatin1String(name));
    // A launcher inherited from the caller's environment would turn the first row into the second,
    // so it is removed before the row decides.
    environment.remove(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"));
    if (usersLauncher)
        environment.insert(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"), QStringLiteral("ccache"));

    const ProgramRun built = run({QStringLiteral("build"), projectFile()}, environment);
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    // The message names the default cache folder below HOME, which is the one that cannot be made
    // here.
    const QString skipped = QStringLiteral("⚠️ ccache 无法写入缓存目录 ") + home +
                            QStringLiteral("/.cache/ccache，本次不用编译缓存\n");
    // The user's own choice is neither replaced nor commented on, so ccache runs, cannot write its
    // cache, and the build fails.
    if (usersLauncher) {
        QVERIFY(!built.out.contains(skipped));
        QVERIFY2(built.exitCode != 0, qPrintable(built.out + built.err));
        return;
    }
    QCOMPARE(built.exitCode, 0);
    // The warning comes once and ahead of all other output, and the build then succeeds without
    // the cache.
    QCOMPARE(built.out.count(skipped), 1);
    QVERIFY2(built.out.startsWith(skipped), qPrintable(built.out));
    QVERIFY(QFileInfo(path(QStringLiteral("bin/demo"))).isExecutable());
}

void TestCli::buildStopsAtAFailedConfigure()
{
    // The executable has no sources: cmake refuses the file.
    config->clearVirtualDirs();
    saveProject();

    const ProgramRun built = run({QStringLiteral("build"), projectFile()});
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    // A failed configure always gives 1 in this test, with cmake's own code in the message. The
    // code of make is what a failed compile passes on, as buildExitsWithMakesExitCode() checks.
    QCOMPARE(built.exitCode, 1);
    QVERIFY2(built.err.endsWith(
                 QStringLiteral("❌ CMake 配置失败，错误代码：1\n问题：1 个错误，0 个警告\n")),
             qPrintable(built.err));
}

// The refusal touches nothing (test_buildsession): it is all the command
// prints, on standard error.
void TestCli::buildRefusesAForeignBuildFolder()
{
    QVERIFY(placeFile(buildDir() + QStringLiteral("/notes.txt"), "mine\n"));
    const ProgramRun built = run({QStringLiteral("build"), projectFile()}, standInEnvironment());
    QVERIFY(built.finished);
    QCOMPARE(built.exitCode, 1);
    QCOMPARE(built.err, buildFolderFailureText(BuildFolderReset::Refused, buildDir()) +
                            QLatin1Char('\n') + ownFolderAdvice() + QLatin1Char('\n'));
    // Not even the configure line is printed, because the folder is looked at before the first
    // step is announced.
    QCOMPARE(built.out, QString());
}

// Which line goes to which stream: the progress to standard output, the
// failure and the counts to standard error.
void TestCli::buildReportsAMissingTool()
{
    const ProgramRun built =
        run({QStringLiteral("build"), projectFile()},
            tools->environment(StandInTools::After::Nothing, noDisplayEnvironment()));
    QVERIFY(built.finished);
    QCOMPARE(built.exitCode, 1);
    // An outcome built by hand, as a tool that never started would give it, so that the expected
    // sentence comes from the function that words it for the program.
    ToolOutcome notStarted;
    notStarted.status = ToolOutcome::FailedToStart;
    QCOMPARE(built.err, QStringLiteral("❌ ") + toolFailureText(cmakeTool, notStarted, 0) +
                            QStringLiteral("\n问题：1 个错误，0 个警告\n"));
    // The step is announced before its tool is started, so the line is there although cmake never
    // ran.
    QCOMPARE(built.out, QStringLiteral("📋 正在配置 CMake...\n"));
}

QStringList TestCli::sarifErrors(const QString &log) const
{
    QStringList errors;
    // Each rule set takes a run of its own, and the kind goes in front of each finding so that a
    // caller can tell which set complained.
    for (const QString &ruleKind : {QStringLiteral("Sarif"), QStringLiteral("Gh")}) {
        // The validator writes its findings as a SARIF log too, next to the one it checks. The
        // file is removed after reading, so the second run cannot pick up the results of the
        // first.
        const QString findings = log + QStringLiteral(".validation");
        QProcess validator;
        validator.start(sarifValidator,
                        {QStringLiteral("validate"), log, QStringLiteral("-o"), findings,
                         QStringLiteral("--log"), QStringLiteral("ForceOverwrite"),
                         QStringLiteral("--rule-kind"), ruleKind});
        const bool ran = validator.waitForFinished(120000) && validator.exitCode() == 0;
        if (!ran)
            validator.kill();
        const QJsonObject found = readJson(findings);
        QFile::remove(findings);
        const QJsonArray results = found.value(QStringLiteral("runs"))
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(QStringLiteral("results"))
                                       .toArray();
        // A validator that failed to run counts as an error. An empty list therefore means that
        // both runs took place and found nothing, not that nothing was checked.
        if (!ran || found.isEmpty())
            errors << ruleKind + QStringLiteral(": the validator did not run: ") +
                          QString::fromUtf8(validator.readAllStandardError());
        for (const QJsonValue &value : results) {
            const QJsonObject result = value.toObject();
            // Warnings and notes of the validator are passed over; only what it calls an error
            // makes a log unusable here.
            if (result.value(QStringLiteral("level")).toString() != QStringLiteral("error"))
                continue;
            const QJsonObject text = result.value(QStringLiteral("message")).toObject();
            // The arguments are added as compact JSON, because the message may give little more
            // than a rule without them.
            errors << ruleKind + QStringLiteral(" ") +
                          result.value(QStringLiteral("ruleId")).toString() + QStringLiteral(" ") +
                          text.value(QStringLiteral("text")).toString() +
                          QJsonDocument(text.value(QStringLiteral("arguments")).toArray())
                              .toJson(QJsonDocument::Compact);
        }
    }
    return errors;
}

// --sarif: what GitHub code scanning and other dashboards read, checked by
// reading it back and by the real SARIF validator.
void TestCli::buildWritesAValidSarifLog()
{
    if (!QFileInfo(sarifValidator).isExecutable()) {
        // As with ccache, CI must not skip this quietly, while a machine without the validator
        // may.
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            QFAIL("the SARIF validator is missing: scripts/test installs it");
        QSKIP("the SARIF validator is not installed (scripts/test installs it)");
    }
    // A header outside the project folder with a warning of its own.
    QVERIFY(placeFile(root->filePath(QStringLiteral("shared/outside.h")),
                      "static int unusedOutside;\n"));
    QVERIFY(placeFile(path(QStringLiteral("main.c")),
                      "#include \"outside.h\"\n"
                      "int main(void)\n{\n    int unused;\n    return missing;\n}\n"));
    // Turns on the unused-variable warnings: one for the header's static and one for the local in
    // main(). With the undeclared name this makes one error and two warnings.
    config->addCompilerOption(QStringLiteral("-Wall"));
    config->addIncludeDir(root->filePath(QStringLiteral("shared")));
    saveProject();
    const QString log = root->filePath(QStringLiteral("build.sarif"));

    const ProgramRun built =
        run({QStringLiteral("build"), projectFile(), QStringLiteral("--sarif"), log});
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    QCOMPARE(built.exitCode, 2);
    QVERIFY2(built.err.endsWith(QStringLiteral("问题：1 个错误，2 个警告\n")),
             qPrintable(built.err));

    // From here on the log is read back as any consumer would read it, by member names and without
    // the program's own types.
    const QJsonObject sarif = readJson(log);
    QCOMPARE(sarif.value(QStringLiteral("version")).toString(), QStringLiteral("2.1.0"));
    QVERIFY(sarif.value(QStringLiteral("$schema"))
                .toString()
                .endsWith(QStringLiteral("sarif-schema-2.1.0.json")));
    const QJsonArray runs = sarif.value(QStringLiteral("runs")).toArray();
    QCOMPARE(runs.size(), 1);
    const QJsonObject sarifRun = runs.at(0).toObject();
    // The tool's name is what a dashboard shows as the source of the findings.
    QCOMPARE(sarifRun.value(QStringLiteral("tool"))
                 .toObject()
                 .value(QStringLiteral("driver"))
                 .toObject()
                 .value(QStringLiteral("name"))
                 .toString(),
             QStringLiteral("tarnwick-cli"));
    // The places inside the project are relative to the project folder.
    QCOMPARE(sarifRun.value(QStringLiteral("originalUriBaseIds"))
                 .toObject()
                 .value(QStringLiteral("%SRCROOT%"))
                 .toObject()
                 .value(QStringLiteral("uri"))
                 .toString(),
             QUrl::fromLocalFile(projectDir + QLatin1Char('/')).toString(QUrl::FullyEncoded));
    const QJsonArray rules = sarifRun.value(QStringLiteral("tool"))
                                 .toObject()
                                 .value(QStringLiteral("driver"))
                                 .toObject()
                                 .value(QStringLiteral("rules"))
                                 .toArray();
    const QJsonArray results = sarifRun.value(QStringLiteral("results")).toArray();
    // One result for each problem in the summary: the error and the two warnings.
    QCOMPARE(results.size(), 3);
    QStringList levels;
    QStringList places;
    for (const QJsonValue &value : results) {
        const QJsonObject result = value.toObject();
        levels << result.value(QStringLiteral("level")).toString();
        const QJsonObject artifact = result.value(QStringLiteral("locations"))
                                         .toArray()
                                         .at(0)
                                         .toObject()
                                         .value(QStringLiteral("physicalLocation"))
                                         .toObject()
                                         .value(QStringLiteral("artifactLocation"))
                                         .toObject();
        // Joins the base and the address with a blank. An address outside the project has no base,
        // so its entry starts with the blank.
        places << artifact.value(QStringLiteral("uriBaseId")).toString() + QLatin1Char(' ') +
                      artifact.value(QStringLiteral("uri")).toString();
        // Every result's rule is listed, where its index says.
        const QString rule = result.value(QStringLiteral("ruleId")).toString();
        // A missing index reads as -1, for which the array yields an undefined value and so an
        // empty id. The comparison then fails and does not settle on rule 0 by chance.
        QCOMPARE(rules.at(result.value(QStringLiteral("ruleIndex")).toInt(-1))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString(),
                 rule);
    }
    QStringList ruleIds;
    for (const QJsonValue &rule : rules)
        ruleIds << rule.toObject().value(QStringLiteral("id")).toString();
    // Each once: both warnings are -Wunused-variable.
    ruleIds.sort();
    // An error of the compiler has no option to name, so it goes under the general rule
    // "compiler". The two warnings share one rule although they come from different files.
    QCOMPARE(ruleIds, QStringList({"-Wunused-variable", "compiler"}));
    // Sorted before comparing, so the test does not depend on the order in which the problems are
    // listed.
    levels.sort();
    QCOMPARE(levels, QStringList({"error", "warning", "warning"}));
    // Outside the project a place stays absolute; the space of "demo
    // project" is encoded: a URI, not a path.
    places.sort();
    // The blank sorts before the percent sign, so the outside header comes first. The other two
    // entries are the error and the warning in main.c.
    QCOMPARE(places,
             QStringList({QStringLiteral(" ") + QUrl::fromLocalFile(root->filePath(QStringLiteral(
                                                                        "shared/outside.h")))
                                                    .toString(QUrl::FullyEncoded),
                          QStringLiteral("%SRCROOT% main.c"), QStringLiteral("%SRCROOT% main.c")}));
    for (const QJsonValue &value : results) {
        const QJsonObject result = value.toObject();
        if (result.value(QStringLiteral("level")).toString() != QStringLiteral("error"))
            continue;
        // The message stands alone, without the place and the word "error", which have fields of
        // their own. The curly quotes are the ones gcc prints in a UTF-8 locale.
        QCOMPARE(result.value(QStringLiteral("message"))
                     .toObject()
                     .value(QStringLiteral("text"))
                     .toString(),
                 QStringLiteral("‘missing’ undeclared (first use in this function)"));
        const QJsonObject place = result.value(QStringLiteral("locations"))
                                      .toArray()
                                      .at(0)
                                      .toObject()
                                      .value(QStringLiteral("physicalLocation"))
                                      .toObject();
        const QJsonObject region = place.value(QStringLiteral("region")).toObject();
        QCOMPARE(region.value(QStringLiteral("startLine")).toInt(), 5);
        QCOMPARE(region.value(QStringLiteral("startColumn")).toInt(), 12);
        const QJsonArray related = result.value(QStringLiteral("relatedLocations")).toArray();
        QVERIFY(related.size() >= 1);
        QString notes;
        for (const QJsonValue &location : related)
            notes += location.toObject()
                         .value(QStringLiteral("message"))
                         .toObject()
                         .value(QStringLiteral("text"))
                         .toString() +
                     QLatin1Char('\n');
        // The notes that gcc adds to an error travel as related locations, so the explanation
        // stays with its error and is not counted as a problem of its own.
        QVERIFY2(notes.contains(QStringLiteral("each undeclared identifier is reported only once")),
                 qPrintable(notes));
    }

    const QStringList errors = sarifErrors(log);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    // The validator does find a fault: a region that starts at line 0.
    QByteArray broken = readFile(log);
    // Relies on the log being written in the indented form, with a blank after the colon. If
    // nothing were replaced, the copy would still be valid and the check below would fail, so a
    // change of layout does not go unnoticed.
    broken.replace("\"startLine\": 5", "\"startLine\": 0");
    const QString brokenLog = root->filePath(QStringLiteral("broken.sarif"));
    QVERIFY(writeFile(brokenLog, broken));
    QVERIFY(!sarifErrors(brokenLog).isEmpty());
    // And GitHub's rules find what its code scanning rejects: a driver that
    // lists no rules.
    QJsonObject driver = sarifRun.value(QStringLiteral("tool"))
                             .toObject()
                             .value(QStringLiteral("driver"))
                             .toObject();
    // QJson objects are values: changing this copy leaves the log as it was. The driver has to be
    // put into a new run, and the run into a new log, to take effect.
    driver.remove(QStringLiteral("rules"));
    QJsonObject withoutRules = sarifRun;
    withoutRules.insert(QStringLiteral("tool"), QJsonObject{{QStringLiteral("driver"), driver}});
    QJsonObject logWithoutRules = sarif;
    logWithoutRules.insert(QStringLiteral("runs"), QJsonArray{withoutRules});
    QVERIFY(writeFile(brokenLog, QJsonDocument(logWithoutRules).toJson()));
    const QStringList githubErrors = sarifErrors(brokenLog);
    // Exactly one finding of this rule is expected. Other findings may occur beside it, as the
    // filter passes over them.
    QVERIFY2(githubErrors.filter(QStringLiteral("Gh GH1018")).size() == 1,
             qPrintable(githubErrors.join(QLatin1Char('\n'))));
}

// A header's warning from every file that includes it: counted once and one
// result, the including files its related locations, as the window lists it.
void TestCli::aRepeatedWarningIsOneResult()
{
    // An unused static in a header draws the warning again in every source file that includes it,
    // here in two.
    QVERIFY(placeFile(path(QStringLiteral("common.h")), "static int shared_counter;\n"));
    QVERIFY(placeFile(path(QStringLiteral("main.c")),
                      "#include \"common.h\"\nint main(void) { return 0; }\n"));
    QVERIFY(placeFile(path(QStringLiteral("other.c")),
                      "#include \"common.h\"\nint other(void) { return 0; }\n"));
    config->addSourceFile(QStringLiteral("src"), path(QStringLiteral("other.c")));
    config->addCompilerOption(QStringLiteral("-Wall"));
    saveProject();
    const QString log = root->filePath(QStringLiteral("build.sarif"));
    const ProgramRun built =
        run({QStringLiteral("build"), projectFile(), QStringLiteral("--sarif"), log});
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    QCOMPARE(built.exitCode, 0);
    // The compiler's own output stays complete, with the warning printed twice, while the summary
    // below counts it once.
    QCOMPARE(built.err.count(QStringLiteral("defined but not used")), 2);
    QVERIFY2(built.err.endsWith(QStringLiteral("问题：0 个错误，1 个警告\n")),
             qPrintable(built.err));
    const QJsonArray results = readJson(log)
                                   .value(QStringLiteral("runs"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("results"))
                                   .toArray();
    // The two warnings have the same place in the header, so the log holds one result for both.
    QCOMPARE(results.size(), 1);
    QStringList including;
    for (const QJsonValue &location :
         results.at(0).toObject().value(QStringLiteral("relatedLocations")).toArray())
        including << location.toObject()
                         .value(QStringLiteral("physicalLocation"))
                         .toObject()
                         .value(QStringLiteral("artifactLocation"))
                         .toObject()
                         .value(QStringLiteral("uri"))
                         .toString()
                         .section(QLatin1Char('/'), -1);
    // Only the last part of each address is kept, and the list is sorted, so neither the folder
    // nor the order of the compiles matters.
    including.sort();
    QCOMPARE(including, (QStringList{QStringLiteral("main.c"), QStringLiteral("other.c")}));
}

// CI uploads the log after every build, failed or not: a build refused
// before its tools ran leaves one too, with the refusal as the reason the run
// could not be done, and standard error as it was.
void TestCli::refusedBuildStillWritesItsSarifLog_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("foreign build folder") << QStringLiteral("build folder");
    QTest::newRow("unusable program name") << QStringLiteral("program name");
    QTest::newRow("unloadable project file") << QStringLiteral("project file");
}

void TestCli::refusedBuildStillWritesItsSarifLog()
{
    QFETCH(QString, refusal);
    QString reason;
    if (refusal == QLatin1String("build folder")) {
        QVERIFY(placeFile(buildDir() + QStringLiteral("/notes.txt"), "mine\n"));
        reason = buildFolderFailureText(BuildFolderReset::Refused, buildDir()) + QLatin1Char('\n') +
                 ownFolderAdvice();
    } else if (refusal == QLatin1String("program name")) {
        // The same name as in generateReportsTheGeneratorsError(), refused here by build.
        config->setProjectName(QStringLiteral("bin/demo"));
        saveProject();
        reason = unusableProgramNameMessage(QStringLiteral("bin/demo"));
    } else {
        // Valid JSON, but an array at the top where an object is needed. The project cannot be
        // loaded, so the log has to be written without one.
        QVERIFY(placeFile(projectFile(), "[]"));
        reason = QStringLiteral("无法加载工程文件：") + projectFile() +
                 QStringLiteral("\n顶层不是 JSON 对象，而是数组");
    }
    const QString log = root->filePath(QStringLiteral("refused.sarif"));

    const ProgramRun built =
        run({QStringLiteral("build"), projectFile(), QStringLiteral("--sarif"), log},
            standInEnvironment());
    QVERIFY(built.finished);
    QCOMPARE(built.exitCode, 1);
    // The comparison covers all of standard error: --sarif must add no line of its own to a
    // refusal.
    QCOMPARE(built.err, reason + QLatin1Char('\n'));
    const QJsonObject sarifRun =
        readJson(log).value(QStringLiteral("runs")).toArray().at(0).toObject();
    QCOMPARE(sarifRun.value(QStringLiteral("results")).toArray().size(), 0);
    const QJsonObject invocation =
        sarifRun.value(QStringLiteral("invocations")).toArray().at(0).toObject();
    // The default is true, so a missing member fails the check just as a wrong one does.
    QCOMPARE(invocation.value(QStringLiteral("executionSuccessful")).toBool(true), false);
    const QJsonArray notifications =
        invocation.value(QStringLiteral("toolExecutionNotifications")).toArray();
    // The refusal is a notification about the run and not a result, since no place in the code is
    // at fault. Its text equals the one on standard error.
    QCOMPARE(notifications.size(), 1);
    const QJsonObject notification = notifications.at(0).toObject();
    QCOMPARE(notification.value(QStringLiteral("level")).toString(), QStringLiteral("error"));
    QCOMPARE(notification.value(QStringLiteral("message"))
                 .toObject()
                 .value(QStringLiteral("text"))
                 .toString(),
             reason);
    // The validator is an extra here: without it the checks above still count, so the test is not
    // skipped.
    if (QFileInfo(sarifValidator).isExecutable()) {
        const QStringList errors = sarifErrors(log);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }
}

// Where --sarif points decides how the log gets there: a pipe, a device or
// an open file (what /dev/stdout and /dev/fd/N stand for) is written in place,
// as a shell's redirection writes it; a link leads to its target; only a
// regular file, or nothing, is replaced. Each case runs in a shell, as CI
// writes it, with a build refused before its tools (its log is written all
// the same). /dev/fd/1 stands for /dev/stdout, which is the same link into
// /proc/self/fd: a fault would replace /dev/fd's target, in /proc, which
// no rename can, where as root it would replace the system's /dev/stdout.
enum class SarifTarget
{
    Nothing,
    RegularFile,
    LinkToFile,
    DanglingLink,
    Fifo,
    CharacterDevice,
    // The next three differ in what standard output is: a pipe reached by its name, the same pipe
    // through a link of the test's own, and a regular file that already has text in it.
    StandardOutput,
    LinkToStandardOutput,
    StdoutSentToAFile,
    ProcessSubstitution,
};
// Needed to keep the enum in the data table, as with the process channel above.
Q_DECLARE_METATYPE(SarifTarget)

void TestCli::sarifGoesWhereItsPathLeads_data()
{
    QTest::addColumn<SarifTarget>("target");
    QTest::newRow("nothing there") << SarifTarget::Nothing;
    QTest::newRow("a regular file") << SarifTarget::RegularFile;
    QTest::newRow("a link to a regular file") << SarifTarget::LinkToFile;
    QTest::newRow("a link to nothing") << SarifTarget::DanglingLink;
    QTest::newRow("a FIFO") << SarifTarget::Fifo;
    QTest::newRow("a character device") << SarifTarget::CharacterDevice;
    QTest::newRow("/dev/fd/1, a pipe") << SarifTarget::StandardOutput;
    QTest::newRow("a link to /proc/self/fd/1") << SarifTarget::LinkToStandardOutput;
    QTest::newRow("/dev/fd/1 sent to a file") << SarifTarget::StdoutSentToAFile;
    QTest::newRow(">(…)") << SarifTarget::ProcessSubstitution;
}

void TestCli::sarifGoesWhereItsPathLeads()
{
    QFETCH(SarifTarget, target);
    // A project that cannot be loaded ends the build at once, so each case costs one short run and
    // the log is the only thing written.
    QVERIFY(placeFile(projectFile(), "[]"));
    const QString reason = QStringLiteral("无法加载工程文件：") + projectFile() +
                           QStringLiteral("\n顶层不是 JSON 对象，而是数组");
    // The three names have fixed parts: at is where --sarif points, captured is what the shell
    // fills, and linked is what a link at the first one leads to.
    const QString at = root->filePath(QStringLiteral("at.sarif"));
    const QString captured = root->filePath(QStringLiteral("captured.txt"));
    const QString linked = root->filePath(QStringLiteral("target.sarif"));
    const QByteArray atName = QFile::encodeName(at);
    // "$0" is the program, "$1" the project, "$2" the --sarif path, "$3" the
    // file that a reader or a redirection fills.
    QString shell = QStringLiteral("\"$0\" build \"$1\" --sarif \"$2\"");
    QString sarifPath = at;
    QString logFile = at; // where the log can be read back
    struct stat before = {};
    switch (target) {
    case SarifTarget::Nothing:
        break;
    case SarifTarget::RegularFile:
        QVERIFY(placeFile(at, "old log\n"));
        break;
    case SarifTarget::LinkToFile:
        QVERIFY(placeFile(linked, "old log\n"));
        QVERIFY(QFile::link(linked, at));
        logFile = linked;
        break;
    case SarifTarget::DanglingLink:
        // The target does not exist yet. Writing through the link has to create it there and leave
        // the link standing.
        QVERIFY(QFile::link(linked, at));
        logFile = linked;
        break;
    case SarifTarget::Fifo:
        QCOMPARE(::mkfifo(atName.constData(), 0600), 0);
        // Opening a FIFO for writing waits for a reader, so cat starts first, in the background.
        // The status is saved because wait would replace $?, and the wait is needed so that cat
        // has written everything before the file is read.
        shell = QStringLiteral("cat \"$2\" > \"$3\" & ") + shell +
                QStringLiteral("; status=$?; wait; exit $status");
        logFile = captured;
        break;
    case SarifTarget::CharacterDevice:
        // A node of its own for the null device where this user may make one
        // (root): a fault then replaces that node, never the system's
        // /dev/null. Another user cannot replace /dev/null at all.
        if (::mknod(atName.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            if (::geteuid() == 0)
                QSKIP("cannot make a device node here, and /dev/null is not risked as root");
            // An ordinary user cannot replace the system's null device, so it can be used
            // directly.
            sarifPath = QStringLiteral("/dev/null");
        }
        // A null device keeps nothing, so there is no log to read back; this case checks the node
        // itself and that standard output stays empty.
        logFile.clear();
        break;
    case SarifTarget::StandardOutput:
        sarifPath = QStringLiteral("/dev/fd/1");
        logFile.clear();
        break;
    case SarifTarget::LinkToStandardOutput:
        QVERIFY(QFile::link(QStringLiteral("/proc/self/fd/1"), at));
        logFile.clear();
        break;
    case SarifTarget::StdoutSentToAFile:
        // Text that stands in the file before the program starts. It must survive, which it would
        // not if the program opened the file anew and cut it to nothing.
        QVERIFY(placeFile(captured, "printed before\n"));
        sarifPath = QStringLiteral("/dev/fd/1");
        shell += QStringLiteral(" >> \"$3\"");
        logFile = captured;
        break;
    case SarifTarget::ProcessSubstitution:
        // The shell replaces >(...) by a path of its own choosing. The wait on $! is for the cat
        // behind it, which may still be writing when the program has already ended.
        shell = QStringLiteral("\"$0\" build \"$1\" --sarif >(cat > \"$3\"); status=$?; "
                               "wait $!; exit $status");
        logFile = captured;
        // The path is known to the shell alone, so the comparison of the entry before and after
        // the run is left out for this case.
        sarifPath.clear();
        break;
    }
    const QByteArray pathName = QFile::encodeName(sarifPath);
    // lstat looks at the entry itself. With stat a link replaced by a regular file would pass
    // unnoticed, since both lead to a file.
    const bool existed = ::lstat(pathName.constData(), &before) == 0;

    QProcess process;
    process.setProcessEnvironment(noDisplayEnvironment());
    process.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), shell, cliProgram, projectFile(), sarifPath, captured});
    QVERIFY(process.waitForFinished(runTimeoutMs));
    const QByteArray out = process.readAllStandardOutput();
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), reason + QLatin1Char('\n'));
    QCOMPARE(process.exitCode(), 1);

    // What stood at the path is still there, as it was; a regular file
    // alone is replaced by a new one.
    if (!sarifPath.isEmpty()) {
        struct stat after = {};
        QCOMPARE(::lstat(pathName.constData(), &after), 0);
        if (existed) {
            QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            // Replacing a file by a new one changes its inode number, writing in place does not.
            // The number may thus change for a regular file and for nothing else, links included.
            QCOMPARE(after.st_ino != before.st_ino, target == SarifTarget::RegularFile);
            // The device number tells whether a node still stands for the same device; for other
            // kinds of entry it is the same before and after.
            QCOMPARE(after.st_rdev, before.st_rdev);
        } else {
            QVERIFY(S_ISREG(after.st_mode));
        }
    }

    QByteArray log;
    if (!logFile.isEmpty()) {
        QVERIFY(QFileInfo(logFile).isFile());
        log = readFile(logFile);
    } else if (target != SarifTarget::CharacterDevice) {
        // Where the path leads to standard output, the log is what the shell passed on.
        log = out;
    }
    if (target == SarifTarget::StdoutSentToAFile) {
        QVERIFY(log.startsWith("printed before\n"));
        // What is left after the earlier text has to be the log alone, or it would not parse.
        log.remove(0, int(qstrlen("printed before\n")));
    }
    if (target != SarifTarget::CharacterDevice) {
        // The whole text is parsed at once, so a progress line mixed into a log on standard output
        // would make this fail.
        const QJsonObject sarif = QJsonDocument::fromJson(log).object();
        QCOMPARE(sarif.value(QStringLiteral("version")).toString(), QStringLiteral("2.1.0"));
    } else {
        QVERIFY(out.isEmpty());
    }
}

void TestCli::unwritableSarifLogKeepsMakesExitCode_data()
{
    QTest::addColumn<QByteArray>("make");
    QTest::addColumn<int>("exitCode");
    // The exit code of make comes first: 2 stays 2, although the log has failed as well. A caller
    // can then still tell a broken build from a missing log.
    QTest::newRow("make failed") << QByteArray("echo 'main.c:1:1: error: broken' >&2; exit 2\n")
                                 << 2;
    // The build itself went well, but what CI asked for is missing.
    QTest::newRow("make succeeded") << QByteArray("echo made\n" + linksTheProgram) << 1;
}

// A log that cannot be written is said to have failed, and the exit code is
// still make's when make failed.
void TestCli::unwritableSarifLogKeepsMakesExitCode()
{
    QFETCH(QByteArray, make);
    QFETCH(int, exitCode);
    tool("cmake", "echo configured\n");
    tool("make", make);
    // The parent folder does not exist and is not created for the log, which makes writing fail
    // for root too.
    const QString log = root->filePath(QStringLiteral("no such folder/build.sarif"));

    const ProgramRun built =
        run({QStringLiteral("build"), projectFile(), QStringLiteral("--sarif"), log},
            standInEnvironment());
    QVERIFY(built.finished);
    QCOMPARE(built.exitCode, exitCode);
    // The text is checked up to the opening bracket; the system's reason that follows is left
    // open.
    QVERIFY2(
        built.err.contains(QStringLiteral("无法写入 SARIF 文件：") + log + QStringLiteral("（")),
        qPrintable(built.err));
}

// The log of a build whose problems fill the parser's whole budget with
// the characters that JSON writes longest (\u0001 is six bytes), every
// problem with a place, details and excerpt lines: far below the 2 GiB that
// a log can have, and a log that reads back whole.
void TestCli::largestSarifLogStaysWritable()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p/build"));
    // One such text becomes 4096 times 6, or 24576, bytes in the log.
    const QString worst(4096, QChar(1));
    // Feeds problems until the parser drops the first one, which shows that its budget is full.
    // The test needs no knowledge of how large that budget is.
    for (int i = 0; parser.droppedCount() == 0; ++i) {
        // The number in the file names makes each problem a different one, so repeats are not
        // merged and each takes its share of the budget. The include line and the three notes,
        // each with an excerpt line, fill the parts that belong to an error.
        QString unit = QStringLiteral("In file included from /p/%1.h:1,\n").arg(i) +
                       QStringLiteral("/p/%1.c:1:1: error: ").arg(i) + worst + QLatin1Char('\n');
        for (int line = 0; line < 3; ++line)
            unit += QStringLiteral("/p/%1.c:1:1: note: ").arg(i) + worst + QLatin1Char('\n') +
                    QStringLiteral("    ") + worst + QLatin1Char('\n');
        parser.feed(unit);
    }
    parser.finish(true, QString());
    const QByteArray log = sarifLog({QStringLiteral("1"), false, parser.problems(),
                                     parser.droppedCount(), QString(), QStringLiteral("/p")});
    // 256 MiB, an eighth of the 2 GiB named above. The failure message gives the actual size.
    QVERIFY2(log.size() < 256 * 1024 * 1024, qPrintable(QString::number(log.size())));
    const QJsonArray results = QJsonDocument::fromJson(log)
                                   .object()
                                   .value(QStringLiteral("runs"))
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("results"))
                                   .toArray();
    // Parsing the log and counting its results shows that it was not cut short. Dropped problems
    // are not among the results, so the count is compared with what the parser kept.
    QCOMPARE(results.size(), parser.problems().size());
}

void TestCli::toolOutputArrivesAsItIsPrinted_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QProcess::ProcessChannel>("channel");
    // Two steps by two streams give four rows, since each tool's two streams could be held back
    // separately.
    for (const char *step : {"cmake", "make"}) {
        QTest::addRow("%s, standard output", step)
            << QString::fromLatin1(step) << QProcess::StandardOutput;
        QTest::addRow("%s, standard error", step)
            << QString::fromLatin1(step) << QProcess::StandardError;
    }
}

void TestCli::toolOutputArrivesAsItIsPrinted()
{
    QFETCH(QString, step);
    QFETCH(QProcess::ProcessChannel, channel);
    // The signal from the test to the tool: the script waits until this file exists.
    const QString go = path(QStringLiteral("go"));
    const QByteArray redirect = channel == QProcess::StandardError ? " >&2" : "";
    // The tool goes on only once the test has seen its line, or gives up after
    // a bounded wait: a line that came only at the end fails the test.
    const QByteArray watched = "echo early-line" + redirect + "\n" + waitForFileScript(go) +
                               "echo late-line" + redirect + "\n";
    tool("cmake", step == QLatin1String("cmake") ? watched : "echo configured\n");
    tool("make", (step == QLatin1String("make") ? watched : "echo made\n") + linksTheProgram);

    QProcess cli;
    start(cli, {QStringLiteral("build"), projectFile()}, standInEnvironment());
    const QProcess::ProcessChannel other =
        channel == QProcess::StandardOutput ? QProcess::StandardError : QProcess::StandardOutput;
    QByteArray seen;
    QByteArray seenOnTheOther;
    // The macro evaluates its expression again and again, so each try adds the bytes that have
    // come since the last one. A line that arrives in pieces is still recognised.
    QTRY_VERIFY_WITH_TIMEOUT((seen += readChannel(cli, channel)).contains("early-line"), 20000);
    // The program is still running, the release has not been given, and the late line is missing:
    // the early line must have been passed on while the tool was at work.
    QCOMPARE(cli.state(), QProcess::Running);
    QVERIFY(!QFileInfo::exists(go));
    QVERIFY(!seen.contains("late-line"));
    QVERIFY(placeFile(go, ""));

    QVERIFY(cli.waitForFinished(20000));
    seen += readChannel(cli, channel);
    // The other stream is read once at the end, to show that the tool's lines stayed on the stream
    // they were written to.
    seenOnTheOther += readChannel(cli, other);
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    // Both lines follow each other directly, so nothing was lost or pushed between them on the
    // way.
    QVERIFY(seen.contains("early-line\nlate-line\n"));
    QVERIFY(!seenOnTheOther.contains("early-line"));
}

void TestCli::signalEndsTheWholeBuild_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("exitCode");
    for (const char *step : {"cmake", "make"}) {
        // The exit codes follow the shell's rule of 128 plus the signal's number: SIGINT is 2,
        // which gives 130, and SIGTERM is 15, which gives 143.
        QTest::addRow("SIGINT in %s", step) << int(SIGINT) << QString::fromLatin1(step) << 130;
        QTest::addRow("SIGTERM in %s", step) << int(SIGTERM) << QString::fromLatin1(step) << 143;
        QTest::addRow("SIGHUP in %s", step) << int(SIGHUP) << QString::fromLatin1(step) << 129;
        QTest::addRow("SIGQUIT in %s", step) << int(SIGQUIT) << QString::fromLatin1(step) << 131;
    }
}

void TestCli::signalEndsTheWholeBuild()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, step);
    QFETCH(int, exitCode);
    const QString pidFile = path(QStringLiteral("pids"));
    const QString makeRan = path(QStringLiteral("make-ran"));
    // The tool's own process and a grandchild that would outlive it.
    const QByteArray tree = processTreeScript(shellQuoted(pidFile), "echo waiting\nwait\n");
    tool("cmake", step == QLatin1String("cmake") ? tree : "echo configured\n");
    // make leaves its mark before anything else, so the file tells whether it was started at all,
    // even if it is stopped straight away.
    tool("make", ": > '" + QFile::encodeName(makeRan) + "'\n" +
                     (step == QLatin1String("make") ? tree : QByteArray()));

    QProcess cli;
    start(cli, {QStringLiteral("build"), projectFile()}, standInEnvironment());
    // The signal is sent only when both process numbers have been written. Sent earlier, it could
    // arrive before the tool or its child exists, and there would be nothing to check.
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(pidFile).isWritten(), 20000);
    const ProcessTree pids = readProcessTree(pidFile);
    // The signal goes to the program alone, unlike Ctrl+C in a terminal, which reaches the whole
    // foreground group. The tools can end only if the program sees to it.
    QVERIFY(::kill(pid_t(cli.processId()), signalNumber) == 0);

    QVERIFY(cli.waitForFinished(20000));
    // A normal exit: the program handles the signal, ends its tools, prints its last lines and
    // then returns the code itself, where an unhandled signal would show as a crash.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), exitCode);
    // Polled with a limit, because the system may take a moment to clear the processes away after
    // the program has gone.
    for (const pid_t pid : {pids.tool, pids.grandchild})
        QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(pid), 10000);
    QVERIFY(QString::fromUtf8(cli.readAllStandardError())
                .endsWith(QStringLiteral(
                    "⏹️ 编译已停止\n问题：0 个错误，0 个警告\n")));
    // A stop during the configure step must keep make from being started afterwards.
    QCOMPARE(QFileInfo::exists(makeRan), step == QLatin1String("make"));
}

void TestCli::outputFolderOutsideTheProjectIsRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("build") << QStringLiteral("build");
    QTest::newRow("generate") << QStringLiteral("generate");
    QTest::newRow("check") << QStringLiteral("check");
}

// A downloaded project whose output folder climbs out of it, to a folder
// that holds a tool named as the project: nothing is written, no tool runs,
// and the tool stays as it was.
void TestCli::outputFolderOutsideTheProjectIsRefused()
{
    QFETCH(QString, command);
    const QString outside = root->filePath(QStringLiteral("outside/bin"));
    const QString tool = outside + QStringLiteral("/demo");
    // The file stands exactly where the linker would write the project's program: the folder
    // climbs out of the project, and the name is the project's name.
    QVERIFY(placeFile(tool, "#!/bin/sh\necho the system's own tool\n"));
    QVERIFY(QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner));
    config->setOutputDir(QStringLiteral("../outside/bin"));
    saveProject();
    const QString ran = path(QStringLiteral("tool-ran"));
    this->tool("cmake", ": > '" + QFile::encodeName(ran) + "'\n");
    this->tool("make", ": > '" + QFile::encodeName(ran) + "'\n");

    const ProgramRun result = run({command, projectFile()}, standInEnvironment());
    // The same refusal carries check's code for trouble and the ordinary failure code of the other
    // two commands.
    QCOMPARE(result.exitCode, command == QLatin1String("check") ? 2 : 1);
    QVERIFY2(
        result.err.contains(QStringLiteral("输出目录在工程文件夹之外，为避免覆盖那里的文件已停止："
                                           "../outside/bin（") +
                            QFileInfo(outside).canonicalFilePath() + QStringLiteral("）")),
        qPrintable(result.err));
    QCOMPARE(readFile(tool), QByteArray("#!/bin/sh\necho the system's own tool\n"));
    QVERIFY(!QFileInfo::exists(cmakeFile()));
    QVERIFY(!QFileInfo::exists(buildDir()));
    QVERIFY(!QFileInfo::exists(ran));
}

void TestCli::signalDuringThePackageCheckTouchesNothing_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("build") << QStringLiteral("build");
    QTest::newRow("generate") << QStringLiteral("generate");
}

// A pkg-config that hangs: the stop is acted on at once, not at its time
// limit, it goes with its whole group, and the old build and the missing
// CMakeLists.txt stay as they were.
void TestCli::signalDuringThePackageCheckTouchesNothing()
{
    QFETCH(QString, command);
    // A package in the project makes the program ask pkg-config before it does anything else,
    // which is the step that is stopped here.
    config->addPackage(QStringLiteral("zlib"));
    saveProject();
    // The cache file marks the folder as an earlier build tree, which a build is allowed to empty.
    // The old object file below shows whether that happened too soon.
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeCache.txt"), "# cache\n"));
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeFiles/stale.o"), "object"));
    const QString pidFile = path(QStringLiteral("pids"));
    tool("pkg-config", processTreeScript(shellQuoted(pidFile)));
    tool("cmake", "echo configured\n");

    QProcess cli;
    start(cli, {command, projectFile()}, standInEnvironment());
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(pidFile).isWritten(), 20000);
    const ProcessTree pids = readProcessTree(pidFile);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(::kill(pid_t(cli.processId()), SIGTERM) == 0);
    QVERIFY(cli.waitForFinished(20000));
    // Half the limit of the package check: a program that merely waited for pkg-config to time out
    // would take twice as long and fail here.
    QVERIFY2(clock.elapsed() < pkgConfigTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // 128 plus 15, the same 143 as for a stop during cmake or make.
    QCOMPARE(cli.exitCode(), 128 + SIGTERM);
    for (const pid_t pid : {pids.tool, pids.grandchild})
        QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(pid), 10000);
    QCOMPARE(readFile(buildDir() + QStringLiteral("/CMakeFiles/stale.o")), QByteArray("object"));
    QVERIFY(!QFileInfo::exists(cmakeFile()));
}

void TestCli::closedOutputEndsTheWholeBuild()
{
    const QString pidFile = path(QStringLiteral("pids"));
    // Prints on, bounded, into an output that nobody reads any more.
    tool("cmake", "echo configured\n");
    // At most 400 rounds of 0.05 s, about 20 s in all, so the script ends by itself even if the
    // program fails to stop it.
    tool("make", processTreeScript(shellQuoted(pidFile),
                                   "i=0; while [ $i -lt 400 ]; do echo more; sleep 0.05; "
                                   "i=$((i+1)); done\n"));

    // As in `tarnwick-cli build PROJECT | head`: the reader goes after the
    // first line of make's output.
    QCOMPARE(pipedBuild(QStringLiteral("head -n 5 >/dev/null")), 128 + SIGPIPE);
    // The pipeline has ended with 141, which is 128 plus 13 for SIGPIPE. The process numbers are
    // read only now, and isWritten() makes sure that make had really started.
    const ProcessTree pids = readProcessTree(pidFile);
    QVERIFY(pids.isWritten());
    for (const pid_t pid : {pids.tool, pids.grandchild})
        QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(pid), 10000);
}

// The tools sleep on a clock that faketime runs sixty times as fast for the
// program and everything it starts: a configure of 40 s and a make of six
// minutes, past every limit the build ever had, pass in about seven seconds.
// A limit in the program would end them on the same fast clock.
void TestCli::noTimeLimitEndsTheTools()
{
    const QString faketime = QStandardPaths::findExecutable(QStringLiteral("faketime"));
    if (faketime.isEmpty()) {
        // Here too a missing tool fails the test in CI and skips it elsewhere.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("faketime must be installed for this test");
        QSKIP("faketime is not installed");
    }
    tool("cmake", "sleep 40\necho configure-done\n");
    tool("make", "sleep 360\n" + linksTheProgram + "echo make-done\n");

    QProcess process;
    QProcessEnvironment environment = standInEnvironment();
    // faketime's library comes before the sanitizer's in a sanitizer build,
    // which refuses to start unless told that the order is meant.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) +
                           QStringLiteral(":verify_asan_link_order=0"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root->path());
    process.start(faketime, {QStringLiteral("-f"), QStringLiteral("+0 x60"), cliProgram,
                             QStringLiteral("build"), projectFile()});
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    // This limit runs on the test's own clock, which faketime does not touch, since it is set up
    // only for the child and what that starts.
    const bool finished = process.waitForFinished(runTimeoutMs);
    if (!finished)
        process.kill();
    // Ends at once when the process has already finished. After a kill it collects the process, so
    // the output read below is complete and can be shown with the failure.
    process.waitForFinished(5000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(finished, qPrintable(out + err));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(out.contains(QStringLiteral("configure-done\n")), qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("make-done\n")), qPrintable(out + err));
    QVERIFY2(out.contains(QStringLiteral("✅ 编译成功！")), qPrintable(out + err));
}

void TestCli::signalEndsABuildWhoseReaderDoesNotRead_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// As in `tarnwick-cli build PROJECT | slow-reader` whose reader has stopped:
// the output pipe is full and make floods on, yet a stop signal ends the build,
// its tools and the program within the tools' grace.
void TestCli::signalEndsABuildWhoseReaderDoesNotRead()
{
    QFETCH(int, signalNumber);
    const QString pidFile = path(QStringLiteral("pids"));
    tool("cmake", "echo configured\n");
    tool("make", processTreeScript(shellQuoted(pidFile),
                                   "while :; do echo 'flood flood flood flood flood flood flood'; "
                                   "done\n"));
    // The reader holds the pipe open and never reads from it.
    const QString fifo = root->filePath(QStringLiteral("output"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    // Opening a FIFO for reading normally waits for a writer; O_NONBLOCK returns at once. While
    // this end stays open, the program meets a full pipe and not a broken one, so it gets no
    // SIGPIPE.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);

    QProcess cli;
    cli.setStandardOutputFile(fifo);
    start(cli, {QStringLiteral("build"), projectFile()}, standInEnvironment());
    // Waits until make has started, so that the signal meets a running flood and not the configure
    // step.
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(pidFile).isWritten(), 20000);
    const ProcessTree pids = readProcessTree(pidFile);
    // Time for the pipe to fill and the flood to pile up behind it.
    QTest::qWait(500);
    QVERIFY(::kill(pid_t(cli.processId()), signalNumber) == 0);

    // The result is kept and the reader closed before it is checked, because a failed check leaves
    // the function at once and would leave the descriptor open.
    const bool ended = cli.waitForFinished(10000);
    ::close(reader);
    QVERIFY2(ended, "the program did not act on the signal");
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // The code is that of the signal, although the output could not be delivered: the stop is the
    // reason for the end.
    QCOMPARE(cli.exitCode(), 128 + signalNumber);
    for (const pid_t pid : {pids.tool, pids.grandchild})
        QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(pid), 10000);
}

// A reader that takes nothing for a while, then everything: the oldest of the
// flood gives way to one line that counts it, and the end of the build, its
// last output and the result line, arrives whole.
void TestCli::slowReaderGetsTheEndOfAFlood()
{
    tool("cmake", "echo configured\n");
    // 10 MB in lines of 1000 bytes, more than twice what the queue keeps.
    tool("make", "head -c 10000000 /dev/zero | tr '\\0' y | fold -w 999\n"
                 "echo last-line\nmkdir -p ../bin && : > ../bin/demo\n");
    QByteArray out;
    // The reader sleeps for three seconds while the output piles up, then takes everything. The
    // status 0 shows that a slow reader does not turn a good build into a failed one.
    QCOMPARE(pipedBuild(QStringLiteral("{ sleep 3; cat; }"), &out), 0);
    QVERIFY2(out.endsWith("last-line\n\n📦 程序：" +
                          QFile::encodeName(path(QStringLiteral("bin/demo"))) + "\n✅ 编译成功！\n"),
             out.right(200).constData());
    // make prints a little over 10 MB, so less than 9 MB means that a good part was left out and
    // not just a few lines.
    QVERIFY(out.size() < 9 * 1000 * 1000);
    const int notice = out.indexOf("⚠️ 输出过长，已省略前面的 ");
    QVERIFY2(notice >= 0, "no line says what was left out");
    // The notice stands on a line of its own, and what follows it is whole lines.
    QVERIFY(notice == 0 || out.at(notice - 1) == '\n');
    // Everything after the notice has to start at the beginning of a line: 999 letters and their
    // line feed, the 1000 bytes of one folded line. A cut in the middle of a line would give fewer
    // letters here.
    const int afterNotice = out.indexOf('\n', notice) + 1;
    QCOMPARE(out.mid(afterNotice, 1000), QByteArray(999, 'y') + '\n');
}

// make -n prints what it would do and exits 0 with nothing built.
void TestCli::buildWithoutAProgramFails()
{
    QProcessEnvironment environment = noDisplayEnvironment();
    // make takes this option from its environment, so the program's own command line stays as it
    // is in any build.
    environment.insert(QStringLiteral("MAKEFLAGS"), QStringLiteral("-n"));
    const ProgramRun built = run({QStringLiteral("build"), projectFile()}, environment);
    QVERIFY2(built.finished, qPrintable(built.out + built.err));
    // The exit code of make is 0 here, so the failure comes from looking for the program
    // afterwards.
    QCOMPARE(built.exitCode, 1);
    QVERIFY2(built.err.contains(QStringLiteral("\n❌ 编译失败：没有生成程序 ") +
                                path(QStringLiteral("bin/demo")) + QLatin1Char('\n')),
             qPrintable(built.err));
    // Neither the success line nor the line that names the program may appear, as either would
    // tell the user that there is something to run.
    QVERIFY2(!built.out.contains(QStringLiteral("✅")), qPrintable(built.out));
    QVERIFY2(!built.out.contains(QStringLiteral("📦")), qPrintable(built.out));
}

// Runs the tests with a QCoreApplication and no GUI, so the test program needs a display as little
// as the program it tests. The moc file is included below because the class with Q_OBJECT is
// defined in this source file.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
