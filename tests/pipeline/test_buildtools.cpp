// The widget-free mechanics of the build commands: running a tool and judging
// how it ended, ending its whole tree, decoding its output, the build-folder
// guard and the tools' environments.
#include "core/pipeline/buildfolder.h"
#include "core/pipeline/toolinvocation.h"
#include "core/pipeline/tooloutput.h"
#include "core/pipeline/toolprocess.h"
#include "core/platform/filehandle.h"
#include "files.h"
#include "pathswapper.h"
#include "standintools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

using namespace testsupport;

namespace {

// How one run of a tool went, with all it printed.
struct ToolRun
{
    bool ended = false;
    // The signal had come exactly once by the time run() returned.
    bool endedOnce = false;
    ToolOutcome outcome;
    QString out;
    QString err;
};

} // namespace

// Needed for the enum and BuildMode to be table columns; BuildFolderState gets its own declaration
// further down, before its first use.
Q_DECLARE_METATYPE(ToolOutcome::Status)
Q_DECLARE_METATYPE(BuildMode)

class TestBuildTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void decoderKeepsTheStream_data();
    void decoderKeepsTheStream();
    void decoderResetForgetsAPartialCharacter();
    void boundedTextKeepsTheLastLines();
    void boundedTextKeepsTheEndOfAnEndlessLine();

    void outcomeOfARun_data();
    void outcomeOfARun();
    void missingWorkingDirectoryIsAFailedStart();
    void runsInItsWorkingDirectoryWithItsArguments();
    void outputArrivesPerChannel();
    void inputIsClosed();
    void endingReachesTheWholeTree_data();
    void endingReachesTheWholeTree();

    void failureTexts_data();
    void failureTexts();

    void toolArguments_data();
    void toolArguments();
    void buildModeNames_data();
    void buildModeNames();
    void toolEnvironments_data();
    void toolEnvironments();
    void ccacheFoundOnTheEnvironmentsPath();
    void environmentReachesTheTool();

    void inspectBuildFolder_data();
    void inspectBuildFolder();
    void resetReplacesABuildTree();
    void resetCreatesAMissingFolder();
    void resetRefusesUserFiles();
    void resetNeverReachesThroughALink();
    void resetStaysInTheFolderItChecked_data();
    void resetStaysInTheFolderItChecked();
    void resetOfAMissingFolderThatCannotBeMade();

    void resetLeavesAMountedFileSystemAlone();
    void resetNoticesAFailedRemoval();
    void resetRemovesWhatBuildsMade_data();
    void resetRemovesWhatBuildsMade();
    void resetWalksADeepTree_data();
    void resetWalksADeepTree();

private:
    // The default environment is read at each call, so it holds the PATH that initTestCase() has
    // set up.
    ToolRun run(const QString &program, const QStringList &arguments,
                const QString &workingDirectory, int waitMs = 10000,
                const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

    // Lives as long as the test object: its folder holds the scripts on PATH and serves many runs
    // as working directory, and the process-id file is kept there too.
    StandInTools tools;
};

void TestBuildTools::initTestCase()
{
    QVERIFY(tools.isValid());
    // clang-format off
    const std::pair<const char *, QByteArray> scripts[] = {
        {"tw-exit", "exit \"$1\"\n"},
        {"tw-selfkill", "kill -SEGV $$\nsleep 5\n"},
        {"tw-hang", "echo $$ > \"$1\"\nexec sleep 30\n"},
        {"tw-where", "pwd\nfor a in \"$@\"; do echo \"[$a]\"; done\n"},
        {"tw-talk", "printf 'out 编译\\n'\nprintf 'err 警告\\n' >&2\n"},
        {"tw-read", "read line || echo eof\n"},
        // A grandchild that would outlive its parent by minutes.
        {"tw-tree", processTreeScript("\"$1\"")},
        {"tw-stubborn", processTreeScript("\"$1\"", "while :; do sleep 1; done\n", OnTerm::Ignored)},
        // A tool that ends by itself and leaves a child running.
        {"tw-leave", processTreeScript("\"$1\"", "exit \"$2\"\n")},
        {"tw-leave-crash", processTreeScript("\"$1\"", "kill -SEGV $$\n")},
        {"tw-env", "printf '%s' \"$CMAKE_BUILD_PARALLEL_LEVEL\"\n"},
    };
    // clang-format on
    for (const auto &script : scripts)
        QVERIFY2(tools.write(QLatin1String(script.first), script.second), script.first);
    // Tools are started by name, as cmake and make are: only PATH finds them.
    tools.putFirstOnPath(StandInTools::After::SystemTools);
}

void TestBuildTools::decoderKeepsTheStream_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArrayList{QByteArray()} << QString();
    QTest::newRow("chinese") << QByteArrayList{"配置完成\n"} << QStringLiteral("配置完成\n");
    // "编" is E7 BC 96: its bytes in two reads are still one character.
    QTest::newRow("character split across reads")
        << QByteArrayList{"a\xE7\xBC", "\x96z"} << QStringLiteral("a编z");
    // F0 9F 94 A8 is one four-byte character, here cut after its second and third bytes.
    QTest::newRow("emoji split three ways")
        << QByteArrayList{"\xF0\x9F", "\x94", "\xA8!"} << QStringLiteral("🔨!");
    // The size is given because a QByteArray made from a plain literal would end at the NUL: 3 + 1
    // + 3 + 1 + 5 bytes are 13.
    QTest::newRow("nul dropped alone")
        << QByteArrayList{QByteArray("abc\0def\nnext\n", 13)} << QStringLiteral("abcdef\nnext\n");
    QTest::newRow("leading nul") << QByteArrayList{QByteArray("\0abc", 4)} << QStringLiteral("abc");
}

