// The generated CMakeLists.txt: whole files against golden files, each
// section's edge cases as tables, the quoting of paths, and what generate
// reports and leaves behind when it succeeds or fails.

#include "childprocess.h"
#include "core/cmake/builtprogram.h"
#include "core/cmake/cmakegenerator.h"
#include "core/cmake/generatedfile.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "files.h"
#include "generatedshape.h"
#include "generatedtext.h"
#include "pathswapper.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

using namespace testsupport;

Q_DECLARE_METATYPE(QJsonObject)

namespace {

// What a test puts at the path of CMakeLists.txt.
enum class AtPath
{
    // Leaves the path free, so makeAtPath() has nothing to do and reports success.
    Nothing,
    File, // with the row's bytes
    Directory,
    // Opening a FIFO for reading normally blocks until a writer comes, so code that opens the path
    // without care would hang the test here.
    Fifo,
    LinkToFile,   // a live link to a file outside, holding the row's bytes
    DanglingLink, // a link to a file outside that does not exist
};

// Makes the thing at path; a link's target goes into outside.
bool makeAtPath(AtPath kind, const QString &path, const QByteArray &bytes, const QString &outside)
{
    // Gives false as soon as a step fails, so callers can wrap the call in QVERIFY and never test
    // against a half-made setup.
    switch (kind) {
    case AtPath::Nothing:
        return true;
    case AtPath::File:
        return writeFile(path, bytes);
    case AtPath::Directory:
        return QDir().mkpath(path);
    case AtPath::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    case AtPath::LinkToFile:
        return writeFile(outside + "/target.txt", bytes) &&
               QFile::link(outside + "/target.txt", path);
    // Not even the folder of the target exists. On Unix a link can be made without its target.
    case AtPath::DanglingLink:
        return QFile::link(outside + "/missing/target.txt", path);
    }
    // Reached just for a value outside the enumeration, since each case returns by itself.
    return false;
}

} // namespace

// The macro specializes a template and has to stand at global scope, so the unnamed namespace is
// closed before it and opened again below. The data tables need both types as columns.
Q_DECLARE_METATYPE(AtPath)
Q_DECLARE_METATYPE(CMakeFileState)

namespace {

// Start of the message when the file cannot be opened for writing; the cause follows it.
const QString openFailed = QString::fromUtf8("无法创建 CMakeLists.txt: ");
// Start of the message when the file was opened but the text did not get to the disk, as
// fullDiskKeepsPreviousFile() provokes it.
const QString writeFailed = QString::fromUtf8("无法写入 CMakeLists.txt: ");
// The path follows the colon, and nothing else: generateKeepsForeignFiles() compares the whole
// message.
const QString foreignFile =
    QString::fromUtf8("CMakeLists.txt 不是由 Tarnwick 生成的，为避免覆盖其中的内容已停止：");
// The first two lines by which a file this program wrote is known.
const QByteArray generatedHeader =
    "# ========================================\n# CMakeLists.txt - Tarnwick 自动生成\n";

// The project behind the worked example's golden files. Changing a value here means changing those
// files too. It has no libraries and no packages; tests that need them add them afterwards.
void buildWorkedExample(ProjectConfig &config)
{
    config.setProjectName("demo");
    config.setCompilerPath("/usr/bin/gcc");
    config.addVirtualDir("src");
    config.addSourceFile("src", "/home/dev/demo/main.c");
    config.addSourceFile("src", "/home/dev/demo/util.c");
    // The slash and the space make the generator derive a variable name, SRCS_lib_third_party,
    // that differs from the directory's key.
    config.addVirtualDir("lib/third party");
    config.addSourceFile("lib/third party", "/home/dev/demo/lib/tp.c");
    config.addIncludeDir("/home/dev/demo/include");
    config.addDefine("VERSION=1");
    config.addCompilerOption("-Wall");
}

// Checks the time stamp of line 4 and replaces it by the golden files' mask.
QByteArray maskStamp(const QByteArray &text)
{
    // Returns the text unmasked, with a warning, when the stamp is missing, malformed or more than
    // five minutes off. It then cannot match a golden file, so the test fails with the reason in
    // its log.
    QList<QByteArray> lines = text.split('\n');
    // split() took the line feeds away, but the check wants the complete line, so one is put back.
    if (lines.size() < 4 || !isTimeStampLine(lines.at(3) + '\n')) {
        qWarning("line 4 is not a time stamp: %s", lines.value(3).constData());
        return text;
    }
    // The stamp ends the line: "yyyy-MM-dd HH:mm:ss".
    const QDateTime stamp =
        QDateTime::fromString(QString::fromUtf8(lines.at(3)).right(19), "yyyy-MM-dd HH:mm:ss");
    // Five minutes in either direction leave room for a slow machine, yet reveal a stamp from a
    // time zone an hour or more away.
    if (!stamp.isValid() || qAbs(stamp.secsTo(QDateTime::currentDateTime())) > 300) {
        qWarning("time stamp is not the local time of generation: %s", lines.at(3).constData());
        return text;
    }
    lines[3] = QString::fromUtf8("# 生成时间：<masked>").toUtf8();
    return lines.join('\n');
}

// Builds a project from JSON, the way a project file arrives, rather than through the setters. The
// parent owns the result: callers pass a local QObject, so the project is deleted when the test
// function ends.
ProjectConfig *projectFrom(const QJsonObject &json, QObject *parent)
{
    auto *config = new ProjectConfig(parent);
    config->fromJson(json);
    return config;
}

// The four target sections in file order.
QString targetSection(CMakeGenerator &generator, int section, const ProjectConfig *config)
{
    // The numbers are those of the rows in targetSections_data() and the indexes into
    // targetListKeys below; any value but 0, 1 and 2 gives the compiler options.
    switch (section) {
    case 0:
        return generator.generateIncludeDirs(config);
    case 1:
        return generator.generateLibraries(config);
    case 2:
        return generator.generateDefines(config);
    default:
        return generator.generateCompilerOptions(config);
    }
}
// JSON keys in the order of the cases in targetSection(). targetSections() uses one number for
// both, so the two orders must change together.
const char *const targetListKeys[] = {"includeDirs", "libraries", "defines", "compilerOptions"};

} // namespace

// Section tests compare what a single generate...() method returns, file tests call generate() and
// look at the disk, the signals and the last path. Data functions hold the cases, and the slot of
// the same name without "_data" runs once per row.
class CMakeGeneratorTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenFiles_data();
    void goldenFiles();
    void twoGenerationsDifferOnlyInStamp();
    void headerNamesProject_data();
    void headerKeepsMultiLineNameInComments();
    void headerNamesProject();
    void projectSettings_data();
    void projectSettings();
    void standardAndAssembly_data();
    void standardAndAssembly();
    void sourceSection_data();
    void sourceSection();
    void targetSections_data();
    void targetSections();
    void packageSection_data();
    void packageSection();
    void packagesChangeNothingElse();
    void buildTargetsAreFixed();
    void cmakeArgument_data();
    void cmakeArgument();
    void pathsAreQuotedInTheFile_data();
    void pathsAreQuotedInTheFile();
    void everyValueArrivesAsOneArgument_data();
    void everyValueArrivesAsOneArgument();

    void targetNames_data();
    void targetNames();
    void usableProgramNames_data();
    void usableProgramNames();
    void buildFolderFileNamesAreRefused_data();
    void buildFolderFileNamesAreRefused();
    void programNeverReplacesAUsersFile_data();
    void programNeverReplacesAUsersFile();
    void programPathFollowsTheOutputDirectory_data();
    void programPathFollowsTheOutputDirectory();
    void sourceEntriesAreNeverKeywords_data();
    void sourceEntriesAreNeverKeywords();
    void unusableNameIsRefused_data();
    void unusableNameIsRefused();

    void inspectsTheFileAtThePath_data();
    void inspectsTheFileAtThePath();
    void generateKeepsForeignFiles_data();
    void generateKeepsForeignFiles();
    void generateNeverWritesThroughASwappedInLink_data();
    void generateNeverWritesThroughASwappedInLink();

    void freshGenerator();
    void nullProject();
    void createsMissingDirectories();
    void replacesExistingFile();
    void oversizedProjectIsRefused_data();
    void oversizedProjectIsRefused();
    void unwritableTarget_data();
    void unwritableTarget();
    void fullDiskKeepsPreviousFile();

private:
    // Shared by the tests and not emptied between them, so those that write here use names of
    // their own. Tests that check what else appears in a folder make a temporary folder for
    // themselves.
    QTemporaryDir dir;
    // Remembers its last generated path from one test to the next. Tests about that path or about
    // signals therefore make a generator of their own.
    CMakeGenerator generator;
};

void CMakeGeneratorTest::goldenFiles_data()
{
    QTest::addColumn<bool>("workedExample");
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QString>("golden");
    QTest::newRow("worked example") << true << QStringList() << "worked_example.CMakeLists.txt";
    // Nothing is set on this project, so its golden file records the defaults of a newly
    // constructed one.
    QTest::newRow("fresh project") << false << QStringList() << "default_project.CMakeLists.txt";
    QTest::newRow("worked example with system packages")
        << true << QStringList{"glib-2.0 >= 2.56", "zlib"} << "packages_project.CMakeLists.txt";
}

void CMakeGeneratorTest::goldenFiles()
{
    QFETCH(bool, workedExample);
    QFETCH(QStringList, packages);
    QFETCH(QString, golden);
    ProjectConfig config;
    if (workedExample)
        buildWorkedExample(config);
    for (const QString &package : packages)
        config.addPackage(package);
    // The golden file's name also names the output, which keeps the rows apart in the shared
    // folder.
    const QString path = dir.filePath(golden);
    QVERIFY(generator.generate(&config, path));
    const QByteArray written = readFile(path);
    // The stamp differs at each run, so the golden file holds the masked line in its place.
    QVERIFY(matchesGolden(maskStamp(written), qPrintable(golden)));
    // The file is exactly the text, nothing added on the way to the disk.
    QCOMPARE(maskStamp(generator.generateContent(&config).toUtf8()), maskStamp(written));
}

void CMakeGeneratorTest::twoGenerationsDifferOnlyInStamp()
{
    ProjectConfig config;
    buildWorkedExample(config);
    const QString first = dir.filePath("first.txt");
    const QString second = dir.filePath("second.txt");
    QVERIFY(generator.generate(&config, first));
    QVERIFY(generator.generate(&config, second));
    QList<QByteArray> a = readFile(first).split('\n');
    QList<QByteArray> b = readFile(second).split('\n');
    // Compared before a line is taken out, so an extra or missing line shows up as such.
    QCOMPARE(a.size(), b.size());
    a.removeAt(3);
    b.removeAt(3);
    QCOMPARE(a, b);
}

