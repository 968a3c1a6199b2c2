// SIGTERM or SIGINT to the program during a compile: it stops the build, waits
// until every tool the build started has ended, and only then exits.
#include "buildtestsupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

class TestTermination : public QObject
{
    Q_OBJECT

private slots:
    void signalDuringACompileEndsEveryTool_data();
    void signalDuringACompileEndsEveryTool();
};

void TestTermination::signalDuringACompileEndsEveryTool_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestTermination::signalDuringACompileEndsEveryTool()
{
    QFETCH(int, signalNumber);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString tools = work.filePath(QStringLiteral("tools"));
    const QString pidFile = work.filePath(QStringLiteral("grandchild.pid"));
    const QString project = work.filePath(QStringLiteral("app.json"));
    QVERIFY(writeTool(tools, QStringLiteral("cmake"), "exit 0\n"));
    // SIGTERM is ignored by the tool itself, so only the grace's SIGKILL to
    // its whole group ends it.
    QVERIFY(writeTool(tools, QStringLiteral("make"),
                      "trap '' TERM\nsleep 300 &\necho $! > '" + QFile::encodeName(pidFile) +
                          "'\nwhile :; do sleep 1; done\n"));
    QVERIFY(coretest::writeFile(project, "{\"projectName\": \"app\"}\n"));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), tools + QStringLiteral(":/usr/bin:/bin"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TERMINATION_PROBE), {project});
    QVERIFY(program.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pidFile).size() > 0, 20000);
    const pid_t grandchild = coretest::readFile(pidFile).trimmed().toInt();
    QVERIFY(grandchild > 0);

    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY2(program.waitForFinished(20000), "the program did not end");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(processHasEnded(grandchild));
}

QTEST_GUILESS_MAIN(TestTermination)
#include "test_termination.moc"
