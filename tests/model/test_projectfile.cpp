// The project file: the exact bytes written, what the reader makes of files
// it did not write, failed loads that must leave the model alone, and saves
// that must never destroy the previous file.

#include "childprocess.h"
#include "core/model/projectconfig.h"
#include "core/model/projectfile.h"
#include "files.h"
#include "generatedtext.h"
#include "projectdescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <functional>

using namespace testsupport;

Q_DECLARE_METATYPE(QJsonObject)
Q_DECLARE_METATYPE(ProjectList)
using Build = std::function<void(ProjectConfig &)>;
Q_DECLARE_METATYPE(Build)

namespace {

void buildSample(ProjectConfig &config)
{
    config.setProjectName("演示");
    config.setProjectPath("/home/dev/演示");
    config.setCompilerPath("/opt/工具链/bin/gcc");
    config.setAssemblerPath("as");
    config.setLinkerPath("ld");
    config.setOutputDir("out/bin");
    config.addVirtualDir("app");
    config.addVirtualDir("Drivers");
    config.addSourceFile("Drivers", "/home/dev/演示/drv/z.c");
    config.addSourceFile("Drivers", "/home/dev/演示/drv/a.c");
    config.addIncludeDir("/home/dev/演示/include");
    config.addLibrary("pthread");
    config.addLibrary("m");
    config.addDefine("NAME=\"x\"");
    config.addDefine("PATH=C:\\tmp");
    config.addCompilerOption("-Wall -Wextra");
    config.addCompilerOption("-O2");
}

QString units(std::initializer_list<char16_t> codeUnits)
{
    QString text;
    for (const char16_t u : codeUnits)
        text += QChar(u);
    return text;
}

// What Qt's indented writer makes of the model, with U+FEFF and U+FFFD escaped
// as the project file writes them (their UTF-8 forms stand for nothing else).
QByteArray jsonWriterText(const ProjectConfig &config)
{
    return QJsonDocument(config.toJson())
        .toJson()
        .replace("\xEF\xBB\xBF", "\\ufeff")
        .replace("\xEF\xBF\xBD", "\\ufffd");
}

// A table's expected model with its stand-ins for characters that cannot be
// read in source: "~" for U+FEFF, "?" for U+FFFD, "^" for a lone U+D800.
QString withStandIns(QString text)
{
    return text.replace('~', QChar(0xFEFF)).replace('?', QChar(0xFFFD)).replace('^', QChar(0xD800));
}

// A code unit alone, first, inside and doubled: the reader treats the start of
// a string apart from the rest.
QStringList placements(QChar unit)
{
    return {QString(unit), unit + QString("b"), "a" + QString(unit) + "b", QString(2, unit)};
}

} // namespace

class ProjectFileTest : public QObject
{
    Q_OBJECT

private slots:
    void writesGoldenFiles_data();
    void writesGoldenFiles();
    void writesWhatTheJsonWriterWrites_data();
    void writesWhatTheJsonWriterWrites();
    void writesEveryCodeUnitAsTheJsonWriterDoes();
    void everyCodeUnitComesBack();
    void escapedCharactersSurviveSaveLoadSave_data();
    void escapedCharactersSurviveSaveLoadSave();
    void readerRules_data();
    void readerRules();
    void failedLoadLeavesModelAlone_data();
    void failedLoadLeavesModelAlone();
    void everyListIsStoredUnderItsKey_data();
    void everyListIsStoredUnderItsKey();
    void pathsBelowTheFolderAreRelative();
    void runSettingsAreStoredWhenSet();
    void roundTripKeepsModelAndBytes();
    void saveDoesNotTouchModelOrPath();
    void saveToMissingDirectoryCreatesNothing();
    void saveRefusesWhatTheReaderRefuses();
    void saveReplacesALinkRatherThanItsTarget();
    void fullDiskKeepsPreviousFile();

private:
    QTemporaryDir dir;
};