void CMakeGeneratorTest::headerNamesProject_data()
{
    // The header shows the name exactly as it was entered. An empty name stays empty here,
    // although project() and the target fall back to names of their own.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("line");
    // clang-format off
    QTest::newRow("empty")      << ""          << "# 工程名称：";
    QTest::newRow("two spaces") << "  "        << "# 工程名称：  ";
    QTest::newRow("Chinese")    << "演示 工程" << "# 工程名称：演示 工程";
    // clang-format on
}

void CMakeGeneratorTest::headerKeepsMultiLineNameInComments()
{
    ProjectConfig config;
    // Splits into "first", "second" and an empty piece. Each piece after the first gets its own "#
    // ", since a bare second line would be read by CMake as a command.
    config.setProjectName("first\nsecond\n");
    const QStringList lines = generator.generateHeader(&config).split('\n');
    QCOMPARE(lines.at(2), QString("# 工程名称：first"));
    QCOMPARE(lines.at(3), QString("# second"));
    QCOMPARE(lines.at(4), QString("# "));
    // The two additional name lines move the stamp from index 3 to index 5.
    QVERIFY(lines.at(5).startsWith("# 生成时间："));
}

void CMakeGeneratorTest::headerNamesProject()
{
    QFETCH(QString, name);
    QFETCH(QString, line);
    ProjectConfig config;
    config.setProjectName(name);
    const QStringList lines = generator.generateHeader(&config).split('\n');
    QCOMPARE(lines.size(), 10); // nine lines, each ending in a line feed
    QCOMPARE(lines.at(2), line);
    QCOMPARE(lines.at(7), QString("cmake_minimum_required(VERSION 3.10)"));
    // Index 8 is the empty line that closes the header, index 9 the empty piece split() leaves
    // after the last line feed.
    QCOMPARE(lines.at(8), QString());
    QCOMPARE(lines.at(9), QString());
}

void CMakeGeneratorTest::projectSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("projectLine");
    QTest::addColumn<QString>("outputValue"); // after "${CMAKE_SOURCE_DIR}/", or the whole argument
    QTest::addColumn<QString>("compilerLines"); // between "# 编译器配置\n" and the final "\n"

    // clang-format off
    QTest::newRow("defaults") << "Untitled" << "./build" << "gcc"
        << "project(Untitled C)" << "./build" << "";
    // Three fallbacks at once: UntitledProject as the name, ./build as the folder, and no compiler
    // line, which leaves the choice of compiler to CMake.
    QTest::newRow("empty name, dir and compiler") << "" << "" << ""
        << "project(UntitledProject C)" << "./build" << "";
    // Spaces are not trimmed, so this name is not empty: each space becomes an underscore.
    QTest::newRow("two-space name") << "  " << "out" << "/usr/bin/gcc"
        << "project(__ C)" << "out" << "set(CMAKE_C_COMPILER \"/usr/bin/gcc\")\n";
    // The absolute folder is still put behind the source directory, giving
    // ${CMAKE_SOURCE_DIR}//tmp/out/. "GCC" is not the plain "gcc" for which no line is written, as
    // letter case counts.
    QTest::newRow("absolute dir, trailing slash") << "x" << "/tmp/out/" << "GCC"
        << "project(x C)" << "/tmp/out/" << "set(CMAKE_C_COMPILER \"GCC\")\n";
    QTest::newRow("compiler with space") << "x" << "b" << "/opt/my cc/gcc-12"
        << "project(x C)" << "b" << "set(CMAKE_C_COMPILER \"/opt/my cc/gcc-12\")\n";
    QTest::newRow("compiler with quote, backslash, line feed escaped") << "x" << "b" << "a\"\\\nb"
        << "project(x C)" << "b" << "set(CMAKE_C_COMPILER \"a\\\"\\\\\\nb\")\n";
    QTest::newRow("compiler of spaces is not empty") << "x" << "b" << " "
        << "project(x C)" << "b" << "set(CMAKE_C_COMPILER \" \")\n";
    // The parenthesis, space and hash force quotes around the whole argument, the generator's own
    // prefix included. CMake still expands ${CMAKE_SOURCE_DIR} inside quotes.
    QTest::newRow("output dir with a parenthesis quoted, reference kept") << "x" << "out) #" << ""
        << "project(x C)" << "\"${CMAKE_SOURCE_DIR}/out) #\"" << "";
    QTest::newRow("output dir with a reference alone stays unquoted") << "x" << "${X}/o" << ""
        << "project(x C)" << "${X}/o" << "";
    // clang-format on
}

void CMakeGeneratorTest::projectSettings()
{
    QFETCH(QString, name);
    QFETCH(QString, outputDir);
    QFETCH(QString, compiler);
    QFETCH(QString, projectLine);
    QFETCH(QString, outputValue);
    QFETCH(QString, compilerLines);
    ProjectConfig config;
    config.setProjectName(name);
    config.setOutputDir(outputDir);
    config.setCompilerPath(compiler);

    // A leading quote marks a value that is already the whole argument. Otherwise the prefix is
    // added: "out" becomes "${CMAKE_SOURCE_DIR}/out)" and a line feed. The same ending serves all
    // three output directories.
    const QString output = outputValue.startsWith('"')
                               ? outputValue + ")\n"
                               : "${CMAKE_SOURCE_DIR}/" + outputValue + ")\n";
    // clang-format off
    const QString expected = "# 项目名称\n" + projectLine + "\n\n"
        "# C 标准\n"
        "set(CMAKE_C_STANDARD 11)\n"
        "set(CMAKE_C_STANDARD_REQUIRED ON)\n\n"
        "# 输出目录配置\n"
        "set(CMAKE_RUNTIME_OUTPUT_DIRECTORY " + output +
        "set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY " + output +
        "set(CMAKE_LIBRARY_OUTPUT_DIRECTORY " + output + "\n"
        "# 编译器配置\n" + compilerLines + "\n";
    // clang-format on
    QCOMPARE(generator.generateProjectConfig(&config), expected);
    QCOMPARE(config.getOutputDir(), outputDir); // fallbacks live in the text only
}

// A -std= of the user's replaces CMake's C standard; assembly sources enable
// ASM and take the project's assembler. Everything else stays as it was.
void CMakeGeneratorTest::standardAndAssembly_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("assembler");
    QTest::addColumn<QString>("projectLine");
    QTest::addColumn<QString>("standardLines");
    QTest::addColumn<QString>("compilerLines"); // between "# 编译器配置\n" and the final "\n"

    // The lines expected as long as no option of the user's picks a standard. With one, a single
    // comment naming that option takes their place.
    const QString cmakeStandard =
        "# C 标准\nset(CMAKE_C_STANDARD 11)\nset(CMAKE_C_STANDARD_REQUIRED ON)\n";
    const QString asmCompiler = "set(CMAKE_ASM_COMPILER \"/opt/x/as\")\n";
    // clang-format off
    QTest::newRow("plain C, own assembler unused") << QStringList{"-Wall"} << QStringList{"/p/a.c"} << "/opt/x/as"
        << "project(x C)" << cmakeStandard << "";
    QTest::newRow("-std=c99") << QStringList{"-Wall", "-std=c99"} << QStringList{"/p/a.c"} << "gcc"
        << "project(x C)" << "# C 标准：由编译选项 -std=c99 指定\n" << "";
    // An entry may hold several options. It is split at its spaces, and -std=gnu89 is found as the
    // second word.
    QTest::newRow("-std= inside an entry") << QStringList{"-O2 -std=gnu89 -g"} << QStringList() << "gcc"
        << "project(x C)" << "# C 标准：由编译选项 -std=gnu89 指定\n" << "";
    // Compilers such as gcc follow the last -std= they are given, so the comment has to name that
    // one.
    QTest::newRow("the last -std= is the compiler's") << QStringList{"-std=c11", "-std=c99"} << QStringList() << "gcc"
        << "project(x C)" << "# C 标准：由编译选项 -std=c99 指定\n" << "";
    // A word counts just when it begins with -std=. Here the text sits behind "-Wl," in one word
    // and behind "x" in the other.
    QTest::newRow("-std in the middle is no standard") << QStringList{"-Wl,-std=c99", "x-std=c99"} << QStringList() << "gcc"
        << "project(x C)" << cmakeStandard << "";
    // The word begins with a quote character, which is passed on to the compiler as it is, so it
    // selects no standard.
    QTest::newRow("quoted -std= is one literal argument") << QStringList{"\"-std=c99\""} << QStringList() << "gcc"
        << "project(x C)" << cmakeStandard << "";
    // The assembly source adds ASM to project(). "gcc" as the assembler gets no line of its own,
    // and neither does an empty one in the next row.
    QTest::newRow(".S with gcc") << QStringList() << QStringList{"/p/a.c", "/p/start.S"} << "gcc"
        << "project(x C ASM)" << cmakeStandard << "";
    QTest::newRow(".s with empty assembler") << QStringList() << QStringList{"/p/start.s"} << ""
        << "project(x C ASM)" << cmakeStandard << "";
    QTest::newRow(".s with own assembler") << QStringList() << QStringList{"/p/start.s"} << "/opt/x/as"
        << "project(x C ASM)" << cmakeStandard << asmCompiler;
    // Just the suffixes .s and .S count as assembly. The last file is named "s" and has no suffix
    // at all.
    QTest::newRow(".asm and .sx are no assembly here") << QStringList() << QStringList{"/p/a.asm", "/p/b.sx", "/p/s"} << "/opt/x/as"
        << "project(x C)" << cmakeStandard << "";
    QTest::newRow("both") << QStringList{"-std=c99"} << QStringList{"/p/a.S"} << "/opt/x/as"
        << "project(x C ASM)" << "# C 标准：由编译选项 -std=c99 指定\n" << asmCompiler;
    // clang-format on
}

