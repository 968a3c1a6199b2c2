// The widget-free mechanics of the build commands: running a tool and judging
// how it ended, the build-folder guard and the parallel-build environment.
#include "buildtools.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

// Truncates or creates the file at path; the parent folder must already exist. A failed check
// marks the running test as failed but returns only from this helper, so the caller goes on. The
// file closes as the local QFile goes out of scope, so callers may read or run it at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// An executable shell script in dir, found by name once dir is on PATH.
void writeScript(const QString &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir + QLatin1Char('/') + name;
    writeFile(path, "#!/bin/sh\n" + body);
    // The execute bits are added to the existing ones, so the script stays readable for the shell.
    // Without them a search of PATH would pass the file over and each run would look like a
    // missing tool.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

} // namespace

// Lets the enum travel through QVariant, which addColumn() and QFETCH need. It has to stand at
// global scope, ahead of the first use as a column type.
Q_DECLARE_METATYPE(ToolOutcome::Status)

class TestBuildTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void toolTextDecodesUtf8UpToNul_data();
    void toolTextDecodesUtf8UpToNul();

    void outcomeOfARun_data();
    void outcomeOfARun();
    void timedOutToolIsKilled();
    void missingWorkingDirectoryIsAFailedStart();
    void runsInItsWorkingDirectoryWithItsArguments();
    void outputStreamsThroughTheReadySignals();
    void unreadOutputStaysBufferedPerChannel();

    void failureTexts_data();
    void failureTexts();

    void parallelLevelAddedOnlyWhenUnset();
    void parallelLevelReachesTheTool();

    void inspectBuildFolder_data();
    void inspectBuildFolder();
    void resetReplacesABuildTree();
    void resetCreatesAMissingFolder();
    void resetRefusesUserFiles();
    void resetNeverReachesThroughALink();

private:
    // Shared by all tests: it holds the scripts, the pid file of the hang test and serves as a
    // working directory. It lives as long as the test object, so the PATH entry stays valid from
    // initTestCase() to cleanupTestCase().
    QTemporaryDir tools;
    QByteArray savedPath;
};

void TestBuildTools::initTestCase()
{
    QVERIFY(tools.isValid());
    const QString dir = tools.path();
    writeScript(dir, QStringLiteral("tw-exit"), "exit \"$1\"\n");
    // The shell signals itself, so it ends by a signal and not with an exit code. The sleep is
    // reached only if the signal did not end the shell.
    writeScript(dir, QStringLiteral("tw-selfkill"), "kill -SEGV $$\nsleep 5\n");
    // exec replaces the shell with sleep under the same process id. The id written to the file is
    // therefore that of the process ToolProcess started, and killing it leaves no separate sleep
    // behind.
    writeScript(dir, QStringLiteral("tw-hang"), "echo $$ > \"$1\"\nexec sleep 30\n");
    // The brackets make argument boundaries visible: "-DX=a b" prints as one line [-DX=a b], while
    // an argument split at the space would print two.
    writeScript(dir, QStringLiteral("tw-where"), "pwd\nfor a in \"$@\"; do echo \"[$a]\"; done\n");
    // Writes a line to each channel, then a tail with a NUL in it. The doubled backslash leaves
    // the escape for the shell's printf to turn into the NUL byte.
    writeScript(dir, QStringLiteral("tw-talk"),
                "printf 'out 编译\\n'\nprintf 'err 警告\\n' >&2\nprintf 'tail\\0hidden'\n");
    // Prints no newline, so the output can be compared directly with the number expected.
    writeScript(dir, QStringLiteral("tw-env"), "printf '%s' \"$CMAKE_BUILD_PARALLEL_LEVEL\"\n");
    // Tools are started by name, as cmake and make are: only PATH finds them.
    savedPath = qgetenv("PATH");
    // The script folder goes in front so its names win, and the old PATH stays behind it because
    // the scripts themselves need sleep.
    qputenv("PATH", QFile::encodeName(dir) + ':' + savedPath);
}

void TestBuildTools::cleanupTestCase()
{
    qputenv("PATH", savedPath);
}

