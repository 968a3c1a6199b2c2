// Project files that other people wrote or edited by hand: broken encodings,
// absurd sizes, deep nesting, odd keys. Each one is loaded into a real model,
// shown in the real window and turned into a CMakeLists.txt; nothing may crash
// or hang, a rejected file must leave the project as it was, and an accepted
// one must survive a save and a reload unchanged.

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/model/projectfile.h"
#include "files.h"
#include "generatedshape.h"
#include "generatedtext.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

using Builder = QByteArray (*)();
using Expectation = void (*)(const ProjectConfig &);

const QByteArray byteOrderMark("\xEF\xBB\xBF");

QByteArray repeated(const QByteArray &open, int depth)
{
    QByteArray bytes;
    bytes.reserve(open.size() * depth);
    for (int i = 0; i < depth; ++i)
        bytes += open;
    return bytes;
}

// The top-level object is one level, so depth arrays under "defines" make a
// document depth + 1 levels deep.
// Under a member the format does not know, so that only the parser's depth
// limit decides.
QByteArray nestedArrays(int depth)
{
    return "{\"projectName\":\"deep\",\"notes\":" + repeated("[", depth) + repeated("]", depth) +
           "}";
}

constexpr int hundredMegabytes = 100 * 1024 * 1024;
constexpr int megabyte = 1024 * 1024;
constexpr int defineCountIn100MB = hundredMegabytes / megabyte;

// One hundred defines of one megabyte each: the file is a little over 100 MB.
QByteArray hundredMegabyteBody()
{
    const QByteArray define = "\"" + QByteArray(megabyte - 3, 'D') + "\",";
    QByteArray bytes;
    bytes.reserve(hundredMegabytes + 4096);
    bytes += "{\"projectName\":\"huge\",\"defines\":[";
    for (int i = 0; i < defineCountIn100MB; ++i)
        bytes += define;
    bytes.chop(1);
    bytes += "]";
    return bytes;
}

constexpr int dirCount = 100000;

QString dirKey(int i)
{
    return QStringLiteral("dir%1").arg(i, 6, 10, QLatin1Char('0'));
}

QByteArray manyDirectories()
{
    QByteArray bytes = "{\"projectName\":\"many\",\"virtualDirs\":{";
    bytes.reserve(dirCount * 64);
    for (int i = 0; i < dirCount; ++i) {
        const QByteArray key = dirKey(i).toUtf8();
        bytes += "\"" + key + "\":{\"name\":\"" + key + "\",\"files\":[\"/src/" + key + ".c\"]},";
    }
    bytes.chop(1);
    bytes += "}}";
    return bytes;
}

constexpr int tenMegabytes = 10 * 1024 * 1024;