void ProjectFileTest::writesGoldenFiles_data()
{
    QTest::addColumn<Build>("build");
    QTest::addColumn<QString>("golden");
    QTest::newRow("fresh model") << Build([](ProjectConfig &) {}) << "default_project.json";
    QTest::newRow("Chinese, slashes, quotes, order") << Build(buildSample) << "sample_project.json";
    // The member is there only while a package is listed.
    QTest::newRow("packages added and removed again") << Build([](ProjectConfig &c) {
        c.addPackage("zlib");
        c.removePackage("zlib");
    }) << "default_project.json";
    // Removed imports are remembered only while there are some.
    QTest::newRow("excluded sources added and removed again") << Build([](ProjectConfig &c) {
        c.addEntry(ProjectList::ExcludedSources, "/src/a.c");
        c.removeEntry(ProjectList::ExcludedSources, "/src/a.c");
    }) << "default_project.json";
    QTest::newRow("packages cleared") << Build([](ProjectConfig &c) {
        buildSample(c);
        c.addPackage("zlib");
        c.clearPackages();
    }) << "sample_project.json";
    QTest::newRow("system packages, in the order added") << Build([](ProjectConfig &c) {
        buildSample(c);
        c.addPackage("zlib");
        c.addPackage("glib-2.0 >= 2.56");
        c.addPackage("gtk+-3.0");
    }) << "packages_project.json";
    // A project that is never run reads and writes as before.
    QTest::newRow("run settings set and emptied again") << Build([](ProjectConfig &c) {
        c.setRunSettings({"-v", "out", "qemu-arm"});
        c.setRunSettings({});
    }) << "default_project.json";
}

void ProjectFileTest::writesGoldenFiles()
{
    QFETCH(Build, build);
    QFETCH(QString, golden);
    ProjectConfig config;
    build(config);
    QSignalSpy spy(&config, &ProjectConfig::configChanged);
    const QString path = dir.filePath(golden);
    QVERIFY(config.saveConfig(path));
    QVERIFY(matchesGolden(readFile(path), qPrintable(golden)));
    QCOMPARE(spy.count(), 0);
}

// saveConfig writes its text itself; it must stay byte-identical to the
// indented JSON of toJson() for whatever the strings hold, but for the escaped
// U+FEFF and U+FFFD.
void ProjectFileTest::writesWhatTheJsonWriterWrites_data()
{
    QTest::addColumn<QJsonObject>("json");

    QJsonObject controls;
    QString allControls;
    for (char16_t u = 0; u < 0x20; ++u)
        allControls += QChar(u);
    controls.insert("projectName", allControls + "\"\\/\x7f");
    QTest::newRow("control characters, quote, backslash, slash, DEL") << controls;

    QJsonObject surrogates;
    surrogates.insert("defines",
                      QJsonArray{units({0xD83D, 0xDE00}), units({0xD800}), units({0xDC00, 'x'}),
                                 units({'a', 0xDBFF}), units({0xDC00, 0xD800})});
    QTest::newRow("pairs and lone surrogates") << surrogates;

    QJsonObject keys;
    QJsonObject dirs;
    for (const QString &key : {units({0xFF01}), units({0xD83D, 0xDE00}), QString("Z"), QString("a"),
                               QString(), QString("é"), QString("中 文/组"), QString("\"q\"")})
        dirs.insert(key, QJsonObject{{"name", key + "!"}, {"files", QJsonArray{key, ""}}});
    keys.insert("virtualDirs", dirs);
    QTest::newRow("directory keys across the code unit range") << keys;

    QJsonObject marks;
    marks.insert("projectName", withStandIns("~name~"));
    marks.insert("defines", QJsonArray{withStandIns("~"), withStandIns("~~X"), withStandIns("X~?"),
                                       withStandIns("?"), withStandIns("a?b")});
    marks.insert("virtualDirs", QJsonObject{{withStandIns("~src"), QJsonObject{{"name", "?"}}},
                                            {withStandIns("a?"), QJsonObject{}}});
    QTest::newRow("U+FEFF and U+FFFD first, inside, last and doubled") << marks;

    QJsonObject duplicates;
    duplicates.insert("libraries", QJsonArray{"m", "m", ""});
    duplicates.insert("includeDirs", QJsonArray{"", ""});
    duplicates.insert("packages", QJsonArray{"zlib", "zlib", ""});
    QTest::newRow("duplicates and empty entries") << duplicates;

    QJsonObject packages;
    packages.insert("packages", QJsonArray{"glib-2.0 >= 2.56", "a\"b", "\u00e9"});
    packages.insert("outputDir", "o");
    packages.insert("projectName", "p");
    QTest::newRow("packages between outputDir and projectName") << packages;

    QJsonObject run;
    run.insert("runArguments", "-n 3 \"two words\" 'a;b' $(id)");
    run.insert("runWorkingDirectory", "数据/输入");
    run.insert("runner", "qemu-aarch64 -L /usr/aarch64-linux-gnu");
    run.insert("projectName", "p");
    QTest::newRow("run settings among the members") << run;
}

