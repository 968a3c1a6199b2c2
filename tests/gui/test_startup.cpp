// The program's start-up as main() does it: Qt's own texts in Chinese on a
// desktop of another language, and the project named on the command line.
#include "core/model/projectfile.h"
#include "files.h"
#include "gui/startup.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "shownwindow.h"

#include <QJsonArray>
#include <QLocale>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

using T = MainWindowTester;

namespace {

// The texts of a message box's standard buttons, read while it is open; then
// the box is cancelled.
struct ButtonTexts
{
    // Filled when the box opens, in the order the buttons were asked for, with "(none)" for a
    // button the box lacks. It stays empty if some other dialog opens, so the comparison that
    // follows fails.
    QStringList texts;
    void expect(ModalDialogs &dialogs, const QList<QMessageBox::StandardButton> &buttons)
    {
        // The handler runs later, when the dialog opens, so it holds its own copy of the button
        // list but a pointer to this object, which must outlive the dialog.
        dialogs.expect([this, buttons](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box) {
                for (QMessageBox::StandardButton b : buttons)
                    texts << (box->button(b) ? box->button(b)->text() : QStringLiteral("(none)"));
            }
            // Done for any dialog, not only a message box: a modal dialog left open would keep the
            // call that opened it from returning.
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        });
    }
};

} // namespace

// The order matters: initMain() runs before the application object exists, initTestCase() once
// after that, then the tests, which rely on what both have set up.
class TestStartup : public QObject
{
    Q_OBJECT

public:
    // A desktop in English: the Chinese that follows comes from the program.
    static void initMain()
    {
        prepareWindowTests();
        // LC_ALL outranks the other locale variables and LANGUAGE can name languages of its own,
        // so the first is set and the second removed before Qt reads the desktop's locale.
        qputenv("LC_ALL", "C.UTF-8");
        qunsetenv("LANGUAGE");
    }

private slots:
    void initTestCase();
    void identityAndStyle();
    void messageBoxButtonsAreChinese();
    void fileDialogIsChinese();
    void commandLineOpensTheProject();
    void relativePathIsMadeAbsolute();
    void onlyTheFirstFileCounts();
    void noFileOpensNothing();
    void unloadableFile_data();
    void unloadableFile();
};

void TestStartup::initTestCase()
{
    // On a Chinese desktop the Chinese texts checked below would prove nothing about
    // prepareApplication().
    QVERIFY(QLocale::system().language() != QLocale::Chinese);
    prepareApplication(*qApp);
}

void TestStartup::identityAndStyle()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tarnwick"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kestrane"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.kestrane.Tarnwick"));
    // QStyleFactory names a style by its key in lower case, hence "fusion".
    QCOMPARE(QApplication::style()->objectName(), QStringLiteral("fusion"));
}

// An error box and the unsaved-changes prompt of the real window.
void TestStartup::messageBoxButtonsAreChinese()
{
    QTemporaryDir dir;
    // An object that is never closed is not valid JSON, so the load fails and the error box opens.
    const QString broken = writeFixture(dir.filePath(QStringLiteral("broken.json")), "{");
    ShownWindow w;
    QVERIFY(w.isExposed());
    ModalDialogs dialogs;
    ButtonTexts error;
    // Both answers are lined up before openProject(), first the file dialog's and then the error
    // box's, because the call returns only once its modal dialogs are closed.
    dialogs.chooseFile(broken);
    error.expect(dialogs, {QMessageBox::Ok});
    T::openProject(w);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().title, QStringLiteral("错误"));
    QCOMPARE(error.texts, QStringList{QStringLiteral("确定")});

    // Typing a name marks the project modified; without an edit newProject() would have no unsaved
    // changes to ask about.
    QTest::keyClicks(T::projectNameEdit(w), QStringLiteral("x"));
    ButtonTexts prompt;
    prompt.expect(dialogs, {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel});
    T::newProject(w);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(prompt.texts,
             (QStringList{QStringLiteral("保存"), QStringLiteral("丢弃"), QStringLiteral("取消")}));
    QVERIFY(dialogs.unexpected().isEmpty());
}

void TestStartup::fileDialogIsChinese()
{
    MainWindow w;
    ModalDialogs dialogs;
    QString lookIn;
    QString cancel;
    // The labels can only be read while the dialog is open. Both strings stay empty if it is not a
    // QFileDialog, and the comparisons below then fail.
    dialogs.expect([&](QWidget *d) {
        auto *files = qobject_cast<QFileDialog *>(d);
        if (files) {
            lookIn = files->labelText(QFileDialog::LookIn);
            cancel = files->labelText(QFileDialog::Reject);
        }
        static_cast<QDialog *>(d)->reject();
    });
    QVERIFY(!T::saveProjectAs(w));
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(lookIn, QStringLiteral("查找范围："));
    QCOMPARE(cancel, QStringLiteral("取消"));
}