// clang-format off
QByteArray invalidUtf8() { return "{\"projectName\":\"ok\",\"defines\":[\"A\xC3\x28" "B\"]}"; }
QByteArray overlongUtf8() { return "{\"projectName\":\"a\xC0\xAF" "b\"}"; }
QByteArray loneSurrogateEscape() { return "{\"projectName\":\"a\\ud800z\",\"defines\":[\"\\udc00\"]}"; }
QByteArray leadingByteOrderMarks()
{
    return "{\"projectName\":\"\\ufeffname\",\"defines\":[\"\\ufeffX\",\"X\"],"
           "\"virtualDirs\":{\"src\":{\"name\":\"src\",\"files\":[\"/p/a.c\"]},"
           "\"\\ufeffsrc\":{\"name\":\"\\ufeffsrc\",\"files\":[\"/p/b.c\"]}}}";
}
// As another program writes it: raw, after the file's own byte-order mark.
QByteArray rawLeadingByteOrderMarks() { return byteOrderMark + leadingByteOrderMarks().replace("\\ufeff", byteOrderMark); }
QByteArray withBom() { return byteOrderMark + "{\"projectName\":\"演示\",\"compilerPath\":\"clang\"}"; }
QByteArray nesting1025() { return nestedArrays(1024); }
QByteArray nesting1024() { return nestedArrays(1023); }
QByteArray file100MB() { return hundredMegabyteBody() + "}"; }
QByteArray truncated100MB() { return hundredMegabyteBody(); }
QByteArray nulAfterObject() { return QByteArray("{\"projectName\":\"a\"}\0", 20); }
QByteArray nulRawInString() { return QByteArray("{\"projectName\":\"a\0z\"}", 21); }
QByteArray nulEscapedInString() { return "{\"projectName\":\"a\\u0000z\",\"includeDirs\":[\"\\u0000\"]}"; }
QByteArray name10MB() { return "{\"projectName\":\"" + QByteArray(tenMegabytes, 'n') + "\"}"; }
QByteArray dirs100000() { return manyDirectories(); }
QByteArray keysDifferingInCase()
{
    return "{\"ProjectName\":\"wrong\",\"projectName\":\"right\",\"PROJECTNAME\":\"wrong\","
           "\"virtualDirs\":{\"src\":{\"name\":\"src\",\"files\":[\"/p/a.c\"]},"
           "\"Src\":{\"name\":\"Src\",\"files\":[\"/p/b.c\"]},"
           "\"SRC\":{\"name\":\"SRC\",\"files\":[\"/p/c.c\"]}}}";
}
QByteArray duplicateKeys()
{
    return "{\"projectName\":\"first\",\"projectName\":\"second\","
           "\"defines\":[\"OLD\"],\"defines\":[\"NEW\"],"
           "\"virtualDirs\":{\"a\":{\"files\":[\"/old.c\"]}},\"virtualDirs\":{\"b\":{\"files\":[]}}}";
}
QByteArray lineFeedDirName() { return "{\"projectName\":\"lf\",\"virtualDirs\":{\"a\\nb\":{\"name\":\"a\\nb\",\"files\":[\"main.c\"]}}}"; }
QByteArray topLevelNumber() { return "42"; }
QByteArray topLevelString() { return "\"projectName\""; }
QByteArray topLevelArray() { return "[{\"projectName\":\"inside\"}]"; }
// clang-format on

void expectName(const ProjectConfig &config, const QString &name)
{
    QCOMPARE(config.getProjectName(), name);
}

void expectBom(const ProjectConfig &config)
{
    expectName(config, QStringLiteral("演示"));
    QCOMPARE(config.getCompilerPath(), QStringLiteral("clang"));
}

// Each string keeps its U+FEFF: "src" and U+FEFF + "src" are two directories.
void expectByteOrderMarks(const ProjectConfig &config)
{
    const QString mark(QChar(0xFEFF));
    expectName(config, mark + QStringLiteral("name"));
    QCOMPARE(config.getDefines(), (QStringList{mark + QStringLiteral("X"), QStringLiteral("X")}));
    const auto dirs = config.getVirtualDirs();
    QCOMPARE(dirs.keys(), (QStringList{QStringLiteral("src"), mark + QStringLiteral("src")}));
    QCOMPARE(dirs.value(mark + QStringLiteral("src")).files, QStringList{QStringLiteral("/p/b.c")});
}

void expectLoneSurrogates(const ProjectConfig &config)
{
    expectName(config, QStringLiteral("a") + QChar(0xD800) + QStringLiteral("z"));
    QCOMPARE(config.getDefines(), QStringList{QString(QChar(0xDC00))});
}

void expectDeepNesting(const ProjectConfig &config)
{
    expectName(config, QStringLiteral("deep"));
    QCOMPARE(config.getDefines(), QStringList());
}

void expectHugeDefines(const ProjectConfig &config)
{
    expectName(config, QStringLiteral("huge"));
    const QStringList defines = config.getDefines();
    QCOMPARE(defines.size(), defineCountIn100MB);
    QCOMPARE(defines.first().size(), megabyte - 3);
    QCOMPARE(defines.last(), defines.first());
}

void expectNulInName(const ProjectConfig &config)
{
    expectName(config, QString::fromUtf8("a\0z", 3));
}

void expectEscapedNul(const ProjectConfig &config)
{
    expectNulInName(config);
    // A relative include directory: below the project's folder.
    QVERIFY(config.getIncludeDirs().size() == 1 &&
            config.getIncludeDirs().first().endsWith(QLatin1Char('/') + QChar(0)));
}

void expectLongName(const ProjectConfig &config)
{
    const QString name = config.getProjectName();
    QCOMPARE(name.size(), tenMegabytes);
    QCOMPARE(name.count(QLatin1Char('n')), tenMegabytes);
}