void ProjectFileTest::writesWhatTheJsonWriterWrites()
{
    QFETCH(QJsonObject, json);
    ProjectConfig config;
    config.fromJson(json);
    const QString path = dir.filePath("writer.json");
    QVERIFY(config.saveConfig(path));
    QCOMPARE(readFile(path), jsonWriterText(config));
}

void ProjectFileTest::writesEveryCodeUnitAsTheJsonWriterDoes()
{
    QJsonArray everyUnit;
    for (uint u = 0; u <= 0xFFFF; ++u)
        everyUnit.append(QString(QChar(char16_t(u))));
    ProjectConfig config;
    config.fromJson(QJsonObject{{"defines", everyUnit}});
    QCOMPARE(config.getDefines().size(), 0x10000);
    QCOMPARE(ProjectFile::toText(config), jsonWriterText(config));
}

// Whatever a string holds, the file gives it back: every code unit, lone
// surrogates included, in every placement, as a list entry, a directory key
// and a directory name. Directory keys are where the reader
// compares texts, so keys that differ in one code unit must stay apart.
void ProjectFileTest::everyCodeUnitComesBack()
{
    QJsonArray entries;
    for (uint u = 0; u <= 0xFFFF; ++u) {
        const QStringList texts = placements(QChar(char16_t(u)));
        for (const QString &text : texts)
            entries.append(text);
    }
    ProjectConfig original;
    original.fromJson(QJsonObject{{"defines", entries}});
    // The directories through the add operations: a QJsonObject of a quarter
    // of a million keys takes seconds to build.
    for (const QJsonValue &entry : qAsConst(entries))
        original.addVirtualDir(entry.toString());
    QVERIFY(original.getVirtualDirs().size() > 0x30000); // placements may coincide

    const QString first = dir.filePath("every-first.json");
    QVERIFY(original.saveConfig(first));
    ProjectConfig loaded;
    QVERIFY(loaded.loadConfig(first));
    QCOMPARE(loaded.getDefines().size(), entries.size());
    QCOMPARE(loaded.getVirtualDirs().size(), original.getVirtualDirs().size());
    // QCOMPARE would print a quarter of a million entries.
    QVERIFY(loaded.getDefines() == original.getDefines());
    QVERIFY(loaded.getVirtualDirs() == original.getVirtualDirs());
    const QString second = dir.filePath("every-second.json");
    QVERIFY(loaded.saveConfig(second));
    QVERIFY(readFile(second) == readFile(first));
}

// A hand-written file keeps what its escapes say through a save and a reload:
// the directory "src" and U+FEFF + "src" stay two directories with their own
// files, and so do "a" + U+FFFD and "a" + a lone surrogate.
void ProjectFileTest::escapedCharactersSurviveSaveLoadSave_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("loaded"); // describe() with the stand-ins of withStandIns()

    // clang-format off
    QTest::newRow("directory keys src and U+FEFF src")
        << QByteArray(R"({"virtualDirs": {"src": {"name": "src", "files": ["a.c"]},
                                          "\ufeffsrc": {"name": "\ufeffsrc", "files": ["b.c"]}}})")
        << "||||||{src:src[a.c] ~src:~src[b.c]}|[]|[]|[]|[]|[]";
    QTest::newRow("define U+FEFF X beside X")
        << QByteArray(R"({"defines": ["\ufeffX", "X"]})")
        << "||||||{}|[]|[]|[~X,X]|[]|[]";
    QTest::newRow("U+FEFF in texts, names and file paths")
        << QByteArray(R"({"projectName": "\ufeff演示", "compilerPath": "\ufeff\ufeffgcc",
                          "virtualDirs": {"\ufeff": {"name": "\ufeffn", "files": ["\ufeff/a.c"]}},
                          "includeDirs": ["\ufeff"]})")
        << "~演示||~~gcc||||{~:~n[~/a.c]}|[~]|[]|[]|[]|[]";
    // Written raw, as another program or an older version of this one writes
    // them: the bytes EF BB BF inside a string are U+FEFF too.
    QTest::newRow("raw: directory keys src and U+FEFF src")
        << QByteArray("{\"virtualDirs\": {\"src\": {\"name\": \"src\", \"files\": [\"a.c\"]},"
                      " \"\xEF\xBB\xBFsrc\": {\"name\": \"\xEF\xBB\xBFsrc\", \"files\": [\"b.c\"]}}}")
        << "||||||{src:src[a.c] ~src:~src[b.c]}|[]|[]|[]|[]|[]";
    QTest::newRow("raw: first, doubled, inside and last")
        << QByteArray("{\"projectName\": \"\xEF\xBB\xBF\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b\xEF\xBB\xBF\","
                      " \"defines\": [\"\xEF\xBB\xBFX\", \"X\", \"\xEF\xBB\xBF\"]}")
        << "~~a~b~||||||{}|[]|[]|[~X,X,~]|[]|[]";
    QTest::newRow("raw: after an escaped backslash")
        << QByteArray("{\"defines\": [\"\\\\\xEF\xBB\xBFX\"]}")
        << "||||||{}|[]|[]|[\\~X]|[]|[]";
    // The first bytes of a file are its byte-order mark, not part of the text.
    QTest::newRow("byte-order mark, then raw U+FEFF in a string")
        << QByteArray("\xEF\xBB\xBF{\"defines\": [\"\xEF\xBB\xBFX\", \"X\"]}")
        << "||||||{}|[]|[]|[~X,X]|[]|[]";
    QTest::newRow("directory keys a U+FFFD and a lone surrogate")
        << QByteArray(R"({"virtualDirs": {"a\ufffd": {"name": "r", "files": ["r.c"]},
                                          "a\ud800": {"name": "s", "files": ["s.c"]}}})")
        << "||||||{a^:s[s.c] a?:r[r.c]}|[]|[]|[]|[]|[]";
    // clang-format on
}