// One decoder takes all the reads of a row, since it must hold the bytes of an unfinished
// character from one call to the next.
void TestBuildTools::decoderKeepsTheStream()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(QString, text);
    ToolTextDecoder decoder;
    QString decoded;
    for (const QByteArray &read : reads)
        decoded += decoder.decode(read);
    QCOMPARE(decoded, text);
}

// The two bytes after "x" begin a three-byte character and are held back. Without the reset they
// would spoil the next text, such as another tool's first output, with a replacement character
// before "ok".
void TestBuildTools::decoderResetForgetsAPartialCharacter()
{
    ToolTextDecoder decoder;
    QCOMPARE(decoder.decode("x\xE7\xBC"), QStringLiteral("x"));
    decoder.reset();
    QCOMPARE(decoder.decode("ok"), QStringLiteral("ok"));
}

// One line without a line feed, as a tool that prints a progress bar forever
// or dumps a binary would write it, in the pieces it arrives in.
void TestBuildTools::boundedTextKeepsTheEndOfAnEndlessLine()
{
    // The limit counts lines, and 256 characters are allowed for each: 10 * 256 = 2560.
    BoundedText text(10); // 2560 characters
    text.append(QStringLiteral("start\n"));
    for (int i = 0; i < 1000; ++i)
        text.append(QString(1000, QLatin1Char('x')));
    text.append(QStringLiteral("end\n"));
    const QString kept = text.text();
    // The first line and the start of the long one are gone.
    const QString notice = droppedLinesText(2) + QLatin1Char('\n');
    QVERIFY2(kept.startsWith(notice), qPrintable(kept.left(100)));
    QVERIFY(kept.endsWith(QStringLiteral("xxxend\n")));
    // The kept text may run over the limit by up to 256 characters, to 2816, but must hold at
    // least the 2560 it is meant to.
    QVERIFY2(kept.size() - notice.size() <= 2560 + 256, qPrintable(QString::number(kept.size())));
    QVERIFY(kept.size() - notice.size() >= 2560);
    // Short lines after it are kept whole, and the count goes on: of the 22
    // lines, 10 or 11 are kept.
    for (int i = 0; i < 20; ++i)
        text.append(QStringLiteral("line %1\n").arg(i));
    QStringList expected;
    for (const int keptLines : {10, 11}) {
        QString whole = droppedLinesText(22 - keptLines) + QLatin1Char('\n');
        for (int i = 20 - keptLines; i < 20; ++i)
            whole += QStringLiteral("line %1\n").arg(i);
        expected << whole;
    }
    QVERIFY2(expected.contains(text.text()), qPrintable(text.text()));
}

void TestBuildTools::boundedTextKeepsTheLastLines()
{
    BoundedText text(10);
    for (int i = 0; i < 100; ++i)
        text.append(QStringLiteral("line %1\n").arg(i));
    const QStringList lines = text.text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), droppedLinesText(lines.size() == 11 ? 90 : 100 - lines.size() + 1));
    QCOMPARE(lines.last(), QStringLiteral("line 99"));
    QVERIFY2(lines.size() - 1 <= 11 && lines.size() - 1 >= 10, qPrintable(text.text()));
    // What is kept is the end, in order, with nothing missing.
    for (int i = 1; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), QStringLiteral("line %1").arg(100 - lines.size() + i));

    // Below the limit there is no notice, and a last line without a line feed gets none added.
    BoundedText small(10);
    small.append(QStringLiteral("a\nb"));
    QCOMPARE(small.text(), QStringLiteral("a\nb"));
}

// Starts the tool, runs the event loop until it has ended and returns what was seen. The caller
// judges the outcome: no check is made here, so a timeout shows as ended being false.
ToolRun TestBuildTools::run(const QString &program, const QStringList &arguments,
                            const QString &workingDirectory, int waitMs,
                            const QProcessEnvironment &environment)
{
    ToolRun result;
    ToolProcess tool;
    connect(&tool, &QProcess::readyReadStandardOutput, &tool,
            [&] { result.out += QString::fromUtf8(tool.readAllStandardOutput()); });
    connect(&tool, &QProcess::readyReadStandardError, &tool,
            [&] { result.err += QString::fromUtf8(tool.readAllStandardError()); });
    // Set up before the start so that no signal is missed. wait() itself returns true just for a
    // signal that comes while it waits, so ended must come from the event loop and not from inside
    // startTool(), for a failed start as well.
    QSignalSpy ended(&tool, &ToolProcess::ended);
    tool.startTool(program, arguments, workingDirectory, environment);
    // The extra 20 seconds let a slow machine finish; with the default the limit is 30 seconds,
    // and a quick tool returns at once.
    result.ended = ended.wait(waitMs + 20000);
    // Picks up what was still buffered when the tool ended, after the last readyRead signal was
    // handled.
    result.out += QString::fromUtf8(tool.readAllStandardOutput());
    result.err += QString::fromUtf8(tool.readAllStandardError());
    result.endedOnce = ended.count() == 1;
    result.outcome = tool.outcome();
    return result;
}

// The exit code 0 in the last two rows is a filler: the test compares the code just for a tool
// that finished.
void TestBuildTools::outcomeOfARun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ToolOutcome::Status>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("succeeded");

    const QString exitTool = QStringLiteral("tw-exit");
    QTest::newRow("exit 0") << exitTool << QStringList{QStringLiteral("0")} << ToolOutcome::Finished
                            << 0 << true;
    QTest::newRow("exit 2") << exitTool << QStringList{QStringLiteral("2")} << ToolOutcome::Finished
                            << 2 << false;
    QTest::newRow("not on PATH") << QStringLiteral("tw-no-such-tool") << QStringList()
                                 << ToolOutcome::FailedToStart << 0 << false;
    QTest::newRow("kills itself") << QStringLiteral("tw-selfkill") << QStringList()
                                  << ToolOutcome::Crashed << 0 << false;
}

