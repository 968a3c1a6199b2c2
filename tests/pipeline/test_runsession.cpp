// Running the built program: its arguments split as a shell splits them but
// never run by one, its input, how it ended, its whole process group ended
// by a stop, a runner for a program of another machine, and whether the last
// built program is fresh enough to run.
#include "core/model/projectconfig.h"
#include "core/pipeline/argumentsplit.h"
#include "core/pipeline/programfreshness.h"
#include "core/pipeline/runnerproposal.h"
#include "core/pipeline/runsession.h"

#include "environment.h"
#include "files.h"
#include "runprograms.h"
#include "standintools.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <utime.h>

using namespace testsupport;

// Works on the parts below the window: word splitting and quoting are checked as plain functions,
// then small compiled programs are run through RunSession, and at last the freshness check is
// tried on a made-up project. A session tells its output and its end by signals, so these tests
// connect first, start, and then let the event loop turn. The compiled programs share one folder
// for the whole test object.
class TestRunSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void splitWords_data();
    void splitWords();
    void quotedWordsReadBackUnchanged();

    void argumentsArriveExactly();
    void typedLinesReachTheProgram();
    void endIsTold_data();
    void endIsTold();
    void stopEndsTheWholeGroup();
    void forwardedSignalEndsTheProgram();
    void runnerRunsAProgramOfAnotherMachine();

    void proposedRunner_data();
    void proposedRunner();
    void compilerTellsItsTarget();

    void freshness_data();
    void freshness();

private:
    // Compiles into the shared folder and returns the path. The name alone decides whether a
    // compile is needed, so one name must stand for one source and one set of flags.
    QString program(const char *name, const QByteArray &source, const QStringList &flags = {});
    struct Ran
    {
        QString output;
        RunEnd end;
    };
    // Starts the command and waits for its end, so it suits only programs that end without input
    // or a stop.
    Ran run(const RunCommand &command, int timeoutMs = 30000);

    // Lives as long as the test object, so files of one test are still there in the next. Tests
    // that write process ids therefore use different names, stop.ids and signal.ids.
    QTemporaryDir work;
    ScopedEnvironment environment;
};

void TestRunSession::initTestCase()
{
    QVERIFY(work.isValid());
    // The setting is made once and holds for all tests here, as the environment is a member and
    // not a local.
    clearSanitizerSettings(environment);
}

QString TestRunSession::program(const char *name, const QByteArray &source,
                                const QStringList &flags)
{
    const QString path = work.filePath(QLatin1String(name));
    // An existing file is taken as it is. A failed compile only warns: the returned path then
    // names no program, and the test that runs it fails with the compiler's message above it.
    if (!QFileInfo::exists(path)) {
        const QString failure = compileProgram(path, source, flags);
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
    }
    return path;
}

TestRunSession::Ran TestRunSession::run(const RunCommand &command, int timeoutMs)
{
    RunSession session;
    QString output;
    connect(&session, &RunSession::output, this,
            [&output](const QString &text) { output += text; });
    // The spy is made before the start, so the end of a very short program cannot slip past it.
    QSignalSpy finished(&session, &RunSession::finished);
    session.start(command);
    // wait() turns the event loop, which also brings the output in. A timeout only warns, and the
    // caller's comparisons then see the output and end known so far.
    if (!finished.wait(timeoutMs))
        qWarning("the program did not end in time");
    return {output, session.end()};
}

