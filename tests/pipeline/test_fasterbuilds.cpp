// The compile with the real tools that make it faster: ccache as the default
// launcher, compile_commands.json read by the real clangd, and a distcc farm
// of one distccd on loopback. Every compile is the real window's (offscreen)
// with the real cmake and make; what the user sets goes into this process's
// environment, which every compile of the window starts from.
#include "environment.h"
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "outputdialogview.h"
#include "shownwindow.h"
#include "toolrun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A tool these tests need: the test script installs every one, so on CI a
// missing tool fails the test; a developer without it may still run the rest.
#define REQUIRE_TOOL(program)                                                                      \
    do {                                                                                           \
        if (QStandardPaths::findExecutable(QStringLiteral(program)).isEmpty()) {                   \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL(program " is not installed");                                                \
            QSKIP(program " is not installed");                                                    \
        }                                                                                          \
    } while (false)

// main.c builds only with the project's include directory and its define, so
// a compile (or an editor) that misses either reports an error.
const QByteArray configHeader = "#define FAST_BASE 40\n";
const QByteArray mainSource = "#include <stdio.h>\n"
                              "#include \"fastconf.h\"\n"
                              "#if !defined(FAST_FEATURE) || FAST_FEATURE != 2\n"
                              "#error \"FAST_FEATURE=2 is not defined\"\n"
                              "#endif\n"
                              "int unit_one(void);\n"
                              "int unit_two(void);\n"
                              "int unit_three(void);\n"
                              "int main(void)\n"
                              "{\n"
                              "    printf(\"%d\\n\", FAST_BASE + FAST_FEATURE + unit_one() +\n"
                              "                     unit_two() + unit_three());\n"
                              "    return 0;\n"
                              "}\n";
const QByteArray programOutput = "48\n";

QByteArray unitSource(const char *name, int value)
{
    return "int " + QByteArray(name) + "(void) { return " + QByteArray::number(value) + "; }\n";
}

// ccache's counters, as --print-stats lists them, for the cache in CCACHE_DIR.
struct CacheStats
{
    qint64 hits = 0;
    qint64 misses = 0;
};

bool readCacheStats(CacheStats &stats, QString &why)
{
    const ToolRun run = runTool(QStringLiteral("ccache"), {QStringLiteral("--print-stats")},
                                QDir::tempPath(), 20000);
    if (!run.finished || run.exitCode != 0) {
        why = QStringLiteral("ccache --print-stats failed: ") + run.output;
        return false;
    }
    QMap<QString, qint64> values;
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 2)
            values.insert(fields.at(0), fields.at(1).toLongLong());
    }
    if (!values.contains(QStringLiteral("cache_miss"))) {
        why = QStringLiteral("no counters in: ") + run.output;
        return false;
    }
    stats.hits = values.value(QStringLiteral("direct_cache_hit")) +
                 values.value(QStringLiteral("preprocessed_cache_hit"));
    stats.misses = values.value(QStringLiteral("cache_miss"));
    return true;
}

// A loopback port that nothing listened on a moment ago; 0 if none was had.
quint16 freeLoopbackPort()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

} // namespace

class TestFasterBuilds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondCompileComesFromTheCache_data();
    void secondCompileComesFromTheCache();
    void compileCommandsListEverySource();
    void clangdFindsTheProjectsCompileCommand();
    void compilesRunOnADistccFarm_data();
    void compilesRunOnADistccFarm();

private:
    QString projectFile(const QString &name) const { return project->filePath(name); }
    QString buildDir() const { return projectFile(QStringLiteral("build")); }
    // The window's Debug compile; an empty text when it succeeded and the
    // program it built runs, otherwise what the dialog showed.
    QString compileDebug();

    std::unique_ptr<ScopedEnvironment> environment;
    std::unique_ptr<QTemporaryDir> scratch; // caches, logs: outside the project
    std::unique_ptr<QTemporaryDir> project;
    std::unique_ptr<ShownWindow> window;
    std::unique_ptr<ModalDialogs> dialogs;
    QStringList sources;
    QString includeDir;
};