void TestBuildTools::outcomeOfARun()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(ToolOutcome::Status, status);
    QFETCH(int, exitCode);
    QFETCH(bool, succeeded);

    const ToolRun result = run(program, arguments, tools.path());
    QVERIFY(result.ended);
    QVERIFY(result.endedOnce);
    QCOMPARE(result.outcome.status, status);
    if (status == ToolOutcome::Finished)
        QCOMPARE(result.outcome.exitCode, exitCode);
    QCOMPARE(result.outcome.succeeded(), succeeded);
}

// The tool itself is found and would succeed; the missing folder alone must make this a failed
// start.
void TestBuildTools::missingWorkingDirectoryIsAFailedStart()
{
    const ToolRun result = run(QStringLiteral("tw-exit"), {QStringLiteral("0")},
                               tools.filePath(QStringLiteral("no such dir")));
    QVERIFY(result.ended);
    QCOMPARE(result.outcome.status, ToolOutcome::FailedToStart);
}

void TestBuildTools::runsInItsWorkingDirectoryWithItsArguments()
{
    // The X's are replaced with random characters; the spaces stay, so the path would break in a
    // command line put together without quoting.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/with space XXXXXX"));
    QVERIFY(work.isValid());
    const ToolRun result = run(QStringLiteral("tw-where"),
                               {QStringLiteral("-DX=a b"), QStringLiteral("..")}, work.path());
    QVERIFY(result.outcome.succeeded());
    // canonicalPath() resolves links, so that a temporary folder reached through one still matches
    // what pwd prints. The brackets show where each argument begins and ends: "-DX=a b" must
    // arrive as one.
    const QString expected =
        QDir(work.path()).canonicalPath() + QStringLiteral("\n[-DX=a b]\n[..]\n");
    QCOMPARE(result.out, expected);
}

// Each channel must hold its own line and nothing of the other's, with the Chinese text intact.
void TestBuildTools::outputArrivesPerChannel()
{
    const ToolRun result = run(QStringLiteral("tw-talk"), {}, tools.path());
    QVERIFY(result.outcome.succeeded());
    QCOMPARE(result.out, QStringLiteral("out 编译\n"));
    QCOMPARE(result.err, QStringLiteral("err 警告\n"));
}

// read fails at end-of-file, which makes the script print eof and exit with 0. With an input left
// open it would wait until run() gives up.
void TestBuildTools::inputIsClosed()
{
    // A tool that reads its input gets end-of-file at once instead of waiting.
    const ToolRun result = run(QStringLiteral("tw-read"), {}, tools.path(), 10000);
    QVERIFY(result.outcome.succeeded());
    QCOMPARE(result.out, QStringLiteral("eof\n"));
}

void TestBuildTools::endingReachesTheWholeTree_data()
{
    QTest::addColumn<QString>("how"); // "stop", "destroy", or "" for a tool that ends itself
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments"); // after the process-tree file
    QTest::addColumn<ToolOutcome::Status>("status");
    const QString tree = QStringLiteral("tw-tree");
    const QString stop = QStringLiteral("stop");
    QTest::newRow("stop") << stop << tree << QStringList() << ToolOutcome::Stopped;
    // SIGTERM does not end this script, so stop() has to go on to a signal that cannot be ignored,
    // and the outcome is still Stopped.
    QTest::newRow("stop, SIGTERM ignored")
        << stop << QStringLiteral("tw-stubborn") << QStringList() << ToolOutcome::Stopped;
    // The status is a filler here: once the object is destroyed there is no outcome to ask for.
    QTest::newRow("destroyed while running")
        << QStringLiteral("destroy") << tree << QStringList() << ToolOutcome::Finished;
    // What a tool leaves behind goes when it ends, whatever its outcome.
    QTest::newRow("exit 0, a child left")
        << QString() << QStringLiteral("tw-leave") << QStringList{QStringLiteral("0")}
        << ToolOutcome::Finished;
    QTest::newRow("exit 2, a child left")
        << QString() << QStringLiteral("tw-leave") << QStringList{QStringLiteral("2")}
        << ToolOutcome::Finished;
    QTest::newRow("crash, a child left")
        << QString() << QStringLiteral("tw-leave-crash") << QStringList() << ToolOutcome::Crashed;
}

// The scripts write the grandchild's process id to a file, and that process is watched, because
// ending the direct child alone would leave it running for minutes.
void TestBuildTools::endingReachesTheWholeTree()
{
    QFETCH(QString, how);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(ToolOutcome::Status, status);
    const QString pidFile = tools.filePath(QStringLiteral("tree.pid"));
    // All rows use the same file. An old one would count as written at once and give the id of a
    // process from an earlier row.
    QFile::remove(pidFile);
    // On the heap so that one row can destroy it in mid-run.
    auto tool = std::make_unique<ToolProcess>();
    QSignalSpy ended(tool.get(), &ToolProcess::ended);
    tool->startTool(program, QStringList{pidFile} + arguments, tools.path(),
                    QProcessEnvironment::systemEnvironment());
    // The grandchild is running once its id is written.
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(pidFile).isWritten(), 10000);
    const pid_t grandchild = readProcessTree(pidFile).grandchild;
    QVERIFY(grandchild > 0);

    if (how == QLatin1String("destroy")) {
        // Signal 0 sends nothing and only asks whether the process exists, which proves that there
        // was something to end. The rows where the tool ends by itself skip this, since the
        // grandchild may be gone by now.
        QCOMPARE(::kill(grandchild, 0), 0);
        tool.reset();
    } else {
        if (how == QLatin1String("stop")) {
            QCOMPARE(::kill(grandchild, 0), 0);
            tool->stop();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        QCOMPARE(tool->outcome().status, status);
        // Told only once nothing of the group runs.
        QVERIFY(processHasEnded(grandchild));
    }
    // The grandchild is not ours to reap: init does, moments after it dies.
    QTRY_VERIFY_WITH_TIMEOUT(::kill(grandchild, 0) != 0, 10000);
}