void TestRunSession::splitWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("ok");
    // clang-format off
    QTest::newRow("blanks") << "  a \tb\n c  " << QStringList{"a", "b", "c"} << true;
    // Blanks alone are valid and give no words, unlike a pair of quotes, which gives an empty one.
    QTest::newRow("nothing") << "   " << QStringList{} << true;
    QTest::newRow("spaces in double quotes") << "\"two words\" x" << QStringList{"two words", "x"} << true;
    QTest::newRow("spaces in single quotes") << "'a  b'" << QStringList{"a  b"} << true;
    // Quoted and unquoted pieces without a blank between them form one word: pre, fix and ed
    // become prefixed.
    QTest::newRow("quotes inside a word") << "pre\"fix\"'ed'" << QStringList{"prefixed"} << true;
    QTest::newRow("empty words") << "\"\" ''" << QStringList{"", ""} << true;
    QTest::newRow("backslash keeps a space") << "a\\ b" << QStringList{"a b"} << true;
    QTest::newRow("backslash keeps a quote") << "\\\"x\\'" << QStringList{"\"x'"} << true;
    // Inside single quotes a backslash is an ordinary character, so it stays in the word.
    QTest::newRow("backslash in single quotes") << "'a\\b'" << QStringList{"a\\b"} << true;
    // Inside double quotes the backslash goes before a quote, a backslash and a dollar sign, but
    // stays before the letter a, as in a shell.
    QTest::newRow("escapes in double quotes") << "\"\\\" \\\\ \\$ \\a\"" << QStringList{"\" \\ $ \\a"} << true;
    QTest::newRow("other quote inside") << "\"it's\" 'say \"hi\"'" << QStringList{"it's", "say \"hi\""} << true;
    // Only blanks separate words. Even the text $(rm -rf x) is cut at its blanks into three words,
    // which shows that nothing here is run.
    QTest::newRow("shell syntax is text") << "a;b | c $(rm -rf x) `id` > f &" << QStringList{"a;b", "|", "c", "$(rm", "-rf", "x)", "`id`", ">", "f", "&"} << true;
    QTest::newRow("no variables or globs") << "$HOME *.c ~" << QStringList{"$HOME", "*.c", "~"} << true;
    QTest::newRow("Chinese") << "名字 \"两 个\"" << QStringList{"名字", "两 个"} << true;
    // A backslash before a line break removes both, so the two letters join into one word.
    QTest::newRow("line continuation") << "a\\\nb" << QStringList{"ab"} << true;
    QTest::newRow("unclosed single quote") << "a 'b c" << QStringList{} << false;
    QTest::newRow("unclosed double quote") << "\"a" << QStringList{} << false;
    // The last quote is escaped and belongs to the word, so the opening quote is never closed.
    QTest::newRow("escaped closing quote") << "\"a\\\"" << QStringList{} << false;
    // A backslash with nothing after it is an error, not a literal backslash.
    QTest::newRow("trailing backslash") << "a\\" << QStringList{} << false;
    // clang-format on
}

void TestRunSession::splitWords()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QFETCH(bool, ok);
    // The leading :: is needed: inside the class the plain name means the test slot, not the
    // function under test.
    const SplitWords split = ::splitWords(text);
    QCOMPARE(split.ok(), ok);
    // Words are compared only for valid text. For an error the row's empty list is not used, but a
    // message must be there for the user.
    if (ok)
        QCOMPARE(split.words, words);
    else
        QVERIFY(!split.error.isEmpty());
}

// A word quoted for a shell comes back from a real one exactly, whatever it
// holds.
void TestRunSession::quotedWordsReadBackUnchanged()
{
    // The empty word must come back as an empty argument and not vanish, and the last word is
    // itself the usual way to write a quote inside single quotes.
    const QStringList words = {QStringLiteral("it's"), QStringLiteral("$(id) `id` $HOME"),
                               QStringLiteral("a;b|c"), QString(), QStringLiteral("'\\''")};
    // printf repeats its format for each argument, so every word ends up between < and > on its
    // own line and a lost or extra blank is visible.
    QString script = QStringLiteral("printf '<%s>\\n'");
    for (const QString &word : words)
        script += QLatin1Char(' ') + ::quotedForShell(word);
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    QVERIFY(shell.waitForFinished(10000));
    QString expected;
    for (const QString &word : words)
        expected += QLatin1Char('<') + word + QStringLiteral(">\n");
    QCOMPARE(QString::fromUtf8(shell.readAllStandardOutput()), expected);
}