void TestBuildTools::toolTextDecodesUtf8UpToNul_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("chinese") << QByteArray("配置完成\n") << QStringLiteral("配置完成\n");
    // The explicit lengths here and in the next row keep the bytes behind the NUL. Built from the
    // bare literal, the array would end before the NUL and the cut would go untested.
    QTest::newRow("cut at nul") << QByteArray("abc\0def", 7) << QStringLiteral("abc");
    QTest::newRow("leading nul") << QByteArray("\0abc", 4) << QString();
}

void TestBuildTools::toolTextDecodesUtf8UpToNul()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(toolText(bytes), text);
}

// Each row is one run and the outcome it must have. The exitCode column counts only for Finished
// rows; elsewhere its 0 is a filler that is not compared.
void TestBuildTools::outcomeOfARun_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<ToolOutcome::Status>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("succeeded");

    const QString exitTool = QStringLiteral("tw-exit");
    QTest::newRow("exit 0") << exitTool << QStringList{QStringLiteral("0")} << 10000
                            << ToolOutcome::Finished << 0 << true;
    QTest::newRow("exit 2") << exitTool << QStringList{QStringLiteral("2")} << 10000
                            << ToolOutcome::Finished << 2 << false;
    QTest::newRow("not on PATH") << QStringLiteral("tw-no-such-tool") << QStringList() << 10000
                                 << ToolOutcome::FailedToStart << 0 << false;
    QTest::newRow("kills itself") << QStringLiteral("tw-selfkill") << QStringList() << 10000
                                  << ToolOutcome::Crashed << 0 << false;
    // The script sleeps for 30 s against a wait of 300 ms, so the timeout comes first by a wide
    // margin. The script wants a file for its pid, and /dev/null takes it because this row does
    // not look at it.
    QTest::newRow("outlives its wait")
        << QStringLiteral("tw-hang") << QStringList{QStringLiteral("/dev/null")} << 300
        << ToolOutcome::TimedOut << 0 << false;
}

void TestBuildTools::outcomeOfARun()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, timeoutMs);
    QFETCH(ToolOutcome::Status, status);
    QFETCH(int, exitCode);
    QFETCH(bool, succeeded);

    // start() reports nothing here: even a program that is not found shows up only in the outcome
    // of the wait, so each case takes the same path.
    ToolProcess tool(program, arguments, tools.path());
    tool.start();
    const ToolOutcome outcome = tool.waitForOutcome(timeoutMs);
    QCOMPARE(outcome.status, status);
    if (status == ToolOutcome::Finished)
        QCOMPARE(outcome.exitCode, exitCode);
    // Checked for each status: exit 2 is Finished and still not a success, so the status alone
    // does not decide it.
    QCOMPARE(outcome.succeeded(), succeeded);
}

// Proves that a timeout ends the process and does not merely stop waiting. Signal 0 sends nothing
// and only asks whether the id exists; it would still succeed for a dead process nobody had
// collected, so -1 shows both the kill and the collection.
void TestBuildTools::timedOutToolIsKilled()
{
    const QString pidFile = tools.filePath(QStringLiteral("hang.pid"));
    ToolProcess tool(QStringLiteral("tw-hang"), {pidFile}, tools.path());
    tool.start();
    // The 500 ms must be long enough for the shell to write its pid before it is killed, since the
    // file is read afterwards.
    QCOMPARE(tool.waitForOutcome(500).status, ToolOutcome::TimedOut);

    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    // toInt() gives 0 for an empty or garbled file, and kill(0, 0) would address the test's own
    // process group and succeed. The check keeps a missing pid from being mistaken for a surviving
    // tool.
    QVERIFY(pid > 0);
    // Reaped by the wait, so the id names no process any more.
    QCOMPARE(::kill(pid, 0), -1);
}

void TestBuildTools::missingWorkingDirectoryIsAFailedStart()
{
    // The tool is on PATH and would exit with 0, so only the missing folder can make this start
    // fail.
    ToolProcess tool(QStringLiteral("tw-exit"), {QStringLiteral("0")},
                     tools.filePath(QStringLiteral("no such dir")));
    tool.start();
    QCOMPARE(tool.waitForOutcome(10000).status, ToolOutcome::FailedToStart);
}

