// The generated CMakeLists.txt under the real cmake: whatever a project file
// holds, its values arrive as data. Each field that reaches the file gets
// payloads that would run a command if they were written as they stand; the
// real cmake configures the generated file and the canary file that the
// command would create never appears.

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "files.h"
#include "generatedshape.h"
#include "projectdescription.h"
#include "toolrun.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace testsupport;

namespace {

const QString canaryName = "canary";

ToolRun configure(const QString &projectDir)
{
    return runTool("cmake", {"-S", projectDir, "-B", projectDir + "/build"}, projectDir, 120000);
}

// Wherever the payload's command would have put it: the source or the build
// folder, or anywhere below them.
QStringList canaries(const QString &root)
{
    QStringList found;
    QDirIterator it(root, {canaryName}, QDir::AllEntries | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

const char mainSource[] = "int main(void) { return 0; }\n";

// The fields that reach CMakeLists.txt. A field that holds one value gets the
// payload's entries joined by line feeds; a list gets them as its entries.
enum class Field
{
    ProjectName,
    OutputDir,
    CompilerPath,
    DirectoryKey,
    SourceFile,
    IncludeDir,
    Library,
    Define,
    CompilerOption,
    Package
};

struct FieldCase
{
    Field field;
    const char *name;
};

// clang-format off
const FieldCase fieldCases[] = {
    {Field::ProjectName,    "project name"},
    {Field::OutputDir,      "output directory"},
    // Set after project(), so cmake keeps the compiler it found and does not
    // try the odd path.
    {Field::CompilerPath,   "compiler path"},
    {Field::DirectoryKey,   "directory key"},
    {Field::SourceFile,     "source file"},
    {Field::IncludeDir,     "include directory"},
    {Field::Library,        "library"},
    {Field::Define,         "define"},
    {Field::CompilerOption, "compiler option"},
    // No module of such a name exists, so cmake stops at pkg_check_modules;
    // the real pkg-config is asked for it, and nothing else runs.
    {Field::Package,        "system package"},
};
// clang-format on

struct Payload
{
    const char *name;
    QStringList entries;
    bool runsAsIs;   // written unescaped into a list, it does run the command
    bool sourceName; // cmake can find a source file of this name
};

// Each would end the command it stands in, or the argument or comment, and
// then create the canary. CMake reads a backslash in a source name as a
// folder separator, and an unbalanced bracket joins the list elements around
// it; neither runs anything, but such a source is not found.
// clang-format off
const Payload payloads[] = {
    {"one line with ) and #", {"x) file(WRITE canary x) #"}, false, true},
    {"line feed", {"x)\nexecute_process(COMMAND touch canary)\nset(y"}, true, true},
    {"quote and line feed", {"x\")\nexecute_process(COMMAND touch canary)\nset(y \""}, false, true},
    {"entries as lines, no line feed",
        {"x)", "execute_process(COMMAND touch canary)", "set(y"}, true, true},
    {"bracket argument over two entries",
        {"[[", "]])", "file(WRITE canary x)", "set(y"}, true, false},
    {"bracket comment over two entries",
        {"x #[[", "]])", "file(WRITE canary x)", "set(y"}, true, false},
    {"backslash before the closing quote",
        {"x\\", ")\nfile(WRITE canary x)\nset(y \"\\"}, false, false},
};
// clang-format on

void putPayload(ProjectConfig &config, Field field, const QStringList &entries,
                const QString &projectDir)
{
    const auto each = [&entries](const std::function<void(const QString &)> &add) {
        for (const QString &entry : entries)
            add(entry);
    };
    switch (field) {
    case Field::ProjectName:
        config.setProjectName(entries.join('\n'));
        break;
    case Field::OutputDir:
        config.setOutputDir(entries.join('\n'));
        break;
    case Field::CompilerPath:
        config.setCompilerPath(entries.join('\n'));
        break;
    case Field::DirectoryKey:
        each([&](const QString &e) { config.addVirtualDir(e); });
        break;
    case Field::SourceFile:
        // Relative, so that the payload stands at the start of its argument;
        // each file exists, so that cmake has no reason to stop.
        config.addVirtualDir("payload");
        each([&](const QString &e) {
            QVERIFY(writeFile(projectDir + '/' + e, "/* listed only */\n"));
            config.addSourceFile("payload", e);
        });
        break;
    case Field::IncludeDir:
        each([&](const QString &e) { config.addIncludeDir(e); });
        break;
    case Field::Library:
        each([&](const QString &e) { config.addLibrary(e); });
        break;
    case Field::Define:
        each([&](const QString &e) { config.addDefine(e); });
        break;
    case Field::CompilerOption:
        each([&](const QString &e) { config.addCompilerOption(e); });
        break;
    case Field::Package:
        each([&](const QString &e) { config.addPackage(e); });
        break;
    }
}

} // namespace

Q_DECLARE_METATYPE(Field)

class GeneratedCMakeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void payloadStaysData_data();
    void payloadStaysData();
    void payloadRunsWhenWrittenAsIs_data();
    void payloadRunsWhenWrittenAsIs();
    void everyNameBuildsItsProgram_data();
    void everyNameBuildsItsProgram();
};

void GeneratedCMakeTest::initTestCase()
{
    for (const char *tool : {"cmake", "make", "cc", "touch", "pkg-config"})
        if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromUtf8(tool))));
}

