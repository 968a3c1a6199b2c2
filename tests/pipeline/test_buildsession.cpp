// One build session without a window or a command line: each behaviour of
// stand-in cmake and make against what the build comes to (its result, exit
// code and failure text), the lines it says in between and the problems it
// finds. The window and tarnwick-cli show exactly this, so their own tests
// check only how they show it.
#include "core/cmake/builtprogram.h"
#include "core/cmake/cmakegenerator.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/buildfolder.h"
#include "core/pipeline/buildpipeline.h"
#include "core/pipeline/buildverdict.h"
#include "core/pipeline/problemmodel.h"
#include "core/pipeline/toolinvocation.h"
#include "files.h"
#include "preparedpipeline.h"
#include "standintools.h"

#include <QDateTime>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace testsupport;

// Lets QVariant carry the enum, which addColumn() and QFETCH need for the "result" column. It has
// to stand at global scope, ahead of the first use with that type.
Q_DECLARE_METATYPE(BuildPipeline::Result)

namespace {

// Placeholders in the table: the project folder, the program the compile
// must leave.
const QString projectMark = QStringLiteral("{project}");
// inProject() puts the real paths in. The table cannot hold them itself: Qt Test calls the _data()
// function before init(), when neither the temporary folder nor the configuration exists.
const QString programMark = QStringLiteral("{program}");

// Takes the expected text from the production function, so the table does not repeat its wording;
// TestBuildTools::failureTexts() checks the wording itself. The time limit is left at its default,
// as the text for a failed start mentions no time.
QString cannotStart(const BuildTool &tool)
{
    ToolOutcome notStarted;
    notStarted.status = ToolOutcome::FailedToStart;
    return toolFailureText(tool, notStarted);
}

// Flattens the model for comparison: column 0, a space, column 1, " | ", column 2. A row becomes
// "错误 src/main.c:3:12 | ‘missing’ undeclared"; with nothing in column 1 two spaces meet, as in "错误
// | make 异常退出".
QStringList problemRows(const ProblemModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const auto text = [&model, row](int column) {
            return model.index(row, column).data().toString();
        };
        rows << text(0) + QLatin1Char(' ') + text(1) + QStringLiteral(" | ") + text(2);
    }
    return rows;
}

} // namespace

// Each row a shell script for cmake and for make (a null one: the tool is
// not installed), "❌" marking the failure lines among the messages.
class TestBuildSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toolBehavioursAndWhatTheyComeTo_data();
    void toolBehavioursAndWhatTheyComeTo();
    void aUsersBuildFolderIsRefusedUntouched_data();
    void aUsersBuildFolderIsRefusedUntouched();

private:
    // Takes the text by value because replace() changes it in place. The program's path comes from
    // the configuration as it is at the call, so {program} is build/hello by default and bin/hello
    // once the output folder "./bin" is set. Text without a mark comes back unchanged.
    QString inProject(QString text) const
    {
        return text.replace(projectMark, project->path())
            .replace(programMark, programPath(*config, project->path()));
    }

    std::unique_ptr<QTemporaryDir> project;
    std::unique_ptr<StandInTools> tools;
    std::unique_ptr<ProjectConfig> config;
    CMakeGenerator generator;
};

// Qt Test calls this before every row. If a QVERIFY here fails, the test function is not run for
// that row.
void TestBuildSession::init()
{
    project = std::make_unique<QTemporaryDir>();
    tools = std::make_unique<StandInTools>();
    QVERIFY(project->isValid() && tools->isValid());
    // No real tool can stand in for a missing one; the scripts use only what
    // the shell has built in.
    tools->putFirstOnPath(StandInTools::After::Nothing);
    config = std::make_unique<ProjectConfig>();
    config->setProjectName(QStringLiteral("hello"));
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), project->filePath(QStringLiteral("src/main.c")));
}

// Runs after a failed row too. Dropping the QTemporaryDir deletes the project folder, so a program
// or marker file from one row cannot satisfy the next.
void TestBuildSession::cleanup()
{
    config.reset();
    tools.reset();
    project.reset();
}