// The limit in milliseconds is shown in seconds: 10000 gives 10 and 1500 gives 1.5. The rows that
// are no failure of the tool itself, finished and stopped, give an empty text.
void TestBuildTools::failureTexts_data()
{
    QTest::addColumn<bool>("isCmake");
    QTest::addColumn<ToolOutcome::Status>("status");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("text");

    QTest::newRow("cmake missing")
        << true << ToolOutcome::FailedToStart << 10000
        << QStringLiteral("无法启动 cmake，请确认已安装 CMake 并且 cmake 在 PATH 中");
    QTest::newRow("make missing") << false << ToolOutcome::FailedToStart << 300000
                                  << QStringLiteral(
                                         "无法启动 make，请确认已安装 make 并且 make 在 PATH 中");
    QTest::newRow("cmake 10 s") << true << ToolOutcome::TimedOut << 10000
                                << QStringLiteral("cmake 运行超时（10 秒），已终止");
    QTest::newRow("make 300 s") << false << ToolOutcome::TimedOut << 300000
                                << QStringLiteral("make 运行超时（300 秒），已终止");
    QTest::newRow("short wait") << false << ToolOutcome::TimedOut << 1500
                                << QStringLiteral("make 运行超时（1.5 秒），已终止");
    QTest::newRow("crash") << false << ToolOutcome::Crashed << 300000
                           << QStringLiteral("make 异常退出");
    QTest::newRow("finished") << false << ToolOutcome::Finished << 300000 << QString();
    QTest::newRow("stopped") << false << ToolOutcome::Stopped << 300000 << QString();
}

void TestBuildTools::failureTexts()
{
    QFETCH(bool, isCmake);
    QFETCH(ToolOutcome::Status, status);
    QFETCH(int, timeoutMs);
    QFETCH(QString, text);
    ToolOutcome outcome;
    outcome.status = status;
    // Set for all rows, so the finished row shows that a non-zero exit code gives no text here.
    outcome.exitCode = 2;
    QCOMPARE(toolFailureText(isCmake ? cmakeTool : makeTool, outcome, timeoutMs), text);
}

void TestBuildTools::toolArguments_data()
{
    QTest::addColumn<BuildMode>("mode");
    QTest::addColumn<QStringList>("cmake");
    QTest::addColumn<QStringList>("make");
    // Configuring has no make step. The list with one empty string is a filler that
    // toolArguments() does not compare.
    QTest::newRow("generate command")
        << BuildMode::configure()
        << QStringList{QStringLiteral("-G"), QStringLiteral("Unix Makefiles"), QStringLiteral("..")}
        << QStringList{QString()};
    // ".." is the project folder as seen from the build folder, where cmake runs. The make target
    // is the build type in lower case, and -k lets make go on after an error, so that one build
    // reports as many problems as it can.
    QTest::newRow("Debug") << BuildMode::compile(QStringLiteral("Debug"))
                           << QStringList{QStringLiteral("-G"), QStringLiteral("Unix Makefiles"),
                                          QStringLiteral("-DCMAKE_BUILD_TYPE=Debug"),
                                          QStringLiteral("..")}
                           << QStringList{QStringLiteral("-k"), QStringLiteral("debug")};
    QTest::newRow("Release") << BuildMode::compile(QStringLiteral("Release"))
                             << QStringList{QStringLiteral("-G"), QStringLiteral("Unix Makefiles"),
                                            QStringLiteral("-DCMAKE_BUILD_TYPE=Release"),
                                            QStringLiteral("..")}
                             << QStringList{QStringLiteral("-k"), QStringLiteral("release")};
    // A caller's other type is passed on as given; make then names the
    // target that the generated file does not have.
    QTest::newRow("other type") << BuildMode::compile(QStringLiteral("MinSizeRel"))
                                << QStringList{QStringLiteral("-G"),
                                               QStringLiteral("Unix Makefiles"),
                                               QStringLiteral("-DCMAKE_BUILD_TYPE=MinSizeRel"),
                                               QStringLiteral("..")}
                                << QStringList{QStringLiteral("-k"), QStringLiteral("minsizerel")};
}

void TestBuildTools::toolArguments()
{
    QFETCH(BuildMode, mode);
    QFETCH(QStringList, cmake);
    QFETCH(QStringList, make);
    QCOMPARE(cmakeArguments(mode), cmake);
    if (mode.isCompile())
        QCOMPARE(makeArguments(mode), make);
}

void TestBuildTools::buildModeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("buildType"); // empty: not a name the command line takes
    QTest::newRow("Debug") << QStringLiteral("Debug") << QStringLiteral("Debug");
    QTest::newRow("Release") << QStringLiteral("Release") << QStringLiteral("Release");
    // The match ignores letter case, but the result carries the standard spelling, which is what
    // goes to CMake.
    QTest::newRow("any letter case") << QStringLiteral("rELEASE") << QStringLiteral("Release");
    // The generated file has targets for these two alone.
    QTest::newRow("MinSizeRel") << QStringLiteral("MinSizeRel") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestBuildTools::buildModeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, buildType);
    const std::optional<BuildMode> found = compileModeNamed(name);
    QCOMPARE(found.has_value(), !buildType.isEmpty());
    if (found) {
        QVERIFY(found->isCompile());
        QCOMPARE(found->buildType, buildType);
    }
}