void expectManyDirs(const ProjectConfig &config)
{
    const auto dirs = config.getVirtualDirs();
    QCOMPARE(dirs.size(), dirCount);
    QCOMPARE(dirs.firstKey(), dirKey(0));
    QCOMPARE(dirs.lastKey(), dirKey(dirCount - 1));
    QCOMPARE(dirs.last().files,
             QStringList{QStringLiteral("/src/") + dirKey(dirCount - 1) + QStringLiteral(".c")});
}

void expectCaseKeys(const ProjectConfig &config)
{
    expectName(config, QStringLiteral("right"));
    const auto dirs = config.getVirtualDirs();
    QCOMPARE(dirs.keys(),
             (QStringList{QStringLiteral("SRC"), QStringLiteral("Src"), QStringLiteral("src")}));
    QCOMPARE(dirs.value(QStringLiteral("Src")).files, QStringList{QStringLiteral("/p/b.c")});
}

void expectLastDuplicateWins(const ProjectConfig &config)
{
    expectName(config, QStringLiteral("second"));
    QCOMPARE(config.getDefines(), QStringList{QStringLiteral("NEW")});
    QCOMPARE(config.getVirtualDirs().keys(), QStringList{QStringLiteral("b")});
}

void expectLineFeedDir(const ProjectConfig &config)
{
    QCOMPARE(config.getVirtualDirs().keys(), QStringList{QStringLiteral("a\nb")});
}

// The project that is open before each hostile file is tried.
void fillPrevious(ProjectConfig &config)
{
    config.setProjectName(QStringLiteral("previous"));
    config.setCompilerPath(QStringLiteral("/usr/bin/cc"));
    config.addVirtualDir(QStringLiteral("src"));
    config.addSourceFile(QStringLiteral("src"), QStringLiteral("/home/dev/app/main.c"));
    config.addDefine(QStringLiteral("KEEP=1"));
}

void compareModels(const ProjectConfig &actual, const ProjectConfig &expected)
{
    QCOMPARE(actual.getProjectName(), expected.getProjectName());
    QCOMPARE(actual.getProjectPath(), expected.getProjectPath());
    QCOMPARE(actual.getOutputDir(), expected.getOutputDir());
    QCOMPARE(actual.getCompilerPath(), expected.getCompilerPath());
    QCOMPARE(actual.getAssemblerPath(), expected.getAssemblerPath());
    QCOMPARE(actual.getLinkerPath(), expected.getLinkerPath());
    QVERIFY(actual.getVirtualDirs() == expected.getVirtualDirs());
    QCOMPARE(actual.getIncludeDirs(), expected.getIncludeDirs());
    QCOMPARE(actual.getLibraries(), expected.getLibraries());
    QCOMPARE(actual.getDefines(), expected.getDefines());
    QCOMPARE(actual.getCompilerOptions(), expected.getCompilerOptions());
    QCOMPARE(actual.getPackages(), expected.getPackages());
}

// The editors must show exactly what the model holds, entry for entry.
void compareWidgets(MainWindow &window, const ProjectConfig &model)
{
    QCOMPARE(MainWindowTester::projectNameEdit(window)->text(), model.getProjectName());
    QCOMPARE(MainWindowTester::compilerPathEdit(window)->text(), model.getCompilerPath());
    QCOMPARE(MainWindowTester::assemblerPathEdit(window)->text(), model.getAssemblerPath());
    QCOMPARE(MainWindowTester::linkerPathEdit(window)->text(), model.getLinkerPath());

    const QTreeWidget *tree = MainWindowTester::sourceTree(window);
    const auto dirs = model.getVirtualDirs();
    QCOMPARE(tree->topLevelItemCount(), dirs.size());
    int row = 0;
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it, ++row) {
        const QTreeWidgetItem *dirItem = tree->topLevelItem(row);
        QStringList shownFiles;
        for (int child = 0; child < dirItem->childCount(); ++child)
            shownFiles.append(dirItem->child(child)->text(0));
        if (dirItem->text(0) != it.key() || shownFiles != it->files)
            QFAIL(qPrintable(QStringLiteral("tree row %1 does not show directory %2")
                                 .arg(row)
                                 .arg(it.key().left(40))));
    }

    const struct
    {
        const char *name;
        QListWidget *widget;
        QStringList entries;
    } lists[] = {
        {"include directories", MainWindowTester::includeDirList(window), model.getIncludeDirs()},
        {"libraries", MainWindowTester::libraryList(window), model.getLibraries()},
        {"packages", MainWindowTester::packageList(window), model.getPackages()},
        {"defines", MainWindowTester::defineList(window), model.getDefines()},
        {"compiler options", MainWindowTester::compilerOptionList(window),
         model.getCompilerOptions()},
    };
    for (const auto &list : lists) {
        QStringList shown;
        for (int i = 0; i < list.widget->count(); ++i)
            shown.append(list.widget->item(i)->text());
        QVERIFY2(shown == list.entries, list.name);
    }
}