void TestBuildSession::toolBehavioursAndWhatTheyComeTo_data()
{
    QTest::addColumn<QByteArray>("cmake");
    QTest::addColumn<QByteArray>("make");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<bool>("oldProgram"); // an earlier build's program is there
    QTest::addColumn<BuildPipeline::Result>("result");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QString>("counts");

    // ":" does nothing and the redirection creates the empty file, so no program from PATH is
    // needed. The relative names work because the tools run in the build folder.
    const QByteArray configures = ": > CMakeCache.txt\n";
    const QByteArray links = ": > hello\n";
    const QString configuring = QStringLiteral("📋 正在配置 CMake...\n");
    const QString compiling = QStringLiteral("\n🔨 正在编译 Debug...\n");
    const QString built = QStringLiteral("\n📦 程序：") + programMark;
    const QString succeeded = QStringLiteral("✅ 编译成功！");
    const QString none = problemCountsText(0, 0);
    using Result = BuildPipeline::Result;

    QTest::newRow("builds its program")
        << configures << links << QString() << false << Result::Succeeded << 0 << QString()
        << QStringList{configuring, compiling, built, succeeded} << QStringList() << none;
    // The same warning from two compiles is one problem.
    const QByteArray warning =
        "echo '{project}/src/main.c:2:7: warning: unused variable ‘x’ [-Wunused-variable]' >&2\n";
    // The scripts print absolute paths, while the list shows them relative to the project:
    // {project}/src/main.c:2:7 becomes src/main.c:2:7. The tool's own output is not among the
    // messages, so those are the same as for a build without warnings.
    QTest::newRow("warnings, built")
        << configures << warning + warning + links << QString() << false << Result::Succeeded << 0
        << QString() << QStringList{configuring, compiling, built, succeeded}
        << QStringList{QStringLiteral(
               "警告 src/main.c:2:7 | unused variable ‘x’ [-Wunused-variable]")}
        << problemCountsText(0, 1);
    // make's exit code, 2, is passed on as the build's. In the failure line the first "❌" is the
    // test's mark for a message sent with failed set; the line break and the second "❌" belong to
    // the message itself.
    QTest::newRow("a compiler error")
        << configures
        << QByteArray("echo '{project}/src/main.c:3:12: error: ‘missing’ undeclared' >&2\nexit 2\n")
        << QString() << false << Result::MakeFailed << 2 << QStringLiteral("编译失败！错误代码：2")
        << QStringList{configuring, compiling, QStringLiteral("❌\n❌ 编译失败！错误代码：2")}
        << QStringList{QStringLiteral("错误 src/main.c:3:12 | ‘missing’ undeclared")}
        << problemCountsText(1, 0);
    // No tool's error recognised: make's own complaint is the error.
    const QString makeComplaint =
        QStringLiteral("make[2]: *** [CMakeFiles/hello.dir/build.make:76: hello] Error 1");
    // The path in make's complaint is relative to the build folder, so the problem is placed at
    // build/CMakeFiles/hello.dir/build.make:76. The whole line stays as its text.
    QTest::newRow("only make's complaint")
        << configures << QByteArray("echo '" + makeComplaint.toUtf8() + "' >&2\nexit 2\n")
        << QString() << false << Result::MakeFailed << 2 << QStringLiteral("编译失败！错误代码：2")
        << QStringList{configuring, compiling, QStringLiteral("❌\n❌ 编译失败！错误代码：2")}
        << QStringList{QStringLiteral("错误 build/CMakeFiles/hello.dir/build.make:76 | ") +
                       makeComplaint}
        << problemCountsText(1, 0);
    // A failed configure leaves nothing to build: make would only add a
    // misleading "No rule to make target".
    QTest::newRow("a failed configure")
        << QByteArray("echo 'CMake Error at CMakeLists.txt:40 (add_executable):' >&2\n"
                      "echo '  No SOURCES given to target: hello' >&2\nexit 1\n")
        << QByteArray("echo make ran > ../make-ran\n") << QString() << false
        << Result::ConfigureFailed << 1 << QStringLiteral("CMake 配置失败，错误代码：1")
        << QStringList{configuring, QStringLiteral("❌❌ CMake 配置失败，错误代码：1")}
        << QStringList{QStringLiteral("错误 CMakeLists.txt:40 | No SOURCES given to target: hello")}
        << problemCountsText(1, 0);
    // No tool said why: the build's own reason is the one error.
    QTest::newRow("no cmake") << QByteArray() << QByteArray("echo make ran > ../make-ran\n")
                              << QString() << false << Result::ToolFailed << 1
                              << cannotStart(cmakeTool)
                              << QStringList{configuring,
                                             QStringLiteral("❌❌ ") + cannotStart(cmakeTool)}
                              << QStringList{QStringLiteral("错误  | ") + cannotStart(cmakeTool)}
                              << problemCountsText(1, 0);
    // A default QByteArray is null, so the test writes no make script. There is no exit code to
    // pass on, and the build reports 1.
    QTest::newRow("no make") << configures << QByteArray() << QString() << false
                             << Result::ToolFailed << 1 << cannotStart(makeTool)
                             << QStringList{configuring, compiling,
                                            QStringLiteral("❌❌ ") + cannotStart(makeTool)}
                             << QStringList{QStringLiteral("错误  | ") + cannotStart(makeTool)}
                             << problemCountsText(1, 0);
    QTest::newRow("make crashes") << configures << QByteArray("kill -SEGV $$\n") << QString()
                                  << false << Result::ToolFailed << 1
                                  << QStringLiteral("make 异常退出")
                                  << QStringList{configuring, compiling,
                                                 QStringLiteral("❌❌ make 异常退出")}
                                  << QStringList{QStringLiteral("错误  | make 异常退出")}
                                  << problemCountsText(1, 0);
    // A crashed cmake has no exit code to judge by: make runs and decides.
    QTest::newRow("cmake crashes, make decides")
        << QByteArray("kill -SEGV $$\n") << QByteArray("exit 2\n") << QString() << false
        << Result::MakeFailed << 2 << QStringLiteral("编译失败！错误代码：2")
        << QStringList{configuring, QStringLiteral("❌❌ cmake 异常退出"), compiling,
                       QStringLiteral("❌\n❌ 编译失败！错误代码：2")}
        << QStringList{QStringLiteral("错误  | 编译失败！错误代码：2")} << problemCountsText(1, 0);
    // make's word alone is not enough: the program must be there, new.
    const QString noProgram = QStringLiteral("编译失败：没有生成程序 ") + programMark;
    const QStringList noProgramSaid{configuring, compiling, QStringLiteral("❌\n❌ ") + noProgram};
    const QStringList noProgramListed{QStringLiteral("错误  | ") + noProgram};
    QTest::newRow("make builds nothing")
        << configures << QByteArray("exit 0\n") << QString() << false << Result::NoProgram << 1
        << noProgram << noProgramSaid << noProgramListed << problemCountsText(1, 0);
    QTest::newRow("a folder in its place")
        << configures << QByteArray("/bin/mkdir hello\n") << QString() << false << Result::NoProgram
        << 1 << noProgram << noProgramSaid << noProgramListed << problemCountsText(1, 0);
    QTest::newRow("only an old program")
        << configures << QByteArray("exit 0\n") << QStringLiteral("./bin") << true
        << Result::NoProgram << 1 << noProgram << noProgramSaid << noProgramListed
        << problemCountsText(1, 0);
    // The redirection truncates the existing file, which renews its modification time. Same path
    // as in the row before, opposite verdict.
    QTest::newRow("linked anew over an old one")
        << configures << QByteArray(": > ../bin/hello\n") << QStringLiteral("./bin") << true
        << Result::Succeeded << 0 << QString()
        << QStringList{configuring, compiling, built, succeeded} << QStringList() << none;
}