void TestBuildTools::runsInItsWorkingDirectoryWithItsArguments()
{
    // QTemporaryDir replaces the trailing XXXXXX, so the folder name keeps its spaces and a path
    // split at a space would show.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/with space XXXXXX"));
    QVERIFY(work.isValid());
    ToolProcess tool(QStringLiteral("tw-where"), {QStringLiteral("-DX=a b"), QStringLiteral("..")},
                     work.path());
    tool.start();
    QVERIFY(tool.waitForOutcome(10000).succeeded());
    // Links in the temporary path are resolved, since the folder the tool prints could otherwise
    // differ in spelling from the one passed in. The ".." must arrive as typed and not as a
    // resolved path.
    const QString expected =
        QDir(work.path()).canonicalPath() + QStringLiteral("\n[-DX=a b]\n[..]\n");
    QCOMPARE(tool.takeStandardOutput(), expected);
}

void TestBuildTools::outputStreamsThroughTheReadySignals()
{
    ToolProcess tool(QStringLiteral("tw-talk"), {}, tools.path());
    QString out;
    QString err;
    tool.start();
    // Connected after start(), so the test counts on output being announced later, during
    // waitForOutcome(). Each slot appends what it takes, so the text may arrive in several pieces.
    connect(&tool, &ToolProcess::standardOutputReady, &tool,
            [&] { out += tool.takeStandardOutput(); });
    connect(&tool, &ToolProcess::standardErrorReady, &tool,
            [&] { err += tool.takeStandardError(); });
    QVERIFY(tool.waitForOutcome(10000).succeeded());
    QVERIFY2(out.startsWith(QStringLiteral("out 编译\n")), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("hidden")), qPrintable(out));
    QCOMPARE(err, QStringLiteral("err 警告\n"));
    // Taking output consumes it: what the slots have collected must not be handed out a second
    // time.
    QCOMPARE(tool.takeStandardOutput(), QString());
}

// With no slot connected, the output must survive until after the end of the run. Standard error
// is read first although the script writes standard output first, so reading one channel must not
// discard the other. The second text stops at "tail", where the NUL cuts it.
void TestBuildTools::unreadOutputStaysBufferedPerChannel()
{
    ToolProcess tool(QStringLiteral("tw-talk"), {}, tools.path());
    tool.start();
    QVERIFY(tool.waitForOutcome(10000).succeeded());
    QCOMPARE(tool.takeStandardError(), QStringLiteral("err 警告\n"));
    QCOMPARE(tool.takeStandardOutput(), QStringLiteral("out 编译\ntail"));
}

// The program name and the product name are separate because the start failure uses both, as in
// cmake and CMake. The timeout matters only to the TimedOut rows, which show it in seconds: 10000
// gives 10 and 1500 gives 1.5, so a fraction must not be rounded away.
void TestBuildTools::failureTexts_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("productName");
    QTest::addColumn<ToolOutcome::Status>("status");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("text");

    const QString cmake = QStringLiteral("cmake");
    const QString make = QStringLiteral("make");
    QTest::newRow("cmake missing")
        << cmake << QStringLiteral("CMake") << ToolOutcome::FailedToStart << 10000
        << QStringLiteral("无法启动 cmake，请确认已安装 CMake 并且 cmake 在 PATH 中");
    QTest::newRow("make missing") << make << make << ToolOutcome::FailedToStart << 300000
                                  << QStringLiteral(
                                         "无法启动 make，请确认已安装 make 并且 make 在 PATH 中");
    QTest::newRow("cmake 10 s") << cmake << QStringLiteral("CMake") << ToolOutcome::TimedOut
                                << 10000 << QStringLiteral("cmake 运行超时（10 秒），已终止");
    QTest::newRow("make 300 s") << make << make << ToolOutcome::TimedOut << 300000
                                << QStringLiteral("make 运行超时（300 秒），已终止");
    QTest::newRow("short wait") << make << make << ToolOutcome::TimedOut << 1500
                                << QStringLiteral("make 运行超时（1.5 秒），已终止");
    QTest::newRow("crash") << make << make << ToolOutcome::Crashed << 300000
                           << QStringLiteral("make 异常退出");
    QTest::newRow("finished") << make << make << ToolOutcome::Finished << 300000 << QString();
}