void TestStartup::commandLineOpensTheProject()
{
    QTemporaryDir dir;
    const QString path =
        writeJson(dir.filePath(QStringLiteral("demo.json")),
                  {{QStringLiteral("projectName"), QStringLiteral("Demo")},
                   {QStringLiteral("defines"), QJsonArray{QStringLiteral("DEBUG")}}});
    ShownWindow w;
    QVERIFY(w.isExposed());
    ModalDialogs dialogs;
    // The first entry is the program's own name, as in argv; the project is the second.
    openCommandLineProject(w, {QStringLiteral("tarnwick"), path});
    QVERIFY(dialogs.seen().isEmpty());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(T::currentFilePath(w), path);
    QCOMPARE(T::projectNameEdit(w)->text(), QStringLiteral("Demo"));
    QCOMPARE(texts(T::defineList(w)), QStringList{QStringLiteral("DEBUG")});
    // Loading fills the same name field a user types into, yet must not count as an edit.
    QVERIFY(!T::isModified(w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick - Demo - ") + path);
    QCOMPARE(T::statusText(w), QStringLiteral("工程已加载：") + path);
}

// As the open dialog would give it: the whole path, so that the title names
// the file and the build finds its folder whatever the working directory.
void TestStartup::relativePathIsMadeAbsolute()
{
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("rel.json")), {});
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    MainWindow w;
    openCommandLineProject(w, {QStringLiteral("tarnwick"), QStringLiteral("rel.json")});
    // Put back before the comparison: a failed check returns at once, and later tests would then
    // run in a directory already deleted.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(T::currentFilePath(w), QFileInfo(path).absoluteFilePath());
}

void TestStartup::onlyTheFirstFileCounts()
{
    QTemporaryDir dir;
    const QString first = writeJson(dir.filePath(QStringLiteral("a.json")), {});
    const QString second = writeJson(dir.filePath(QStringLiteral("b.json")), {});
    MainWindow w;
    ModalDialogs dialogs;
    openCommandLineProject(w, {QStringLiteral("tarnwick"), first, second});
    QCOMPARE(T::currentFilePath(w), first);
    QVERIFY(dialogs.unexpected().isEmpty());
}

void TestStartup::noFileOpensNothing()
{
    MainWindow w;
    ModalDialogs dialogs;
    openCommandLineProject(w, {QStringLiteral("tarnwick")});
    // An empty argument counts as no file at all, not as a path that fails to load.
    openCommandLineProject(w, {QStringLiteral("tarnwick"), QString()});
    // Lets the event loop run for a moment, so that a dialog opened late would still be noticed.
    QTest::qWait(20);
    QVERIFY(dialogs.unexpected().isEmpty());
    QVERIFY(T::currentFilePath(w).isEmpty());
    QCOMPARE(T::statusText(w), QStringLiteral("就绪"));
}

void TestStartup::unloadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no such file
    QTest::newRow("missing") << QStringLiteral("missing.json") << QByteArray();
    QTest::newRow("not JSON") << QStringLiteral("broken.json") << QByteArray("{ not json");
    // Null content leaves the path unwritten, and the test then makes a directory of that name:
    // the path exists but cannot be read as a file.
    QTest::newRow("a directory") << QStringLiteral("folder.json") << QByteArray();
}

// The same box as the open command's, and the window starts empty.
void TestStartup::unloadableFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isNull())
        writeFixture(path, content);
    if (name == QLatin1String("folder.json"))
        QVERIFY(QDir().mkpath(path));
    ShownWindow w;
    QVERIFY(w.isExposed());
    ModalDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok);
    openCommandLineProject(w, {QStringLiteral("tarnwick"), path});
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    const SeenDialog box = dialogs.last();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.parent, &w);
    QCOMPARE(box.title, QStringLiteral("错误"));
    // The expected reason comes from a second read of the same path, so the box must pass on the
    // reader's own words for each kind of failure.
    QCOMPARE(box.text, QStringLiteral("无法加载工程文件：") + path + QLatin1Char('\n') +
                           ProjectFile::read(path).reason);
    QVERIFY(T::currentFilePath(w).isEmpty());
    QVERIFY(!T::isModified(w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick - Untitled"));
    QVERIFY(T::projectNameEdit(w)->text().isEmpty());
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