void ProjectFileTest::escapedCharactersSurviveSaveLoadSave()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, loaded);
    const QString expected = withStandIns(loaded);
    const QString handWritten = dir.filePath("marks.json");
    QVERIFY(writeFile(handWritten, text));
    // The paths as the file holds them: relative ones resolve against the
    // folder, which is not what this test is about.
    const auto load = [](ProjectConfig &config, const QString &path) {
        const ProjectFileRead read = ProjectFile::read(path);
        config.fromJson(read.json);
        return read.ok;
    };
    ProjectConfig config;
    QVERIFY(load(config, handWritten));
    QCOMPARE(describe(config), expected);

    const QString first = dir.filePath("marks-first.json");
    QVERIFY(config.saveConfig(first));
    ProjectConfig reloaded;
    QVERIFY(load(reloaded, first));
    QCOMPARE(describe(reloaded), expected);
    const QString second = dir.filePath("marks-second.json");
    QVERIFY(reloaded.saveConfig(second));
    QCOMPARE(readFile(second), readFile(first));
}

void ProjectFileTest::readerRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("loaded");

    // clang-format off
    QTest::newRow("only a name")
        << QByteArray(R"({"projectName": "solo"})")
        << "solo||||||{}|[]|[]|[]|[]|[]";
    QTest::newRow("empty object")
        << QByteArray("{}") << "||||||{}|[]|[]|[]|[]|[]";
    QTest::newRow("duplicates all load")
        << QByteArray(R"({"libraries": ["m", "m"]})") << "||||||{}|[]|[m,m]|[]|[]|[]";
    QTest::newRow("directory under its key, not its name")
        << QByteArray(R"({"virtualDirs": {"src": {"name": "Sources", "files": ["/p/b.c", "/p/a.c"]}}})")
        << "||||||{src:Sources[/p/b.c,/p/a.c]}|[]|[]|[]|[]|[]";
    QTest::newRow("duplicate packages all load")
        << QByteArray(R"({"packages": ["zlib", "zlib"]})") << "||||||{}|[]|[]|[]|[]|[zlib,zlib]";
    QTest::newRow("unknown keys ignored")
        << QByteArray(R"({"assemblerPath": "as", "extra": "x", "ProjectName": "no"})")
        << "|||as|||{}|[]|[]|[]|[]|[]";
    // clang-format on
}

void ProjectFileTest::readerRules()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, loaded);
    const QString path = dir.filePath("rules.json");
    QVERIFY(writeFile(path, text));

    ProjectConfig config;
    buildSample(config);
    QSignalSpy spy(&config, &ProjectConfig::configChanged);
    QVERIFY(config.loadConfig(path));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(describe(config), loaded);
}