void CMakeGeneratorTest::standardAndAssembly()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, files);
    QFETCH(QString, assembler);
    QFETCH(QString, projectLine);
    QFETCH(QString, standardLines);
    QFETCH(QString, compilerLines);
    ProjectConfig config;
    config.setProjectName("x");
    config.setCompilerPath("/usr/bin/cc");
    config.setAssemblerPath(assembler);
    for (const QString &option : options)
        config.addCompilerOption(option);
    config.addVirtualDir("src");
    for (const QString &file : files)
        config.addSourceFile("src", file);

    // No output directory is set, so this is the default of a new project, put behind the source
    // directory as it stands.
    const QString output = "${CMAKE_SOURCE_DIR}/./build)\n";
    // clang-format off
    const QString expected = "# 项目名称\n" + projectLine + "\n\n" + standardLines + "\n"
        "# 输出目录配置\n"
        "set(CMAKE_RUNTIME_OUTPUT_DIRECTORY " + output +
        "set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY " + output +
        "set(CMAKE_LIBRARY_OUTPUT_DIRECTORY " + output + "\n"
        "# 编译器配置\n"
        "set(CMAKE_C_COMPILER \"/usr/bin/cc\")\n" + compilerLines + "\n";
    // clang-format on
    QCOMPARE(generator.generateProjectConfig(&config), expected);
    // The section compared above is one part of the file. The complete text is also read back as
    // commands, to catch a language or option that breaks another section.
    const QString text = generator.generateContent(&config);
    const QString problem = generatedCommandsProblem(text, config);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void CMakeGeneratorTest::sourceSection_data()
{
    QTest::addColumn<QJsonObject>("dirs");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("body"); // between the title block and "# 创建可执行文件"
    QTest::addColumn<QString>("target");

    // Wraps a list of files in the JSON form of one virtual directory.
    const auto dir = [](const QJsonArray &files) { return QJsonObject{{"files", files}}; };
    // clang-format off
    QTest::newRow("no directory") << QJsonObject() << "demo"
        << "# 无源文件\n" << "demo";
    // A directory without files still gets its group and an empty SOURCES list; the remark about
    // missing sources is for a project without directories.
    QTest::newRow("one empty directory") << QJsonObject{{"src", dir({})}} << "demo"
        << "# 分组：src\nset(SRCS_src\n)\n\n# 合并所有源文件\nset(SOURCES\n)\n\n" << "demo";
    // QJsonObject keeps its keys sorted, so lib/third party comes before src although it is given
    // second. SOURCES follows the same order.
    QTest::newRow("worked example groups, key order")
        << QJsonObject{{"src", dir({"/home/dev/demo/main.c", "/home/dev/demo/util.c"})},
                       {"lib/third party", dir({"/home/dev/demo/lib/tp.c"})}} << "demo"
        << "# 分组：lib/third party\nset(SRCS_lib_third_party\n    /home/dev/demo/lib/tp.c\n)\n\n"
           "# 分组：src\nset(SRCS_src\n    /home/dev/demo/main.c\n    /home/dev/demo/util.c\n)\n\n"
           "# 合并所有源文件\nset(SOURCES\n    /home/dev/demo/lib/tp.c\n"
           "    /home/dev/demo/main.c\n    /home/dev/demo/util.c\n)\n\n" << "demo";
    QTest::newRow("capitals and Chinese kept in the variable")
        << QJsonObject{{"Core 模块", dir({"c.c"})}} << "demo"
        << "# 分组：Core 模块\nset(SRCS_Core_模块\n    c.c\n)\n\n"
           "# 合并所有源文件\nset(SOURCES\n    c.c\n)\n\n" << "demo";
    // All three keys give SRCS_a_b, and each set() replaces the one before. SOURCES therefore
    // lists the files themselves: built from ${SRCS_a_b} it would hold 3.c three times and lose
    // 1.c and 2.c.
    QTest::newRow("keys that meet in one variable")
        << QJsonObject{{"a b", dir({"1.c"})}, {"a/b", dir({"2.c"})}, {"a_b", dir({"3.c"})}} << "p"
        << "# 分组：a b\nset(SRCS_a_b\n    1.c\n)\n\n# 分组：a/b\nset(SRCS_a_b\n    2.c\n)\n\n"
           "# 分组：a_b\nset(SRCS_a_b\n    3.c\n)\n\n"
           "# 合并所有源文件\nset(SOURCES\n    1.c\n    2.c\n    3.c\n)\n\n" << "p";
    // Capital letters sort before small ones, so B precedes a. Within a directory the files keep
    // their given order, and a file in two directories is listed twice in SOURCES.
    QTest::newRow("file in two directories, files unsorted")
        << QJsonObject{{"B", dir({"z.c", "x.c"})}, {"a", dir({"x.c"})}} << "p"
        << "# 分组：B\nset(SRCS_B\n    z.c\n    x.c\n)\n\n# 分组：a\nset(SRCS_a\n    x.c\n)\n\n"
           "# 合并所有源文件\nset(SOURCES\n    z.c\n    x.c\n    x.c\n)\n\n" << "p";
    // The target of a project without a name is "output", unlike the UntitledProject in project().
    QTest::newRow("empty name targets output") << QJsonObject() << ""
        << "# 无源文件\n" << "output";
    QTest::newRow("dots, hyphens and plus signs stay in the variable")
        << QJsonObject{{"x-1.2+", dir({})}} << "p"
        << "# 分组：x-1.2+\nset(SRCS_x-1.2+\n)\n\n# 合并所有源文件\nset(SOURCES\n)\n\n" << "p";
    // The comment keeps the key; in the name each would end or change it.
    QTest::newRow("syntax characters in a key become underscores in the variable")
        << QJsonObject{{"a(b)c\"d\\e#f;g[h]i\tj\u3000k\x01l", dir({})}} << "p"
        << "# 分组：a(b)c\"d\\e#f;g[h]i\tj\u3000k\x01l\nset(SRCS_a_b_c_d_e_f_g_h_i_j_k_l\n)\n\n"
           "# 合并所有源文件\nset(SOURCES\n)\n\n" << "p";
    // A line feed must not end the comment and leave the rest as CMake code.
    QTest::newRow("line feed in a key continues the comment")
        << QJsonObject{{"a\nb", dir({})}} << "p"
        << "# 分组：a\n# b\nset(SRCS_a_b\n)\n\n# 合并所有源文件\nset(SOURCES\n)\n\n" << "p";
    // clang-format on
}

void CMakeGeneratorTest::sourceSection()
{
    QFETCH(QJsonObject, dirs);
    QFETCH(QString, name);
    QFETCH(QString, body);
    QFETCH(QString, target);
    // Owns the project made by projectFrom() and deletes it at the end of the row.
    QObject owner;
    const ProjectConfig *config =
        projectFrom(QJsonObject{{"projectName", name}, {"virtualDirs", dirs}}, &owner);
    // The title block and add_executable() frame every row, so the table holds just what changes
    // between them.
    const QString expected = "# ========================================\n"
                             "# 源文件配置（虚拟目录结构）\n"
                             "# ========================================\n\n" +
                             body + "# 创建可执行文件\nadd_executable(" + target +
                             " ${SOURCES})\n\n";
    QCOMPARE(generator.generateSourceFiles(config), expected);
}

void CMakeGeneratorTest::targetSections_data()
{
    // 0 include directories, 1 libraries, 2 defines, 3 compiler options, as in targetSection().
    QTest::addColumn<int>("section");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("include dirs empty") << 0 << QStringList() << "demo"
        << "# 包含目录\n# 无额外包含目录\n";
    // An empty list writes its title and a remark but no target_...() command.
    QTest::newRow("libraries empty") << 1 << QStringList() << "demo"
        << "# 链接库\n# 无外部库文件\n";
    QTest::newRow("defines empty") << 2 << QStringList() << "demo"
        << "# 预编译宏定义\n# 无额外宏定义\n";
    QTest::newRow("options empty") << 3 << QStringList() << "demo"
        << "# 自定义编译选项\n# 无自定义编译选项\n";
    QTest::newRow("include dirs") << 0 << QStringList{"/a/inc", "inc"} << "demo"
        << "# 包含目录\ntarget_include_directories(demo PRIVATE\n    /a/inc\n    inc\n)\n";
    QTest::newRow("libraries m pthread") << 1 << QStringList{"m", "pthread"} << "demo"
        << "# 链接库\ntarget_link_libraries(demo PRIVATE\n    m\n    pthread\n)\n";
    // Repeated entries are written as often as they were entered; nothing is merged.
    QTest::newRow("defines twice") << 2 << QStringList{"A=1", "A=1"} << "demo"
        << "# 预编译宏定义\ntarget_compile_definitions(demo PRIVATE\n    A=1\n    A=1\n)\n";
    // An entry of two options is written without quotes, so CMake reads -Wall and -Wextra as two
    // arguments. The empty name gives the target "output".
    QTest::newRow("options split at spaces, empty name") << 3 << QStringList{"-Wall -Wextra", "-O2"} << ""
        << "# 自定义编译选项\ntarget_compile_options(output PRIVATE\n    -Wall -Wextra\n    -O2\n)\n";
    // CMake takes any run of spaces and tabs as one separator, so the entry's own spacing can
    // stay, leading and trailing blanks included.
    QTest::newRow("spaces and tabs between options kept") << 3 << QStringList{" -a  -b\t-c "} << "d"
        << "# 自定义编译选项\ntarget_compile_options(d PRIVATE\n     -a  -b\t-c \n)\n";
    // Outside quotes a line feed separates options just as a space does, and writing a space keeps
    // the entry on one line.
    QTest::newRow("line feed between options becomes a space") << 3 << QStringList{"-a\n-b"} << "d"
        << "# 自定义编译选项\ntarget_compile_options(d PRIVATE\n    -a -b\n)\n";
    // Two defines in one entry: the space inside the quotes belongs to the first, the one after
    // them separates. S="a b" then needs a quoted argument with its own quotes escaped, while T=1
    // stays bare.
    QTest::newRow("quoted space keeps a define whole") << 2 << QStringList{"S=\"a b\" T=1"} << "d"
        << "# 预编译宏定义\ntarget_compile_definitions(d PRIVATE\n    \"S=\\\"a b\\\"\" T=1\n)\n";
    // A backslash before the space has the same effect as quotes around it. The backslash stays
    // part of the value and is doubled inside the quoted argument.
    QTest::newRow("escaped space keeps an option whole") << 3 << QStringList{"-DP=a\\ b"} << "d"
        << "# 自定义编译选项\ntarget_compile_options(d PRIVATE\n    \"-DP=a\\\\ b\"\n)\n";
    // Splits into three words, "A)", "f()" and "#", each quoted by itself. Bare, the parenthesis
    // would close the command and the hash start a comment.
    QTest::newRow("parenthesis and hash in a define quoted") << 2 << QStringList{"A) f() #"} << "d"
        << "# 预编译宏定义\ntarget_compile_definitions(d PRIVATE\n    \"A)\" \"f()\" \"#\"\n)\n";
    QTest::newRow("reference in an option kept") << 3 << QStringList{"-I${CMAKE_SOURCE_DIR}/x"} << "d"
        << "# 自定义编译选项\ntarget_compile_options(d PRIVATE\n    -I${CMAKE_SOURCE_DIR}/x\n)\n";
    // Here the line feed is inside quotes and so part of the define. It is written as \n, not
    // replaced by a space as between options.
    QTest::newRow("line feed inside quotes escaped") << 2 << QStringList{"M=\"a\nb\""} << "d"
        << "# 预编译宏定义\ntarget_compile_definitions(d PRIVATE\n    \"M=\\\"a\\nb\\\"\"\n)\n";
    // An include directory is one path, so its space does not separate anything and the whole
    // value is quoted.
    QTest::newRow("include dir with space quoted") << 0 << QStringList{"/my inc"} << "d"
        << "# 包含目录\ntarget_include_directories(d PRIVATE\n    \"/my inc\"\n)\n";
    QTest::newRow("library with parenthesis quoted") << 1 << QStringList{"/l/lib(x).a"} << "d"
        << "# 链接库\ntarget_link_libraries(d PRIVATE\n    \"/l/lib(x).a\"\n)\n";
    // clang-format on
}