void TestFasterBuilds::initTestCase()
{
    for (const char *tool : {"cmake", "make", "gcc"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QString::fromLatin1(tool) + QStringLiteral(" is not installed")));
}

void TestFasterBuilds::init()
{
    scratch = std::make_unique<QTemporaryDir>();
    project =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarnwick fast XXXXXX"));
    QVERIFY(scratch->isValid() && project->isValid());
    // Only what a test sets: a developer's own settings would change what
    // these compiles do, and no test may touch the developer's own cache.
    environment = std::make_unique<ScopedEnvironment>();
    for (const char *name : {"CMAKE_C_COMPILER_LAUNCHER", "CMAKE_EXPORT_COMPILE_COMMANDS",
                             "CCACHE_PREFIX", "CCACHE_DISABLE", "CCACHE_RECACHE", "DISTCC_HOSTS"})
        environment->unset(name);
    environment->set("CCACHE_DIR", QFile::encodeName(scratch->filePath(QStringLiteral("ccache"))));

    includeDir = projectFile(QStringLiteral("inc dir"));
    QVERIFY(placeFile(includeDir + QStringLiteral("/fastconf.h"), configHeader));
    sources = QStringList{projectFile(QStringLiteral("src/main.c")),
                          projectFile(QStringLiteral("src/unit one.c")),
                          projectFile(QStringLiteral("lib/unit_two.c")),
                          projectFile(QStringLiteral("lib/unit_three.c"))};
    QVERIFY(placeFile(sources.at(0), mainSource));
    QVERIFY(placeFile(sources.at(1), unitSource("unit_one", 1)));
    QVERIFY(placeFile(sources.at(2), unitSource("unit_two", 2)));
    QVERIFY(placeFile(sources.at(3), unitSource("unit_three", 3)));

    dialogs = std::make_unique<ModalDialogs>();
    window = std::make_unique<ShownWindow>();
    QVERIFY(window->isExposed());
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("fast"));
    MainWindowTester::compilerPathEdit(*window)->setText(QStringLiteral("gcc"));
    ProjectConfig *config = MainWindowTester::config(*window);
    config->addVirtualDir(QStringLiteral("app"));
    config->addSourceFile(QStringLiteral("app"), sources.at(0));
    config->addSourceFile(QStringLiteral("app"), sources.at(1));
    config->addVirtualDir(QStringLiteral("lib"));
    config->addSourceFile(QStringLiteral("lib"), sources.at(2));
    config->addSourceFile(QStringLiteral("lib"), sources.at(3));
    config->addIncludeDir(includeDir);
    config->addDefine(QStringLiteral("FAST_FEATURE=2"));
    MainWindowTester::currentFilePath(*window) = projectFile(QStringLiteral("fast.json"));
}

void TestFasterBuilds::cleanup()
{
    if (dialogs)
        QVERIFY2(dialogs->unexpected().isEmpty(),
                 qPrintable(QStringLiteral("unexpected dialog: ") +
                            dialogs->unexpected().value(0).title + QLatin1Char(' ') +
                            dialogs->unexpected().value(0).text));
    window.reset();
    dialogs.reset();
    environment.reset();
    project.reset();
    scratch.reset();
}

QString TestFasterBuilds::compileDebug()
{
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    if (!out.dialog)
        return QStringLiteral("no output dialog");
    if (out.label->text() != QStringLiteral("✅ 编译 Debug 成功！"))
        return out.text();
    const ToolRun program = runTool(buildDir() + QStringLiteral("/fast"), {}, buildDir(), 10000);
    if (!program.finished || program.output.toUtf8() != programOutput)
        return QStringLiteral("the program printed: ") + program.output;
    return QString();
}

void TestFasterBuilds::secondCompileComesFromTheCache_data()
{
    QTest::addColumn<bool>("switchedOff");
    QTest::newRow("cache by default") << false;
    // An empty launcher is the user's way of saying "no launcher".
    QTest::newRow("switched off with an empty launcher") << true;
}