void TestBuildTools::toolEnvironments_data()
{
    // The user's settings as "KEY=value" words ("KEY=" is set but empty), and
    // what each tool must see; "-" stands for unset.
    QTest::addColumn<QStringList>("user");
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<bool>("ccache");
    QTest::addColumn<QStringList>("expected"); // KEY=value for both tools
    QTest::addColumn<QString>("parallel");     // make only

    // Matches the 7 that toolEnvironments() passes to makeEnvironment() as the number of jobs.
    const QString cores = QStringLiteral("7");
    QTest::newRow("nothing set, no ccache")
        << QStringList() << QString() << false
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=-"), QStringLiteral("CC=-"),
                       QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS=ON")}
        << cores;
    QTest::newRow("ccache installed")
        << QStringList() << QString() << true
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=ccache"),
                       QStringLiteral("CCACHE_DEPEND=1")}
        << cores;
    QTest::newRow("user's depend mode kept")
        << QStringList{QStringLiteral("CCACHE_DEPEND=true")} << QString() << true
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=ccache"),
                       QStringLiteral("CCACHE_DEPEND=true")}
        << cores;
    // ccache takes a negated variable for "off"; both set would contradict.
    QTest::newRow("user's depend mode off kept")
        << QStringList{QStringLiteral("CCACHE_NODEPEND=1")} << QString() << true
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=ccache"),
                       QStringLiteral("CCACHE_NODEPEND=1"), QStringLiteral("CCACHE_DEPEND=-")}
        << cores;
    // The depend mode is added along with our own launcher; with the user's there must be no
    // CCACHE_DEPEND.
    QTest::newRow("user's launcher kept")
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=distcc")} << QString() << true
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=distcc"),
                       QStringLiteral("CCACHE_DEPEND=-")}
        << cores;
    // Set but empty is a choice of its own and must survive, so a test for an empty value would be
    // wrong; only an absent variable is filled in.
    QTest::newRow("empty launcher means none")
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=")} << QString() << true
        << QStringList{QStringLiteral("CMAKE_C_COMPILER_LAUNCHER="),
                       QStringLiteral("CCACHE_DEPEND=-")}
        << cores;
    QTest::newRow("user's export switch kept")
        << QStringList{QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS=OFF")} << QString() << false
        << QStringList{QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS=OFF")} << cores;
    QTest::newRow("empty export switch kept")
        << QStringList{QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS=")} << QString() << false
        << QStringList{QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS=")} << cores;
    // Here the project wins over the user's environment: its compiler replaces CC. With none set
    // in the project, the next row keeps the user's.
    QTest::newRow("project's compiler as CC")
        << QStringList{QStringLiteral("CC=gcc")} << QStringLiteral("/usr/bin/clang-14") << false
        << QStringList{QStringLiteral("CC=/usr/bin/clang-14")} << cores;
    QTest::newRow("no project compiler keeps the user's CC")
        << QStringList{QStringLiteral("CC=gcc")} << QString() << false
        << QStringList{QStringLiteral("CC=gcc")} << cores;
    QTest::newRow("user's parallel level kept")
        << QStringList{QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=3")} << QString() << false
        << QStringList() << QStringLiteral("3");
    // A null and an empty QString compare equal, so the "(unset)" default in the test is what
    // tells a variable set to nothing from a missing one.
    QTest::newRow("empty parallel level kept")
        << QStringList{QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL=")} << QString() << false
        << QStringList() << QString();
    // Variables that the functions do not manage must arrive unchanged, and the user's prefix does
    // not stop ccache from becoming the launcher.
    QTest::newRow("farm settings pass through")
        << QStringList{QStringLiteral("CCACHE_PREFIX=distcc"),
                       QStringLiteral("DISTCC_HOSTS=127.0.0.1")}
        << QString() << true
        << QStringList{QStringLiteral("CCACHE_PREFIX=distcc"),
                       QStringLiteral("DISTCC_HOSTS=127.0.0.1"),
                       QStringLiteral("CMAKE_C_COMPILER_LAUNCHER=ccache")}
        << cores;
}

void TestBuildTools::toolEnvironments()
{
    QFETCH(QStringList, user);
    QFETCH(QString, compiler);
    QFETCH(bool, ccache);
    QFETCH(QStringList, expected);
    QFETCH(QString, parallel);

    // Starts from an empty environment instead of the system's, so variables on the machine
    // running the tests cannot change the outcome.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    // section() cuts at the first "=": "CC=gcc" gives "CC" and "gcc", and a value may contain
    // further "=" signs. "CC=" gives an empty value.
    for (const QString &word : user)
        environment.insert(word.section(QLatin1Char('='), 0, 0), word.section(QLatin1Char('='), 1));
    const QProcessEnvironment forCmake = cmakeEnvironment(environment, compiler, ccache);
    const QProcessEnvironment forMake = makeEnvironment(environment, compiler, ccache, 7);
    for (const QProcessEnvironment &tool : {forCmake, forMake}) {
        QCOMPARE(tool.value(QStringLiteral("HOME")), QStringLiteral("/home/u"));
        for (const QString &word : expected) {
            const QString key = word.section(QLatin1Char('='), 0, 0);
            const QString value = word.section(QLatin1Char('='), 1);
            if (value == QLatin1String("-"))
                QVERIFY2(!tool.contains(key), qPrintable(key));
            else
                QCOMPARE(tool.value(key, QStringLiteral("(unset)")), value);
        }
    }
    // cmake itself gets no parallel level from us, but one that the user set may pass through.
    QVERIFY(!forCmake.contains(QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL")) ||
            user.join(QLatin1Char(' ')).contains(QLatin1String("CMAKE_BUILD_PARALLEL_LEVEL")));
    QCOMPARE(forMake.value(QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"), QStringLiteral("(unset)")),
             parallel);
}

void TestBuildTools::ccacheFoundOnTheEnvironmentsPath()
{
    StandInTools bin;
    QVERIFY(bin.isValid());
    const QProcessEnvironment environment =
        bin.environment(StandInTools::After::Nothing, QProcessEnvironment());
    QVERIFY(!ccacheInstalled(environment));
    QVERIFY(bin.write(QStringLiteral("ccache"), "exit 0\n"));
    QVERIFY(ccacheInstalled(environment));
}

void TestBuildTools::environmentReachesTheTool()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A level set on this machine would be kept in place of the 5 below.
    environment.remove(QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"));
    const ToolRun result = run(QStringLiteral("tw-env"), {}, tools.path(), 10000,
                               makeEnvironment(environment, QString(), false, 5));
    QVERIFY(result.outcome.succeeded());
    QCOMPARE(result.out, QStringLiteral("5"));
}

Q_DECLARE_METATYPE(BuildFolderState)

void TestBuildTools::inspectBuildFolder_data()
{
    QTest::addColumn<QString>("layout"); // a small language: see inspectBuildFolder()
    QTest::addColumn<BuildFolderState>("state");
    // An empty layout creates nothing, so build does not exist.
    QTest::newRow("missing") << QString() << BuildFolderState::Missing;
    QTest::newRow("empty") << QStringLiteral("dir") << BuildFolderState::Empty;
    QTest::newRow("cache") << QStringLiteral("dir build/CMakeCache.txt build/app")
                           << BuildFolderState::BuildTree;
    QTest::newRow("CMakeFiles") << QStringLiteral("dir build/CMakeFiles/")
                                << BuildFolderState::BuildTree;
    QTest::newRow("user script") << QStringLiteral("dir build/deploy.sh")
                                 << BuildFolderState::Foreign;
    // Hidden entries count too: a folder with just .keep is not empty.
    QTest::newRow("hidden file") << QStringLiteral("dir build/.keep") << BuildFolderState::Foreign;
    // The name alone is not enough: CMakeFiles marks a build tree when it is a folder.
    QTest::newRow("CMakeFiles as file")
        << QStringLiteral("dir build/CMakeFiles") << BuildFolderState::Foreign;
    QTest::newRow("plain file") << QStringLiteral("file") << BuildFolderState::Foreign;
    QTest::newRow("link to tree") << QStringLiteral("link") << BuildFolderState::Foreign;
    // Functions that follow links report a dangling one as absent. Taking it for missing would be
    // wrong, as something does stand at the path.
    QTest::newRow("dangling link") << QStringLiteral("dangling") << BuildFolderState::Foreign;
}

// The first word of the layout says what build is. For "dir" the rest are paths from the project
// folder, a folder where they end in "/" and a file otherwise: "dir build/CMakeFiles/" makes build
// with one subfolder.
void TestBuildTools::inspectBuildFolder()
{
    QFETCH(QString, layout);
    QFETCH(BuildFolderState, state);
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    const QStringList words = layout.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString kind = words.value(0);
    if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(build));
        for (const QString &entry : words.mid(1)) {
            const QString path = project.filePath(entry);
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(writeFile(path, "x"));
        }
    } else if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(build, "x"));
    } else if (kind == QLatin1String("link")) {
        const QString target = project.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/CMakeFiles")));
        QVERIFY(QFile::link(target, build));
    } else if (kind == QLatin1String("dangling")) {
        QVERIFY(QFile::link(project.filePath(QStringLiteral("gone")), build));
    }
    // The "::" is needed because this test has the same name and hides the function.
    QCOMPARE(::inspectBuildFolder(build), state);
}

void TestBuildTools::resetReplacesABuildTree()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build + QStringLiteral("/CMakeFiles/app.dir")));
    QVERIFY(
        writeFile(build + QStringLiteral("/CMakeCache.txt"), "CMAKE_BUILD_TYPE:STRING=Debug\n"));
    QVERIFY(writeFile(build + QStringLiteral("/CMakeFiles/app.dir/main.c.o"), "obj"));

    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Replaced);
    QVERIFY(QFileInfo(build).isDir());
    // Hidden entries are asked for explicitly, as QDir leaves them out by default and a forgotten
    // one would go unseen.
    QVERIFY(QDir(build).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // A second run finds the empty folder it left and may replace it again.
    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Replaced);
}