void CMakeGeneratorTest::targetSections()
{
    QFETCH(int, section);
    QFETCH(QStringList, items);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QObject owner;
    // The row's number picks the JSON key here and the method to call below.
    const ProjectConfig *config =
        projectFrom(QJsonObject{{"projectName", name},
                                {targetListKeys[section], QJsonArray::fromStringList(items)}},
                    &owner);
    QCOMPARE(targetSection(generator, section, config), expected);
    // Every other target section is unaffected by this list.
    for (int other = 0; other < 4; ++other)
        if (other != section)
            QCOMPARE(targetSection(generator, other, config).count('\n'), 2);
}

void CMakeGeneratorTest::packageSection_data()
{
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The part that is the same for any non-empty list; the packages follow as quoted arguments,
    // one to a line.
    const QString head = "# 系统包 (pkg-config)\nfind_package(PkgConfig REQUIRED)\n"
                         "pkg_check_modules(SYSTEM_PACKAGES REQUIRED IMPORTED_TARGET\n";
    // Closes the package list and links the imported target that pkg_check_modules() creates under
    // the prefix SYSTEM_PACKAGES.
    const auto tail = [](const char *target) {
        return ")\ntarget_link_libraries(" + QString(target) +
               " PRIVATE PkgConfig::SYSTEM_PACKAGES)\n";
    };
    // clang-format off
    QTest::newRow("none") << QStringList() << "demo" << QString();
    // The name and its version condition stay together in one quoted argument, the form
    // pkg_check_modules() reads. The packages keep their given order.
    QTest::newRow("two, one with a version condition")
        << QStringList{"zlib", "glib-2.0 >= 2.56"} << "demo"
        << head + "    \"zlib\"\n    \"glib-2.0 >= 2.56\"\n" + tail("demo");
    QTest::newRow("empty name links the output target")
        << QStringList{"sqlite3"} << "" << head + "    \"sqlite3\"\n" + tail("output");
    // The target must be the name add_executable() uses, my_app, and not the project's name with
    // its space.
    QTest::newRow("target made from the name")
        << QStringList{"sqlite3"} << "my app" << head + "    \"sqlite3\"\n" + tail("my_app");
    // The first entry tries to close the command and the third to start a new one on its own line.
    // Escaped, both remain plain text inside their quotes.
    QTest::newRow("quote, backslash and line feed escaped")
        << QStringList{"a\") f() #", "b\\", "c\nset(x)"} << "d"
        << head + "    \"a\\\") f() #\"\n    \"b\\\\\"\n    \"c\\nset(x)\"\n" + tail("d");
    QTest::newRow("repeated and empty entries kept")
        << QStringList{"zlib", "zlib", ""} << "d"
        << head + "    \"zlib\"\n    \"zlib\"\n    \"\"\n" + tail("d");
    // clang-format on
}

void CMakeGeneratorTest::packageSection()
{
    QFETCH(QStringList, packages);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QObject owner;
    const ProjectConfig *config = projectFrom(
        QJsonObject{{"projectName", name}, {"packages", QJsonArray::fromStringList(packages)}},
        &owner);
    // Without packages the section is an empty string, not a title with a remark as for the other
    // lists.
    QCOMPARE(generator.generatePackages(config), expected);
    const QString text = generator.generateContent(config);
    const QString problem = generatedCommandsProblem(text, *config);
    QVERIFY2(problem.isEmpty(), qPrintable(problem + "\n" + text));
}

// The section stands between the link libraries and the defines, each
// followed by its one empty line, and changes nothing around it.
void CMakeGeneratorTest::packagesChangeNothingElse()
{
    ProjectConfig config;
    buildWorkedExample(config);
    // Gives the library section a real command, so the insertion point is tested behind a list and
    // not behind a remark.
    config.addLibrary("m");
    const QString without = generator.generateContent(&config);
    config.addPackage("zlib");
    const QString with = generator.generateContent(&config);
    // The section with the empty line that follows it, which is the exact piece to look for in the
    // whole text.
    const QString libraries = generator.generateLibraries(&config) + "\n";
    // Position just behind the library section. If it is not found, indexOf() gives -1 and the sum
    // stays below the section's length, which the next check catches.
    const int after = without.indexOf(libraries) + libraries.size();
    QVERIFY(after > libraries.size());
    // The expected text is the old one with the package section and one empty line put in at that
    // place. Both are masked, as they may have been generated in different seconds.
    QCOMPARE(
        maskStamp(with.toUtf8()),
        maskStamp(
            QString(without).insert(after, generator.generatePackages(&config) + "\n").toUtf8()));
    QVERIFY(with.mid(after).startsWith("# 系统包 (pkg-config)\n"));
    QVERIFY(with.contains(")\n\n# 预编译宏定义\n"));
}

void CMakeGeneratorTest::buildTargetsAreFixed()
{
    ProjectConfig empty;
    // Loaded from an empty object, a project without any entry is compared with a filled one: this
    // section must not depend on the project.
    empty.fromJson(QJsonObject());
    ProjectConfig full;
    buildWorkedExample(full);
    const QString section = generator.generateBuildTargets(&empty);
    QCOMPARE(generator.generateBuildTargets(&full), section);
    QVERIFY(section.endsWith("#   make release                # 编译 Release 版本\n"));
    // The section ends the file, so no empty line follows it as it does the others.
    QVERIFY(!section.endsWith("\n\n"));
}

void CMakeGeneratorTest::cmakeArgument_data()
{
    // The value comes back bare when CMake would read it whole, otherwise quoted and escaped.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("argument");
    // clang-format off
    QTest::newRow("plain path") << "/home/dev/demo/main.c" << "/home/dev/demo/main.c";
    QTest::newRow("Chinese path") << "/home/开发/主.c" << "/home/开发/主.c";
    // An empty value stays empty; no pair of quotes is made for it.
    QTest::newRow("empty") << "" << "";
    // The dollar sign and braces are left alone, so users can refer to CMake variables in their
    // paths.
    QTest::newRow("reference untouched") << "${X}/a" << "${X}/a";
    QTest::newRow("reference kept inside quotes") << "${X}/a b" << "\"${X}/a b\"";
    // Bare, [[ would open a bracket argument that runs to the matching ]]. A single bracket is
    // quoted as well.
    QTest::newRow("brackets") << "[[a]]" << "\"[[a]]\"";
    QTest::newRow("one bracket") << "a]" << "\"a]\"";
    QTest::newRow("space") << "/home/dev/my proj/a.c" << "\"/home/dev/my proj/a.c\"";
    // Tab, line feed and carriage return have escapes of their own in CMake and are written with
    // them.
    QTest::newRow("tab") << "a\tb.c" << "\"a\\tb.c\"";
    QTest::newRow("line feed") << "a\nb.c" << "\"a\\nb.c\"";
    QTest::newRow("carriage return") << "a\rb.c" << "\"a\\rb.c\"";
    // This character has no such escape. It goes into the quotes as it is.
    QTest::newRow("control character") << "a\x01b.c" << "\"a\x01b.c\"";
    QTest::newRow("parentheses") << "/x/util(1).c" << "\"/x/util(1).c\"";
    QTest::newRow("hash") << "/x/#1.c" << "\"/x/#1.c\"";
    // Unquoted, the semicolon would split the value into two list elements.
    QTest::newRow("semicolon") << "/x/a;b.c" << "\"/x/a;b.c\"";
    QTest::newRow("quote escaped") << "/x/a\"b.c" << "\"/x/a\\\"b.c\"";
    // The backslash starts an escape in CMake, so each one is doubled.
    QTest::newRow("backslash escaped") << "C:\\src\\a.c" << "\"C:\\\\src\\\\a.c\"";
    QTest::newRow("ideographic space") << "/x/a\u3000b.c" << "\"/x/a\u3000b.c\"";
    // clang-format on
}

void CMakeGeneratorTest::cmakeArgument()
{
    QFETCH(QString, value);
    QFETCH(QString, argument);
    // Static, so it needs neither a project nor a generator.
    QCOMPARE(CMakeGenerator::cmakeArgument(value), argument);
}

void CMakeGeneratorTest::pathsAreQuotedInTheFile_data()
{
    QTest::addColumn<QString>("piece");   // put into every value of the project
    QTest::addColumn<QString>("escaped"); // the piece inside a quoted argument
    QTest::addColumn<bool>("quoted");
    // clang-format off
    QTest::newRow("plain")             << "_x"   << "_x"     << false;
    QTest::newRow("space")             << " x"   << " x"     << true;
    QTest::newRow("open parenthesis")  << "(x"   << "(x"     << true;
    QTest::newRow("close parenthesis") << ")x"   << ")x"     << true;
    QTest::newRow("hash")              << "#x"   << "#x"     << true;
    QTest::newRow("quote")             << "\"x"  << "\\\"x" << true;
    QTest::newRow("backslash")         << "\\x" << "\\\\x" << true;
    QTest::newRow("semicolon")         << ";x"   << ";x"     << true;
    // clang-format on
}