void TestRunSession::argumentsArriveExactly()
{
    RunCommand command;
    command.program = program("printargs", printArgsSource);
    command.workingDirectory = work.path();
    // Split in the same way as the user's text, giving seven words, the empty one and the Chinese
    // one included.
    const SplitWords split =
        ::splitWords(QStringLiteral("plain 'two words' \"a;b\" '$(touch pwned)' '|' \"\" 引号"));
    QVERIFY(split.ok());
    command.arguments = split.words;
    const Ran ran = run(command);
    QCOMPARE(ran.output, QStringLiteral("[plain]\n[two words]\n[a;b]\n[$(touch pwned)]\n[|]\n[]\n"
                                        "[引号]\n"));
    QCOMPARE(ran.end.kind, RunEnd::Exited);
    // The program ran in this folder, so a touch by a shell would have left the file here.
    QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("pwned"))));
}

void TestRunSession::typedLinesReachTheProgram()
{
    RunSession session;
    QString output;
    connect(&session, &RunSession::output, this,
            [&output](const QString &text) { output += text; });
    QSignalSpy finished(&session, &RunSession::finished);
    session.start({program("echolines", echoLinesSource), {}, {}, work.path(), work.path()});
    // The first line is sent only after the program has said that it reads.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains(QStringLiteral("ready")), 20000);
    session.sendLine(QStringLiteral("第一行"));
    // Waiting for each answer before the next line fixes the order of input and output, which the
    // comparison at the end needs.
    QTRY_VERIFY_WITH_TIMEOUT(output.contains(QStringLiteral("got: 第一行\n")), 20000);
    session.sendLine(QStringLiteral("two"));
    QTRY_VERIFY_WITH_TIMEOUT(output.contains(QStringLiteral("got: two\n")), 20000);
    // Two lines read and still no end: the program goes on until its input is closed.
    QVERIFY(finished.isEmpty());
    QVERIFY(session.isInputOpen());
    // Closing the input gives the program its end of file. It then prints "eof" and exits with 0,
    // with no signal involved.
    session.closeInput();
    QVERIFY(!session.isInputOpen());
    QVERIFY(finished.wait(20000));
    // The typed lines stand where a terminal echoes them.
    QCOMPARE(output, QStringLiteral("ready\n第一行\ngot: 第一行\ntwo\ngot: two\neof\n"));
    QCOMPARE(session.end().exitCode, 0);
}

void TestRunSession::endIsTold_data()
{
    QTest::addColumn<QString>("programName");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("runner");
    // The enum travels as an int, so that it needs no registration as a type for test data.
    QTest::addColumn<int>("kind");
    // What runExitStatus() makes of the end, not the raw exit code: a signal counts as 128 plus
    // its number, a failed start as 127.
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("success") << "endsastold" << QStringList{"0"} << "" << int(RunEnd::Exited) << 0 << "✅ 程序已退出，退出码：0";
    QTest::newRow("exit 3") << "endsastold" << QStringList{"3"} << "" << int(RunEnd::Exited) << 3 << "❌ 程序已退出，退出码：3";
    // 139 is 128 + 11, the number of SIGSEGV.
    QTest::newRow("SIGSEGV") << "endsastold" << QStringList{"crash"} << "" << int(RunEnd::Signalled) << 139 << "💥 程序崩溃：SIGSEGV（信号 11，段错误）";
    QTest::newRow("missing program") << "nosuchprogram" << QStringList{} << "" << int(RunEnd::NotStarted) << 127 << "❌ 无法启动 ";
    // The message names the runner and not the program, since the runner is what could not be
    // started. The program itself exists in this row.
    QTest::newRow("missing runner") << "endsastold" << QStringList{} << "no-such-emulator -x" << int(RunEnd::NotStarted) << 127 << "❌ 无法启动 no-such-emulator：";
    QTest::newRow("program of another machine") << "aarch64" << QStringList{} << "" << int(RunEnd::NotStarted) << 127 << "❌ 无法启动 ";
    // clang-format on
}

