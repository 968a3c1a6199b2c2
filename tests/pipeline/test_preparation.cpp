// The build's preparation as the window and the command line start it: the
// guards and the write run without holding up the event loop, a stop ends a
// pkg-config that hangs with its whole process group and leaves everything
// as it was, and a pipeline builds once.
#include "core/cmake/cmakegenerator.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/buildpipeline.h"
#include "core/pipeline/pkgconfigcheck.h"
#include "files.h"
#include "preparedpipeline.h"
#include "standintools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

Q_DECLARE_METATYPE(BuildPipeline::Preparation)

class TestPreparation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void hangingPkgConfig_data();
    void hangingPkgConfig();
    void preparedIsNeverToldFromInsidePrepare();
    void writesOffTheCallersThread();
    void aBuildRemembersTheProgramItMade();
    void pipelineBuildsOnce_data();
    void pipelineBuildsOnce();

private:
    // A project named app with one package, saved in the scratch folder, with
    // a build folder of an earlier build that holds a stale file.
    void placeProject(const QStringList &packages);
    QString projectDir() const { return scratch->path(); }
    QString buildDir() const { return scratch->filePath(QStringLiteral("build")); }
    QString staleFile() const { return buildDir() + QStringLiteral("/CMakeFiles/stale.o"); }
    QString cmakeFile() const { return scratch->filePath(QStringLiteral("CMakeLists.txt")); }

    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<StandInTools> tools;
    ProjectConfig config;
    CMakeGenerator generator;
};

void TestPreparation::initTestCase()
{
    qRegisterMetaType<BuildPipeline::Preparation>();
}

void TestPreparation::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    tools = std::make_unique<StandInTools>();
    QVERIFY(scratch->isValid() && tools->isValid());
}

void TestPreparation::placeProject(const QStringList &packages)
{
    config.replaceContent({});
    config.setProjectName(QStringLiteral("app"));
    for (const QString &package : packages)
        config.addPackage(package);
    QVERIFY(placeFile(buildDir() + QStringLiteral("/CMakeCache.txt"), "# cache\n"));
    QVERIFY(placeFile(staleFile(), "object"));
}

void TestPreparation::hangingPkgConfig_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("stopped") << true;
    QTest::newRow("past its time") << false;
}

// A pkg-config that hangs, with a grandchild: a stop is acted on at once,
// its time limit ends it with a failure that names it, and either way its
// whole group goes and nothing after it is touched.
void TestPreparation::hangingPkgConfig()
{
    QFETCH(bool, stop);
    placeProject({QStringLiteral("zlib")});
    const QString pids = tools->filePath(QStringLiteral("pids"));
    QVERIFY(tools->write(QStringLiteral("pkg-config"), processTreeScript(shellQuoted(pids))));
    BuildPipeline pipeline(&config, &generator);
    pipeline.setEnvironment(tools->environment(StandInTools::After::SystemTools));
    QSignalSpy steps(&pipeline, &BuildPipeline::preparing);
    QSignalSpy prepared(&pipeline, &BuildPipeline::prepared);

    pipeline.prepare(projectDir());
    QVERIFY(pipeline.isPreparing());
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(pids).isWritten(), 10000);
    QCOMPARE(steps.count(), 1);
    QCOMPARE(steps.at(0).at(0).toString(), QStringLiteral("🔍 检查系统包…"));
    const ProcessTree tree = readProcessTree(pids);

    QElapsedTimer clock;
    clock.start();
    if (stop)
        pipeline.stop();
    QTRY_COMPARE_WITH_TIMEOUT(prepared.count(), 1, pkgConfigTimeoutMs + 10000);
    const auto preparation = prepared.at(0).at(0).value<BuildPipeline::Preparation>();
    QVERIFY(!pipeline.isPreparing());
    if (stop) {
        // Not at pkg-config's time limit.
        QVERIFY2(clock.elapsed() < pkgConfigTimeoutMs / 2,
                 qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(preparation, BuildPipeline::Preparation::Stopped);
        QCOMPARE(pipeline.result(), BuildPipeline::Result::Stopped);
    } else {
        QCOMPARE(preparation, BuildPipeline::Preparation::Refused);
        QCOMPARE(pipeline.refusalReason(), BuildPipeline::Refusal::SystemPackages);
        QVERIFY2(pipeline.preparationFailure().contains(QStringLiteral("pkg-config")),
                 qPrintable(pipeline.preparationFailure()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.tool) && processHasEnded(tree.grandchild), 5000);
    QCOMPARE(readFile(staleFile()), QByteArray("object"));
    QVERIFY(!QFileInfo::exists(cmakeFile()));
}

void TestPreparation::preparedIsNeverToldFromInsidePrepare()
{
    // Refused by the first guard, which needs no waiting: still told later.
    placeProject({});
    QVERIFY(writeFile(cmakeFile(), "project(users_own C)\n"));
    BuildPipeline pipeline(&config, &generator);
    QSignalSpy prepared(&pipeline, &BuildPipeline::prepared);
    pipeline.prepare(projectDir());
    QCOMPARE(prepared.count(), 0);
    QTRY_COMPARE(prepared.count(), 1);
    QCOMPARE(prepared.at(0).at(0).value<BuildPipeline::Preparation>(),
             BuildPipeline::Preparation::Refused);
    QCOMPARE(pipeline.refusalReason(), BuildPipeline::Refusal::UsersCMakeFile);
    QCOMPARE(readFile(cmakeFile()), QByteArray("project(users_own C)\n"));
    QCOMPARE(readFile(staleFile()), QByteArray("object"));
}

void TestPreparation::writesOffTheCallersThread()
{
    // A big project: the event loop keeps turning while its text is built
    // and written, and the file is the generator's text all the same.
    placeProject({});
    const QString dir = QStringLiteral("src");
    config.addVirtualDir(dir);
    QStringList files;
    for (int i = 0; i < 200000; ++i)
        files << QStringLiteral("/work/tree/module%1/source_file_%2.c").arg(i % 97).arg(i);
    config.addSourceFiles(dir, files);
    BuildPipeline pipeline(&config, &generator);
    QSignalSpy prepared(&pipeline, &BuildPipeline::prepared);
    // The loop turns while the new text is still in its temporary file
    // beside the old place.
    bool turnedDuringWrite = false;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] {
        const QStringList files = QDir(projectDir()).entryList(QDir::Files | QDir::Hidden);
        if (!files.isEmpty() && !files.contains(QStringLiteral("CMakeLists.txt")))
            turnedDuringWrite = true;
    });
    ticker.start(0);
    pipeline.prepare(projectDir());
    QTRY_COMPARE_WITH_TIMEOUT(prepared.count(), 1, 60000);
    ticker.stop();
    QCOMPARE(prepared.at(0).at(0).value<BuildPipeline::Preparation>(),
             BuildPipeline::Preparation::Ready);
    QVERIFY(turnedDuringWrite);
    QVERIFY(!QFileInfo::exists(staleFile()));
    QCOMPARE(generator.getLastGeneratedPath(), cmakeFile());
    const QByteArray written = readFile(cmakeFile());
    const QByteArray expected = CMakeGenerator().generateContent(&config).toUtf8();
    // Only the time stamp, line 4, may differ.
    QCOMPARE(written.size(), expected.size());
    QCOMPARE(written.mid(written.indexOf("\n# 跨平台")),
             expected.mid(expected.indexOf("\n# 跨平台")));
}