// Sources (in their group and in SOURCES), include directories, libraries,
// defines and options are quoted when they need it; a space in a define or an
// option still separates two of them.
void CMakeGeneratorTest::pathsAreQuotedInTheFile()
{
    QFETCH(QString, piece);
    QFETCH(QString, escaped);
    QFETCH(bool, quoted);
    // The line expected for one value: four spaces of indent, then the text, in quotes if the row
    // calls for them.
    const auto argument = [quoted](const QString &text) {
        return "    " + (quoted ? "\"" + text + "\"" : text);
    };
    // The one piece that splits a define or an option in two instead of forcing quotes.
    const bool separates = piece.startsWith(' ');

    ProjectConfig config;
    config.setProjectName("p");
    config.addVirtualDir("src");
    config.addSourceFile("src", "/home/dev/a" + piece + ".c");
    // A plain neighbour in the same list. It must stay bare, which shows that quoting is decided
    // for each value and not for the list.
    config.addSourceFile("src", "/home/dev/plain.c");
    config.addIncludeDir("/home/dev/inc" + piece);
    config.addLibrary("/home/dev/lib" + piece + ".a");
    config.addDefine("D=" + piece);
    config.addCompilerOption("-DX" + piece);
    const QStringList lines = generator.generateContent(&config).split('\n');

    // Once in the directory's group and once in SOURCES, written the same way in both.
    QCOMPARE(lines.count(argument("/home/dev/a" + escaped + ".c")), 2);
    QCOMPARE(lines.count("    /home/dev/plain.c"), 2);
    QCOMPARE(lines.count(argument("/home/dev/inc" + escaped)), 1);
    QCOMPARE(lines.count(argument("/home/dev/lib" + escaped + ".a")), 1);
    // With the space piece the entry is "D= x" and stays bare, two defines for CMake. Any other
    // piece that needs it puts the whole define in quotes.
    QCOMPARE(lines.count(separates ? "    D=" + piece : argument("D=" + escaped)), 1);
    QCOMPARE(lines.count(separates ? "    -DX" + piece : argument("-DX" + escaped)), 1);
}

void CMakeGeneratorTest::everyValueArrivesAsOneArgument_data()
{
    // Pieces that mean something to CMake: ends of commands, comments, brackets, references,
    // generator expressions, separators, line ends, and text that would add commands of its own.
    // The row names are percent-encoded, as many pieces cannot be printed.
    QTest::addColumn<QString>("piece");
    // clang-format off
    const char *const pieces[] = {
        ")", "(", "#", "\"", "\\", ";", "[[", "]]", "[=[", "]=]", "#[[", "\n", "\r", "\t",
        "\v", "\x01", "\x7f", "${X}", "${", "$ENV{HOME}", "$<1:x>", "\u3000", " ", "a b",
        "\"a b\"", "\\\"", "\\\n", "x) f(x) #", "\n)\nf(x)\nset(y",
    };
    // clang-format on
    for (const char *piece : pieces)
        QTest::newRow(QByteArray(piece).toPercentEncoding().constData())
            << QString::fromUtf8(piece);
    // Apart from the list above, because a C string ends at its first NUL and could not carry it.
    QTest::newRow("NUL") << QString(QChar(0));
}

// Read as CMake reads it, the file has the commands of its sections and each
// value stands in it as the one argument it was meant to be.
void CMakeGeneratorTest::everyValueArrivesAsOneArgument()
{
    QFETCH(QString, piece);
    ProjectConfig config;
    config.setProjectName("p");
    config.setOutputDir("out" + piece);
    config.setCompilerPath("/cc" + piece);
    config.addVirtualDir("src");
    config.addSourceFile("src", "/a" + piece + ".c");
    // The piece also serves as a directory's key, which goes into a comment and a variable name,
    // and below as a complete source entry.
    config.addVirtualDir(piece);
    config.addSourceFile(piece, piece);
    // Alone, at the end and at the start of a value. Some pieces matter in one position only, such
    // as a backslash just before the closing quote.
    for (const QString &value : {piece, "v" + piece, piece + "v"}) {
        config.addIncludeDir(value);
        config.addLibrary(value);
        config.addDefine(value);
        config.addCompilerOption(value);
        config.addPackage(value);
    }
    const QString text = generator.generateContent(&config);
    // Reads the text back and compares it with the project; an empty answer means that they agree.
    const QString problem = generatedCommandsProblem(text, config);
    QVERIFY2(problem.isEmpty(), qPrintable(problem + "\n" + text));
}

void CMakeGeneratorTest::targetNames_data()
{
    // Valid CMake names pass unchanged. Otherwise each foreign character becomes an underscore, a
    // reserved result gets "app_" in front, and OUTPUT_NAME keeps the program's real name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("project"); // the name in project()
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("outputName"); // the quoted OUTPUT_NAME, empty without one
    // clang-format off
    QTest::newRow("valid name as it is") << "my.app-1+_X" << "my.app-1+_X" << "my.app-1+_X" << "";
    // The two places have different fallbacks, and no OUTPUT_NAME is written: the program is
    // simply called output.
    QTest::newRow("empty name") << "" << "UntitledProject" << "output" << "";
    // Four characters give four underscores, not one for each byte of their UTF-8 form.
    QTest::newRow("Chinese") << "测试工程" << "____" << "____" << "\"测试工程\"";
    // QString holds this character as two units. Replaced unit by unit it would give a__b.
    QTest::newRow("a character beyond 16 bits is one") << "a😀b" << "a_b" << "a_b" << "\"a😀b\"";
    QTest::newRow("space") << "My App" << "My_App" << "My_App" << "\"My App\"";
    // CMake keeps this and some of the following names for targets of its own, so add_executable()
    // could not use them. The program is still called "all".
    QTest::newRow("all") << "all" << "app_all" << "app_all" << "\"all\"";
    QTest::newRow("clean") << "clean" << "app_clean" << "app_clean" << "\"clean\"";
    QTest::newRow("help") << "help" << "app_help" << "app_help" << "\"help\"";
    QTest::newRow("install") << "install" << "app_install" << "app_install" << "\"install\"";
    QTest::newRow("test") << "test" << "app_test" << "app_test" << "\"test\"";
    QTest::newRow("debug") << "debug" << "app_debug" << "app_debug" << "\"debug\"";
    QTest::newRow("release") << "release" << "app_release" << "app_release" << "\"release\"";
    QTest::newRow("ZERO_CHECK") << "ZERO_CHECK" << "app_ZERO_CHECK" << "app_ZERO_CHECK" << "\"ZERO_CHECK\"";
    // Reserved names are compared with their letter case: "debug" gets the prefix, "Debug" does
    // not.
    QTest::newRow("other case is not reserved") << "Debug" << "Debug" << "Debug" << "";
    // The accented letter becomes an underscore, which gives te_st. That is not the reserved
    // "test", so no prefix is added.
    QTest::newRow("made reserved by the replacement") << "te" "\u00e9" "st" << "te_st" << "te_st"
        << "\"te\u00e9st\"";
    // The quote, the parenthesis, the space and the hash each become an underscore: a_b___. The
    // output name keeps them all and escapes just the quote.
    QTest::newRow("syntax escaped in the output name") << "a\"b) #" << "a_b___" << "a_b___"
        << "\"a\\\"b) #\"";
    // \$ stops CMake from expanding ${X}. "$<" would still open a generator expression later, so
    // its dollar sign is written as $<1:$>, which yields a plain "$", and <CONFIG> stays text.
    QTest::newRow("reference and generator expression stay text") << "a${X}$<CONFIG>" << "a__X___CONFIG_"
        << "a__X___CONFIG_" << "\"a\\${X}\\$<1:\\$><CONFIG>\"";
    // clang-format on
}

// The name stands as a CMake name in project(), add_executable() and every
// target_...() command; the program keeps the name, the header comment too.
void CMakeGeneratorTest::targetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, project);
    QFETCH(QString, target);
    QFETCH(QString, outputName);
    ProjectConfig config;
    config.setProjectName(name);
    config.addLibrary("m");
    const QString text = generator.generateContent(&config);
    const QStringList lines = text.split('\n');
    QCOMPARE(lines.at(2), "# 工程名称：" + name);
    QCOMPARE(lines.count("project(" + project + " C)"), 1);
    // -1 when the line is missing, which the check below turns into a failure before the index is
    // used.
    const int executable = lines.indexOf("add_executable(" + target + " ${SOURCES})");
    QVERIFY(executable > 0);
    // An OUTPUT_NAME is expected only where the target cannot carry the program's name itself.
    if (outputName.isEmpty()) {
        QCOMPARE(lines.at(executable + 1), QString());
        QVERIFY(!text.contains("OUTPUT_NAME"));
    } else {
        // The properties follow add_executable() directly, since the target must exist before they
        // can be set.
        QCOMPARE(lines.at(executable + 1),
                 "set_target_properties(" + target + " PROPERTIES OUTPUT_NAME " + outputName + ")");
        QCOMPARE(lines.at(executable + 2), QString());
    }
    QCOMPARE(lines.count("target_link_libraries(" + target + " PRIVATE"), 1);
    const QString problem = generatedCommandsProblem(text, config);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void CMakeGeneratorTest::usableProgramNames_data()
{
    // Whether the name can be a file name for the linked program. This is a separate question from
    // targetNames(): a Chinese name is no plain target name but a usable file name.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");
    // clang-format off
    QTest::newRow("plain") << "demo" << true;
    QTest::newRow("Chinese with a space") << "测试 工程" << true;
    QTest::newRow("empty: the program is output") << "" << true;
    QTest::newRow("dots inside") << "a..b" << true;
    // Each character takes three bytes in UTF-8: 85 times 3 is 255, the longest file name on
    // common Linux file systems. The next row adds one byte. Counting characters would let both
    // pass.
    QTest::newRow("255 bytes") << QString(85, QChar(0x6d4b)) << true;
    QTest::newRow("256 bytes") << QString(85, QChar(0x6d4b)) + "x" << false;
    // As a path separator the slash would put the program into another folder.
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("line feed") << "a\nb" << false;
    QTest::newRow("tab") << "a\tb" << false;
    QTest::newRow("NUL") << QString("a") + QChar(0) << false;
    QTest::newRow("DEL") << "a\x7f" << false;
    QTest::newRow("C1 control") << "a\u0085" << false;
    // These two always name folders, the current one and its parent. Dots within a longer name, as
    // in a..b, are allowed.
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    // clang-format on
}

void CMakeGeneratorTest::usableProgramNames()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);
    QCOMPARE(isUsableProgramName(name), usable);
}