void ProjectFileTest::failedLoadLeavesModelAlone_data()
{
    QTest::addColumn<QByteArray>("text"); // null: no file is written
    QTest::addColumn<QString>("name");
    // The reason, or its start where the parser's own words follow.
    QTest::addColumn<QString>("reason");
    const QString syntax = QStringLiteral("JSON 格式错误（第 %1 行第 %2 列，偏移 %3）：");
    // clang-format off
    QTest::newRow("missing file") << QByteArray() << "missing.json" << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a directory") << QByteArray() << "" << QString::fromLocal8Bit(std::strerror(EISDIR));
    QTest::newRow("empty file") << QByteArray("") << "empty.json" << "文件是空的";
    QTest::newRow("not JSON") << QByteArray("projectName = demo") << "text.json" << syntax.arg(1).arg(2).arg(1);
    QTest::newRow("cut short, on its second line") << QByteArray("{\n  \"projectName\": \"de") << "short.json" << syntax.arg(2).arg(22).arg(23);
    QTest::newRow("text after the object") << QByteArray(R"({"projectName": "x"} x)") << "trail.json" << syntax.arg(1).arg(22).arg(21);
    QTest::newRow("column counts characters") << QByteArray("{\"projectName\": \"工程\" x}") << "column.json" << syntax.arg(1).arg(23).arg(26);
    QTest::newRow("scalar top level") << QByteArray(R"("demo")") << "scalar.json" << syntax.arg(1).arg(2).arg(1);
    QTest::newRow("top-level array") << QByteArray(R"(["projectName", "x"])") << "array.json" << "顶层不是 JSON 对象，而是数组";
    // Only the first bytes may be a byte-order mark; escaped, EF BB BF is no escape.
    QTest::newRow("two byte-order marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}") << "marks.json" << syntax.arg(1).arg(2).arg(6);
    QTest::newRow("U+FEFF between members, offset in the file's bytes") << QByteArray("{\"projectName\": \"x\",\xEF\xBB\xBF \"outputDir\": \"o\"}") << "between.json" << syntax.arg(1).arg(22).arg(23);
    QTest::newRow("backslash before raw U+FEFF") << QByteArray("{\"projectName\": \"\\\xEF\xBB\xBF\"}") << "escape.json" << syntax.arg(1).arg(20).arg(19);
    QTest::newRow("a text of another type") << QByteArray(R"({"projectName": "p", "compilerPath": 2.5})") << "text-type.json" << "“compilerPath” 应为字符串，实为数字";
    QTest::newRow("a null text") << QByteArray(R"({"outputDir": null})") << "null.json" << "“outputDir” 应为字符串，实为null";
    QTest::newRow("a list that is a text") << QByteArray(R"({"includeDirs": "inc"})") << "list-type.json" << "“includeDirs” 应为数组，实为字符串";
    QTest::newRow("an entry that is no text") << QByteArray(R"({"defines": ["A", 7]})") << "entry.json" << "“defines” 的第 2 项应为字符串，实为数字";
    QTest::newRow("packages not an array") << QByteArray(R"({"packages": {"zlib": 1}})") << "packages.json" << "“packages” 应为数组，实为对象";
    QTest::newRow("virtualDirs an array") << QByteArray(R"({"virtualDirs": [{"name": "x"}]})") << "dirs.json" << "“virtualDirs” 应为对象，实为数组";
    QTest::newRow("a directory that is no object") << QByteArray(R"({"virtualDirs": {"lib": "x"}})") << "dir.json" << "“virtualDirs” 中的目录 “lib” 应为对象，实为字符串";
    QTest::newRow("a directory's name") << QByteArray(R"({"virtualDirs": {"d": {"files": [], "name": 5}}})") << "name.json" << "“virtualDirs” 中的目录 “d” 的 “name” 应为字符串，实为数字";
    QTest::newRow("a directory's file") << QByteArray(R"({"virtualDirs": {"d": {"name": "d", "files": ["a.c", true]}}})") << "file.json" << "“virtualDirs” 中的目录 “d” 的 “files” 的第 2 项应为字符串，实为布尔值";
    // clang-format on
}

void ProjectFileTest::failedLoadLeavesModelAlone()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    const QString path = name.isEmpty() ? dir.path() : dir.filePath(name);
    if (!text.isNull())
        QVERIFY(writeFile(path, text));

    QFETCH(QString, reason);
    ProjectConfig config;
    buildSample(config);
    const QString before = describe(config);
    QSignalSpy spy(&config, &ProjectConfig::configChanged);
    const ProjectFileResult loaded = ProjectFile::load(config, path);
    QVERIFY(!loaded.ok);
    QVERIFY2(loaded.reason.startsWith(reason), qPrintable(loaded.reason));
    QVERIFY(!config.loadConfig(path));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(describe(config), before);
}

