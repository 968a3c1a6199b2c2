// tarnwick-cli run as it ships: builds when the program is stale and not when
// it is fresh, passes standard input, output and error through, exits with the
// program's code or 128 + its signal, passes SIGINT and SIGTERM on to the
// program's group, and takes the arguments after "--" in place of the stored
// ones.
#include "core/pipeline/argumentsplit.h"

#include "environment.h"
#include "files.h"
#include "runprograms.h"
#include "standintools.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace testsupport;

namespace {

// What one run of the command left behind. The exit code stays -1 when the command did not start,
// ran out of time or itself died from a signal, so it matches none of the codes the tests expect.
struct Ran
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Each test writes a small C project with writeProject() into the folder init() made for it,
// starts the real command on it and compares exit code, output and error text.
class TestCliRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void exitCodes_data();
    void exitCodes();
    void argumentsAfterTheSeparatorArriveExactly();
    void standardInputPassesThrough();
    void staleProgramIsBuiltFirstAndAFreshOneIsNot();
    void anotherBuildTypeIsBuiltFirst();
    void signalsReachTheProgramsGroup_data();
    void signalsReachTheProgramsGroup();
    void separatorOnlyForRun();

private:
    // Gives the path of app.json, or an empty string when the source file could not be written.
    // Entries of extra go into the project's JSON.
    QString writeProject(const QByteArray &source, const QJsonObject &extra = {});
    Ran run(const QStringList &arguments, const QByteArray &input = QByteArray());

    // Replaced by init() before each test function and each data row, which also deletes the
    // folder of the one before.
    std::unique_ptr<QTemporaryDir> project;
    // A member, so that what initTestCase() sets up through it lasts for all tests and not just
    // for that function.
    ScopedEnvironment environment;
};

void TestCliRun::initTestCase()
{
    clearSanitizerSettings(environment);
}

void TestCliRun::init()
{
    // The spaces in the folder name are wanted: the project file, the source and the output folder
    // all have paths that break if they are split at spaces.
    project = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                              QStringLiteral("/tarnwick cli run XXXXXX"));
    QVERIFY(project->isValid());
}

QString TestCliRun::writeProject(const QByteArray &source, const QJsonObject &extra)
{
    const QString sourcePath = project->filePath(QStringLiteral("main.c"));
    if (!writeFile(sourcePath, source))
        return QString();
    QJsonObject json{
        {QStringLiteral("projectName"), QStringLiteral("app")},
        {QStringLiteral("compilerPath"), QStringLiteral("gcc")},
        {QStringLiteral("outputDir"), QStringLiteral("./build")},
        {QStringLiteral("virtualDirs"),
         QJsonObject{{QStringLiteral("src"), dirEntry(QStringLiteral("src"), {sourcePath})}}}};
    // Inserted after the defaults, so a key in extra replaces the default of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json.insert(it.key(), it.value());
    return writeJson(project->filePath(QStringLiteral("app.json")), json);
}

Ran TestCliRun::run(const QStringList &arguments, const QByteArray &input)
{
    QProcess cli;
    cli.start(QStringLiteral(TARNWICK_CLI), arguments);
    Ran ran;
    if (!cli.waitForStarted(10000))
        return ran;
    cli.write(input);
    // Takes effect once the input is written. A program that reads until the end of its input
    // would otherwise wait until the time limit.
    cli.closeWriteChannel();
    // Three minutes, because a run may include a whole build. On a timeout the killed process is
    // waited for before its QProcess goes away.
    if (!cli.waitForFinished(180000)) {
        cli.kill();
        cli.waitForFinished();
        return ran;
    }
    // QProcess gives a meaningful exit code for a normal exit alone. A crash of the program
    // arrives as a normal exit of the command with 128 + signal, a crash of the command itself as
    // -1.
    ran.exitCode = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
    ran.out = cli.readAllStandardOutput();
    ran.err = cli.readAllStandardError();
    return ran;
}

void TestCliRun::exitCodes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("runner");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("success") << "0" << QStringList() << "" << 0 << "";
    QTest::newRow("the program's own code") << "3" << QStringList() << "" << 3 << "";
    QTest::newRow("given arguments replace the stored")
        << "3" << QStringList{"--", "5"} << "" << 5 << "";
    // An empty list after "--" still replaces the stored "3", so the program gets no argument and
    // ends with 0.
    QTest::newRow("nothing after the separator") << "3" << QStringList{"--"} << "" << 0 << "";
    // With SIGSEGV being 11 the expected code is 139.
    QTest::newRow("SIGSEGV") << "crash" << QStringList() << "" << 128 + SIGSEGV
                             << "💥 程序崩溃：SIGSEGV（信号 11，段错误）";
    QTest::newRow("missing runner")
        << "" << QStringList() << "no-such-emulator -x" << 127 << "❌ 无法启动 no-such-emulator：";
    QTest::newRow("unclosed quote")
        << "'3" << QStringList() << "" << 1 << "运行参数有误：引号没有闭合";
}

void TestCliRun::exitCodes()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, given);
    QFETCH(QString, runner);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    QJsonObject extra{{QStringLiteral("runArguments"), stored}};
    // Without a runner the key is left out of the project file altogether.
    if (!runner.isEmpty())
        extra.insert(QStringLiteral("runner"), runner);
    const QString projectFile = writeProject(endsAsToldSource, extra);
    QVERIFY(!projectFile.isEmpty());
    const Ran ran = run(QStringList{QStringLiteral("run"), projectFile} + given);
    QCOMPARE(ran.exitCode, exitCode);
    // Build output and the command's own messages must not mix with the program's standard output,
    // which is empty here.
    QCOMPARE(ran.out, QByteArray());
    // An empty text is contained in any other, so rows without a message check just the code and
    // the empty output.
    QVERIFY2(QString::fromUtf8(ran.err).contains(said), ran.err.constData());
}