void TestBuildTools::failureTexts()
{
    QFETCH(QString, program);
    QFETCH(QString, productName);
    QFETCH(ToolOutcome::Status, status);
    QFETCH(int, timeoutMs);
    QFETCH(QString, text);
    ToolOutcome outcome;
    outcome.status = status;
    // Set for each row, so the "finished" row shows that a tool which ran to its end yields no
    // text even with a non-zero exit code.
    outcome.exitCode = 2;
    QCOMPARE(toolFailureText(program, productName, outcome, timeoutMs), text);
}

// Covers three inputs: the variable absent, set to a number and set to nothing. Only the first may
// be filled in, and the other variables must pass through.
void TestBuildTools::parallelLevelAddedOnlyWhenUnset()
{
    const QString key = QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL");
    QProcessEnvironment plain;
    plain.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
    const QProcessEnvironment added = parallelBuildEnvironment(plain);
    QCOMPARE(added.value(key), QString::number(QThread::idealThreadCount()));
    QCOMPARE(added.value(QStringLiteral("HOME")), QStringLiteral("/home/u"));

    QProcessEnvironment userSet;
    userSet.insert(key, QStringLiteral("3"));
    QCOMPARE(parallelBuildEnvironment(userSet).value(key), QStringLiteral("3"));
    QProcessEnvironment userEmpty;
    userEmpty.insert(key, QString());
    // The fallback "unset" would come back if the key were gone. An empty result therefore means
    // the key is still there, with the user's empty value and not the thread count.
    QCOMPARE(parallelBuildEnvironment(userEmpty).value(key, QStringLiteral("unset")), QString());
}

void TestBuildTools::parallelLevelReachesTheTool()
{
    const QByteArray saved = qgetenv("CMAKE_BUILD_PARALLEL_LEVEL");
    // qgetenv() returns an empty array both for an unset and for an empty variable, so this flag
    // decides whether there is anything to restore.
    const bool wasSet = qEnvironmentVariableIsSet("CMAKE_BUILD_PARALLEL_LEVEL");
    // A value inherited from whoever runs the tests would be kept by parallelBuildEnvironment()
    // and hide the added one.
    qunsetenv("CMAKE_BUILD_PARALLEL_LEVEL");
    ToolProcess tool(QStringLiteral("tw-env"), {}, tools.path());
    // Must come before start(), because a process receives its environment when it is launched.
    tool.setEnvironment(parallelBuildEnvironment());
    tool.start();
    QVERIFY(tool.waitForOutcome(10000).succeeded());
    QCOMPARE(tool.takeStandardOutput(), QString::number(QThread::idealThreadCount()));
    if (wasSet)
        qputenv("CMAKE_BUILD_PARALLEL_LEVEL", saved);
}

Q_DECLARE_METATYPE(BuildFolderState)

void TestBuildTools::inspectBuildFolder_data()
{
    QTest::addColumn<QString>("layout"); // a small language: see inspectBuildFolder()
    QTest::addColumn<BuildFolderState>("state");
    // An empty layout yields no words, so no branch below matches and nothing is created.
    QTest::newRow("missing") << QString() << BuildFolderState::Missing;
    QTest::newRow("empty") << QStringLiteral("dir") << BuildFolderState::Empty;
    QTest::newRow("cache") << QStringLiteral("dir build/CMakeCache.txt build/app")
                           << BuildFolderState::BuildTree;
    QTest::newRow("CMakeFiles") << QStringLiteral("dir build/CMakeFiles/")
                                << BuildFolderState::BuildTree;
    QTest::newRow("user script") << QStringLiteral("dir build/deploy.sh")
                                 << BuildFolderState::Foreign;
    QTest::newRow("hidden file") << QStringLiteral("dir build/.keep") << BuildFolderState::Foreign;
    // Without the trailing slash the entry becomes a plain file. The name alone must not pass for
    // a build tree; it has to be a folder.
    QTest::newRow("CMakeFiles as file")
        << QStringLiteral("dir build/CMakeFiles") << BuildFolderState::Foreign;
    QTest::newRow("plain file") << QStringLiteral("file") << BuildFolderState::Foreign;
    QTest::newRow("link to tree") << QStringLiteral("link") << BuildFolderState::Foreign;
    QTest::newRow("dangling link") << QStringLiteral("dangling") << BuildFolderState::Foreign;
}