void TestBuildTools::resetCreatesAMissingFolder()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Created);
    QVERIFY(QFileInfo(build).isDir());
}

// Neither a CMakeCache.txt nor a CMakeFiles folder is there, so the folder counts as the user's.
// The content is compared and not just the name, so a file emptied on the way would be noticed.
void TestBuildTools::resetRefusesUserFiles()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build + QStringLiteral("/scripts")));
    QVERIFY(writeFile(build + QStringLiteral("/scripts/deploy.sh"), "rsync -a out/ host:\n"));

    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Refused);
    QFile kept(build + QStringLiteral("/scripts/deploy.sh"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("rsync -a out/ host:\n"));
}

// Both sides of the link must survive: the link is not replaced by a folder, and the tree behind
// it keeps its files.
void TestBuildTools::resetNeverReachesThroughALink()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    // The link points at a real build tree, which would otherwise qualify.
    const QString target = project.filePath(QStringLiteral("shared-build"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/CMakeFiles")));
    QVERIFY(writeFile(target + QStringLiteral("/CMakeCache.txt"), "cache"));
    const QString build = project.filePath(QStringLiteral("build"));
    QVERIFY(QFile::link(target, build));

    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Refused);
    QVERIFY(QFileInfo(build).isSymLink());
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/CMakeCache.txt")));
    QVERIFY(QFileInfo(target + QStringLiteral("/CMakeFiles")).isDir());
}

void TestBuildTools::resetStaysInTheFolderItChecked_data()
{
    QTest::addColumn<uint>("event");
    QTest::newRow("swapped for a link when opened") << uint(IN_OPEN);
    // A folder cannot be opened for writing, so closing one gives this event and not
    // IN_CLOSE_WRITE.
    QTest::newRow("swapped for a link when closed") << uint(IN_CLOSE_NOWRITE);
}