void TestCliRun::argumentsAfterTheSeparatorArriveExactly()
{
    const QString projectFile = writeProject(printArgsSource, {{"runArguments", "stored"}});
    // Two words, a command substitution, a shell separator, an option the command itself knows and
    // an empty string: each has to come out as one argument, unread by a shell or by the command.
    const Ran ran = run({QStringLiteral("run"), projectFile, QStringLiteral("--"),
                         QStringLiteral("two words"), QStringLiteral("$(touch pwned)"),
                         QStringLiteral(";"), QStringLiteral("--type"), QString()});
    QCOMPARE(ran.exitCode, 0);
    QCOMPARE(ran.out, QByteArray("[two words]\n[$(touch pwned)]\n[;]\n[--type]\n[]\n"));
    // This file would stand in the project folder if a shell working there had carried out the
    // substitution.
    QVERIFY(!QFileInfo::exists(project->filePath(QStringLiteral("pwned"))));
}

// The program reads the command's own standard input; its standard output
// holds only what it printed, the build's output went to standard error.
void TestCliRun::standardInputPassesThrough()
{
    const QString projectFile = writeProject(echoLinesSource);
    const Ran ran = run({QStringLiteral("run"), projectFile}, "one\n第二\n");
    QCOMPARE(ran.exitCode, 0);
    QCOMPARE(QString::fromUtf8(ran.out), QStringLiteral("ready\ngot: one\ngot: 第二\neof\n"));
    QVERIFY(ran.err.contains("✅ 编译成功！"));
}

void TestCliRun::staleProgramIsBuiltFirstAndAFreshOneIsNot()
{
    const QString projectFile = writeProject(printArgsSource);
    Ran ran = run({QStringLiteral("run"), projectFile, QStringLiteral("--"), QStringLiteral("a")});
    QCOMPARE(ran.exitCode, 0);
    QVERIFY2(ran.err.startsWith(QStringLiteral("先编译 Debug：还没有编译出程序\n").toUtf8()),
             ran.err.constData());
    QCOMPARE(ran.out, QByteArray("[a]\n"));
    ran = run({QStringLiteral("run"), projectFile, QStringLiteral("--"), QStringLiteral("b")});
    QCOMPARE(ran.exitCode, 0);
    // Silence on standard error means that nothing was built; the new argument in the output shows
    // that the program did run.
    QCOMPARE(ran.err, QByteArray());
    QCOMPARE(ran.out, QByteArray("[b]\n"));
}

void TestCliRun::anotherBuildTypeIsBuiltFirst()
{
    const QString projectFile = writeProject(printArgsSource);
    QCOMPARE(run({QStringLiteral("run"), projectFile}).exitCode, 0);
    Ran ran = run(
        {QStringLiteral("run"), projectFile, QStringLiteral("--type"), QStringLiteral("release")});
    QCOMPARE(ran.exitCode, 0);
    QVERIFY2(ran.err.startsWith(QStringLiteral("先编译 Release：程序不是 Release 版本\n").toUtf8()),
             ran.err.constData());
    // The type was given as "release" before and is "Release" now. Both name the same build, so
    // the program counts as fresh.
    ran = run(
        {QStringLiteral("run"), projectFile, QStringLiteral("--type"), QStringLiteral("Release")});
    QCOMPARE(ran.err, QByteArray());
}

void TestCliRun::signalsReachTheProgramsGroup_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestCliRun::signalsReachTheProgramsGroup()
{
    QFETCH(int, signalNumber);
    const QString ids = project->filePath(QStringLiteral("ids"));
    // The program writes its process numbers to the file named by its argument. That path contains
    // spaces, hence the quoting.
    const QString projectFile =
        writeProject(forkAndSleepSource, {{"runArguments", quotedForShell(ids)}});
    QProcess cli;
    cli.start(QStringLiteral(TARNWICK_CLI), {QStringLiteral("run"), projectFile});
    QVERIFY(cli.waitForStarted(10000));
    // Covers the build and the start of the program. A signal sent earlier would hit the build and
    // not the running program.
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(ids).isWritten(), 180000);
    const ProcessTree tree = readProcessTree(ids);
    ::kill(pid_t(cli.processId()), signalNumber);
    QVERIFY(cli.waitForFinished(20000));
    // 143 for SIGTERM (15) and 130 for SIGINT (2).
    QCOMPARE(cli.exitCode(), 128 + signalNumber);
    // The program must be gone by the time the command exits; its grandchild, reached through the
    // process group, gets up to ten seconds.
    QVERIFY(processHasEnded(tree.tool));
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.grandchild), 10000);
    QCOMPARE(cli.readAllStandardOutput(), QByteArray("sleeping\n"));
}

void TestCliRun::separatorOnlyForRun()
{
    const QString projectFile = writeProject(printArgsSource);
    const Ran ran =
        run({QStringLiteral("build"), projectFile, QStringLiteral("--"), QStringLiteral("x")});
    // A wrong call gives 2, unlike the 1 for stored arguments that cannot be split.
    QCOMPARE(ran.exitCode, 2);
    QVERIFY(QString::fromUtf8(ran.err).contains(QStringLiteral("-- 之后的程序参数只用于 run")));
}

QTEST_GUILESS_MAIN(TestCliRun)
#include "test_clirun.moc"