namespace {

// generate() refuses with exactly that text and writes nothing, or, given no
// text, writes the file.
void compareGeneration(ProjectConfig &config, const QString &target, const QString &refusal)
{
    // QCOMPARE leaves just this function when it fails, so callers that go on afterwards have to
    // ask QTest::currentTestFailed().
    CMakeGenerator fresh;
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);
    // An empty refusal stands for success, so one flag gives both the result and whether the file
    // exists afterwards.
    QCOMPARE(fresh.generate(&config, target), refusal.isEmpty());
    QCOMPARE(QFileInfo::exists(target), refusal.isEmpty());
    // value() yields an empty entry when no signal came, so a missing message fails the comparison
    // instead of stopping the program.
    if (!refusal.isEmpty())
        QCOMPARE(errors.value(0).value(0).toString(), refusal);
}

} // namespace

void CMakeGeneratorTest::buildFolderFileNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<bool>("refused");
    // clang-format off
    for (const char *own : {"Makefile", "makefile", "GNUmakefile", "CMakeCache.txt", "CMakeFiles",
                            "cmake_install.cmake", "compile_commands.json"})
        QTest::addRow("%s in ./build", own) << QString::fromLatin1(own) << "./build" << true;
    // An empty setting means ./build, so it is checked as that folder.
    QTest::newRow("no output directory: ./build") << "Makefile" << "" << true;
    QTest::newRow("build") << "Makefile" << "build" << true;
    // Here and in the next row the path is another spelling of build. The comparison needs the
    // cleaned path, not the text as entered.
    QTest::newRow("build/.") << "Makefile" << "build/." << true;
    QTest::newRow("bin/../build") << "CMakeFiles" << "bin/../build" << true;
    // An absolute folder is placed under the project like any other, which makes this the
    // project's own build folder.
    QTest::newRow("/build, under the project too") << "Makefile" << "/build" << true;
    QTest::newRow("another folder") << "Makefile" << "./bin" << false;
    // Make's files lie directly in build, so a program in a folder below it meets none of them.
    QTest::newRow("a folder inside build") << "Makefile" << "./build/bin" << false;
    QTest::newRow("another name") << "Makefile.c" << "./build" << false;
    // File names are compared with their letter case, as Linux file systems tell them apart.
    QTest::newRow("letter case counts") << "MAKEFILE" << "./build" << false;
    // clang-format on
}

// Refused as an unusable name is, before anything is touched: the link
// would replace the build folder's own file.
void CMakeGeneratorTest::buildFolderFileNamesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, outputDir);
    QFETCH(bool, refused);
    ProjectConfig config;
    config.setProjectName(name);
    config.setOutputDir(outputDir);
    const QString expected = refused ? "工程名称不能用作程序文件名：" + name +
                                           "（build 目录中 CMake 或 make 自己的文件也叫这个名字）"
                                     : QString();
    // Asked directly first, then through generate() below: both must give the same message.
    QCOMPARE(programNameRefusal(config, name), expected);

    QTemporaryDir own;
    compareGeneration(config, own.filePath("CMakeLists.txt"), expected);
}

void CMakeGeneratorTest::programNeverReplacesAUsersFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outputDir");
    // "file" is a plain file and "program" an executable no build recorded. "recorded program" was
    // noted in the build folder, "replaced program" was noted and then exchanged for another file.
    // Empty means nothing stands there.
    QTest::addColumn<QString>("standing"); // what stands at the program's path beforehand
    QTest::addColumn<bool>("refused");
    // clang-format off
    QTest::newRow("the project file") << "app.json" << "." << "file" << true;
    QTest::newRow("a source") << "main.c" << "./src" << "file" << true;
    // Nothing stands at the path yet, but generate() is about to write there. Without the refusal
    // the program would later replace the generated file.
    QTest::newRow("the generated file, not yet written") << "CMakeLists.txt" << "." << "" << true;
    // The record made by recordBuiltProgram() tells the project's own program, which may be
    // replaced, from an executable of the user's, as in the next row.
    QTest::newRow("an earlier build's program") << "app" << "./bin" << "recorded program" << false;
    QTest::newRow("an executable no build made") << "app" << "./bin" << "program" << true;
    QTest::newRow("an earlier build's program, replaced since") << "app" << "./bin" << "replaced program" << true;
    QTest::newRow("nothing") << "app" << "." << "" << false;
    QTest::newRow("a folder: the link says so itself") << "src" << "." << "folder" << false;
    // What lies in build is made by builds, so even a plain file without a record may be replaced
    // there.
    QTest::newRow("in the build folder, made anew") << "app" << "./build" << "file" << false;
    // The folder's name merely begins with "build". A comparison of path beginnings without the
    // slash would take it for the build folder.
    QTest::newRow("beside it, not in it") << "app" << "./buildx" << "file" << true;
    // clang-format on
}

// The link replaces whatever stands at the program's path: a project named
// as its own project file, built into the project folder, lost that file.
void CMakeGeneratorTest::programNeverReplacesAUsersFile()
{
    QFETCH(QString, name);
    QFETCH(QString, outputDir);
    QFETCH(QString, standing);
    QFETCH(bool, refused);
    QTemporaryDir projectDir;
    ProjectConfig config;
    config.setProjectName(name);
    config.setOutputDir(outputDir);
    // Where the link would put the program; the row's file or folder is set up at exactly this
    // path.
    const QString program = programPath(config, projectDir.path());
    const QByteArray mine = "{ \"projectName\": \"mine\" }\n";
    if (standing == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(program));
    } else if (!standing.isEmpty()) {
        QVERIFY(placeFile(program, mine));
        // All three kinds that end in "program" become executable, a plain "file" does not.
        QVERIFY(QFile::setPermissions(program,
                                      standing.endsWith(QLatin1String("program"))
                                          ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          : QFile::ReadOwner | QFile::WriteOwner));
    }
    const QString buildDir = projectDir.filePath("build");
    // The leading space matters: it picks "recorded program" and "replaced program" but not the
    // plain "program", which must have no record.
    if (standing.endsWith(QLatin1String(" program"))) {
        QVERIFY(QDir().mkpath(buildDir));
        QVERIFY(recordBuiltProgram(buildDir, program));
    }
    if (standing == QLatin1String("replaced program")) {
        // Another file of that name put there since the build.
        QVERIFY(QFile::remove(program));
        // The new file has the path, the bytes and the permissions of the recorded one. As the
        // recorded row is accepted and this one refused, the record must tell the files apart by
        // something else.
        QVERIFY(placeFile(program, mine));
        QVERIFY(
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString expected = refused ? "工程名称不能用作程序文件名：" + name +
                                           "（编译会覆盖输出目录中的同名文件：" + program + "）"
                                     : QString();
    QCOMPARE(programPathRefusal(config, projectDir.path(), name), expected);

    compareGeneration(config, projectDir.filePath("CMakeLists.txt"), expected);
    // Skipped after a failure inside compareGeneration(), which does not end this function. A
    // refused file must still hold its old bytes; where nothing stood, nothing may have been made.
    if (refused && !QTest::currentTestFailed())
        QCOMPARE(readFile(program), standing.isEmpty() ? QByteArray() : mine);
}

void CMakeGeneratorTest::programPathFollowsTheOutputDirectory_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outputDir");
    QTest::addColumn<QString>("path");
    // clang-format off
    QTest::newRow("default") << "demo" << "./build" << "/p/build/demo";
    // An empty folder setting gives the same path as ./build.
    QTest::newRow("none given") << "demo" << "" << "/p/build/demo";
    // The fallback name is the target's, output, and not the UntitledProject of project().
    QTest::newRow("no name: output") << "" << "./build" << "/p/build/output";
    // The file keeps the project's real name, as OUTPUT_NAME sets it, and not the target's name
    // with underscores. The trailing slash of the folder is not doubled.
    QTest::newRow("a name CMake spells otherwise") << "测试 工程" << "bin/" << "/p/bin/测试 工程";
    // The generated file puts the directory under the project's, always.
    QTest::newRow("absolute") << "demo" << "/out" << "/p/out/demo";
    // clang-format on
}

void CMakeGeneratorTest::programPathFollowsTheOutputDirectory()
{
    QFETCH(QString, name);
    QFETCH(QString, outputDir);
    QFETCH(QString, path);
    ProjectConfig config;
    config.setProjectName(name);
    config.setOutputDir(outputDir);
    // The "./" of the default folder is cleaned away, so paths can be compared as text.
    QCOMPARE(programPath(config, "/p"), path);
}

void CMakeGeneratorTest::sourceEntriesAreNeverKeywords_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("written");
    // clang-format off
    // One of add_executable(), one of set(); real builds with such sources
    // are test_buildcommands'.
    QTest::newRow("WIN32") << "WIN32" << "./WIN32";
    QTest::newRow("PARENT_SCOPE") << "PARENT_SCOPE" << "./PARENT_SCOPE";
    // CMake's keywords are spelt in capitals; anything else is a path as it stands.
    QTest::newRow("lower case") << "win32" << "win32";
    // A keyword counts only as the complete entry, so with a suffix the name stays as it is.
    QTest::newRow("with a suffix") << "EXCLUDE_FROM_ALL.c" << "EXCLUDE_FROM_ALL.c";
    QTest::newRow("absolute") << "/src/WIN32" << "/src/WIN32";
    // clang-format on
}

// Quoting does not help: set() and add_executable() read a quoted keyword as
// the keyword. The same file under "./" is no keyword.
void CMakeGeneratorTest::sourceEntriesAreNeverKeywords()
{
    QFETCH(QString, entry);
    QFETCH(QString, written);
    ProjectConfig config;
    config.setProjectName("demo");
    config.addVirtualDir("src");
    config.addSourceFile("src", entry);
    const QString text = CMakeGenerator().generateSourceFiles(&config);
    QCOMPARE(text.count("\n    " + written + "\n"), 2); // in its group and in SOURCES
    // Where the entry was rewritten, the bare keyword must not be left in either list.
    if (written != entry)
        QVERIFY2(!text.contains("    " + entry + "\n"), qPrintable(text));
}

void CMakeGeneratorTest::unusableNameIsRefused_data()
{
    QTest::addColumn<bool>("existing"); // a file generated earlier stands at the path
    QTest::newRow("no file yet") << false;
    QTest::newRow("earlier file") << true;
}