// Someone who can write the project folder swaps the build folder for a link
// to another build tree (another checkout's, say) while the reset runs:
// whatever lands where, the tree behind the link keeps every file, its
// subfolders' included.
void TestBuildTools::resetStaysInTheFolderItChecked()
{
    QFETCH(uint, event);
    int swaps = 0;
    // 21 attempts go through the first, second and third event seven times each, with trees of 1
    // to 61 files.
    for (int attempt = 0; attempt < 21; ++attempt) {
        QTemporaryDir project;
        QVERIFY(project.isValid());
        const QString build = project.filePath(QStringLiteral("build"));
        const QString victim = project.filePath(QStringLiteral("victim"));
        // Trees of another size each time, so that the swap falls at another
        // point of the reset's work.
        QStringList files{QStringLiteral("CMakeCache.txt")};
        // The files are spread over up to five subfolders: attempt 2 has o0 to o5, with o0 and o5
        // both in d0.
        for (int i = 0; i < attempt * 3; ++i)
            files << QStringLiteral("CMakeFiles/d%1/o%2.o").arg(i % 5).arg(i);
        for (const QString &file : qAsConst(files)) {
            // The same names on both sides, so a removal that went through the link would find and
            // delete the victim's files.
            QVERIFY(placeFile(build + QLatin1Char('/') + file, "old"));
            QVERIFY(placeFile(victim + QLatin1Char('/') + file, "keep"));
        }
        // The link to be put in the build folder's place is made before the reset starts, so the
        // swapper need not lose time on it.
        const QString decoy = project.filePath(QStringLiteral("decoy"));
        QVERIFY(QFile::link(victim, decoy));

        {
            // The first, second or third time the folder is opened or closed.
            PathSwapper swapper(build, event, attempt % 3 + 1, build, decoy);
            QVERIFY(swapper.isWatching());
            // The result is not checked: it depends on when the swap lands. What counts is that
            // the victim's files remain.
            resetBuildFolder(build);
            // A swap that comes just after the reset is let happen here, so
            // that it cannot land in the next attempt.
            QThread::msleep(2);
            swaps += swapper.hasSwapped() ? 1 : 0;
        }
        for (const QString &file : qAsConst(files))
            QVERIFY2(readFile(victim + QLatin1Char('/') + file) == "keep",
                     qPrintable(QStringLiteral("attempt %1: %2 is gone").arg(attempt).arg(file)));
    }
    // Without a single swap the test would have shown nothing about the race.
    QVERIFY2(swaps > 0, "no attempt swapped the folder");
}

void TestBuildTools::resetOfAMissingFolderThatCannotBeMade()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    // Read-only: by its mode for a user, by the immutable attribute for root.
    const bool root = ::geteuid() == 0;
    // A user needs write permission on the project folder to create build, and root passes that
    // check, so root needs the immutable attribute. chattr fails on file systems without that
    // attribute, and the test is then skipped.
    const bool locked =
        root ? QProcess::execute(QStringLiteral("chattr"),
                                 {QStringLiteral("+i"), project.path()}) == 0
             : QFile::setPermissions(project.path(), QFile::ReadOwner | QFile::ExeOwner);
    if (!locked)
        QSKIP("no way to make a folder read-only on this file system");
    // The folder is made writable again before anything is compared, because a failed check
    // returns at once and QTemporaryDir could not then delete a locked folder.
    const BuildFolderReset reset = resetBuildFolder(build);
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), project.path()});
    else
        QFile::setPermissions(project.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(reset, BuildFolderReset::NotCreated);
    QCOMPARE(buildFolderFailureText(reset, build), QStringLiteral("无法创建 build 目录：") + build);
}

// A recursive removal that crosses into another file system would delete files that no build made;
// the mount below build stands for such a case.
void TestBuildTools::resetLeavesAMountedFileSystemAlone()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    const QString mountPoint = build + QStringLiteral("/CMakeFiles/scratch");
    QVERIFY(QDir().mkpath(mountPoint));
    QVERIFY(writeFile(build + QStringLiteral("/CMakeCache.txt"), "cache"));
    // A non-zero result covers a refused mount as well as a missing command, for which execute()
    // returns a negative value.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                    QStringLiteral("tarnwick-test"), mountPoint}) !=
        0)
        QSKIP("mounting a tmpfs needs root");
    // Checked once the mount is gone again, so that a failure leaves none behind.
    const bool written = writeFile(mountPoint + QStringLiteral("/precious"), "other file system");

    const BuildFolderReset reset = resetBuildFolder(build);
    // Looked up before umount, since the contents of a tmpfs are gone once it is unmounted.
    const bool precious = QFileInfo::exists(mountPoint + QStringLiteral("/precious"));
    QProcess::execute(QStringLiteral("umount"), {mountPoint});
    QVERIFY(written);
    QCOMPARE(reset, BuildFolderReset::NotRemoved);
    QVERIFY(precious);
    // Nothing else was removed before the mount was found.
    QVERIFY(QFileInfo::exists(build + QStringLiteral("/CMakeCache.txt")));
    QCOMPARE(buildFolderFailureText(reset, build),
             QStringLiteral("无法删除旧 build 目录：") + build);
}

void TestBuildTools::resetNoticesAFailedRemoval()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    const QString locked = build + QStringLiteral("/CMakeFiles/locked");
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(writeFile(locked + QStringLiteral("/object.o"), "obj"));
    // A folder whose entries cannot be removed: by its mode for a user, by the
    // immutable attribute for root (whom modes do not stop).
    bool lockedIn = false;
    // Removing a file needs write permission on its folder, not on the file, so for a user the
    // folder is locked. For root the attribute goes on the file itself.
    if (::geteuid() != 0)
        lockedIn = QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    else
        lockedIn =
            QProcess::execute(QStringLiteral("chattr"),
                              {QStringLiteral("+i"), locked + QStringLiteral("/object.o")}) == 0;
    if (!lockedIn)
        QSKIP("no way to make a removal fail on this file system");

    const BuildFolderReset reset = resetBuildFolder(build);
    // The lock is lifted before the comparison, so that the temporary folder can be deleted even
    // if it fails.
    if (::geteuid() != 0)
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    else
        QProcess::execute(QStringLiteral("chattr"),
                          {QStringLiteral("-i"), locked + QStringLiteral("/object.o")});
    QCOMPARE(reset, BuildFolderReset::NotRemoved);
}