void ProjectFileTest::everyListIsStoredUnderItsKey_data()
{
    QTest::addColumn<ProjectList>("list");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("writtenWhenEmpty");
    for (const ProjectListInfo &info : projectLists)
        QTest::newRow(info.key) << info.list << QString::fromLatin1(info.key)
                                << info.writtenWhenEmpty;
}

// Each list, a list added later included, goes to its own member and comes
// back in order with its repeats; an empty one is written only where older
// files always had it.
void ProjectFileTest::everyListIsStoredUnderItsKey()
{
    QFETCH(ProjectList, list);
    QFETCH(QString, key);
    QFETCH(bool, writtenWhenEmpty);

    ProjectConfig empty;
    const QJsonObject emptyFile = QJsonDocument::fromJson(ProjectFile::toText(empty)).object();
    QCOMPARE(emptyFile.contains(key), writtenWhenEmpty);
    QCOMPARE(empty.toJson().contains(key), writtenWhenEmpty);

    ProjectConfig config;
    config.fromJson(QJsonObject{{key, QJsonArray{"/b", "/a", "/b", 7}}});
    const QStringList expected{"/b", "/a", "/b", ""};
    QCOMPARE(config.entries(list), expected);
    const QString path = dir.filePath(key + ".json");
    QVERIFY(config.saveConfig(path));
    const QJsonObject written = QJsonDocument::fromJson(readFile(path)).object();
    QCOMPARE(written.value(key).toArray(), (QJsonArray{"/b", "/a", "/b", ""}));
    QCOMPARE(config.toJson().value(key).toArray(), written.value(key).toArray());

    ProjectConfig loaded;
    QVERIFY(loaded.loadConfig(path));
    for (const ProjectListInfo &info : projectLists)
        QCOMPARE(loaded.entries(info.list), info.list == list ? expected : QStringList());
}

// A project that moves with its folder: what lies below the project file's
// folder is written relative to it and read back below wherever the file now
// lies; everything else, library names and CMake's own variables included,
// stays as it is.
void ProjectFileTest::pathsBelowTheFolderAreRelative()
{
    const QString folder = dir.filePath("proj");
    QVERIFY(QDir().mkpath(folder));
    ProjectConfig config;
    config.addVirtualDir("src");
    for (const QString &file : {folder + "/src/main.c", folder + "/src/../util.c",
                                QString("/elsewhere/x.c"), QString("rel/y.c")})
        config.addSourceFile("src", file);
    for (const QString &include : {folder, folder + "/include", QString("/usr/include/x"),
                                   QString("${CMAKE_SOURCE_DIR}/gen")})
        config.addIncludeDir(include);
    for (const QString &library : {folder + "/libx.a", folder + "/lib/liby.a", QString("m"),
                                   QString("-lpthread"), QString("/usr/lib/libz.a")})
        config.addLibrary(library);
    config.addDefine("ROOT=" + folder);
    config.addDefine(folder);
    // The folder's name as the start of another one's is no folder of it.
    config.addIncludeDir(folder + "2/include");
    const QString path = folder + "/p.json";
    QVERIFY(config.saveConfig(path));

    const QJsonObject written = readJson(path);
    QCOMPARE(written.value("virtualDirs").toObject().value("src").toObject().value("files"),
             QJsonValue(QJsonArray{"src/main.c", "util.c", "/elsewhere/x.c", "rel/y.c"}));
    QCOMPARE(written.value("includeDirs"),
             QJsonValue(QJsonArray{".", "include", "/usr/include/x", "${CMAKE_SOURCE_DIR}/gen",
                                   folder + "2/include"}));
    QCOMPARE(written.value("libraries"),
             QJsonValue(QJsonArray{"./libx.a", "lib/liby.a", "m", "-lpthread", "/usr/lib/libz.a"}));
    QCOMPARE(written.value("defines"), QJsonValue(QJsonArray{"ROOT=" + folder, folder}));

    // Copied elsewhere, the project names the files of the copy.
    const QString copy = dir.filePath("copy");
    QVERIFY(QDir().mkpath(copy));
    QVERIFY(QFile::copy(path, copy + "/p.json"));
    for (const QString &at : {folder, copy}) {
        ProjectConfig loaded;
        QVERIFY(loaded.loadConfig(at + "/p.json"));
        QCOMPARE(
            loaded.getVirtualDirs().value("src").files,
            (QStringList{at + "/src/main.c", at + "/util.c", "/elsewhere/x.c", at + "/rel/y.c"}));
        QCOMPARE(loaded.getIncludeDirs(),
                 (QStringList{at, at + "/include", "/usr/include/x", "${CMAKE_SOURCE_DIR}/gen",
                              folder + "2/include"}));
        QCOMPARE(loaded.getLibraries(), (QStringList{at + "/libx.a", at + "/lib/liby.a", "m",
                                                     "-lpthread", "/usr/lib/libz.a"}));
        QCOMPARE(loaded.getDefines(), (QStringList{"ROOT=" + folder, folder}));
        // Saved again where it lies, the file is the same bytes.
        QVERIFY(loaded.saveConfig(at + "/again.json"));
        QCOMPARE(readFile(at + "/again.json"), readFile(path));
    }
}