// A program outside the build folder is replaced by the next build only
// while it is the file the last build linked there.
void TestPreparation::aBuildRemembersTheProgramItMade()
{
    placeProject({});
    config.setOutputDir(QStringLiteral("./bin"));
    const QString program = scratch->filePath(QStringLiteral("bin/app"));
    QVERIFY(tools->write(QStringLiteral("cmake"), "exit 0\n"));
    QVERIFY(tools->write(QStringLiteral("make"),
                         "mkdir -p ../bin && printf linked > ../bin/app && chmod +x ../bin/app\n"));
    // The pipeline starts its tools by name through this process's PATH.
    tools->putFirstOnPath(StandInTools::After::SystemTools);
    const auto build = [&] {
        BuildPipeline pipeline(&config, &generator);
        pipeline.setEnvironment(tools->environment(StandInTools::After::SystemTools));
        if (prepareAndWait(pipeline, projectDir()) != BuildPipeline::Preparation::Ready)
            return pipeline.preparationFailure();
        QSignalSpy finished(&pipeline, &BuildPipeline::finished);
        pipeline.start(BuildMode::compile(QStringLiteral("Debug")));
        if (!finished.wait(30000) || pipeline.result() != BuildPipeline::Result::Succeeded)
            return QStringLiteral("build failed: ") + pipeline.failureText();
        return QString();
    };
    QCOMPARE(build(), QString());
    // Its own program, in a folder that the reset does not touch.
    QCOMPARE(build(), QString());

    // The user's executable of that name in its place is not replaced.
    QVERIFY(QFile::remove(program));
    QVERIFY(placeFile(program, "the user's own"));
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner));
    QVERIFY2(build().contains(program), qPrintable(build()));
    QCOMPARE(readFile(program), QByteArray("the user's own"));
}

void TestPreparation::pipelineBuildsOnce_data()
{
    QTest::addColumn<QString>("misuse");
    QTest::newRow("start without prepare") << QStringLiteral("unprepared");
    QTest::newRow("start after a refusal") << QStringLiteral("refused");
    QTest::newRow("start twice") << QStringLiteral("twice");
    QTest::newRow("prepare twice") << QStringLiteral("prepare-twice");
}

// Each misuse ends the probe with the fault named; the probe builds nothing
// for real (its PATH has no cmake).
void TestPreparation::pipelineBuildsOnce()
{
    QFETCH(QString, misuse);
    QProcess probe;
    probe.setProcessEnvironment(tools->environment(StandInTools::After::Nothing));
    probe.start(QStringLiteral(PIPELINE_PROBE), {misuse, projectDir()});
    QVERIFY(probe.waitForFinished(30000));
    const QString said = QString::fromUtf8(probe.readAllStandardError());
    QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
    QVERIFY2(said.contains(QStringLiteral("a pipeline builds once")), qPrintable(said));
    // The probe got as far as the misuse, no further.
    QVERIFY2(said.contains(QStringLiteral("misuse: ") + misuse), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestPreparation)
#include "test_preparation.moc"