void TestRunSession::endIsTold()
{
    QFETCH(QString, programName);
    QFETCH(QStringList, arguments);
    QFETCH(QString, runner);
    QFETCH(int, kind);
    QFETCH(int, exitStatus);
    QFETCH(QString, text);
    RunCommand command;
    // "endsastold" is compiled once and used again, "aarch64" is built by the cross compiler
    // below, and another name becomes a path where nothing was built.
    if (programName == QLatin1String("endsastold"))
        command.program = program("endsastold", endsAsToldSource);
    else if (programName == QLatin1String("aarch64"))
        command.program = work.filePath(QStringLiteral("printargs-aarch64"));
    else
        command.program = work.filePath(programName);
    // compileProgram() returns the failure as text, empty on success. Comparing it with an empty
    // string puts the compiler's message into the test's output.
    if (programName == QLatin1String("aarch64"))
        QCOMPARE(compileProgram(command.program, printArgsSource, {},
                                QStringLiteral("aarch64-linux-gnu-gcc")),
                 QString());
    command.arguments = arguments;
    // An empty runner text splits into no words, which means that the program is started directly.
    command.runner = ::splitWords(runner).words;
    command.workingDirectory = work.path();
    const Ran ran = run(command);
    QCOMPARE(int(ran.end.kind), kind);
    QCOMPARE(runExitStatus(ran.end), exitStatus);
    QVERIFY2(runEndText(ran.end).startsWith(text), qPrintable(runEndText(ran.end)));
    // The two answers must agree: a run is a failure exactly when its exit status is not 0.
    QCOMPARE(isRunFailure(ran.end), exitStatus != 0);
    // Only a program the system cannot run itself asks for a runner.
    const bool foreign = programName == QLatin1String("aarch64");
    QCOMPARE(ran.end.wrongFormat, foreign);
    QCOMPARE(runEndText(ran.end).contains(QStringLiteral("运行方式")), foreign);
    // A start that failed has no exit code to explain it, so the reason must be given.
    if (kind == RunEnd::NotStarted)
        QVERIFY(!ran.end.reason.isEmpty());
}

void TestRunSession::stopEndsTheWholeGroup()
{
    const QString ids = work.filePath(QStringLiteral("stop.ids"));
    RunSession session;
    QSignalSpy finished(&session, &RunSession::finished);
    session.start({program("forksleep", forkAndSleepSource), {ids}, {}, work.path(), work.path()});
    // Both ids must be written before the stop, or there would be no grandchild to look for.
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(ids).isWritten(), 20000);
    const ProcessTree tree = readProcessTree(ids);
    session.stop();
    QVERIFY(finished.wait(20000));
    QCOMPARE(session.end().kind, RunEnd::Stopped);
    QCOMPARE(runEndText(session.end()), QStringLiteral("⏹️ 程序已停止"));
    // Checked without waiting: once the session has told the end, its own process is gone. The
    // grandchild is not the session's own child, so its end may come a little later and is polled
    // for.
    QVERIFY(processHasEnded(tree.tool));
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.grandchild), 10000);
}

// The command line's Ctrl+C: the program ends by it, and says so.
void TestRunSession::forwardedSignalEndsTheProgram()
{
    const QString ids = work.filePath(QStringLiteral("signal.ids"));
    RunSession session;
    QSignalSpy finished(&session, &RunSession::finished);
    session.start({program("forksleep", forkAndSleepSource), {ids}, {}, work.path(), work.path()});
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(ids).isWritten(), 20000);
    const ProcessTree tree = readProcessTree(ids);
    // Unlike stop(), this passes a signal on. The session must then tell an end by that signal and
    // not "stopped", although both leave the process group dead.
    session.forwardSignal(SIGINT);
    QVERIFY(finished.wait(20000));
    QCOMPARE(session.end().kind, RunEnd::Signalled);
    QCOMPARE(session.end().signalNumber, int(SIGINT));
    // 128 + 2 = 130, the status a shell gives for a program ended by Ctrl+C.
    QCOMPARE(runExitStatus(session.end()), 128 + SIGINT);
    // Sent to it, not a crash of its own.
    QCOMPARE(runEndText(session.end()),
             QStringLiteral("⚠️ 程序被信号结束：SIGINT（信号 2，被中断）"));
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.grandchild), 10000);
}