void TestFasterBuilds::secondCompileComesFromTheCache()
{
    QFETCH(bool, switchedOff);
    REQUIRE_TOOL("ccache");
    if (switchedOff)
        environment->set("CMAKE_C_COMPILER_LAUNCHER", QByteArray());

    QString why = compileDebug();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    CacheStats first;
    QVERIFY2(readCacheStats(first, why), qPrintable(why));
    why = compileDebug();
    QVERIFY2(why.isEmpty(), qPrintable(why));
    CacheStats second;
    QVERIFY2(readCacheStats(second, why), qPrintable(why));

    const QString counts = QStringLiteral("first: %1 hits, %2 misses; second: %3 hits, %4 misses")
                               .arg(first.hits)
                               .arg(first.misses)
                               .arg(second.hits)
                               .arg(second.misses);
    if (switchedOff) {
        QVERIFY2(second.hits == 0 && second.misses == 0, qPrintable(counts));
        return;
    }
    // The first compile filled the cache; every object of the second came
    // from it: a hit for each source and not one compile more.
    QVERIFY2(first.hits == 0 && first.misses >= sources.size(), qPrintable(counts));
    QVERIFY2(second.hits - first.hits >= sources.size(), qPrintable(counts));
    QVERIFY2(second.misses == first.misses, qPrintable(counts));
}