// What is not a project file although its name ends in ".json".
enum class SpecialFile
{
    Fifo,
    LinkToDevZero,
    SparseOverLimit,
    LinkToProject
};

// Makes the special file at path; a link to a project links to target.
bool makeSpecialFile(SpecialFile kind, const QString &path, const QString &target)
{
    switch (kind) {
    case SpecialFile::Fifo:
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case SpecialFile::LinkToDevZero:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case SpecialFile::SparseOverLimit: {
        // A hole past a real start: no disk space, and a reader that ignores
        // the size would read all of it.
        QFile file(path);
        return writeFile(path, "{\"projectName\":\"sparse\"}") &&
               file.resize(ProjectFile::maxFileSize + 1);
    }
    case SpecialFile::LinkToProject:
        return QFile::link(target, path);
    }
    return false;
}

// Bytes this process has read through read() so far, from any file.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Bounds a command that may wait on a FIFO: if it has not finished when the
// time is up, the FIFO's writing side is opened and closed, so that a read
// waiting for a writer sees the end of the file and the test fails instead of
// hanging. Nothing else ever opens that side.
class FifoWatchdog
{
public:
    FifoWatchdog(const QString &fifo, std::chrono::seconds timeout)
        : thread([this, path = QFile::encodeName(fifo), timeout] {
              std::unique_lock<std::mutex> lock(mutex);
              if (wake.wait_for(lock, timeout, [this] { return done; }))
                  return;
              fired = true;
              const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~FifoWatchdog() { stop(); }

    // Ends the watch; true when the time ran out first.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
        return fired;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    bool fired = false;
    std::thread thread; // last: starts once the members above exist
};

} // namespace

Q_DECLARE_METATYPE(Builder)
Q_DECLARE_METATYPE(Expectation)
Q_DECLARE_METATYPE(SpecialFile)

class HostileFilesTest : public QObject
{
    Q_OBJECT

public:
    // Before the application exists: Qt's own dialogs, not a desktop's native
    // ones that no test can answer, and no dialog state written to $HOME.
    static void initMain()
    {
        qunsetenv("QT_QPA_PLATFORMTHEME");
        QStandardPaths::setTestModeEnabled(true);
    }

private slots:
    void load_data();
    void load();
    void opensOnlyRegularFilesOfBoundedSize_data();
    void opensOnlyRegularFilesOfBoundedSize();
    void lineFeedInDirectoryNameKeepsCMakeFileValid_data();
    void lineFeedInDirectoryNameKeepsCMakeFileValid();
};

void HostileFilesTest::load_data()
{
    QTest::addColumn<Builder>("builder");
    // nullptr: the file must be refused and the open project kept.
    QTest::addColumn<Expectation>("expectation");

    // clang-format off
    QTest::newRow("invalid UTF-8 in a string") << &invalidUtf8 << Expectation();
    QTest::newRow("overlong UTF-8 sequence") << &overlongUtf8 << Expectation();
    QTest::newRow("escaped lone surrogates") << &loneSurrogateEscape << &expectLoneSurrogates;
    QTest::newRow("UTF-8 byte-order mark") << &withBom << &expectBom;
    QTest::newRow("escaped U+FEFF at the start of strings")
        << &leadingByteOrderMarks << &expectByteOrderMarks;
    QTest::newRow("raw U+FEFF at the start of strings")
        << &rawLeadingByteOrderMarks << &expectByteOrderMarks;
    QTest::newRow("nesting of 1025 levels") << &nesting1025 << Expectation();
    QTest::newRow("nesting of 1024 levels") << &nesting1024 << &expectDeepNesting;
    QTest::newRow("100 MB file") << &file100MB << &expectHugeDefines;
    QTest::newRow("100 MB file cut short") << &truncated100MB << Expectation();
    QTest::newRow("NUL byte after the object") << &nulAfterObject << Expectation();
    QTest::newRow("raw NUL byte in a string") << &nulRawInString << &expectNulInName;
    QTest::newRow("escaped NUL in strings") << &nulEscapedInString << &expectEscapedNul;
    QTest::newRow("10 MB project name") << &name10MB << &expectLongName;
    QTest::newRow("100000 virtual directories") << &dirs100000 << &expectManyDirs;
    QTest::newRow("keys differing only in case") << &keysDifferingInCase << &expectCaseKeys;
    QTest::newRow("duplicate keys") << &duplicateKeys << &expectLastDuplicateWins;
    QTest::newRow("line feed in a directory name") << &lineFeedDirName << &expectLineFeedDir;
    QTest::newRow("top-level number") << &topLevelNumber << Expectation();
    QTest::newRow("top-level string") << &topLevelString << Expectation();
    QTest::newRow("top-level array") << &topLevelArray << Expectation();
    // clang-format on
}

// Opens path through the window's open command, its file dialog answered and,
// for a refused file, its error box acknowledged.
void openInWindow(MainWindow &window, const QString &path, bool refused)
{
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    if (refused)
        dialogs.answerMessageBox(QMessageBox::Ok);
    MainWindowTester::openProject(window);
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    if (refused) {
        QCOMPARE(dialogs.last().title, QStringLiteral("错误"));
        // The box gives the reader's own reason after the path.
        QCOMPARE(dialogs.last().text, QStringLiteral("无法加载工程文件：") + path +
                                          QLatin1Char('\n') + ProjectFile::read(path).reason);
    }
}

void HostileFilesTest::load()
{
    QFETCH(Builder, builder);
    QFETCH(Expectation, expectation);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString hostilePath = dir.filePath(QStringLiteral("hostile.json"));
    QVERIFY(writeFile(hostilePath, builder()));

    // The project that is open in the window when the hostile file comes.
    ProjectConfig previous;
    fillPrevious(previous);
    const QString previousPath = dir.filePath(QStringLiteral("previous.json"));
    QVERIFY(previous.saveConfig(previousPath));
    MainWindow window;
    openInWindow(window, previousPath, false);
    if (QTest::currentTestFailed())
        return;
    ProjectConfig *config = MainWindowTester::config(window);
    QSignalSpy changed(config, &ProjectConfig::configChanged);

    // What loadConfig alone makes of the file, before the window is involved.
    ProjectConfig direct;
    fillPrevious(direct);
    const bool accepted = direct.loadConfig(hostilePath);
    QCOMPARE(accepted, expectation != nullptr);

    openInWindow(window, hostilePath, !accepted);
    if (QTest::currentTestFailed())
        return;
    if (!accepted) {
        QCOMPARE(changed.count(), 0);
        compareModels(*config, previous);
        compareModels(direct, previous);
        compareWidgets(window, previous);
        QCOMPARE(MainWindowTester::currentFilePath(window), previousPath);
        return;
    }
    expectation(direct);
    if (QTest::currentTestFailed())
        return;
    // Showing the project in the editors must not change it.
    QCOMPARE(changed.count(), 1);
    compareModels(*config, direct);
    compareWidgets(window, direct);
    QCOMPARE(MainWindowTester::isModified(window), false);

    // What the program accepts it must also keep: save from the window,
    // reload, save again.
    QVERIFY(MainWindowTester::saveProject(window));
    const QByteArray saved = readFile(hostilePath);
    QVERIFY(!saved.startsWith(byteOrderMark));
    ProjectConfig reloaded;
    QVERIFY(reloaded.loadConfig(hostilePath));
    compareModels(reloaded, direct);
    const QString resavedPath = dir.filePath(QStringLiteral("resaved.json"));
    QVERIFY(reloaded.saveConfig(resavedPath));
    QVERIFY(readFile(resavedPath) == saved);

    CMakeGenerator generator;
    QSignalSpy generated(&generator, &CMakeGenerator::cmakeGenerated);
    QSignalSpy failed(&generator, &CMakeGenerator::errorOccurred);
    const QString cmakePath = dir.filePath(QStringLiteral("CMakeLists.txt"));
    if (!isUsableProgramName(direct.getProjectName())) {
        // A name that cannot name the program is refused before anything is written.
        QVERIFY(!generator.generate(&direct, cmakePath));
        QCOMPARE(failed.count(), 1);
        QVERIFY(!QFileInfo::exists(cmakePath));
        return;
    }
    QVERIFY(generator.generate(&direct, cmakePath));
    QCOMPARE(generated.count(), 1);
    QCOMPARE(failed.count(), 0);
    const QByteArray written = readFile(cmakePath);
    const QString shapeProblem = generatedShapeProblem(
        QString::fromUtf8(written.constData(), written.size())); // NULs included
    QVERIFY2(shapeProblem.isEmpty(), qPrintable(shapeProblem));
    const QString difference = generatedTextDifference(
        generator.generateContent(&direct, QFileInfo(cmakePath).absolutePath()).toUtf8(), written);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void HostileFilesTest::opensOnlyRegularFilesOfBoundedSize_data()
{
    QTest::addColumn<SpecialFile>("kind");
    QTest::addColumn<bool>("refused");
    QTest::newRow("FIFO") << SpecialFile::Fifo << true;
    QTest::newRow("link to /dev/zero") << SpecialFile::LinkToDevZero << true;
    QTest::newRow("sparse file one byte over 256 MB") << SpecialFile::SparseOverLimit << true;
    QTest::newRow("link to a project file") << SpecialFile::LinkToProject << false;
}

// A "*.json" that is a FIFO, a device or too large is refused through the
// open command's usual box, at once and without reading it; the project in the
// window stays. A link to a project file opens that file.
void HostileFilesTest::opensOnlyRegularFilesOfBoundedSize()
{
    QFETCH(SpecialFile, kind);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ProjectConfig previous;
    fillPrevious(previous);
    const QString previousPath = dir.filePath(QStringLiteral("previous.json"));
    QVERIFY(previous.saveConfig(previousPath));
    ProjectConfig linked;
    linked.setProjectName(QStringLiteral("linked"));
    const QString linkedPath = dir.filePath(QStringLiteral("linked.json"));
    QVERIFY(linked.saveConfig(linkedPath));
    const QString path = dir.filePath(QStringLiteral("special.json"));
    QVERIFY(makeSpecialFile(kind, path, linkedPath));

    MainWindow window;
    openInWindow(window, previousPath, false);
    if (QTest::currentTestFailed())
        return;
    const qint64 readBefore = bytesReadSoFar();
    QVERIFY(readBefore >= 0);
    FifoWatchdog watchdog(path, std::chrono::seconds(20));
    openInWindow(window, path, refused);
    QVERIFY2(!watchdog.stop(), "the open command waited on the file");
    // The dialog reads a little of its own; the refused files would be read
    // by the hundred megabytes.
    const qint64 read = bytesReadSoFar() - readBefore;
    QVERIFY2(read < 16 * 1024 * 1024, qPrintable(QString::number(read) + " bytes read"));
    if (QTest::currentTestFailed())
        return;

    const ProjectConfig &expected = refused ? previous : linked;
    compareModels(*MainWindowTester::config(window), expected);
    compareWidgets(window, expected);
    QCOMPARE(MainWindowTester::currentFilePath(window), refused ? previousPath : path);
    QCOMPARE(MainWindowTester::isModified(window), false);
}

void HostileFilesTest::lineFeedInDirectoryNameKeepsCMakeFileValid_data()
{
    QTest::addColumn<QString>("dirName");
    QTest::newRow("plain name") << QStringLiteral("app");
    QTest::newRow("name with a line feed") << QStringLiteral("a\nb");
    QTest::newRow("name with a carriage return") << QStringLiteral("a\rb");
}

// The comment line naming a group must stay one line: a name that breaks it
// leaves a bare word in the file, and CMake refuses the whole project.
void HostileFilesTest::lineFeedInDirectoryNameKeepsCMakeFileValid()
{
    QFETCH(QString, dirName);
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        QSKIP("cmake is not installed");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("main.c")), "int main(void) { return 0; }\n"));
    ProjectConfig config;
    config.setProjectName(QStringLiteral("lf"));
    config.addVirtualDir(dirName);
    config.addSourceFile(dirName, dir.filePath(QStringLiteral("main.c")));
    CMakeGenerator generator;
    QVERIFY(generator.generate(&config, dir.filePath(QStringLiteral("CMakeLists.txt"))));

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(cmake, {QStringLiteral("-S"), dir.path(), QStringLiteral("-B"),
                          dir.filePath(QStringLiteral("build"))});
    QVERIFY(process.waitForFinished(120000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             output.constData());
}

QTEST_MAIN(HostileFilesTest)
#include "test_hostilefiles.moc"