// Refused before anything is touched: no folder made, no file written.
void CMakeGeneratorTest::unusableNameIsRefused()
{
    QFETCH(bool, existing);
    QTemporaryDir own;
    // The folder "sub" does not exist yet. Only the earlier generation of the second row creates
    // it, so its absence shows that a refusal made nothing.
    const QString target = own.filePath("sub/CMakeLists.txt");
    ProjectConfig config;
    CMakeGenerator fresh;
    if (existing)
        QVERIFY(fresh.generate(&config, target));
    // Read before the refused attempt; the same read afterwards must give the same bytes, none if
    // there is no file.
    const QByteArray before = readFile(target);
    // Attached after the earlier generation, so that its signal is not counted.
    QSignalSpy generated(&fresh, &CMakeGenerator::cmakeGenerated);
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);

    // The slash makes the name unusable as a file name, as in usableProgramNames_data().
    config.setProjectName("bin/app");
    QVERIFY(!fresh.generate(&config, target));
    QCOMPARE(generated.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QString("工程名称不能用作程序文件名：bin/app"));
    QCOMPARE(unusableProgramNameMessage("bin/app"), errors.at(0).at(0).toString());
    QCOMPARE(readFile(target), before);
    QCOMPARE(QFileInfo::exists(own.filePath("sub")), existing);
    // A refusal keeps the path of the last success and does not clear it.
    QCOMPARE(fresh.getLastGeneratedPath(), existing ? target : QString());
}

void CMakeGeneratorTest::inspectsTheFileAtThePath_data()
{
    QTest::addColumn<AtPath>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CMakeFileState>("state");
    const QByteArray separator = "# ========================================";
    const QByteArray title = "# CMakeLists.txt - Tarnwick 自动生成";
    using S = CMakeFileState;
    // clang-format off
    QTest::newRow("nothing") << AtPath::Nothing << QByteArray() << S::Absent;
    // Apart from Foreign because an empty file holds nothing to lose: generateKeepsForeignFiles()
    // shows that it is overwritten.
    QTest::newRow("empty file") << AtPath::File << QByteArray() << S::Empty;
    QTest::newRow("header, then anything") << AtPath::File << generatedHeader + "x\n" << S::Generated;
    // The two header lines alone are enough, even without a line end after the second.
    QTest::newRow("header without a last line feed") << AtPath::File << separator + "\n" + title
        << S::Generated;
    // An editor may have changed the line ends; the file still counts as generated.
    QTest::newRow("header with CR LF") << AtPath::File << separator + "\r\n" + title + "\r\n"
        << S::Generated;
    QTest::newRow("a user's own file") << AtPath::File
        << QByteArray("cmake_minimum_required(VERSION 3.10)\nproject(x C)\n") << S::Foreign;
    // One byte of content is enough to make a file the user's, even if it is just a line feed.
    QTest::newRow("one line feed") << AtPath::File << QByteArray("\n") << S::Foreign;
    QTest::newRow("header after an empty line") << AtPath::File << "\n" + generatedHeader
        << S::Foreign;
    // The header must begin at the first byte, and the mark puts three bytes before it.
    QTest::newRow("byte-order mark before the header") << AtPath::File
        << "\xef\xbb\xbf" + generatedHeader << S::Foreign;
    QTest::newRow("first line only") << AtPath::File << separator + "\n" << S::Foreign;
    QTest::newRow("one equals sign short") << AtPath::File
        << separator.chopped(1) + "\n" + title + "\n" << S::Foreign;
    // A single space after the title already breaks the match, since both lines are compared
    // whole.
    QTest::newRow("title with more after it") << AtPath::File << separator + "\n" + title + " \n"
        << S::Foreign;
    QTest::newRow("lines swapped") << AtPath::File << title + "\n" + separator + "\n" << S::Foreign;
    QTest::newRow("directory") << AtPath::Directory << QByteArray() << S::Foreign;
    QTest::newRow("FIFO, not waited on") << AtPath::Fifo << QByteArray() << S::Foreign;
    // What counts is the link, not the generated text behind it: writing through it would change a
    // file outside the project.
    QTest::newRow("link to a generated file") << AtPath::LinkToFile << generatedHeader
        << S::Foreign;
    QTest::newRow("dangling link") << AtPath::DanglingLink << QByteArray() << S::Foreign;
    // clang-format on
}

void CMakeGeneratorTest::inspectsTheFileAtThePath()
{
    QFETCH(AtPath, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(CMakeFileState, state);
    QTemporaryDir own;
    // Holds the targets of links, apart from the folder under inspection.
    QTemporaryDir outside;
    const QString path = own.filePath("CMakeLists.txt");
    QVERIFY(makeAtPath(kind, path, bytes, outside.path()));
    QCOMPARE(inspectCMakeFile(path), state);
    // A path whose folder is missing counts as absent too, so a first generation can create the
    // folders.
    if (kind == AtPath::Nothing)
        QCOMPARE(inspectCMakeFile(own.filePath("missing/CMakeLists.txt")), state);
}

void CMakeGeneratorTest::generateKeepsForeignFiles_data()
{
    // True when generate() must leave the path alone, which goes for whatever inspectCMakeFile()
    // calls foreign.
    QTest::addColumn<AtPath>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // clang-format off
    QTest::newRow("a user's own file") << AtPath::File
        << QByteArray("cmake_minimum_required(VERSION 3.10)\n# mine\n") << true;
    QTest::newRow("FIFO") << AtPath::Fifo << QByteArray() << true;
    QTest::newRow("live link to a generated file") << AtPath::LinkToFile
        << generatedHeader + "outside\n" << true;
    QTest::newRow("dangling link") << AtPath::DanglingLink << QByteArray() << true;
    // The project's own file from an earlier run is replaced, and the text "old" must be gone
    // afterwards.
    QTest::newRow("file generated earlier") << AtPath::File << generatedHeader + "old\n" << false;
    QTest::newRow("empty file") << AtPath::File << QByteArray() << false;
    // clang-format on
}

// A refused file is left exactly as it was, and so is whatever a link points
// to; nothing else appears beside it.
void CMakeGeneratorTest::generateKeepsForeignFiles()
{
    QFETCH(AtPath, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QTemporaryDir own;
    QTemporaryDir outside;
    const QString path = own.filePath("CMakeLists.txt");
    QVERIFY(makeAtPath(kind, path, bytes, outside.path()));
    const QFileInfo before(path);
    // Kept from before the attempt, to show later that the link still points to the same place.
    // Empty when there is no link.
    const QString linkTarget = before.symLinkTarget();

    ProjectConfig config;
    config.setProjectName("p");
    CMakeGenerator fresh;
    QSignalSpy generated(&fresh, &CMakeGenerator::cmakeGenerated);
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);
    QCOMPARE(fresh.generate(&config, path), !refused);
    if (!refused) {
        QCOMPARE(errors.count(), 0);
        QCOMPARE(maskStamp(readFile(path)), maskStamp(fresh.generateContent(&config).toUtf8()));
        return;
    }
    QCOMPARE(generated.count(), 0);
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), foreignFile + path);
    QCOMPARE(foreignCMakeFileMessage(path), foreignFile + path);
    QCOMPARE(fresh.getLastGeneratedPath(), QString());

    // A new QFileInfo, because the earlier one keeps what it has read and could hide a change.
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.symLinkTarget(), linkTarget);
    // Only for real files: opening the FIFO to read it would block, and the links are checked
    // through their targets.
    if (kind == AtPath::File)
        QCOMPARE(readFile(path), bytes);
    if (kind == AtPath::LinkToFile)
        QCOMPARE(readFile(outside.filePath("target.txt")), bytes);
    // QDir::System is needed to list the FIFO and the dangling link at all. Exactly one entry
    // means that no temporary file was left behind.
    QCOMPARE(QDir(own.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{"CMakeLists.txt"});
    // For the dangling link this folder must stay empty: neither the target nor its folder may
    // have been created through the link.
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             kind == AtPath::LinkToFile ? QStringList{"target.txt"} : QStringList());
}

void CMakeGeneratorTest::generateNeverWritesThroughASwappedInLink_data()
{
    // The inotify event on which PathSwapper puts the link in place.
    QTest::addColumn<uint>("event");
    QTest::addColumn<bool>("existing"); // a file generated earlier stands at the path
    QTest::newRow("link swapped in when the file is opened") << uint(IN_OPEN) << true;
    // Sent when a file that was open for reading is closed, that is after the generator has looked
    // at the old file and before it writes the new one.
    QTest::newRow("link swapped in when the file is closed") << uint(IN_CLOSE_NOWRITE) << true;
    // With no file yet, what the generator creates in the folder times it.
    QTest::newRow("link put in place of a missing file") << uint(IN_CREATE) << false;
}

// Someone who can write the project folder puts a link to another file at the
// path of CMakeLists.txt while the generator is at work (the first, second or
// third time the file is opened or closed, or something is created beside a
// missing one): the file behind the link is never written, whatever the
// generator then reports.
void CMakeGeneratorTest::generateNeverWritesThroughASwappedInLink()
{
    QFETCH(uint, event);
    QFETCH(bool, existing);
    ProjectConfig config;
    config.addVirtualDir("src");
    // Text enough that the generator is still building it when the swap comes.
    for (int i = 0; i < 3000; ++i)
        config.addSourceFile("src", QString("/home/dev/big/src/file_%1.c").arg(i));
    int swaps = 0;
    // 21 attempts give each count from 1 to 3 seven tries. The swap races with the generator, so a
    // single attempt would prove little.
    for (int attempt = 0; attempt < 21; ++attempt) {
        QTemporaryDir own;
        QTemporaryDir outside;
        const QString path = own.filePath("CMakeLists.txt");
        const QString victim = outside.filePath("victim.txt");
        // The file behind the link carries the generated header on purpose: a check that followed
        // the link would accept it, so just the refusal to follow links protects it.
        QVERIFY(writeFile(victim, generatedHeader + "the user's\n"));
        // Made beforehand under another name, so that the swap itself is one quick step.
        const QString decoy = own.filePath("decoy");
        QVERIFY(QFile::link(victim, decoy));
        CMakeGenerator fresh;
        if (existing)
            QVERIFY(fresh.generate(&config, path));
        else
            QVERIFY(QDir().mkpath(own.path()));
        {
            // Watches the file itself, or the folder when there is no file yet. The count runs 1,
            // 2, 3 over the attempts, so the swap comes at different stages of the generator's
            // work.
            PathSwapper swapper(existing ? path : own.path(), event, attempt % 3 + 1, decoy, path);
            QVERIFY(swapper.isWatching());
            // The result is ignored on purpose, as success and refusal are both allowed here.
            fresh.generate(&config, path);
            // A short pause, so that a swap triggered by the last event is still counted.
            QThread::msleep(2);
            swaps += swapper.hasSwapped() ? 1 : 0;
        }
        QVERIFY2(
            readFile(victim) == generatedHeader + "the user's\n",
            qPrintable(QString("attempt %1: the file behind the link was written").arg(attempt)));
        // Besides being rewritten, the file could have been removed or exchanged; it must still be
        // a regular file and not a link.
        QVERIFY2(
            QFileInfo(victim).isFile() && !QFileInfo(victim).isSymLink(),
            qPrintable(QString("attempt %1: the file behind the link was replaced").arg(attempt)));
    }
    // If no link was ever swapped in, the checks above have shown nothing, so the test must not
    // pass.
    QVERIFY2(swaps > 0, "no attempt swapped the file");
}

