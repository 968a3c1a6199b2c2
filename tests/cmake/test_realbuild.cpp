// The generated CMakeLists.txt is only right if it builds: a small C program
// in a folder whose path has spaces is generated, configured with the real
// cmake, built with the real make through the file's own debug and release
// targets and run.

#include "core/cmake/cmakegenerator.h"
#include "coretestsupport.h"
#include "core/model/projectconfig.h"
#include "toolrun.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// clang-format off
const char mainSource[] =
    "#include <stdio.h>\n"
    "#include <math.h>\n"
    "#include \"greet.h\"\n"
    "int main(int argc, char **argv) {\n"
    "    (void)argv;\n"
    "#ifdef DEBUG\n"
    "    printf(\"mode=debug\\n\");\n"
    "#else\n"
    "    printf(\"mode=release\\n\");\n"
    "#endif\n"
    "    printf(\"version=%d greeting=%s root=%.1f\\n\", VERSION, greeting(), sqrt(16.0 * argc));\n"
    "    return 0;\n"
    "}\n";
const char utilSource[] =
    "#include \"greet.h\"\n"
    "const char *greeting(void) { return \"你好\"; }\n";
const char header[] =
    "#ifndef GREET_H\n#define GREET_H\nconst char *greeting(void);\n#endif\n";
// clang-format on

} // namespace

class RealBuildTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildsAndRuns_data();
    void buildsAndRuns();
    void buildsEveryQuotedPath();

private:
    QTemporaryDir root;
    QString projectDir;
};

void RealBuildTest::initTestCase()
{
    for (const char *tool : {"cmake", "make", "cc"})
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromUtf8(tool))));

    QVERIFY(root.isValid());
    projectDir = root.filePath("my proj");
    QDir project(projectDir);
    QVERIFY(project.mkpath("src files"));
    QVERIFY(project.mkpath("inc dir"));
    QVERIFY(testfiles::writeFile(project.filePath("src files/main file.c"), mainSource));
    QVERIFY(testfiles::writeFile(project.filePath("src files/util(1).c"), utilSource));
    QVERIFY(testfiles::writeFile(project.filePath("inc dir/greet.h"), header));

    ProjectConfig config;
    config.setProjectName("hello");
    config.addVirtualDir("app main");
    config.addSourceFile("app main", project.filePath("src files/main file.c"));
    config.addVirtualDir("lib/util");
    config.addSourceFile("lib/util", project.filePath("src files/util(1).c"));
    config.addIncludeDir(project.filePath("inc dir"));
    config.addLibrary("m");
    config.addDefine("VERSION=3");
    // One entry holding two options: both must reach the compiler apart.
    config.addCompilerOption("-Wall -Werror");

    CMakeGenerator generator;
    QVERIFY(generator.generate(&config, project.filePath("CMakeLists.txt")));
}

void RealBuildTest::buildsAndRuns_data()
{
    QTest::addColumn<QString>("buildType");
    QTest::addColumn<QString>("makeTarget");
    QTest::addColumn<QString>("mode");
    QTest::newRow("Debug") << "Debug"
                           << "debug"
                           << "mode=debug";
    QTest::newRow("Release") << "Release"
                             << "release"
                             << "mode=release";
}

void RealBuildTest::buildsAndRuns()
{
    QFETCH(QString, buildType);
    QFETCH(QString, makeTarget);
    QFETCH(QString, mode);

    // As the window does it: a fresh build folder for every build.
    QDir buildDir(projectDir + "/build");
    QVERIFY(buildDir.removeRecursively());
    QVERIFY(QDir().mkpath(buildDir.path()));

    const toolrun::ToolRun configure =
        toolrun::run("cmake", {"-DCMAKE_BUILD_TYPE=" + buildType, ".."}, buildDir.path(), 120000);
    QVERIFY2(configure.finished && configure.exitCode == 0, qPrintable(configure.output));
    const toolrun::ToolRun make = toolrun::run("make", {makeTarget}, buildDir.path(), 600000);
    QVERIFY2(make.finished && make.exitCode == 0, qPrintable(make.output));

    // The output directory "./build" puts the program into the build folder.
    const toolrun::ToolRun program =
        toolrun::run(buildDir.filePath("hello"), {}, buildDir.path(), 30000);
    QVERIFY2(program.finished && program.exitCode == 0, qPrintable(program.output));
    QCOMPARE(program.output, mode + QString::fromUtf8("\nversion=3 greeting=你好 root=4.0\n"));
}

// Each of these names is one existing file only if the generated quoting
// survives CMake's parser: a wrong quote splits, comments out or loses it.
void RealBuildTest::buildsEveryQuotedPath()
{
    QTemporaryDir own;
    const QString projectDir = own.filePath("odd (dir)");
    QDir project(projectDir);
    QVERIFY(project.mkpath("build"));
    ProjectConfig config;
    config.setProjectName("odd");
    config.addVirtualDir("src");
    // Left out: a backslash and a semicolon, which CMake itself cannot take in
    // a source name however it is quoted, a tab, which make cannot take, and
    // "#" in the folder, which CMake refuses in a custom target's output path.
    const QStringList names{"main.c", "quote\"d.c", "hash#1.c", "a (1).c"};
    for (const QString &name : names) {
        const QByteArray body =
            name == "main.c" ? "int main(void) { return 0; }\n"
                             : "int unused_" + QByteArray::number(names.indexOf(name)) + ";\n";
        QVERIFY(testfiles::writeFile(project.filePath(name), body));
        config.addSourceFile("src", project.filePath(name));
    }
    CMakeGenerator generator;
    QVERIFY(generator.generate(&config, project.filePath("CMakeLists.txt")));

    const toolrun::ToolRun configure =
        toolrun::run("cmake", {".."}, project.filePath("build"), 120000);
    QVERIFY2(configure.finished && configure.exitCode == 0, qPrintable(configure.output));
    QVERIFY2(!configure.output.contains("Cannot find source file"), qPrintable(configure.output));
    const toolrun::ToolRun make = toolrun::run("make", {}, project.filePath("build"), 600000);
    QVERIFY2(make.finished && make.exitCode == 0, qPrintable(make.output));
    QVERIFY(QFileInfo(project.filePath("build/odd")).isExecutable());
}

QTEST_GUILESS_MAIN(RealBuildTest)
#include "test_realbuild.moc"