void TestBuildTools::resetRemovesWhatBuildsMade_data()
{
    QTest::addColumn<QStringList>("entries"); // files, or folders ending in "/"
    QTest::addColumn<QStringList>("kept");
    // link.txt in app.dir is what marks app as a linked program; the other names are files that
    // CMake writes or the build makes. A target folder with build.make alone, as debug.dir below,
    // does not mark one.
    const QStringList cmakeFiles{
        "CMakeCache.txt", "CMakeFiles/app.dir/link.txt", "CMakeFiles/app.dir/main.c.o",
        "Makefile",       "cmake_install.cmake",         "compile_commands.json"};
    QTest::newRow("a build tree alone") << cmakeFiles << QStringList();
    // The program a target linked, with a firmware's outputs; a folder of
    // that name is no program.
    QTest::newRow("programs and their outputs")
        << cmakeFiles + QStringList{"app", "app.elf", "app.bin", "app.hex", "app.map"}
        << QStringList();
    // Just "app" goes with CMake's files. The kept names are the top-level entries in name order,
    // so data/maps/1.txt stands as "data", and an empty folder of the user's is kept too.
    QTest::newRow("the user's files")
        << cmakeFiles +
               QStringList{"app", "data/maps/1.txt", "notes.txt", "app.c", ".hidden", "empty/"}
        << QStringList{".hidden", "app.c", "data", "empty", "notes.txt"};
    // A name only counts as a program when CMake linked a target of it.
    QTest::newRow("no target of that name")
        << QStringList{"CMakeCache.txt", "CMakeFiles/debug.dir/build.make", "debug", "tool"}
        << QStringList{"debug", "tool"};
    // app was linked as a target, but a folder holds files no linker wrote, so it stays.
    QTest::newRow("a folder named as the program")
        << cmakeFiles + QStringList{"app/assets.txt"} << QStringList{"app"};
}

void TestBuildTools::resetRemovesWhatBuildsMade()
{
    QFETCH(QStringList, entries);
    QFETCH(QStringList, kept);
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    for (const QString &entry : qAsConst(entries)) {
        const QString where = build + QLatin1Char('/') + entry;
        QVERIFY(entry.endsWith(QLatin1Char('/')) ? QDir().mkpath(where) : placeFile(where, "made"));
    }
    // The old entry must be gone afterwards: the reset replaces the caller's list and does not add
    // to it.
    QStringList keptEntries{QStringLiteral("stale")};
    QCOMPARE(resetBuildFolder(build, &keptEntries), BuildFolderReset::Replaced);
    QCOMPARE(keptEntries, kept);
    // The folder itself must agree with the returned list. Names are compared in order, so both
    // have to be sorted alike.
    QCOMPARE(
        QDir(build).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
        kept);
    // What stays is untouched, down to its files.
    for (const QString &entry : qAsConst(entries))
        if (kept.contains(entry.section(QLatin1Char('/'), 0, 0)) &&
            !entry.endsWith(QLatin1Char('/')))
            QCOMPARE(readFile(build + QLatin1Char('/') + entry), QByteArray("made"));
}

void TestBuildTools::resetWalksADeepTree_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<bool>("removed");
    // Deeper than a walk with a call frame a level gets on a thread's stack.
    QTest::newRow("10 000 levels") << 10000 << true;
    // Past the limit nothing goes, and the reason says how deep it may be.
    QTest::newRow("16 500 levels") << 16500 << false;
}

void TestBuildTools::resetWalksADeepTree()
{
    QFETCH(int, depth);
    QFETCH(bool, removed);
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    QVERIFY(placeFile(build + QStringLiteral("/CMakeCache.txt"), "cache"));
    QVERIFY(QDir().mkpath(build + QStringLiteral("/CMakeFiles")));
    {
        // Made level by level from a handle: no path that long would do.
        FileHandle level(
            ::open(QFile::encodeName(build + QStringLiteral("/CMakeFiles")).constData(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        // Each step makes "d" in the open folder and moves the handle into it. As a path, 10 000
        // levels of "/d" would take 20 000 characters, while Linux takes 4096 in one call.
        for (int i = 0; i < depth && level.isOpen(); ++i) {
            QVERIFY(::mkdirat(level.get(), "d", 0700) == 0);
            level = FileHandle(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
        QVERIFY(level.isOpen());
        // Creates the file and closes it in one go. If openat() fails, close(-1) fails as well, so
        // one comparison covers both.
        QVERIFY(::close(::openat(level.get(), "deepest.o", O_CREAT | O_WRONLY | O_CLOEXEC, 0600)) ==
                0);
    }
    const BuildFolderReset reset = resetBuildFolder(build);
    // Noted before rm runs, as the file would be gone by the time of the checks. rm in turn runs
    // before the checks so that a failure leaves no deep tree behind.
    const bool untouched = QFileInfo::exists(build + QStringLiteral("/CMakeCache.txt"));
    // The tree of a failed removal goes the way rm goes, which needs no long
    // paths either.
    if (!removed)
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), build});
    if (removed) {
        QCOMPARE(reset, BuildFolderReset::Replaced);
        QVERIFY(QDir(build).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    } else {
        // A refusal before any removal: CMakeCache.txt is still there, and the text names the
        // limit, 16384, which 16 500 levels exceed and 10 000 do not.
        QCOMPARE(reset, BuildFolderReset::TooDeep);
        QVERIFY(untouched);
        QCOMPARE(buildFolderFailureText(reset, build),
                 QStringLiteral("无法删除旧 build 目录：其中的目录超过 16384 层：") + build);
    }
}

QTEST_GUILESS_MAIN(TestBuildTools)
#include "test_buildtools.moc"