void TestRunSession::runnerRunsAProgramOfAnotherMachine()
{
    if (QStandardPaths::findExecutable(QStringLiteral("qemu-aarch64")).isEmpty())
        QSKIP("qemu-user is not installed");
    RunCommand command;
    command.program = work.filePath(QStringLiteral("printargs-aarch64"));
    // The same file name as in the "aarch64" row of endIsTold(), but compiled here again, so this
    // test also works when it is run alone.
    QCOMPARE(compileProgram(command.program, printArgsSource, {},
                            QStringLiteral("aarch64-linux-gnu-gcc")),
             QString());
    // The runner's first word is the program to start; -L and the folder are its own arguments and
    // come before the program's path.
    command.runner = ::splitWords(QStringLiteral("qemu-aarch64 -L /usr/aarch64-linux-gnu")).words;
    command.arguments = QStringList{QStringLiteral("from aarch64")};
    command.workingDirectory = work.path();
    const Ran ran = run(command, 60000);
    // Only the program's own argument is printed. Words of the runner must not reach it.
    QCOMPARE(ran.output, QStringLiteral("[from aarch64]\n"));
    QCOMPARE(ran.end.kind, RunEnd::Exited);
    QCOMPARE(ran.end.exitCode, 0);
}

void TestRunSession::proposedRunner_data()
{
    QTest::addColumn<QString>("triplet");
    QTest::addColumn<QString>("runner");
    // clang-format off
    QTest::newRow("aarch64") << "aarch64-linux-gnu" << "qemu-aarch64 -L /usr/aarch64-linux-gnu";
    // The processor part picks the emulator, while the folder keeps the whole triplet, with its
    // gnueabihf ending.
    QTest::newRow("arm hard float") << "arm-linux-gnueabihf" << "qemu-arm -L /usr/arm-linux-gnueabihf";
    QTest::newRow("riscv64") << "riscv64-linux-gnu" << "qemu-riscv64 -L /usr/riscv64-linux-gnu";
    // Guards the order of the comparison: "mips64el" also begins with "mips", and the shorter name
    // would pick the wrong emulator.
    QTest::newRow("mips64el before mips") << "mips64el-linux-gnuabi64" << "qemu-mips64el -L /usr/mips64el-linux-gnuabi64";
    // The two names differ here: the triplet says powerpc64le, the emulator ppc64le, and the
    // folder stays with the triplet.
    QTest::newRow("ppc64le") << "powerpc64le-linux-gnu" << "qemu-ppc64le -L /usr/powerpc64le-linux-gnu";
    // No Linux in the triplet: such a program has no system whose calls a user-mode emulator could
    // answer, so nothing is proposed.
    QTest::newRow("firmware") << "arm-none-eabi" << "";
    QTest::newRow("avr") << "avr" << "";
    QTest::newRow("nothing") << "" << "";
    // clang-format on
}

void TestRunSession::proposedRunner()
{
    QFETCH(QString, triplet);
    QFETCH(QString, runner);
    QCOMPARE(::proposedRunner(triplet), runner);
}

// The cross compiler says what it builds for, and the host's own compiler
// needs no runner.
void TestRunSession::compilerTellsItsTarget()
{
    // Needs the cross compiler installed, as the answer comes from the compiler and not from its
    // name alone.
    QCOMPARE(compilerTargetTriplet(QStringLiteral("aarch64-linux-gnu-gcc")),
             QStringLiteral("aarch64-linux-gnu"));
    QCOMPARE(::proposedRunner(compilerTargetTriplet(QStringLiteral("gcc"))), QString());
    // A compiler that cannot be started gives an empty triplet, for which the "nothing" row above
    // expects no runner.
    QCOMPARE(compilerTargetTriplet(QStringLiteral("no-such-compiler")), QString());
}