void TestBuildSession::toolBehavioursAndWhatTheyComeTo()
{
    QFETCH(QByteArray, cmake);
    QFETCH(QByteArray, make);
    QFETCH(QString, outputDir);
    QFETCH(bool, oldProgram);
    QFETCH(BuildPipeline::Result, result);
    QFETCH(int, exitCode);
    QFETCH(QString, failure);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, problems);
    QFETCH(QString, counts);
    if (!cmake.isNull())
        QVERIFY(
            tools->write(QStringLiteral("cmake"), inProject(QString::fromUtf8(cmake)).toUtf8()));
    if (!make.isNull())
        QVERIFY(tools->write(QStringLiteral("make"), inProject(QString::fromUtf8(make)).toUtf8()));
    if (!outputDir.isEmpty())
        config->setOutputDir(outputDir);
    const QString program = programPath(*config, project->path());
    if (oldProgram) {
        QVERIFY(placeFile(program, "an earlier build's program"));
        QFile old(program);
        // A program, as the link leaves it: a file that is none is the user's.
        QVERIFY(old.setPermissions(old.permissions() | QFile::ExeOwner));
        QVERIFY(old.open(QIODevice::ReadWrite));
        // An hour back keeps the old program clearly apart from one made during the test, even
        // where file times are coarse.
        QVERIFY(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                QFileDevice::FileModificationTime));
        old.close();
        // The build that linked it remembered it.
        QVERIFY(QDir().mkpath(project->filePath(QStringLiteral("build"))));
        QVERIFY(recordBuiltProgram(project->filePath(QStringLiteral("build")), program));
    }

    BuildPipeline pipeline(config.get(), &generator);
    QStringList said;
    connect(&pipeline, &BuildPipeline::message, this, [&said](const QString &text, bool failed) {
        said << (failed ? QStringLiteral("❌") : QString()) + text;
    });
    // The problems are complete when the end is told.
    QString countsAtTheEnd;
    // Taken inside the slot, not after the loop: rows added to the model after finished() would be
    // missing from this text and fail the comparison below.
    connect(&pipeline, &BuildPipeline::finished, this, [&] {
        countsAtTheEnd = problemCountsText(pipeline.problems()->errorCount(),
                                           pipeline.problems()->warningCount());
    });
    QCOMPARE(prepareAndWait(pipeline, project->path()), BuildPipeline::Preparation::Ready);
    QEventLoop loop;
    connect(&pipeline, &BuildPipeline::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    pipeline.start(BuildMode::compile(QStringLiteral("Debug")));
    // A build that ended inside start() has already sent finished(), and a quit() before exec()
    // has no effect, so exec() would then wait for the timer. After 60 seconds the timer ends the
    // wait for a hung build, and the check below fails.
    if (pipeline.isRunning())
        loop.exec();
    QVERIFY(!pipeline.isRunning());

    QCOMPARE(pipeline.result(), result);
    const BuildVerdict verdict = verdictOf(pipeline);
    QCOMPARE(verdict.exitCode, exitCode);
    QCOMPARE(verdict.failure, inProject(failure));
    QStringList expectedMessages;
    for (const QString &line : messages)
        expectedMessages << inProject(line);
    QCOMPARE(said, expectedMessages);
    QStringList expectedProblems;
    for (const QString &row : problems)
        expectedProblems << inProject(row);
    QCOMPARE(problemRows(*pipeline.problems()), expectedProblems);
    QCOMPARE(countsAtTheEnd, counts);
    // Just the rows whose make must not run write this file, as ../make-ran seen from the build
    // folder.
    QVERIFY(!QFileInfo::exists(project->filePath(QStringLiteral("make-ran"))));
}