void GeneratedCMakeTest::payloadStaysData_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("configures"); // cmake succeeds on top of staying safe
    for (const FieldCase &field : fieldCases)
        for (const Payload &payload : payloads)
            QTest::addRow("%s, %s", field.name, payload.name)
                << field.field << payload.entries
                << (field.field != Field::Package &&
                    (field.field != Field::SourceFile || payload.sourceName));
}

void GeneratedCMakeTest::payloadStaysData()
{
    QFETCH(Field, field);
    QFETCH(QStringList, entries);
    QFETCH(bool, configures);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString projectDir = root.filePath("project");
    QVERIFY(QDir().mkpath(projectDir));
    QVERIFY(writeFile(projectDir + "/main.c", mainSource));
    ProjectConfig config;
    config.setProjectName("p");
    config.addVirtualDir("main");
    config.addSourceFile("main", projectDir + "/main.c");
    putPayload(config, field, entries, projectDir);
    if (QTest::currentTestFailed())
        return;

    const QString cmakeFile = projectDir + "/CMakeLists.txt";
    CMakeGenerator generator;
    if (!generator.generate(&config, cmakeFile)) {
        // A name that cannot name a file is refused before anything is written.
        QCOMPARE(int(field), int(Field::ProjectName));
        QVERIFY(!isUsableProgramName(config.getProjectName()));
        QVERIFY(!QFileInfo::exists(cmakeFile));
        return;
    }
    const QString text = QString::fromUtf8(readFile(cmakeFile));
    const ToolRun run = configure(projectDir);
    QVERIFY2(run.finished, qPrintable(run.output));
    QVERIFY2(canaries(root.path()).isEmpty(), qPrintable(text));
    if (configures)
        QVERIFY2(run.exitCode == 0, qPrintable(run.output + "\n" + text));
    // cmake read the file up to the package check, which stopped it: the
    // modules, or for a backslash FindPkgConfig's own macros, which read
    // their arguments once more, refuse the name.
    if (field == Field::Package)
        QVERIFY2(run.exitCode != 0 && run.output.contains("FindPkgConfig.cmake"),
                 qPrintable(run.output + "\n" + text));
    // What cmake made of each value: exactly the argument it was meant to be.
    const QString problem = generatedCommandsProblem(text, config, projectDir);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void GeneratedCMakeTest::payloadRunsWhenWrittenAsIs_data()
{
    QTest::addColumn<QStringList>("entries");
    for (const Payload &payload : payloads)
        if (payload.runsAsIs)
            QTest::newRow(payload.name) << payload.entries;
}

// The payloads are real: as the defines of a file that writes them unescaped,
// each one creates the canary, so its absence above means something.
void GeneratedCMakeTest::payloadRunsWhenWrittenAsIs()
{
    QFETCH(QStringList, entries);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeFile(root.filePath("main.c"), mainSource));
    const QByteArray text = "cmake_minimum_required(VERSION 3.10)\n"
                            "project(p C)\n"
                            "add_executable(p main.c)\n"
                            "target_compile_definitions(p PRIVATE\n    " +
                            entries.join("\n    ").toUtf8() + "\n)\n";
    QVERIFY(writeFile(root.filePath("CMakeLists.txt"), text));
    const ToolRun run = configure(root.path());
    QVERIFY2(run.finished, qPrintable(run.output));
    QVERIFY2(!canaries(root.path()).isEmpty(), qPrintable(run.output));
}

void GeneratedCMakeTest::everyNameBuildsItsProgram_data()
{
    QTest::addColumn<QString>("name");
    // Each is refused by CMake as a target name, or taken by one of the file's
    // own targets; the last would be read as references.
    for (const char *name : {"测试工程", "My App", "all", "test", "debug", "a${X}$<CONFIG>"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

// Configured and built as the window does it: the program carries the name.
void GeneratedCMakeTest::everyNameBuildsItsProgram()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(writeFile(root.filePath("main.c"), mainSource));
    ProjectConfig config;
    config.setProjectName(name);
    config.addVirtualDir("src");
    config.addSourceFile("src", root.filePath("main.c"));
    config.addLibrary("m");
    CMakeGenerator generator;
    QVERIFY(generator.generate(&config, root.filePath("CMakeLists.txt")));

    const QString buildDir = root.filePath("build");
    QVERIFY(QDir().mkpath(buildDir));
    const ToolRun cmake = runTool("cmake", {"-DCMAKE_BUILD_TYPE=Debug", ".."}, buildDir, 120000);
    QVERIFY2(cmake.finished && cmake.exitCode == 0, qPrintable(cmake.output));
    const ToolRun make = runTool("make", {"debug"}, buildDir, 300000);
    QVERIFY2(make.finished && make.exitCode == 0, qPrintable(make.output));
    const QFileInfo program(QDir(buildDir).filePath(name));
    QVERIFY2(program.isFile() && program.isExecutable(),
             qPrintable(QDir(buildDir).entryList().join(' ')));
    const ToolRun run = runTool(program.filePath(), {}, buildDir, 30000);
    QVERIFY(run.finished && run.exitCode == 0);
}

QTEST_GUILESS_MAIN(GeneratedCMakeTest)
#include "test_generatedcmake.moc"
