// SIGTERM, SIGINT, SIGHUP or SIGQUIT to the program during a compile: it stops the build, waits
// until every tool the build started has ended, and only then ends by the
// signal. Idle, it ends by the signal at once, even under a modal box.
#include "files.h"
#include "standintools.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace testsupport;

class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void signalDuringACompileEndsEveryTool_data();
    void signalDuringACompileEndsEveryTool();
    void signalUnderAModalBoxEndsTheProgram();
};

void TestTermination::signalDuringACompileEndsEveryTool_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    // A dropped ssh session, a quit from the keyboard.
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
}

void TestTermination::signalDuringACompileEndsEveryTool()
{
    QFETCH(int, signalNumber);
    QTemporaryDir work;
    StandInTools tools;
    QVERIFY(work.isValid() && tools.isValid());
    const QString pidFile = work.filePath(QStringLiteral("grandchild.pid"));
    const QString project = work.filePath(QStringLiteral("app.json"));
    QVERIFY(tools.write(QStringLiteral("cmake"), "exit 0\n"));
    // SIGTERM is ignored by the tool itself, so only the grace's SIGKILL to
    // its whole group ends it.
    QVERIFY(tools.write(
        QStringLiteral("make"),
        processTreeScript(shellQuoted(pidFile), "while :; do sleep 1; done\n", OnTerm::Ignored)));
    QVERIFY(writeFile(project, "{\"projectName\": \"app\"}\n"));

    QProcess program;
    QProcessEnvironment environment = tools.environment(StandInTools::After::SystemTools);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TERMINATION_PROBE), {project, QStringLiteral("--compile")});
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(pidFile).isWritten(), 20000);
    const pid_t grandchild = readProcessTree(pidFile).grandchild;
    QVERIFY(grandchild > 0);

    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY2(program.waitForFinished(20000), "the program did not end");
    // Ended by the signal itself, as a program that never caught it would.
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), signalNumber);
    QVERIFY(processHasEnded(grandchild));
}

void TestTermination::signalUnderAModalBoxEndsTheProgram()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // A project that does not load: the program waits in its error box.
    program.start(QStringLiteral(TERMINATION_PROBE), {work.filePath(QStringLiteral("gone.json"))});
    QVERIFY(program.waitForStarted(10000));
    // Time for the window and its box to come up; a signal that came sooner
    // must end the program all the same.
    QTest::qWait(1500);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(20000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), int(SIGTERM));
}

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