// In the second row the folder behind the link has a CMakeCache.txt, so its contents alone would
// make it a build tree; the link is what must cause the refusal.
void TestBuildSession::aUsersBuildFolderIsRefusedUntouched_data()
{
    QTest::addColumn<bool>("symlink");
    QTest::newRow("a user's file") << false;
    QTest::newRow("a link to a build tree") << true;
}

// A build folder that holds the user's files stops the build before
// anything is touched: no CMakeLists.txt, no tool, the files kept.
void TestBuildSession::aUsersBuildFolderIsRefusedUntouched()
{
    QFETCH(bool, symlink);
    const QString ran = project->filePath(QStringLiteral("tool-ran"));
    // Both tools would leave the same marker, at an absolute path, so it shows a run of either
    // from whatever folder.
    QVERIFY(tools->write(QStringLiteral("cmake"), ": > " + shellQuoted(ran) + "\n"));
    QVERIFY(tools->write(QStringLiteral("make"), ": > " + shellQuoted(ran) + "\n"));
    const QString buildDirectory = project->filePath(QStringLiteral("build"));
    QString notes = buildDirectory + QStringLiteral("/notes.txt");
    if (symlink) {
        const QString elsewhere = project->filePath(QStringLiteral("shared build"));
        // In the link row the file to be kept is the cache behind the link, not one in build
        // itself.
        notes = elsewhere + QStringLiteral("/CMakeCache.txt");
        QVERIFY(placeFile(notes, "mine\n"));
        QVERIFY(QFile::link(elsewhere, buildDirectory));
    }
    // Creates build along with the file in the plain row. In the link row it writes the same
    // content to the same file again.
    QVERIFY(placeFile(notes, "mine\n"));
    BuildPipeline pipeline(config.get(), &generator);
    // The refusal is told through refusalReason() and preparationFailure(); not one message may be
    // sent.
    int said = 0;
    connect(&pipeline, &BuildPipeline::message, this, [&said] { ++said; });
    QCOMPARE(prepareAndWait(pipeline, project->path()), BuildPipeline::Preparation::Refused);
    QCOMPARE(pipeline.refusalReason(), BuildPipeline::Refusal::UsersBuildFolder);
    QCOMPARE(pipeline.preparationFailure(),
             buildFolderFailureText(BuildFolderReset::Refused, pipeline.buildDirectory()));
    QCOMPARE(said, 0);
    QCOMPARE(readFile(notes), QByteArray("mine\n"));
    QVERIFY(!QFileInfo::exists(pipeline.cmakeFilePath()));
    QVERIFY(!QFileInfo::exists(ran));
    QCOMPARE(QFileInfo(buildDirectory).isSymLink(), symlink);
    QCOMPARE(pipeline.problems()->rowCount(), 0);
}

QTEST_GUILESS_MAIN(TestBuildSession)
#include "test_buildsession.moc"
