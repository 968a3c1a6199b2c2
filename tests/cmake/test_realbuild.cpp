// The generated CMakeLists.txt is only right if it builds: a small C program
// in a folder whose path has spaces is generated, configured with the real
// cmake, built with the real make through the file's own debug and release
// targets and run.

#include "core/cmake/cmakegenerator.h"
#include "core/model/projectconfig.h"
#include "files.h"
#include "standintools.h"
#include "toolrun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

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
    void userStandardReachesTheCompilerLast_data();
    void userStandardReachesTheCompilerLast();
    void assemblyFunctionIsBuilt_data();
    void assemblyFunctionIsBuilt();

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
    QVERIFY(writeFile(project.filePath("src files/main file.c"), mainSource));
    QVERIFY(writeFile(project.filePath("src files/util(1).c"), utilSource));
    QVERIFY(writeFile(project.filePath("inc dir/greet.h"), header));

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

    const ToolRun configure =
        runTool("cmake", {"-DCMAKE_BUILD_TYPE=" + buildType, ".."}, buildDir.path(), 120000);
    QVERIFY2(configure.finished && configure.exitCode == 0, qPrintable(configure.output));
    const ToolRun make = runTool("make", {makeTarget}, buildDir.path(), 600000);
    QVERIFY2(make.finished && make.exitCode == 0, qPrintable(make.output));

    // The output directory "./build" puts the program into the build folder.
    const ToolRun program = runTool(buildDir.filePath("hello"), {}, buildDir.path(), 30000);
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
        QVERIFY(writeFile(project.filePath(name), body));
        config.addSourceFile("src", project.filePath(name));
    }
    CMakeGenerator generator;
    QVERIFY(generator.generate(&config, project.filePath("CMakeLists.txt")));

    const ToolRun configure = runTool("cmake", {".."}, project.filePath("build"), 120000);
    QVERIFY2(configure.finished && configure.exitCode == 0, qPrintable(configure.output));
    QVERIFY2(!configure.output.contains("Cannot find source file"), qPrintable(configure.output));
    const ToolRun make = runTool("make", {}, project.filePath("build"), 600000);
    QVERIFY2(make.finished && make.exitCode == 0, qPrintable(make.output));
    QVERIFY(QFileInfo(project.filePath("build/odd")).isExecutable());
}

namespace {

// Generates the project into dir, configures it with compile_commands.json
// and builds it; the problem in words, or "" when all went well.
QString generateAndBuild(const ProjectConfig &config, const QDir &dir)
{
    CMakeGenerator generator;
    if (!generator.generate(&config, dir.filePath("CMakeLists.txt")))
        return "not generated";
    if (!dir.mkpath("build"))
        return "no build folder";
    const ToolRun configure = runTool("cmake", {"-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", ".."},
                                      dir.filePath("build"), 120000);
    if (!configure.finished || configure.exitCode != 0)
        return "configure: " + configure.output;
    const ToolRun make = runTool("make", {}, dir.filePath("build"), 600000);
    if (!make.finished || make.exitCode != 0)
        return "make: " + make.output;
    return QString();
}

// The compile command of the source file, as CMake wrote it for editors.
QString compileCommandOf(const QDir &buildDir, const QString &source)
{
    const QJsonArray commands =
        QJsonDocument::fromJson(readFile(buildDir.filePath("compile_commands.json"))).array();
    for (const QJsonValue &entry : commands)
        if (entry.toObject().value("file").toString() == source)
            return entry.toObject().value("command").toString();
    return QString();
}

} // namespace

// The compiler takes the last -std= it is given: the user's must be that one,
// not one CMake appends for its own C standard.
void RealBuildTest::userStandardReachesTheCompilerLast_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("lastStandard"); // the last -std= of the compile command
    QTest::addColumn<QString>("version");      // what the program prints: __STDC_VERSION__
    QTest::newRow("none: CMake's C11") << QStringList() << "-std=gnu11"
                                       << "201112 gnu";
    QTest::newRow("-std=c99") << QStringList{"-std=c99"} << "-std=c99"
                              << "199901 strict";
    QTest::newRow("inside one entry") << QStringList{"-O2 -std=c99 -Wall"} << "-std=c99"
                                      << "199901 strict";
    QTest::newRow("the last of two") << QStringList{"-std=c11", "-std=gnu99"} << "-std=gnu99"
                                     << "199901 gnu";
}