void CMakeGeneratorTest::freshGenerator()
{
    const CMakeGenerator fresh;
    QCOMPARE(fresh.getLastGeneratedPath(), QString());
}

void CMakeGeneratorTest::nullProject()
{
    CMakeGenerator fresh;
    QSignalSpy generated(&fresh, &CMakeGenerator::cmakeGenerated);
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);
    // Two missing folders lie above the file. The check further down that "null" does not exist
    // shows that the project is tested before any folder is made.
    const QString target = dir.filePath("null/sub/CMakeLists.txt");
    QVERIFY(!fresh.generate(nullptr, target));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QString::fromUtf8("配置对象为空"));
    QCOMPARE(generated.count(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("null")));
    QCOMPARE(fresh.getLastGeneratedPath(), QString());
}

void CMakeGeneratorTest::createsMissingDirectories()
{
    ProjectConfig config;
    CMakeGenerator fresh;
    QSignalSpy generated(&fresh, &CMakeGenerator::cmakeGenerated);
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);
    // Handlers run inside generate, after the file is complete.
    QByteArray seenByHandler;
    // The file is read at the moment of the signal. Comparing this with the file after generate()
    // shows that nothing is written once the signal is out.
    connect(&fresh, &CMakeGenerator::cmakeGenerated,
            [&](const QString &path) { seenByHandler = readFile(path); });

    const QString target = dir.filePath("new/deeper/CMakeLists.txt");
    QVERIFY(fresh.generate(&config, target));
    QCOMPARE(errors.count(), 0);
    QCOMPARE(generated.count(), 1);
    QCOMPARE(generated.at(0).at(0).toString(), target);
    QCOMPARE(fresh.getLastGeneratedPath(), target);
    QCOMPARE(seenByHandler, readFile(target));
    // The last line of the last section, so the handler saw the whole text and not just its
    // beginning.
    QVERIFY(seenByHandler.endsWith("# 编译 Release 版本\n"));
}

void CMakeGeneratorTest::replacesExistingFile()
{
    const QString target = dir.filePath("replace/CMakeLists.txt");
    QVERIFY(QDir().mkpath(dir.filePath("replace")));
    // Much longer than the new text, so old bytes would remain at the end if the file were
    // overwritten in place without being cut. The header makes it a file that may be replaced.
    QVERIFY(writeFile(target, generatedHeader + QByteArray(200000, 'x')));
    ProjectConfig config;
    QVERIFY(generator.generate(&config, target));
    const QByteArray written = readFile(target);
    // Eleven x in a row can only come from the old content.
    QVERIFY(!written.contains('x' + QByteArray(10, 'x')));
    QVERIFY(written.startsWith("# ===="));
    QVERIFY(!written.contains('\r'));
}

void CMakeGeneratorTest::oversizedProjectIsRefused_data()
{
    QTest::addColumn<int>("compilerChars");
    QTest::addColumn<bool>("refused");
    // The compiler path may stand in many places: its allowance is sixteen
    // times its length, against 128 Mi characters.
    QTest::newRow("7 Mi characters") << 7 * 1024 * 1024 << false;
    // Sixteen times 7 Mi is 112 Mi and stays below the limit of 128 Mi; sixteen times 9 Mi is 144
    // Mi and exceeds it.
    QTest::newRow("9 Mi characters") << 9 * 1024 * 1024 << true;
}

// A project file the reader accepts can hold far more than any text should
// be: it is refused from its values before its text is built, with nothing
// touched.
void CMakeGeneratorTest::oversizedProjectIsRefused()
{
    QFETCH(int, compilerChars);
    QFETCH(bool, refused);
    QTemporaryDir own;
    const QString target = own.filePath("sub/CMakeLists.txt");
    ProjectConfig config;
    config.setCompilerPath(QString(compilerChars, QLatin1Char('c')));
    CMakeGenerator fresh;
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);

    QCOMPARE(fresh.generate(&config, target), !refused);
    // The same question put directly to the size check, which must agree with generate().
    QCOMPARE(CMakeGenerator::sizeRefusal(config).isEmpty(), !refused);
    if (!refused) {
        // The path alone takes one byte for each character, so the file was written out with it.
        QVERIFY(QFileInfo(target).size() > compilerChars);
        return;
    }
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(),
             QString("工程过大，无法生成 CMakeLists.txt：生成的文本将超过 128 MiB"));
    // The folder is missing as well, so the refusal came before any work on the disk.
    QVERIFY(!QFileInfo::exists(own.filePath("sub")));
}

void CMakeGeneratorTest::unwritableTarget_data()
{
    QTest::addColumn<QString>("relative");
    // Empty for the row in which the target itself is made a directory.
    QTest::addColumn<QString>("blocker"); // a regular file that stands in the way
    QTest::addColumn<QString>("prefix");  // of the error text
    // Tests run as root, so permissions would not stop the write; these do.
    // clang-format off
    QTest::newRow("parent is a regular file") << "file/CMakeLists.txt" << "file" << openFailed;
    // A folder is not a file this program wrote: the guard stops before the open.
    QTest::newRow("target is a directory") << "isdir" << "" << foreignFile;
    // The missing folder "sub" cannot be created below a regular file, one level higher than in
    // the first row.
    QTest::newRow("grandparent is a regular file") << "f2/sub/CMakeLists.txt" << "f2" << openFailed;
    // clang-format on
}

void CMakeGeneratorTest::unwritableTarget()
{
    QFETCH(QString, relative);
    QFETCH(QString, blocker);
    QFETCH(QString, prefix);
    QTemporaryDir own;
    if (blocker.isEmpty())
        QVERIFY(QDir(own.path()).mkdir(relative));
    else
        QVERIFY(writeFile(own.filePath(blocker), "keep"));

    ProjectConfig config;
    CMakeGenerator fresh;
    const QString earlier = own.filePath("ok/CMakeLists.txt");
    // A success comes first, so that the failure below has a last path it could wrongly overwrite.
    QVERIFY(fresh.generate(&config, earlier));
    QSignalSpy generated(&fresh, &CMakeGenerator::cmakeGenerated);
    QSignalSpy errors(&fresh, &CMakeGenerator::errorOccurred);

    QVERIFY(!fresh.generate(&config, own.filePath(relative)));
    QCOMPARE(generated.count(), 0);
    QCOMPARE(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    // The length check makes sure that something follows the prefix: the cause, or the path for a
    // foreign file.
    QVERIFY2(message.startsWith(prefix) && message.size() > prefix.size(), qPrintable(message));
    QCOMPARE(fresh.getLastGeneratedPath(), earlier);
    // The failed attempt must leave the obstacle as it was: the blocking file with its bytes, the
    // directory still a directory.
    if (!blocker.isEmpty())
        QCOMPARE(readFile(own.filePath(blocker)), QByteArray("keep"));
    else
        QVERIFY(QFileInfo(own.filePath(relative)).isDir());
}

void CMakeGeneratorTest::fullDiskKeepsPreviousFile()
{
    QTemporaryDir own;
    const QString target = own.filePath("CMakeLists.txt");
    // With the header, so the guard against foreign files lets the attempt through to the write
    // that has to fail.
    const QByteArray previous = generatedHeader + "previous content\n";
    QVERIFY(writeFile(target, previous));

    ProjectConfig small;
    ProjectConfig large;
    large.addVirtualDir("src");
    // Each file is listed twice, in its group and in SOURCES. At 33 bytes or more a line this
    // makes at least 198,000 bytes.
    for (int i = 0; i < 3000; ++i)
        large.addSourceFile("src", QString("/home/dev/large/src/file_%1.c").arg(i));
    constexpr rlim_t limit = 64 * 1024;
    // The test has a point only if the text exceeds the limit, so this is checked before the child
    // is started.
    QVERIFY(generator.generateContent(&large).toUtf8().size() > qsizetype(limit));

    // The child reports what it saw in a small file the limit still allows.
    const QString report = own.filePath("report.txt");
    const QString earlier = own.filePath("earlier/CMakeLists.txt");
    // The limit is set for a child process, so the test's own files are not affected. The child's
    // variables do not come back either; its exit code and the report do.
    const int exitCode = runWithFileSizeLimit(limit, [&] {
        CMakeGenerator child;
        QStringList seen;
        connect(&child, &CMakeGenerator::errorOccurred,
                [&](const QString &error) { seen << "error " + error; });
        connect(&child, &CMakeGenerator::cmakeGenerated,
                [&](const QString &path) { seen << "generated " + path; });
        // The small project fits within the limit and leaves a last path that the failure must
        // keep. Codes 3 and 4 tell which step went wrong in the child.
        if (!child.generate(&small, earlier))
            return 3;
        // Drops the signal of the successful generation, so the report covers just the failing
        // one.
        seen.clear();
        // The error handler runs inside generate(), so its line lands in the list before the
        // result does. The parent relies on this order.
        seen << QString("result %1").arg(child.generate(&large, target));
        seen << "last " + child.getLastGeneratedPath();
        return writeFile(report, seen.join('\n').toUtf8()) ? 0 : 4;
    });
    QCOMPARE(exitCode, 0);

    const QStringList seen = QString::fromUtf8(readFile(report)).split('\n');
    // Error, result and last path: a fourth line would be a second error or a success signal that
    // should not have come.
    QCOMPARE(seen.size(), 3);
    // The message names the cause the system gave for the refused write.
    QCOMPARE(seen.at(0), "error " + writeFailed + QString::fromLocal8Bit(strerror(EFBIG)));
    QCOMPARE(seen.at(1), QString("result 0"));
    QCOMPARE(seen.at(2), "last " + earlier);
    // The previous file is whole, so the new text was not written over it piece by piece.
    QCOMPARE(readFile(target), previous);
    // An unfinished file left beside the target by the failed write would be listed here.
    QCOMPARE(strayFiles(own.path(), {"CMakeLists.txt", "report.txt"}), QStringList());
}

// Runs the slots with a QCoreApplication, so no display is needed. The included .moc file belongs
// to the class being defined in a .cpp file.
QTEST_GUILESS_MAIN(CMakeGeneratorTest)
#include "test_cmakegenerator.moc"