void TestFasterBuilds::compileCommandsListEverySource()
{
    const QString why = compileDebug();
    QVERIFY2(why.isEmpty(), qPrintable(why));

    QFile file(buildDir() + QStringLiteral("/compile_commands.json"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QVERIFY2(document.isArray(), qPrintable(error.errorString()));
    QStringList listed;
    const QJsonArray entries = document.array();
    for (const QJsonValue &entry : entries) {
        const QJsonObject command = entry.toObject();
        const QDir directory(command.value(QStringLiteral("directory")).toString());
        listed << QFileInfo(
                      directory.absoluteFilePath(command.value(QStringLiteral("file")).toString()))
                      .canonicalFilePath();
    }
    QStringList expected;
    for (const QString &source : qAsConst(sources))
        expected << QFileInfo(source).canonicalFilePath();
    listed.sort();
    expected.sort();
    QCOMPARE(listed, expected);
}

void TestFasterBuilds::clangdFindsTheProjectsCompileCommand()
{
    REQUIRE_TOOL("clangd-14");
    const QString why = compileDebug();
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // Started elsewhere, as an editor is: clangd looks for the database next
    // to the source and in the build folders of its parents by itself.
    const ToolRun check =
        runTool(QStringLiteral("clangd-14"), {QStringLiteral("--check=") + sources.at(0)},
                scratch->path(), 60000);
    QVERIFY2(check.finished, qPrintable(check.output));
    // Without a database clangd says "Failed to find compilation database"
    // and checks with a "Generic fallback command", which misses the header
    // and the define and so reports errors.
    QVERIFY2(check.output.contains(QStringLiteral("Loaded compilation database from ") +
                                   buildDir() + QStringLiteral("/compile_commands.json")),
             qPrintable(check.output));
    QVERIFY2(!check.output.contains(QStringLiteral("fallback"), Qt::CaseInsensitive),
             qPrintable(check.output));
    const QString commandLine =
        check.output.section(QStringLiteral("Compile command from CDB is:"), 1, 1)
            .section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(commandLine.contains(QStringLiteral("-DFAST_FEATURE=2")), qPrintable(check.output));
    QVERIFY2(commandLine.contains(includeDir), qPrintable(check.output));
    QVERIFY2(check.output.contains(QStringLiteral("All checks completed, 0 errors")),
             qPrintable(check.output));
    QCOMPARE(check.exitCode, 0);
}

void TestFasterBuilds::compilesRunOnADistccFarm_data()
{
    QTest::addColumn<QByteArray>("launcher"); // empty: the default, the cache
    QTest::addColumn<QByteArray>("cachePrefix");
    QTest::newRow("distcc as the launcher") << QByteArray("distcc") << QByteArray();
    QTest::newRow("the cache with distcc as its prefix") << QByteArray() << QByteArray("distcc");
}

void TestFasterBuilds::compilesRunOnADistccFarm()
{
    QFETCH(QByteArray, launcher);
    QFETCH(QByteArray, cachePrefix);
    REQUIRE_TOOL("distcc");
    REQUIRE_TOOL("distccd");
    if (!cachePrefix.isEmpty())
        REQUIRE_TOOL("ccache");

    // Started as root, distccd runs as an unprivileged user, who must be
    // able to write its log: a folder of its own that anyone may write.
    QTemporaryDir logDir;
    QVERIFY(logDir.isValid());
    QVERIFY(QFile::setPermissions(
        logDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                           QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString logFile = logDir.filePath(QStringLiteral("distccd.log"));

    // A port that was free a moment ago; one taken since makes distccd give
    // up at once, and the next one is tried.
    std::unique_ptr<ToolProcess> daemon;
    quint16 port = 0;
    for (int attempt = 0; attempt < 3 && !daemon; ++attempt) {
        port = freeLoopbackPort();
        QVERIFY(port != 0);
        auto started = std::make_unique<ToolProcess>();
        // The daemon ends with its process object, whatever the test does.
        started->startTool(
            QStringLiteral("distccd"),
            {QStringLiteral("--daemon"), QStringLiteral("--no-detach"), QStringLiteral("--allow"),
             QStringLiteral("127.0.0.1"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
             QStringLiteral("--port"), QString::number(port), QStringLiteral("--jobs"),
             QStringLiteral("4"), QStringLiteral("--log-level"), QStringLiteral("info"),
             QStringLiteral("--log-file"), logFile},
            scratch->path(), QProcessEnvironment::systemEnvironment());
        QVERIFY2(started->waitForStarted(10000), qPrintable(started->errorString()));
        const QByteArray listening = "listening on 127.0.0.1:" + QByteArray::number(port);
        QTRY_VERIFY_WITH_TIMEOUT(readFile(logFile).contains(listening) ||
                                     started->state() == QProcess::NotRunning,
                                 10000);
        if (started->state() == QProcess::Running)
            daemon = std::move(started);
    }
    QVERIFY2(daemon, readFile(logFile).constData());

    if (!launcher.isEmpty())
        environment->set("CMAKE_C_COMPILER_LAUNCHER", launcher);
    if (!cachePrefix.isEmpty())
        environment->set("CCACHE_PREFIX", cachePrefix);
    environment->set("DISTCC_HOSTS", "127.0.0.1:" + QByteArray::number(port));
    // distcc's own state (locks, hosts it backs off from) stays with the test.
    const QString distccDir = scratch->filePath(QStringLiteral("distcc"));
    QVERIFY(QDir().mkpath(distccDir));
    environment->set("DISTCC_DIR", QFile::encodeName(distccDir));

    const QString why = compileDebug();

    daemon->stop();
    QTRY_VERIFY_WITH_TIMEOUT(daemon->state() == QProcess::NotRunning, 10000);
    QVERIFY2(why.isEmpty(), qPrintable(why));

    // distccd logs one summary line per compile it ran, naming the source.
    const QString log = QString::fromUtf8(readFile(logFile));
    const QStringList lines = log.split(QLatin1Char('\n'));
    for (const QString &source : qAsConst(sources)) {
        bool ran = false;
        for (const QString &line : lines)
            ran = ran || (line.contains(QStringLiteral("COMPILE_OK")) && line.endsWith(source));
        QVERIFY2(ran, qPrintable(source + QStringLiteral(" did not run on distccd:\n") + log));
    }
    if (!cachePrefix.isEmpty()) {
        CacheStats stats;
        QString statsWhy;
        QVERIFY2(readCacheStats(stats, statsWhy), qPrintable(statsWhy));
        QVERIFY2(stats.misses >= sources.size(), "the compiles did not go through the cache");
    }
}

QTEST_MAIN(TestFasterBuilds)
#include "test_fasterbuilds.moc"