void RealBuildTest::userStandardReachesTheCompilerLast()
{
    QFETCH(QStringList, options);
    QFETCH(QString, lastStandard);
    QFETCH(QString, version);
    QTemporaryDir own;
    QDir project(own.path());
    const QString main = project.filePath("main.c");
    QVERIFY(writeFile(main, "#include <stdio.h>\n"
                            "int main(void) {\n"
                            "#ifdef __STRICT_ANSI__\n"
                            "    printf(\"%ld strict\", (long)__STDC_VERSION__);\n"
                            "#else\n"
                            "    printf(\"%ld gnu\", (long)__STDC_VERSION__);\n"
                            "#endif\n"
                            "    return 0;\n"
                            "}\n"));
    ProjectConfig config;
    config.setProjectName("std");
    config.addVirtualDir("src");
    config.addSourceFile("src", main);
    for (const QString &option : options)
        config.addCompilerOption(option);

    const QString problem = generateAndBuild(config, project);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const QStringList command =
        QProcess::splitCommand(compileCommandOf(QDir(project.filePath("build")), main));
    QStringList standards;
    for (const QString &argument : command)
        if (argument.startsWith("-std="))
            standards << argument;
    QVERIFY2(!standards.isEmpty(), qPrintable(command.join(' ')));
    QCOMPARE(standards.last(), lastStandard);
    const ToolRun program = runTool(project.filePath("build/std"), {}, project.path(), 30000);
    QVERIFY2(program.finished && program.exitCode == 0, qPrintable(program.output));
    QCOMPARE(program.output, version);
}

// A function written in x86-64 assembly, called from C: the program links and
// prints the function's result only if CMake assembled the file.
void RealBuildTest::assemblyFunctionIsBuilt_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("ownAssembler"); // a wrapper of gcc as the assembler path
    QTest::newRow(".S, preprocessed") << "add numbers.S" << false;
    QTest::newRow(".s") << "add.s" << false;
    QTest::newRow(".S with the project's assembler") << "add.S" << true;
}

void RealBuildTest::assemblyFunctionIsBuilt()
{
    if (QSysInfo::currentCpuArchitecture() != "x86_64")
        QSKIP("the assembly source is x86-64");
    QFETCH(QString, fileName);
    QFETCH(bool, ownAssembler);
    QTemporaryDir own;
    QDir project(own.path());
    const QString main = project.filePath("main.c");
    const QString assembly = project.filePath(fileName);
    QVERIFY(writeFile(main, "#include <stdio.h>\n"
                            "int add_numbers(int a, int b);\n"
                            "int main(void) { printf(\"%d\", add_numbers(40, 2)); "
                            "return 0; }\n"));
    // The preprocessor runs on .S only: a macro there shows it did.
    const QByteArray body = fileName.endsWith(".S")
                                ? "#define SUM(a, b) leal (a,b), %eax\n"
                                  "    .text\n    .globl add_numbers\nadd_numbers:\n"
                                  "    SUM(%rdi, %rsi)\n    ret\n"
                                : "    .text\n    .globl add_numbers\nadd_numbers:\n"
                                  "    leal (%rdi,%rsi), %eax\n    ret\n";
    QVERIFY(writeFile(assembly, body + "    .section .note.GNU-stack,\"\",@progbits\n"));
    ProjectConfig config;
    config.setProjectName("asm");
    config.addVirtualDir("src");
    config.addSourceFile("src", main);
    config.addSourceFile("src", assembly);
    const QString log = project.filePath("assembler.log");
    StandInTools tools;
    if (ownAssembler) {
        QVERIFY(tools.write("my as", "echo \"$@\" >> " + shellQuoted(log) + "\nexec gcc \"$@\"\n"));
        config.setAssemblerPath(tools.filePath("my as"));
    }

    const QString problem = generateAndBuild(config, project);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const ToolRun program = runTool(project.filePath("build/asm"), {}, project.path(), 30000);
    QVERIFY2(program.finished && program.exitCode == 0, qPrintable(program.output));
    QCOMPARE(program.output, QString("42"));
    // The assembler path named the tool that assembled the file.
    QCOMPARE(readFile(log).contains(QFile::encodeName(assembly)), ownAssembler);
}

QTEST_GUILESS_MAIN(RealBuildTest)
#include "test_realbuild.moc"