void TestBuildTools::inspectBuildFolder()
{
    QFETCH(QString, layout);
    QFETCH(BuildFolderState, state);
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    const QStringList words = layout.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value(0) gives an empty string when the list is empty, where indexing would be out of range.
    // For "dir build/CMakeFiles/" the kind is "dir" and the one entry left ends in a slash, so it
    // becomes a folder.
    const QString kind = words.value(0);
    if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(build));
        // Entries are relative to the project folder, hence their "build/" prefix. The build
        // folder is made first because writeFile() does not create parents.
        for (const QString &entry : words.mid(1)) {
            const QString path = project.filePath(entry);
            if (entry.endsWith(QLatin1Char('/')))
                QVERIFY(QDir().mkpath(path));
            else
                writeFile(path, "x");
        }
    } else if (kind == QLatin1String("file")) {
        writeFile(build, "x");
    } else if (kind == QLatin1String("link")) {
        // The target holds a CMakeFiles folder, so following the link would give BuildTree. The
        // expected Foreign shows that the link itself is judged.
        const QString target = project.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/CMakeFiles")));
        QVERIFY(QFile::link(target, build));
    } else if (kind == QLatin1String("dangling")) {
        // The target is never created. An existence test that follows links would report nothing
        // here, yet the name is taken, so Missing would be the wrong answer.
        QVERIFY(QFile::link(project.filePath(QStringLiteral("gone")), build));
    }
    // The leading :: is needed because the test method of the same name hides the function under
    // test.
    QCOMPARE(::inspectBuildFolder(build), state);
}

void TestBuildTools::resetReplacesABuildTree()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    // Two levels of folders with a file at the bottom, so the old tree goes only if the removal is
    // recursive.
    QVERIFY(QDir().mkpath(build + QStringLiteral("/CMakeFiles/app.dir")));
    writeFile(build + QStringLiteral("/CMakeCache.txt"), "CMAKE_BUILD_TYPE:STRING=Debug\n");
    writeFile(build + QStringLiteral("/CMakeFiles/app.dir/main.c.o"), "obj");

    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Replaced);
    QVERIFY(QFileInfo(build).isDir());
    // The Hidden filter makes a leftover dot file count, and NoDotAndDotDot keeps the folder's own
    // two entries from counting.
    QVERIFY(QDir(build).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // A second run finds the empty folder it left and may replace it again.
    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Replaced);
}

void TestBuildTools::resetCreatesAMissingFolder()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    // Created, unlike Replaced, tells the caller that nothing was there before.
    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Created);
    QVERIFY(QFileInfo(build).isDir());
}

// The user's file lies one level down in a folder without any CMake mark. Refusing must also mean
// touching nothing, so the file is compared byte for byte afterwards.
void TestBuildTools::resetRefusesUserFiles()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString build = project.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(build + QStringLiteral("/scripts")));
    writeFile(build + QStringLiteral("/scripts/deploy.sh"), "rsync -a out/ host:\n");

    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Refused);
    QFile kept(build + QStringLiteral("/scripts/deploy.sh"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("rsync -a out/ host:\n"));
}

void TestBuildTools::resetNeverReachesThroughALink()
{
    QTemporaryDir project;
    QVERIFY(project.isValid());
    // The link points at a real build tree, which would otherwise qualify.
    const QString target = project.filePath(QStringLiteral("shared-build"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/CMakeFiles")));
    writeFile(target + QStringLiteral("/CMakeCache.txt"), "cache");
    const QString build = project.filePath(QStringLiteral("build"));
    QVERIFY(QFile::link(target, build));

    // Three things must survive: the link itself, and the file and the folder behind it. Checking
    // the link alone would miss a reset that emptied the shared folder through it.
    QCOMPARE(resetBuildFolder(build), BuildFolderReset::Refused);
    QVERIFY(QFileInfo(build).isSymLink());
    QVERIFY(QFileInfo::exists(target + QStringLiteral("/CMakeCache.txt")));
    QVERIFY(QFileInfo(target + QStringLiteral("/CMakeFiles")).isDir());
}

// Without widgets a QCoreApplication is enough, so these tests need no display.
QTEST_GUILESS_MAIN(TestBuildTools)
#include "test_buildtools.moc"