// Each run setting is a member of its own while it is set, and comes back as
// it was typed.
void ProjectFileTest::runSettingsAreStoredWhenSet()
{
    const RunSettings settings{"-n 3 \"two words\"", "../data",
                               "qemu-arm -L /usr/arm-linux-gnueabihf"};
    const QStringList keys{"runArguments", "runWorkingDirectory", "runner"};
    for (int set = 0; set < 3; ++set) {
        RunSettings only;
        QString RunSettings::*members[] = {&RunSettings::arguments, &RunSettings::workingDirectory,
                                           &RunSettings::runner};
        only.*members[set] = settings.*members[set];
        ProjectConfig config;
        QSignalSpy changed(&config, &ProjectConfig::configChanged);
        config.setRunSettings(only);
        config.setRunSettings(only);
        QCOMPARE(changed.count(), 1);
        const QString path = dir.filePath(keys.at(set) + ".json");
        QVERIFY(config.saveConfig(path));
        const QJsonObject written = QJsonDocument::fromJson(readFile(path)).object();
        for (int key = 0; key < 3; ++key)
            QCOMPARE(written.contains(keys.at(key)), key == set);
        QCOMPARE(written.value(keys.at(set)).toString(), settings.*members[set]);
        ProjectConfig loaded;
        QVERIFY(loaded.loadConfig(path));
        QCOMPARE(loaded.getRunSettings(), only);
    }
    // A snapshot of the content, put back, keeps them.
    ProjectConfig copy;
    ProjectConfig withSettings;
    withSettings.setRunSettings(settings);
    copy.replaceContent(withSettings.content());
    QCOMPARE(copy.getRunSettings(), settings);
    // A file that says nothing of them loads none, whatever the model held.
    ProjectConfig config;
    config.setRunSettings(settings);
    config.fromJson(QJsonObject{{"runner", 7}});
    QCOMPARE(config.getRunSettings(), RunSettings());
}

void ProjectFileTest::roundTripKeepsModelAndBytes()
{
    ProjectConfig original;
    buildSample(original);
    // What only a hand-edited file can hold: a key other than the name, and
    // duplicate entries.
    QJsonObject json = original.toJson();
    QJsonObject dirs = json.value("virtualDirs").toObject();
    dirs.insert("lib/third party",
                QJsonObject{{"name", "第三方"}, {"files", QJsonArray{"/p/x.c", "/p/x.c"}}});
    json.insert("virtualDirs", dirs);
    json.insert("defines", QJsonArray{"D", "D", ""});
    json.insert("packages", QJsonArray{"glib-2.0 >= 2.56", "zlib", "zlib"});
    original.fromJson(json);

    const QString first = dir.filePath("first.json");
    const QString second = dir.filePath("second.json");
    QVERIFY(original.saveConfig(first));
    ProjectConfig loaded;
    QVERIFY(loaded.loadConfig(first));
    QCOMPARE(describe(loaded), describe(original));
    QCOMPARE(loaded.getVirtualDirs(), original.getVirtualDirs());
    QCOMPARE(loaded.getVirtualDirs().value("lib/third party").name, QString("第三方"));
    QVERIFY(loaded.saveConfig(second));
    QCOMPARE(readFile(second), readFile(first));
}

void ProjectFileTest::saveDoesNotTouchModelOrPath()
{
    ProjectConfig config;
    config.setProjectPath("/somewhere/else");
    const QString before = describe(config);
    QSignalSpy spy(&config, &ProjectConfig::configChanged);
    const QString path = dir.filePath("elsewhere.json");
    QVERIFY(config.saveConfig(path));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(describe(config), before);

    ProjectConfig loaded;
    QVERIFY(loaded.loadConfig(path));
    QCOMPARE(loaded.getProjectPath(), QString("/somewhere/else"));
}

