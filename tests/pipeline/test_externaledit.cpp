// The project file as the one copy of the user's work on disk: a build does
// not rewrite an unchanged project (what the program does not know of the
// file stays), and an edit made by another program is neither reverted
// without a word nor ignored by the next build.
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "standintools.h"
#include "windowbuildfixture.h"

#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace testsupport;

namespace {

// A project as another program (or a later version) may write it: a key the
// program does not know, and a layout of its own.
QByteArray projectText(const QByteArray &name)
{
    return "{\"_comment\": \"kept by hand\", \"formatVersion\": 3, \"projectName\": \"" + name +
           "\", \"virtualDirs\": {}}\n";
}

} // namespace

class TestExternalEdit : public QObject, private WindowBuildFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unchangedProjectIsNotRewrittenByABuild_data();
    void unchangedProjectIsNotRewrittenByABuild();
    void externalEditIsReloadedBeforeABuild();
    void saveOverAnExternalEditAsks_data();
    void saveOverAnExternalEditAsks();
    void saveWithoutAnExternalEditDoesNotAsk();

private:
    QString path(const QString &name) const { return project->filePath(name); }
    QString projectFile() const { return path(QStringLiteral("app.json")); }
    // Another program writes the file; its stamp must differ from the old one
    // even on a file system with coarse times, so the size changes too.
    void editOnDisk(const QByteArray &name)
    {
        QVERIFY(writeFile(projectFile(), projectText(name)));
    }
    void openWindowOn(const QByteArray &name)
    {
        QVERIFY(writeFile(projectFile(), projectText(name)));
        dialogs->chooseFiles({projectFile()});
        MainWindowTester::openProject(*window);
        QVERIFY(dialogs->allAnswered());
        QCOMPARE(MainWindowTester::projectNameEdit(*window)->text(), QString::fromUtf8(name));
        QCOMPARE(MainWindowTester::isModified(*window), false);
        openDialogs = dialogs->seen().size();
    }

    int openDialogs = 0; // the dialogs that opening the project showed
};

void TestExternalEdit::init()
{
    QVERIFY(setUp());
    QVERIFY(tools->write(QStringLiteral("cmake"), "exit 0\n"));
    // Leaves the program of the project "app" where a compile looks for it.
    QVERIFY(tools->write(QStringLiteral("make"), ": > app\n"));
    tools->putFirstOnPath(StandInTools::After::SystemTools);
}

void TestExternalEdit::cleanup()
{
    const QString unexpected = tearDown();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
}

void TestExternalEdit::unchangedProjectIsNotRewrittenByABuild_data()
{
    QTest::addColumn<bool>("compile");
    QTest::newRow("compile") << true;
    QTest::newRow("generate") << false;
}

void TestExternalEdit::unchangedProjectIsNotRewrittenByABuild()
{
    QFETCH(bool, compile);
    openWindowOn("app");
    const QByteArray before = readFile(projectFile());
    if (compile) {
        MainWindowTester::compileDebug(*window);
        QCOMPARE(lastOutputDialog(*window).lastLine(), QStringLiteral("✅ 编译成功！"));
    } else {
        dialogs->answerMessageBox(QMessageBox::Ok); // the generation's success box
        MainWindowTester::generateCMake(*window);
    }
    QCOMPARE(readFile(projectFile()), before);
    QVERIFY(QFileInfo::exists(path(QStringLiteral("CMakeLists.txt"))));
}

void TestExternalEdit::externalEditIsReloadedBeforeABuild()
{
    openWindowOn("app");
    editOnDisk("renamed elsewhere");
    const QByteArray edited = readFile(projectFile());
    MainWindowTester::compileDebug(*window);

    QCOMPARE(MainWindowTester::projectNameEdit(*window)->text(),
             QStringLiteral("renamed elsewhere"));
    QVERIFY(statusMessages.contains(QStringLiteral("工程文件已在外部修改，已重新加载")));
    QCOMPARE(readFile(projectFile()), edited);
    // The build used what is on disk now.
    QVERIFY(readFile(path(QStringLiteral("CMakeLists.txt"))).contains("renamed elsewhere"));
}

void TestExternalEdit::saveOverAnExternalEditAsks_data()
{
    QTest::addColumn<bool>("viaCompile");
    QTest::addColumn<int>("answer");
    QTest::newRow("save, no") << false << int(QMessageBox::No);
    QTest::newRow("save, yes") << false << int(QMessageBox::Yes);
    QTest::newRow("compile, no") << true << int(QMessageBox::No);
    QTest::newRow("compile, yes") << true << int(QMessageBox::Yes);
}

void TestExternalEdit::saveOverAnExternalEditAsks()
{
    QFETCH(bool, viaCompile);
    QFETCH(int, answer);
    openWindowOn("app");
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("edited here"));
    QVERIFY(MainWindowTester::isModified(*window));
    editOnDisk("edited elsewhere");
    const QByteArray external = readFile(projectFile());

    dialogs->answerMessageBox(QMessageBox::StandardButton(answer));
    if (viaCompile)
        MainWindowTester::compileDebug(*window);
    else
        MainWindowTester::saveProject(*window);

    QVERIFY(dialogs->allAnswered());
    const SeenDialog box = dialogs->seen().value(openDialogs);
    QCOMPARE(box.title, QStringLiteral("警告"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text, QStringLiteral("工程文件已被其他程序修改：") + projectFile() +
                           QStringLiteral("\n是否用当前内容覆盖？"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    const bool overwrite = answer == QMessageBox::Yes;
    QCOMPARE(readFile(projectFile()) == external, !overwrite);
    QCOMPARE(readFile(projectFile()).contains("edited here"), overwrite);
    QCOMPARE(MainWindowTester::isModified(*window), !overwrite);
    // A refused save stops the command: nothing is generated or built.
    if (viaCompile)
        QCOMPARE(outputDialogs(*window).size(), overwrite ? 1 : 0);
}

void TestExternalEdit::saveWithoutAnExternalEditDoesNotAsk()
{
    openWindowOn("app");
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("edited here"));
    QVERIFY(MainWindowTester::saveProject(*window));
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("edited again"));
    // The window's own last write is not an external edit.
    QVERIFY(MainWindowTester::saveProject(*window));
    QCOMPARE(dialogs->seen().size(), openDialogs);
    QVERIFY(readFile(projectFile()).contains("edited again"));
}

QTEST_MAIN(TestExternalEdit)
#include "test_externaledit.moc"