void TestRunSession::freshness_data()
{
    // Two values are not file names: "-" leaves the program unbuilt and "!" leaves util.c
    // unwritten. An empty text means that no file is newer than the program.
    QTest::addColumn<QString>("newest"); // the file written after the program
    QTest::addColumn<QString>("buildType");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("fresh") << ""
                           << "" << true;
    // The cache written below says Debug, so the build type is compared without regard to case.
    QTest::newRow("fresh of its type") << ""
                                       << "debug" << true;
    // A program of another build type is not fresh, however new it is. An empty type, as in the
    // first row, asks for no particular one.
    QTest::newRow("other build type") << ""
                                      << "Release" << false;
    QTest::newRow("source changed") << "main.c"
                                    << "" << false;
    QTest::newRow("project file changed") << "app.json"
                                          << "" << false;
    QTest::newRow("generated file changed") << "CMakeLists.txt"
                                            << "" << false;
    QTest::newRow("no program") << "-"
                                << "" << false;
    QTest::newRow("source missing") << "!"
                                    << "" << false;
}

void TestRunSession::freshness()
{
    QFETCH(QString, newest);
    QFETCH(QString, buildType);
    QFETCH(bool, fresh);
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QDir dir(project.path());
    const QString projectFile = dir.filePath(QStringLiteral("app.json"));
    ProjectConfig config;
    config.setProjectName(QStringLiteral("app"));
    config.addVirtualDir(QStringLiteral("src"));
    // One source is listed by a path relative to the project file and the other by an absolute
    // path, so both forms must be found.
    config.addSourceFile(QStringLiteral("src"), QStringLiteral("main.c"));
    config.addSourceFile(QStringLiteral("src"), dir.filePath(QStringLiteral("util.c")));
    // Saved before the times are set below, since the project file counts as an input of the
    // program as well.
    QVERIFY(config.saveConfig(projectFile));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("CMakeLists.txt")), "x\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("main.c")), "int main(void){return 0;}\n"));
    if (newest != QLatin1String("!"))
        QVERIFY(writeFile(dir.filePath(QStringLiteral("util.c")), "\n"));
    QVERIFY(dir.mkpath(QStringLiteral("build")));
    // The build type of the last build is read from this cache, so the folder needs it even though
    // cmake never ran here.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("build/CMakeCache.txt")),
                      "CMAKE_BUILD_TYPE:STRING=Debug\n"));
    // Every input a second older than the program, the newest one after it.
    const time_t now = time(nullptr);
    for (const QString &input : {QStringLiteral("app.json"), QStringLiteral("CMakeLists.txt"),
                                 QStringLiteral("main.c"), QStringLiteral("util.c")}) {
        // Inputs get now - 10, the program now - 5 and the newest file now. The distances are
        // whole seconds, so the order does not depend on how fast the test writes its files. In
        // the "!" row util.c does not exist, and the ignored failure for it is harmless.
        const utimbuf older{now - 10, now - 10};
        ::utime(QFile::encodeName(dir.filePath(input)).constData(), &older);
    }
    const QString program = dir.filePath(QStringLiteral("build/app"));
    if (newest != QLatin1String("-")) {
        QVERIFY(writeFile(program, "#!/bin/sh\n"));
        // A file just written has no execute bit, which a linked program would have.
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
        const utimbuf built{now - 5, now - 5};
        ::utime(QFile::encodeName(program).constData(), &built);
    }
    // Runs after the program got its time, and only for real file names; the two markers must not
    // be taken for files.
    if (!newest.isEmpty() && newest != QLatin1String("-") && newest != QLatin1String("!")) {
        const utimbuf later{now, now};
        ::utime(QFile::encodeName(dir.filePath(newest)).constData(), &later);
    }
    const ProgramFreshness found = programFreshness(config, projectFile, buildType);
    // The path is told even when no program is there, as in the "-" row.
    QCOMPARE(found.program, program);
    QCOMPARE(found.fresh, fresh);
    // A reason is given exactly when the program is not fresh.
    QCOMPARE(found.reason.isEmpty(), fresh);
}

// No widgets are used here, so a core application without a display is enough for the event loop.
QTEST_GUILESS_MAIN(TestRunSession)
#include "test_runsession.moc"