void ProjectFileTest::saveToMissingDirectoryCreatesNothing()
{
    ProjectConfig config;
    const QString missingDir = dir.filePath("no/such/dir");
    const ProjectFileResult missing = ProjectFile::save(config, missingDir + "/p.json");
    QVERIFY(!missing.ok);
    QCOMPARE(missing.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    QVERIFY(!config.saveConfig(missingDir + "/p.json"));
    QVERIFY(!QFileInfo::exists(dir.filePath("no")));

    // A path below a regular file fails even for root.
    const QString blocker = dir.filePath("blocker");
    QVERIFY(writeFile(blocker, "keep"));
    const ProjectFileResult below = ProjectFile::save(config, blocker + "/p.json");
    QVERIFY(!below.ok);
    QCOMPARE(below.reason, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    QCOMPARE(readFile(blocker), QByteArray("keep"));

    // So does a path that names a directory; the directory stays one.
    const ProjectFileResult folder = ProjectFile::save(config, dir.path());
    QVERIFY(!folder.ok);
    QVERIFY(!folder.reason.isEmpty());
    QVERIFY(QFileInfo(dir.path()).isDir());
}

// A save writes only what a read takes back: the writer refuses a text
// longer than the reader's limit, with the sizes, and leaves the previous
// file; a text of exactly the limit is written and read.
void ProjectFileTest::saveRefusesWhatTheReaderRefuses()
{
    constexpr qint64 limit = 1024 * 1024;
    ProjectConfig config;
    config.addVirtualDir("src");
    const QString path = dir.filePath("limit.json");
    QVERIFY(writeFile(path, "previous"));
    const qint64 base = ProjectFile::toText(config).size();
    // A first file entry costs its quotes, its line and its indentation.
    const qint64 entry = 19;
    config.addSourceFile("src", QString(int(limit - base - entry), QLatin1Char('x')));
    QCOMPARE(qint64(ProjectFile::toText(config).size()), limit);
    QVERIFY(ProjectFile::save(config, path, limit).ok);
    const ProjectFileRead atLimit = ProjectFile::read(path, limit);
    QVERIFY2(atLimit.ok, qPrintable(atLimit.reason));

    config.addSourceFile("src", QString(100 * 1024, QLatin1Char('y')));
    const QByteArray written = readFile(path);
    const ProjectFileResult over = ProjectFile::save(config, path, limit);
    QVERIFY(!over.ok);
    QCOMPARE(over.reason, QStringLiteral("文件过大：1.1 MiB，超过工程文件的上限 1 MiB"));
    QCOMPARE(readFile(path), written);
    QCOMPARE(strayFiles(dir.path(), {}).filter("limit"), QStringList{"limit.json"});

    // The reader gives the same reason for a file that grew past the limit.
    QVERIFY(writeFile(path, QByteArray(int(limit) + 1, ' ')));
    QCOMPARE(ProjectFile::read(path, limit).reason,
             QStringLiteral("文件过大：1.0 MiB，超过工程文件的上限 1 MiB"));
}

// A link at the project file's path is replaced, never written through:
// someone who can write the project folder could otherwise point it at any
// file of the user's.
void ProjectFileTest::saveReplacesALinkRatherThanItsTarget()
{
    const QString target = dir.filePath("real.json");
    const QString link = dir.filePath("link.json");
    QVERIFY(writeFile(target, "old"));
    QVERIFY(QFile::link(target, link));
    ProjectConfig config;
    config.setProjectName("linked");
    QVERIFY(config.saveConfig(link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(link), ProjectFile::toText(config));
    QCOMPARE(readFile(target), QByteArray("old"));
}

void ProjectFileTest::fullDiskKeepsPreviousFile()
{
    QTemporaryDir own;
    const QString path = own.filePath("project.json");
    ProjectConfig previous;
    buildSample(previous);
    QVERIFY(previous.saveConfig(path));
    const QByteArray before = readFile(path);

    ProjectConfig large;
    large.addVirtualDir("src");
    for (int i = 0; i < 4000; ++i)
        large.addSourceFile("src", QString("/home/dev/large/src/file_%1.c").arg(i));
    constexpr rlim_t limit = 64 * 1024;
    QVERIFY(ProjectFile::toText(large).size() > qsizetype(limit));

    const int result = runWithFileSizeLimit(limit, [&] { return large.saveConfig(path) ? 1 : 0; });
    QCOMPARE(result, 0); // 1: the save claimed success
    QCOMPARE(readFile(path), before);
    QCOMPARE(strayFiles(own.path(), {"project.json"}), QStringList());
}

QTEST_GUILESS_MAIN(ProjectFileTest)
#include "test_projectfile.moc"
