// New, open, save, the unsaved-changes question, drag and drop of a project
// file and closing the window, with real files and the real dialogs.
#include "core/model/projectfile.h"
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "shownwindow.h"

#include <QJsonArray>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace testsupport;

using T = MainWindowTester;

namespace {

// What the escape key does to the prompt, as opposed to its Cancel button.
void pressEscape(ModalDialogs &dialogs)
{
    // The key goes to the dialog widget itself. QMessageBox maps Escape to its Cancel button when
    // it has one, so the tests expect the same outcome as for Cancel, but reached without a button
    // click.
    dialogs.expect([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
}

// The two entries of virtualDirs cover different shapes: "src" has files, while "Empty" has no
// "files" key at all. The name "Demo" matters to the tests that call edit(), since one typed X
// turns it into "DemoX" and so shows whether a save took place.
QJsonObject fullProject()
{
    // clang-format off
    return {
        {QStringLiteral("projectName"), QStringLiteral("Demo")},
        {QStringLiteral("compilerPath"), QStringLiteral("/opt/cc")},
        {QStringLiteral("assemblerPath"), QStringLiteral("/opt/as")},
        {QStringLiteral("linkerPath"), QStringLiteral("/opt/ld")},
        {QStringLiteral("virtualDirs"), QJsonObject{
            {QStringLiteral("src"), QJsonObject{{QStringLiteral("name"), QStringLiteral("src")},
                                               {QStringLiteral("files"), QJsonArray{QStringLiteral("/p/main.c"), QStringLiteral("/p/a.c")}}}},
            {QStringLiteral("Empty"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Empty")}}}}},
        {QStringLiteral("includeDirs"), QJsonArray{QStringLiteral("/p/include")}},
        {QStringLiteral("libraries"), QJsonArray{QStringLiteral("/p/libm.a")}},
        {QStringLiteral("defines"), QJsonArray{QStringLiteral("DEBUG"), QStringLiteral("V=1")}},
        {QStringLiteral("compilerOptions"), QJsonArray{QStringLiteral("-Wall")}},
        {QStringLiteral("packages"), QJsonArray{QStringLiteral("zlib"), QStringLiteral("glib-2.0 >= 2.56")}},
    };
    // clang-format on
}

// A shown window with its four text fields and the model's four texts.
class ProjectWindow
{
public:
    // The tests type into the fields and click buttons with simulated input, so the window has to
    // be on screen before the first step. A failed check here returns from the constructor alone,
    // and the failure is still recorded for the running test.
    ProjectWindow() { QVERIFY(window.isExposed()); }
    // A modified project: something typed after the project was set up.
    void edit() { QTest::keyClicks(T::projectNameEdit(window), QStringLiteral("X")); }
    // The button is found by its visible text, emoji included, so a changed label in the window
    // breaks the tests that click it.
    void click(const QString &text) { window.click(text); }
    QStringList fields()
    {
        // The order is name, compiler, assembler, linker, the same as in modelTexts(), so one
        // expected list can be compared with both. A difference between the two lists shows a
        // field and the model out of step.
        return {T::projectNameEdit(window)->text(), T::compilerPathEdit(window)->text(),
                T::assemblerPathEdit(window)->text(), T::linkerPathEdit(window)->text()};
    }
    QStringList modelTexts()
    {
        // The model is fetched anew on each call because New replaces the ProjectConfig object. A
        // pointer kept from an earlier call would still show the texts of the previous project.
        const ProjectConfig *c = T::config(window);
        return {c->getProjectName(), c->getCompilerPath(), c->getAssemblerPath(),
                c->getLinkerPath()};
    }

    // Public, because the tests hand the window to the MainWindowTester functions and compare its
    // address with the parent of the prompt.
    ShownWindow window;
};

// Works on the recorded SeenDialog, since the prompt itself has been answered and closed by the
// time a test can look at it. A failed comparison returns from this helper only: the test counts
// as failed, but the caller goes on with its next line.
void checkPrompt(const SeenDialog &prompt, const QWidget *window)
{
    QCOMPARE(prompt.className, QStringLiteral("QMessageBox"));
    // Compared as a pointer: the prompt must belong to the very window under test, not merely to
    // some window or to none.
    QCOMPARE(prompt.parent, window);
    QCOMPARE(prompt.icon, QMessageBox::Warning);
    QCOMPARE(prompt.title, QStringLiteral("Tarnwick"));
    QCOMPARE(prompt.text, QStringLiteral("工程已修改，是否保存？"));
    // The whole set is compared, so an added button fails this check just as a missing one does.
    QCOMPARE(prompt.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
}

// Shared by the open and the save test. The comparison respects order, so the JSON filter has to
// come first in both dialogs, with the filter for all files after it.
const QStringList projectFilters{QStringLiteral("JSON 配置文件 (*.json)"),
                                 QStringLiteral("所有文件 (*)")};

// Drag and drop events as the desktop delivers them.
std::unique_ptr<QMimeData> urlsData(const QList<QUrl> &urls)
{
    // The events built from this data store a plain pointer and do not take ownership. The caller
    // therefore has to keep the returned unique_ptr alive until the events have been sent.
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}
bool sendDragEnter(QWidget &target, const QMimeData *mime)
{
    // Qt's drop events start out ignored, so the value returned below is true only if a handler
    // accepted the event. Both copy and move are offered, as a file manager would do.
    QDragEnterEvent event(QPoint(100, 100), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}
bool sendDrop(QWidget &target, const QMimeData *mime)
{
    // Send a drag enter that the window accepts before this one. QApplication passes a drop on to
    // the widget that accepted the last drag enter, so a drop on its own would not reach the
    // window's handler.
    QDropEvent event(QPointF(100, 100), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
    return event.isAccepted();
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once for each row
// of the function with the same name plus "_data". The tests build their own window and, where
// files are involved, their own temporary folder, so no state passes from one row to the next
// through a project.
class TestMainWindowFiles : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls a static function of this name before it creates the QApplication. Settings
    // that must be in place before the application object exists can be made here, which
    // initTestCase() would be too late for.
    static void initMain() { prepareWindowTests(); }

private slots:
    void unmodifiedWindowIsNotAsked();
    void promptAnswers_data();
    void promptAnswers();
    void newAfterFilledProject();
    void newOnUntouchedWindowKeepsDefaults();
    void saveAsWritesTheFields();
    void saveAsSuffix_data();
    void saveAsSuffix();
    void saveDialogProposesTheProjectName_data();
    void saveDialogProposesTheProjectName();
    void projectPathLabelShowsTheFolder();
    void refusedOverwriteKeepsTheFile();
    void saveFailureKeepsNameAndMark();
    void saveAsTargets_data();
    void saveAsTargets();
    void openShowsTheProject();
    void openWithMissingKeys();
    void openOffersToMoveMissingPaths_data();
    void openOffersToMoveMissingPaths();
    void failedOpenKeepsEverything();
    void cancelledPromptOpensNothing();

    void dragEnter_data();
    void dragEnter();
    void dropOpensFirstUrlExpanded();
    void dropOnModifiedWindow_data();
    void dropOnModifiedWindow();
    void dropOfUnreadableFile();

    void closing_data();
    void closing();
};

void TestMainWindowFiles::unmodifiedWindowIsNotAsked()
{
    ProjectWindow t;
    ModalDialogs dialogs;
    // With nothing modified the answer is true straight away: the caller may go on. No dialog
    // answer is queued, so a prompt at this point would count as unexpected.
    QVERIFY(T::maybeSave(t.window));
    // Dialogs are noticed by polling. The wait runs the event loop, so that a dialog opened late
    // would still be seen before the list of unexpected ones is checked.
    QTest::qWait(50);
    QVERIFY(dialogs.unexpected().isEmpty());
}

// "result" is what maybeSave() returns, that is, whether the caller may go on and replace the
// project. "saved" tells whether the file on disk received the edit. Discard is the row that
// separates them: it returns true and writes nothing.
void TestMainWindowFiles::promptAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("saved");
    QTest::newRow("save") << QStringLiteral("save") << true << true << true;
    QTest::newRow("save, no file, dialog cancelled")
        << QStringLiteral("save") << false << false << false;
    QTest::newRow("discard") << QStringLiteral("discard") << true << true << false;
    QTest::newRow("cancel") << QStringLiteral("cancel") << true << false << false;
    QTest::newRow("escape") << QStringLiteral("escape") << true << false << false;
}

void TestMainWindowFiles::promptAnswers()
{
    QFETCH(QString, answer);
    QFETCH(bool, hasFile);
    QFETCH(bool, result);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    // The file is written in the rows without a project file too. There the window does not know
    // of it, and it serves as proof that nothing was saved to it.
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    ProjectWindow t;
    if (hasFile)
        QVERIFY(openThroughDialog(t.window, path));
    t.edit();

    ModalDialogs dialogs;
    // Answers have to be queued before maybeSave() is called, because that call blocks in the
    // dialog's own event loop until the prompt is closed.
    if (answer == QLatin1String("save"))
        dialogs.answerMessageBox(QMessageBox::Save);
    else if (answer == QLatin1String("discard"))
        dialogs.answerMessageBox(QMessageBox::Discard);
    else if (answer == QLatin1String("cancel"))
        dialogs.answerMessageBox(QMessageBox::Cancel);
    else
        pressEscape(dialogs);
    if (!hasFile)
        dialogs.cancel(); // the save dialog that Save brings up
    QCOMPARE(T::maybeSave(t.window), result);
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    // The prompt is the first dialog in each row. In the row without a file, Save brings up the
    // save dialog as a second one, whose title is checked below.
    checkPrompt(dialogs.seen().first(), &t.window);
    if (!hasFile)
        QCOMPARE(dialogs.seen().at(1).title, QStringLiteral("保存工程"));

    // The edit appends X to the loaded name. After Save the file therefore reads "DemoX"; after
    // Discard, Cancel or Escape it still reads "Demo", as it does in the row that never opened it.
    const QString savedName = readJson(path).value(QStringLiteral("projectName")).toString();
    QCOMPARE(savedName, saved ? QStringLiteral("DemoX") : QStringLiteral("Demo"));
    // Discard leaves the mark set as well. maybeSave() only reports that the project may be given
    // up; taking the mark down is left to the New or Open that follows.
    QCOMPARE(T::isModified(t.window), !saved);
}

void TestMainWindowFiles::newAfterFilledProject()
{
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    ProjectWindow t;
    QVERIFY(openThroughDialog(t.window, path));
    t.edit();
    // Kept to show that New makes a second model instead of emptying the first. Using the pointer
    // after the click is valid because the old model stays alive as a child of the window, which
    // is checked below.
    ProjectConfig *previous = T::config(t.window);

    ModalDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Discard);
    t.click(QStringLiteral("📄 新建工程"));
    QVERIFY(dialogs.allAnswered());

    QVERIFY(T::config(t.window) != previous);
    QCOMPARE(previous->parent(), &t.window); // left behind, still owned by the window
    QCOMPARE(T::config(t.window)->parent(), &t.window);
    // Four empty texts, one for each field. They stand for both the fields and the model here,
    // where an untouched window would show the defaults in the model.
    const QStringList empty{QString(), QString(), QString(), QString()};
    QCOMPARE(t.fields(), empty);
    QCOMPARE(t.modelTexts(), empty); // the cleared fields wrote "" into the new model
    QCOMPARE(T::sourceTree(t.window)->topLevelItemCount(), 0);
    for (QListWidget *list :
         {T::includeDirList(t.window), T::libraryList(t.window), T::packageList(t.window),
          T::defineList(t.window), T::compilerOptionList(t.window)})
        QCOMPARE(list->count(), 0);
    QVERIFY(T::config(t.window)->getVirtualDirs().isEmpty());
    QVERIFY(T::currentFilePath(t.window).isEmpty());
    // Clearing the fields writes into the new model and so counts as a change. The mark has to be
    // taken down after the fields are cleared; done in the other order, a new project would start
    // out as modified.
    QVERIFY(!T::isModified(t.window));
    // The name is empty, so the title ends right after the dash and its space. There is no path
    // part, because the new project has no file.
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick - "));
    QCOMPARE(T::statusText(t.window), QStringLiteral("已创建新工程"));

    // The new model is wired: the next edit marks the window again.
    dialogs.enterText(QStringLiteral("NDEBUG"));
    // The label "➕ 添加" needs the group title beside it to say which list is meant. The text for
    // the input dialog is queued before the click, since the click does not return until that
    // dialog is closed.
    t.window.clickIn(QStringLiteral("🏷️ 编译宏定义"), QStringLiteral("➕ 添加"));
    QCOMPARE(T::config(t.window)->getDefines(), QStringList{QStringLiteral("NDEBUG")});
    QVERIFY(T::isModified(t.window));
    // windowTitle() returns the raw text, in which "[*]" is Qt's placeholder for the modified
    // mark. The empty name is followed by " [*]", which gives the two spaces after the dash.
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick -  [*]"));
}

void TestMainWindowFiles::newOnUntouchedWindowKeepsDefaults()
{
    // The counterpart of the test before it. Here the fields are empty before and after New, and a
    // QLineEdit whose text stays the same reports no change. Nothing is written into the new
    // model, which keeps "Untitled" and "gcc", although the fields show neither.
    ProjectWindow t;
    ModalDialogs dialogs;
    t.click(QStringLiteral("📄 新建工程"));
    QTest::qWait(50);
    QVERIFY(dialogs.unexpected().isEmpty()); // nothing to save, nothing asked
    QCOMPARE(t.modelTexts(), (QStringList{QStringLiteral("Untitled"), QStringLiteral("gcc"),
                                          QStringLiteral("gcc"), QStringLiteral("gcc")}));
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick - Untitled"));
    QCOMPARE(t.fields(), (QStringList{QString(), QString(), QString(), QString()}));
}

void TestMainWindowFiles::saveAsWritesTheFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.json"));
    ProjectWindow t;
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    t.click(QStringLiteral("💾 保存工程 (Ctrl+S)"));
    QVERIFY(dialogs.allAnswered());
    // A copy, taken while the save dialog is the last one seen. Its mode and filters are compared
    // once the dialog itself is gone.
    const SeenDialog seen = dialogs.last();
    QCOMPARE(seen.title, QStringLiteral("保存工程"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(seen.nameFilters, projectFilters);

    QVERIFY(QFileInfo::exists(path));
    const QJsonObject saved = readJson(path);
    // Empty fields are saved as empty strings, not as the model's defaults.
    for (const char *key : {"projectName", "compilerPath", "assemblerPath", "linkerPath"})
        QCOMPARE(saved.value(QLatin1String(key)), QJsonValue(QString()));
    QCOMPARE(T::currentFilePath(t.window), path);
    QVERIFY(!T::isModified(t.window));
    // An empty name between two separators gives "Tarnwick -  - " and then the path. The path part
    // appears only once the project has a file.
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick -  - ") + path);
    QCOMPARE(T::statusText(t.window), QStringLiteral("工程已保存：") + path);

    // With a file, saving asks nothing and writes what the fields show.
    QTest::keyClicks(T::compilerPathEdit(t.window), QStringLiteral("/usr/bin/cc"));
    // The placeholder stands between the name and the path, so the modified mark is shown next to
    // the name and not at the end of a long path.
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick -  [*] - ") + path);
    t.click(QStringLiteral("💾 保存工程 (Ctrl+S)"));
    // No answer was queued for the second save, so a file dialog or an overwrite question would be
    // listed here.
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(readJson(path).value(QStringLiteral("compilerPath")).toString(),
             QStringLiteral("/usr/bin/cc"));
    QVERIFY(!T::isModified(t.window));
}

// The name is typed in the dialog's folder, as a user does. A name without a
// suffix gets ".json"; one with any suffix keeps it. An existing file of the
// final name is asked about, by that name; one of the typed name is not.
void TestMainWindowFiles::saveAsSuffix_data()
{
    // "typed" is what the user enters, "existing" a file placed in the folder beforehand,
    // "written" the name the project must end up under, and "asked" whether the overwrite question
    // is due. An empty "existing" means that the folder starts out empty.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("asked");
    const QString none;
    // clang-format off
    QTest::newRow("no suffix") << QStringLiteral("example") << none << QStringLiteral("example.json") << false;
    QTest::newRow("json suffix") << QStringLiteral("example.json") << none << QStringLiteral("example.json") << false;
    QTest::newRow("other suffix") << QStringLiteral("notes.txt") << none << QStringLiteral("notes.txt") << false;
    QTest::newRow("upper-case suffix") << QStringLiteral("example.JSON") << none << QStringLiteral("example.JSON") << false;
    QTest::newRow("final name exists") << QStringLiteral("example") << QStringLiteral("example.json") << QStringLiteral("example.json") << true;
    // The file "example" is in the folder, but the save goes to "example.json". Asking about
    // "example" would be wrong, as it is not touched, and both files are there at the end.
    QTest::newRow("typed name exists") << QStringLiteral("example") << QStringLiteral("example") << QStringLiteral("example.json") << false;
    // clang-format on
}

void TestMainWindowFiles::saveAsSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, existing);
    QFETCH(QString, written);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    // Content that is not JSON. If the save did not replace it, readJson() below could not find a
    // projectName in it; if another file was left alone, it must still hold exactly these bytes.
    const QByteArray old("not a project");
    if (!existing.isEmpty())
        writeFixture(dir.filePath(existing), old);
    ProjectWindow t;
    ModalDialogs dialogs;
    // The name is typed into the dialog instead of being set as a finished path, so the handling
    // of the suffix is part of what runs here.
    dialogs.typeFileName(dir.path(), typed);
    // Queued second, because the question comes up while the save dialog is still open. If no
    // question came, this answer would be left over and allAnswered() would fail.
    if (asked)
        dialogs.answerMessageBox(QMessageBox::Yes);
    QVERIFY(T::saveProjectAs(t.window));
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.seen().size(), asked ? 2 : 1);
    if (asked) {
        const SeenDialog question = dialogs.last();
        QCOMPARE(question.className, QStringLiteral("QMessageBox"));
        // The space after the name makes sure that the whole name is matched. A question about
        // "example" would not pass for one about "example.json".
        QVERIFY2(question.text.startsWith(written + QLatin1Char(' ')), qPrintable(question.text));
    }

    const QString path = QDir(dir.path()).absoluteFilePath(written);
    QCOMPARE(T::currentFilePath(t.window), path);
    QVERIFY(readJson(path).contains(QStringLiteral("projectName")));
    // Two files remain only when the existing one has another name than the one written: "example"
    // beside "example.json". In the other rows there is one, either new or written over, so a
    // stray temporary or wrongly named file would show up in the count.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(),
             existing.isEmpty() || existing == written ? 1 : 2);
    if (!existing.isEmpty() && existing != written) {
        QFile untouched(dir.filePath(existing));
        QVERIFY(untouched.open(QIODevice::ReadOnly));
        QCOMPARE(untouched.readAll(), old);
    }
}

// The save dialog offers the project's name as the file name, in the folder
// of the project shown (home for a new one); Enter takes it as offered.
void TestMainWindowFiles::saveDialogProposesTheProjectName_data()
{
    // "proposed" is the file name the dialog must show, suffix included. It is empty where the
    // project name cannot serve as a file name: no name at all, or "bin/app", whose slash would
    // point into another folder.
    QTest::addColumn<bool>("opened"); // a project file is open, in a folder of its own
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposed");
    // clang-format off
    QTest::newRow("new project") << false << QStringLiteral("demo") << QStringLiteral("demo.json");
    QTest::newRow("opened project") << true << QStringLiteral("Demo") << QStringLiteral("Demo.json");
    QTest::newRow("Chinese name with spaces") << true << QStringLiteral("我的 工程") << QStringLiteral("我的 工程.json");
    QTest::newRow("no name") << true << QString() << QString();
    QTest::newRow("name with a slash") << true << QStringLiteral("bin/app") << QString();
    // clang-format on
}

void TestMainWindowFiles::saveDialogProposesTheProjectName()
{
    QFETCH(bool, opened);
    QFETCH(QString, name);
    QFETCH(QString, proposed);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    ProjectWindow t;
    if (opened)
        QVERIFY(openThroughDialog(
            t.window, writeJson(dir.filePath(QStringLiteral("p.json")), fullProject())));
    // setText() replaces the loaded name as a whole, whereas typed keys would be added to "Demo".
    // It also sets the Chinese name and the empty one in the same way.
    T::projectNameEdit(t.window)->setText(name);
    // A third folder, neither the project's nor home. If the window left the choice of folder to
    // the dialog, this one would show up and the comparison of the directory below would fail.
    ModalDialogs::setDefaultDirectory(elsewhere.path());
    ModalDialogs dialogs;
    // Nothing is written to the real home folder.
    if (opened && !proposed.isEmpty())
        dialogs.acceptAsProposed();
    else
        dialogs.cancel();
    t.click(QStringLiteral("另存为"));
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    const SeenDialog seen = dialogs.last();
    QCOMPARE(seen.title, QStringLiteral("保存工程"));
    // The folder comes from the file that is open, not from where the last dialog was. A project
    // without a file starts in the home folder, and in that row the dialog is cancelled.
    QCOMPARE(seen.directory, opened ? QDir(dir.path()).absolutePath() : QDir::homePath());
    QCOMPARE(seen.fileName, proposed);
    // Reached by the rows that accepted the proposal. The written file must be named after the
    // project, and the name stored inside it must be the same text, spaces and Chinese characters
    // included.
    if (opened && !proposed.isEmpty()) {
        const QString written = QDir(dir.path()).absoluteFilePath(proposed);
        QCOMPARE(T::currentFilePath(t.window), written);
        QCOMPARE(readJson(written).value(QStringLiteral("projectName")).toString(), name);
    }
}

// The label keeps its text; its tooltip names the folder that holds the
// project file once there is one.
void TestMainWindowFiles::projectPathLabelShowsTheFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("other")));
    const QString labelText = QStringLiteral("📂 工程路径：同 JSON 配置文件所在目录");
    ProjectWindow t;
    // The label is looked up by its text, so the loop finds nothing if the wording changes, and
    // the check below stops the test before the pointer is used.
    QLabel *label = nullptr;
    for (QLabel *candidate : t.window.findChildren<QLabel *>())
        if (candidate->text() == labelText)
            label = candidate;
    QVERIFY(label);
    QCOMPARE(label->toolTip(), QString());

    ModalDialogs dialogs;
    // saveProject() has no file to write to yet, so it brings up the save dialog, and the answer
    // has to be waiting.
    dialogs.chooseFile(dir.filePath(QStringLiteral("a.json")));
    QVERIFY(T::saveProject(t.window));
    QCOMPARE(label->toolTip(), QDir(dir.path()).absolutePath());

    // A folder below the first one. The tooltip has to follow the file on Save As and must not
    // stay at the folder of the first save.
    dialogs.chooseFile(dir.filePath(QStringLiteral("other/b.json")));
    QVERIFY(T::saveProjectAs(t.window));
    QCOMPARE(label->toolTip(), QDir(dir.path()).absoluteFilePath(QStringLiteral("other")));

    // No answer is queued for this step: the project was saved just before, so New asks nothing.
    // The tooltip goes back to empty along with the file path.
    T::newProject(t.window);
    QCOMPARE(label->toolTip(), QString());
    QVERIFY(openThroughDialog(t.window, dir.filePath(QStringLiteral("a.json"))));
    QCOMPARE(label->toolTip(), QDir(dir.path()).absolutePath());
    QCOMPARE(label->text(), labelText);
    QVERIFY(dialogs.allAnswered());
}

// Answering No to the overwrite question writes nothing; the dialog stays for
// another name, and cancelling it ends the save.
void TestMainWindowFiles::refusedOverwriteKeepsTheFile()
{
    QTemporaryDir dir;
    const QByteArray old("not a project");
    const QString existing = writeFixture(dir.filePath(QStringLiteral("example.json")), old);
    ProjectWindow t;
    ModalDialogs dialogs;
    // The typed name lacks the suffix, so the question arises for "example.json", the name the
    // save would use, and not for "example".
    dialogs.typeFileName(dir.path(), QStringLiteral("example"));
    // One handler deals with both dialogs. It clicks No on the question, then rejects the
    // question's parent, which is the save dialog. The casts give null for any other widget, in
    // which case that step is skipped.
    dialogs.expect([](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->button(QMessageBox::No))
            box->button(QMessageBox::No)->click();
        // Closed here, before it is the active dialog again: to the poller it
        // would be a new dialog that nothing answers.
        if (auto *files = qobject_cast<QDialog *>(w->parentWidget()))
            files->reject();
    });
    QVERIFY(!T::saveProjectAs(t.window));
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.last().className, QStringLiteral("QMessageBox"));
    QVERIFY(dialogs.last().text.startsWith(QStringLiteral("example.json ")));
    // A save that was called off must not leave its chosen name behind, or the next Ctrl+S would
    // write to the file the user refused to replace.
    QVERIFY(T::currentFilePath(t.window).isEmpty());
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

void TestMainWindowFiles::saveFailureKeepsNameAndMark()
{
    QTemporaryDir dir;
    // A regular file used as if it were a folder. The system refuses to create "plain/p.json" with
    // ENOTDIR whatever the rights of the user, so the test also holds when run as root, where a
    // write-protected folder would not stop the save.
    const QString blocker = writeFixture(dir.filePath(QStringLiteral("plain")), {});
    const QString path = blocker + QStringLiteral("/p.json");
    ProjectWindow t;
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    dialogs.answerMessageBox(QMessageBox::Ok);
    // Saving copies the fields into the model before it writes the file. The empty name replaces
    // "Untitled" even though the write then fails, and this is why the window counts as modified
    // below.
    QVERIFY(!T::saveProject(t.window));
    QVERIFY(dialogs.allAnswered());
    const SeenDialog box = dialogs.last();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("错误"));
    // Where and why: the path, then the system's reason.
    QCOMPARE(box.text, QStringLiteral("无法保存工程文件：") + path + QLatin1Char('\n') +
                           QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(T::currentFilePath(t.window).isEmpty()); // the failed name is not kept
    QVERIFY(T::isModified(t.window));                // the copied empty fields changed the model
    QVERIFY(t.window.windowTitle().contains(QStringLiteral("[*]")));
}

// "replaces" and "box" are independent of each other. "main.c" exists, so the dialog asks first
// and the window refuses afterwards; "later.c" is not on disk, so the refusal comes without a
// question.
void TestMainWindowFiles::saveAsTargets_data()
{
    QTest::addColumn<QString>("target"); // in the project's folder, "a/b" typed as such
    QTest::addColumn<bool>("replaces");  // Qt's own dialog asks first about an existing file
    QTest::addColumn<QString>("box");    // empty: saved; otherwise the box, %1 the path
    // The %1 stays in the row's text because the temporary folder is not known until the test
    // runs. The test puts the full path in its place.
    const QString refused = QStringLiteral("不能另存为：%1\n");
    // clang-format off
    QTest::newRow("into new folders") << "tarnwick/sub/x.json" << false << QString();
    // "notes.txt" is one of the files the test places, so it cannot be a folder on the way to
    // "x.json". The reason is taken from strerror() and not spelled out, since its wording depends
    // on the system and its language.
    QTest::newRow("below a regular file") << "notes.txt/x.json" << false
        << QStringLiteral("无法保存工程文件：%1\n") + QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // The folders it made for a save that failed are taken back.
    QTest::newRow("a name too long, in new folders") << "new/er/" + QString(300, 'x') + ".json" << false
        << QStringLiteral("无法保存工程文件：%1\n") + QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
    QTest::newRow("over a source") << "main.c" << true << refused + QStringLiteral("这是工程的源文件（虚拟目录 src）");
    QTest::newRow("over a source not written yet") << "later.c" << false << refused + QStringLiteral("这是工程的源文件（虚拟目录 src）");
    // The link has another name than the source it leads to. The refusal shows that the target is
    // resolved before it is compared; by name alone, the save would be let through.
    QTest::newRow("over a link to a source") << "link.c" << true << refused + QStringLiteral("这是工程的源文件（虚拟目录 src）");
    QTest::newRow("over a library") << "lib/libx.a" << true << refused + QStringLiteral("这是工程的库文件");
    // The script is known to the project only through the option "-T link.ld", a relative name
    // that has to be resolved against the project's folder before it can match the target.
    QTest::newRow("over the linker script") << "link.ld" << true << refused + QStringLiteral("这是工程的链接脚本");
    QTest::newRow("over the generated file") << "CMakeLists.txt" << true << refused + QStringLiteral("这是工程生成的 CMakeLists.txt");
    // clang-format on
}

// Save As writes the new file or leaves everything as it was: the file that
// stood there, the folders, and the window's own file, which Ctrl+S still
// saves to afterwards.
void TestMainWindowFiles::saveAsTargets()
{
    QFETCH(QString, target);
    QFETCH(bool, replaces);
    QFETCH(QString, box);
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString source = writeFixture(folder + QStringLiteral("/main.c"), "int main(void) {}\n");
    const QString library = folder + QStringLiteral("/lib/libx.a");
    QVERIFY(placeFile(library, "!<arch>\n"));
    writeFixture(folder + QStringLiteral("/notes.txt"), "mine\n");
    writeFixture(folder + QStringLiteral("/CMakeLists.txt"), "# generated\n");
    QVERIFY(QFile::link(source, folder + QStringLiteral("/link.c")));
    ProjectWindow t;
    // The sources, the library and the option are put straight into the model, which avoids a
    // dialog for each. The refusals depend on these entries, so they have to be there before the
    // Save As.
    ProjectConfig *config = T::config(t.window);
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), source);
    config->addSourceFile(QStringLiteral("src"), folder + QStringLiteral("/later.c"));
    config->addLibrary(library);
    writeFixture(folder + QStringLiteral("/link.ld"), "SECTIONS {}\n");
    config->addCompilerOption(QStringLiteral("-T link.ld"));
    const QString old = folder + QStringLiteral("/p.json");
    // currentFilePath() gives access to the window's own variable. Setting it here lets the save
    // on the next line go to p.json without a file dialog.
    T::currentFilePath(t.window) = old;
    QVERIFY(T::saveProject(t.window));
    // Taken after the first save, so that p.json belongs to the expected state. A list made
    // earlier would differ from the later one in the refused rows.
    const QStringList before = filesBelow(folder);
    const QString path = folder + QLatin1Char('/') + target;
    // Null means that no regular file stands at the target, and the comparison of contents is then
    // skipped. isFile() follows links, so for "link.c" these are the bytes of main.c.
    const QByteArray standing = QFileInfo(path).isFile() ? readFile(path) : QByteArray();

    ModalDialogs dialogs;
    dialogs.typeFileName(folder, target);
    if (replaces)
        dialogs.answerMessageBox(QMessageBox::Yes);
    // The order of the answers is the order of the dialogs: the file name, then the overwrite
    // question if the file exists, then the box that reports the refusal or the failure.
    if (!box.isEmpty())
        dialogs.answerMessageBox(QMessageBox::Ok);
    // An empty "box" stands for success, so the row's text also gives the expected return value.
    QCOMPARE(T::saveProjectAs(t.window), box.isEmpty());
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    if (box.isEmpty()) {
        QCOMPARE(T::currentFilePath(t.window), path);
        // Every entry names the same file from the new place as from the old.
        ProjectConfig before;
        // The two files lie in different folders, "tarnwick/sub" being two levels deeper. An entry
        // written relative to the old folder and copied unchanged would lead elsewhere when read
        // from the new one, so both files are loaded and the resolved paths compared.
        ProjectConfig after;
        QVERIFY(ProjectFile::load(before, old).ok);
        QVERIFY(ProjectFile::load(after, path).ok);
        QCOMPARE(after.getVirtualDirs(), before.getVirtualDirs());
        QCOMPARE(after.getLibraries(), QStringList{library});
        // What follows concerns the rows in which nothing may have changed.
        return;
    }
    QCOMPARE(dialogs.last().icon, QMessageBox::Critical);
    QCOMPARE(dialogs.last().text, box.arg(path));
    // Covers folders made on the way as well: for the target "new/er/" with a name of 300 letters,
    // "new" and "new/er" must be gone again after the write has failed.
    QCOMPARE(filesBelow(folder), before);
    if (!standing.isNull())
        QCOMPARE(readFile(path), standing);
    QCOMPARE(T::currentFilePath(t.window), old);

    // The refused name must not have displaced the window's own file. An edit and a plain save,
    // with no dialog queued, have to reach p.json, and the name read back from it is compared with
    // the field.
    t.edit();
    QVERIFY(T::saveProject(t.window)); // Ctrl+S
    QVERIFY(!T::isModified(t.window));
    QCOMPARE(ProjectFile::read(old).json.value(QStringLiteral("projectName")).toString(),
             T::projectNameEdit(t.window)->text());
}

void TestMainWindowFiles::openShowsTheProject()
{
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    ProjectWindow t;
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    t.click(QStringLiteral("📂 打开工程"));
    QVERIFY(dialogs.allAnswered());
    const SeenDialog seen = dialogs.last();
    QCOMPARE(seen.title, QStringLiteral("打开工程"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(seen.fileMode, QFileDialog::ExistingFile);
    QCOMPARE(seen.nameFilters, projectFilters);

    QCOMPARE(t.fields(), (QStringList{QStringLiteral("Demo"), QStringLiteral("/opt/cc"),
                                      QStringLiteral("/opt/as"), QStringLiteral("/opt/ld")}));
    QTreeWidget *tree = T::sourceTree(t.window);
    // "Empty" comes before "src" although the fixture lists it second. The directories are keys of
    // a JSON object, which Qt keeps sorted, and capitals sort before small letters. The files
    // within "src" are an array and keep their order, main.c before a.c.
    QCOMPARE(topLevelTexts(tree), (QStringList{QStringLiteral("Empty"), QStringLiteral("src")}));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
    QCOMPARE(childTexts(tree->topLevelItem(1)),
             (QStringList{QStringLiteral("/p/main.c"), QStringLiteral("/p/a.c")}));
    // Opening through the dialog leaves the directories folded. A dropped project shows them
    // expanded, which the drop test checks.
    QVERIFY(!tree->topLevelItem(1)->isExpanded());
    QCOMPARE(texts(T::includeDirList(t.window)), QStringList{QStringLiteral("/p/include")});
    QCOMPARE(texts(T::libraryList(t.window)), QStringList{QStringLiteral("/p/libm.a")});
    QCOMPARE(texts(T::defineList(t.window)),
             (QStringList{QStringLiteral("DEBUG"), QStringLiteral("V=1")}));
    QCOMPARE(texts(T::compilerOptionList(t.window)), QStringList{QStringLiteral("-Wall")});
    QCOMPARE(texts(T::packageList(t.window)),
             (QStringList{QStringLiteral("zlib"), QStringLiteral("glib-2.0 >= 2.56")}));
    QCOMPARE(T::currentFilePath(t.window), path);
    // Filling the fields and lists of the window must not count as an edit. Both the window's own
    // mark and Qt's window flag are checked, since the title shows the mark by way of the flag.
    QVERIFY(!T::isModified(t.window));
    QVERIFY(!t.window.isWindowModified());
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick - Demo - ") + path);
    QCOMPARE(T::statusText(t.window), QStringLiteral("工程已加载：") + path);
}

void TestMainWindowFiles::openWithMissingKeys()
{
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")),
                                   {{QStringLiteral("projectName"), QStringLiteral("Only")}});
    ProjectWindow t;
    QVERIFY(openThroughDialog(t.window, path));
    QCOMPARE(t.fields(), (QStringList{QStringLiteral("Only"), QString(), QString(), QString()}));
    // A missing key gives an empty text and not the default of a new model: the compiler path
    // becomes "" and not "gcc". Model and fields agree, unlike in an untouched window.
    QCOMPARE(t.modelTexts(),
             (QStringList{QStringLiteral("Only"), QString(), QString(), QString()}));
    QCOMPARE(T::sourceTree(t.window)->topLevelItemCount(), 0);
    QCOMPARE(T::defineList(t.window)->count(), 0);
    QVERIFY(!T::isModified(t.window));
}

void TestMainWindowFiles::openOffersToMoveMissingPaths_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// An older project file, copied away from the folder its absolute paths
// name: with the same layout beside it, the window offers to take the paths
// there, and leaves the project as it loaded when the user declines.
void TestMainWindowFiles::openOffersToMoveMissingPaths()
{
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    // The copy has src/main.c, include and lib/libx.a, but no src/b.c. The place the file's paths
    // name, gone/proj, is never created, so its entries are missing there.
    const QString folder = dir.filePath(QStringLiteral("copy"));
    QVERIFY(placeFile(folder + QStringLiteral("/src/main.c"), "int main(void) { return 0; }\n"));
    QVERIFY(placeFile(folder + QStringLiteral("/include/a.h"), "\n"));
    QVERIFY(placeFile(folder + QStringLiteral("/lib/libx.a"), "!<arch>\n"));
    const QString old = dir.filePath(QStringLiteral("gone/proj"));
    // Three different cases: main.c can be found in the copy, b.c is missing there too, and c.c
    // lies outside the old project tree. Only the first may be moved.
    const QStringList sources{old + QStringLiteral("/src/main.c"), old + QStringLiteral("/src/b.c"),
                              QStringLiteral("/elsewhere/c.c")};
    const QString path = writeJson(
        folder + QStringLiteral("/p.json"),
        {{QStringLiteral("projectName"), QStringLiteral("Moved")},
         {QStringLiteral("virtualDirs"),
          QJsonObject{{QStringLiteral("src"), QJsonObject{{QStringLiteral("files"),
                                                           QJsonArray::fromStringList(sources)}}}}},
         {QStringLiteral("includeDirs"), QJsonArray{old + QStringLiteral("/include")}},
         {QStringLiteral("libraries"),
          QJsonArray{old + QStringLiteral("/lib/libx.a"), QStringLiteral("m")}}});
    ProjectWindow t;
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    // Queued after the file, because the offer follows once the chosen project has been read.
    dialogs.answerMessageBox(accepted ? QMessageBox::Yes : QMessageBox::No);
    T::openProject(t.window);
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(T::currentFilePath(t.window), path);
    const SeenDialog box = dialogs.last();
    QCOMPARE(box.title, QStringLiteral("路径已不存在"));
    QVERIFY2(box.text.contains(old) && box.text.contains(folder), qPrintable(box.text));
    // b.c is missing in both places and /elsewhere is another tree: neither is offered.
    QCOMPARE(box.detailedText,
             QStringList(
                 {old + QStringLiteral("/src/main.c → ") + folder + QStringLiteral("/src/main.c"),
                  old + QStringLiteral("/include → ") + folder + QStringLiteral("/include"),
                  old + QStringLiteral("/lib/libx.a → ") + folder + QStringLiteral("/lib/libx.a")})
                 .join(QLatin1Char('\n')));

    const ProjectConfig *config = T::config(t.window);
    // Declining must leave the paths exactly as the file has them, missing ones included, and the
    // window unmodified, since nothing differs from what is on disk.
    if (!accepted) {
        QCOMPARE(config->getVirtualDirs().value(QStringLiteral("src")).files, sources);
        QCOMPARE(config->getIncludeDirs(), QStringList{old + QStringLiteral("/include")});
        QVERIFY(!T::isModified(t.window));
        return;
    }
    // The list keeps its length and order. The first path is replaced in place, and the other two
    // remain even though they cannot be found.
    QCOMPARE(config->getVirtualDirs().value(QStringLiteral("src")).files,
             (QStringList{folder + QStringLiteral("/src/main.c"), old + QStringLiteral("/src/b.c"),
                          QStringLiteral("/elsewhere/c.c")}));
    QCOMPARE(config->getIncludeDirs(), QStringList{folder + QStringLiteral("/include")});
    QCOMPARE(config->getLibraries(),
             (QStringList{folder + QStringLiteral("/lib/libx.a"), QStringLiteral("m")}));
    // Moved, not yet saved: a save writes them relative to the folder.
    QVERIFY(T::isModified(t.window));
    QVERIFY(T::saveProject(t.window));
    // Reads the JSON as it is stored. The model holds the full path to the include folder at this
    // point, while the file has just "include".
    const QJsonObject saved = ProjectFile::read(path).json;
    QCOMPARE(saved.value(QStringLiteral("includeDirs")).toArray(),
             QJsonArray{QStringLiteral("include")});
}

void TestMainWindowFiles::failedOpenKeepsEverything()
{
    QTemporaryDir dir;
    const QString good = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    // Breaks off inside the first object: the brace is at offset 0 and the word that is not a key
    // starts at offset 2. The error is reported at offset 3, and as columns count from 1, the
    // message says column 4.
    const QString broken = writeFixture(dir.filePath(QStringLiteral("broken.json")), "{ nope");
    ProjectWindow t;
    QVERIFY(openThroughDialog(t.window, good));
    t.edit();
    const QString title = t.window.windowTitle();

    ModalDialogs dialogs;
    // Three dialogs in this order: the question about the edit, the file dialog, the error box.
    // Discard is chosen on purpose, to show that the edit is given up only when another project
    // has really been loaded.
    dialogs.answerMessageBox(QMessageBox::Discard);
    dialogs.chooseFile(broken);
    dialogs.answerMessageBox(QMessageBox::Ok);
    t.click(QStringLiteral("📂 打开工程"));
    QVERIFY(dialogs.allAnswered());
    const SeenDialog box = dialogs.last();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("错误"));
    QVERIFY2(box.text.startsWith(QStringLiteral("无法加载工程文件：") + broken +
                                 QStringLiteral("\nJSON 格式错误（第 1 行第 4 列，偏移 3）：")),
             qPrintable(box.text));

    // The broken file is rejected before anything in the window is replaced. The path, the mark,
    // the title, the edited name "DemoX", the two directories and the two defines are all still
    // those of the first project.
    QCOMPARE(T::currentFilePath(t.window), good);
    QVERIFY(T::isModified(t.window));
    QCOMPARE(t.window.windowTitle(), title);
    QCOMPARE(t.fields().first(), QStringLiteral("DemoX"));
    QCOMPARE(T::config(t.window)->getProjectName(), QStringLiteral("DemoX"));
    QCOMPARE(T::sourceTree(t.window)->topLevelItemCount(), 2);
    QCOMPARE(T::defineList(t.window)->count(), 2);
}

void TestMainWindowFiles::cancelledPromptOpensNothing()
{
    ProjectWindow t;
    t.edit();
    ModalDialogs dialogs;
    // The only answer queued for the first click. If Open went on after Cancel, its file dialog
    // would find nothing to answer it and be listed as unexpected.
    dialogs.answerMessageBox(QMessageBox::Cancel);
    t.click(QStringLiteral("📂 打开工程"));
    dialogs.answerMessageBox(QMessageBox::Save);
    dialogs.cancel(); // Save, but the save dialog is cancelled
    t.click(QStringLiteral("📄 新建工程"));
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty()); // no open dialog followed the Cancel
    // The prompt from Open, the prompt from New and the save dialog. Cancelling the last one calls
    // off New as well, so the typed X is still in the field below.
    QCOMPARE(dialogs.seen().size(), 3);
    QCOMPARE(t.fields().first(), QStringLiteral("X"));
    QVERIFY(T::isModified(t.window));
}

// ---- drag and drop ---------------------------------------------------------

void TestMainWindowFiles::dragEnter_data()
{
    // "noUrls" tells data without URLs from an empty list of URLs, which the list alone could not
    // express. None of the paths need exist, because the decision on entry rests on the name.
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("noUrls");
    QTest::addColumn<QString>("candidate"); // empty: refused
    const auto file = [](const char *path) { return QUrl::fromLocalFile(QLatin1String(path)); };
    // clang-format off
    QTest::newRow("json first of three") << QList<QUrl>{file("/d/p.json"), file("/d/a.txt"), file("/d/b.c")} << false << QStringLiteral("/d/p.json");
    // Only the first URL counts. The project file in second place does not make the drag
    // acceptable, while in the row above the files after it do no harm.
    QTest::newRow("txt before json") << QList<QUrl>{file("/d/a.txt"), file("/d/p.json")} << false << QString();
    QTest::newRow("upper-case suffix") << QList<QUrl>{file("/d/P.JSON")} << false << QStringLiteral("/d/P.JSON");
    QTest::newRow("mixed-case suffix") << QList<QUrl>{file("/d/p.Json")} << false << QStringLiteral("/d/p.Json");
    QTest::newRow("web link") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/p.json"))} << false << QString();
    QTest::newRow("directory named .json") << QList<QUrl>{file("/d/dir.json")} << false << QStringLiteral("/d/dir.json");
    // The name must end in the suffix; ".json" in the middle is not enough.
    QTest::newRow("json in the middle") << QList<QUrl>{file("/d/p.json.bak")} << false << QString();
    QTest::newRow("plain text") << QList<QUrl>{} << true << QString();
    QTest::newRow("empty url list") << QList<QUrl>{} << false << QString();
    // clang-format on
}

void TestMainWindowFiles::dragEnter()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, noUrls);
    QFETCH(QString, candidate);
    // Not shown, because the event is sent straight to the widget and the outcome is read from the
    // event and the status text.
    MainWindow w;
    QMimeData plain;
    // A text that looks like a path to a project is still no URL, so the drag has to be refused.
    plain.setText(QStringLiteral("/d/p.json"));
    const auto mime = urlsData(urls);
    const bool accepted = sendDragEnter(w, noUrls ? &plain : mime.get());
    QCOMPARE(accepted, !candidate.isEmpty());
    // A refused drag leaves the status text of a fresh window in place, so the hint to release the
    // mouse appears only where a drop would open something.
    QCOMPARE(T::statusText(w), candidate.isEmpty()
                                   ? QStringLiteral("就绪")
                                   : QStringLiteral("📂 释放鼠标打开工程：") + candidate);
}

void TestMainWindowFiles::dropOpensFirstUrlExpanded()
{
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    const QString other = writeJson(dir.filePath(QStringLiteral("q.json")),
                                    {{QStringLiteral("projectName"), QStringLiteral("Q")}});
    ProjectWindow t;
    // Two valid projects are dropped together. The first is opened and the second left out, with
    // no question or message about it, as the check for unexpected dialogs shows.
    const auto mime = urlsData({QUrl::fromLocalFile(path), QUrl::fromLocalFile(other)});
    ModalDialogs dialogs;
    QVERIFY(sendDragEnter(t.window, mime.get()));
    QVERIFY(!sendDrop(t.window, mime.get())); // never accepted, whatever the outcome
    QVERIFY(dialogs.unexpected().isEmpty());

    QCOMPARE(T::currentFilePath(t.window), path);
    QCOMPARE(T::config(t.window)->getProjectName(), QStringLiteral("Demo"));
    QVERIFY(!T::isModified(t.window));
    QCOMPARE(t.window.windowTitle(), QStringLiteral("Tarnwick - Demo - ") + path);
    // The status text starts with a check mark here, unlike after opening through the dialog,
    // where the same message has none.
    QCOMPARE(T::statusText(t.window), QStringLiteral("✅ 工程已加载：") + path);
    QTreeWidget *tree = T::sourceTree(t.window);
    QCOMPARE(topLevelTexts(tree), (QStringList{QStringLiteral("Empty"), QStringLiteral("src")}));
    QTreeWidgetItem *src = tree->topLevelItem(1);
    QVERIFY(src->isExpanded());
    QCOMPARE(texts(T::defineList(t.window)),
             (QStringList{QStringLiteral("DEBUG"), QStringLiteral("V=1")}));

    // The expanded items are the editors' own: removing one reaches the model.
    tree->setCurrentItem(src->child(0));
    // The button acts on the current item, which is main.c here. If the drop had filled the tree
    // with items the editors do not know, the click would leave the model as it was.
    QTest::mouseClick(
        groupButton(t.window, QStringLiteral("📄 源文件 (.c) - 虚拟目录"), QStringLiteral("➖ 移除")),
        Qt::LeftButton);
    QCOMPARE(T::config(t.window)->getVirtualDirs().value(QStringLiteral("src")).files,
             QStringList{QStringLiteral("/p/a.c")});
    QVERIFY(T::isModified(t.window));
}

void TestMainWindowFiles::dropOnModifiedWindow_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("cancel") << false;
    QTest::newRow("discard") << true;
}

void TestMainWindowFiles::dropOnModifiedWindow()
{
    QFETCH(bool, discard);
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    ProjectWindow t;
    t.edit();
    ModalDialogs dialogs;
    // The question comes with the drop and not with the drag enter, so this one answer has to last
    // through both events.
    dialogs.answerMessageBox(discard ? QMessageBox::Discard : QMessageBox::Cancel);
    const auto mime = urlsData({QUrl::fromLocalFile(path)});
    QVERIFY(sendDragEnter(t.window, mime.get()));
    sendDrop(t.window, mime.get());
    QVERIFY(dialogs.allAnswered());
    checkPrompt(dialogs.last(), &t.window);
    // After Cancel the window still has no file and shows the typed X; after Discard it has the
    // dropped file and its name. The mark follows the same choice, because loading takes it down.
    QCOMPARE(T::currentFilePath(t.window), discard ? path : QString());
    QCOMPARE(t.fields().first(), discard ? QStringLiteral("Demo") : QStringLiteral("X"));
    QCOMPARE(T::isModified(t.window), !discard);
}

void TestMainWindowFiles::dropOfUnreadableFile()
{
    QTemporaryDir dir;
    // A folder whose name ends in ".json" passes the test of the name, and reading it as a file
    // then fails with EISDIR. This puts the failure in the drop itself, where an error box is due.
    const QString folder = dir.filePath(QStringLiteral("folder.json"));
    QVERIFY(QDir().mkpath(folder));
    ProjectWindow t;
    ModalDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok);
    const auto mime = urlsData({QUrl::fromLocalFile(folder)});
    QVERIFY(sendDragEnter(t.window, mime.get())); // only the name is judged on entry
    sendDrop(t.window, mime.get());
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().icon, QMessageBox::Critical);
    QCOMPARE(dialogs.last().title, QStringLiteral("错误"));
    QCOMPARE(dialogs.last().text, QStringLiteral("无法加载工程文件：") + folder +
                                      QLatin1Char('\n') +
                                      QString::fromLocal8Bit(std::strerror(EISDIR)));
    // The window was untouched before the drop and must be so afterwards: no file, no mark, and
    // the default name still in the model.
    QVERIFY(T::currentFilePath(t.window).isEmpty());
    QVERIFY(!T::isModified(t.window));
    QCOMPARE(T::config(t.window)->getProjectName(), QStringLiteral("Untitled"));
}

// ---- closing ---------------------------------------------------------------

void TestMainWindowFiles::closing_data()
{
    // "closes" is both the value close() must return and whether the window must be gone; "saved"
    // tells whether the edit reached the file. In the last row Save leads to a save dialog that is
    // cancelled, and the window has to stay open with the edit.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QString>("answer"); // "" when no question is expected
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    QTest::newRow("unmodified") << false << true << QString() << true << false;
    QTest::newRow("cancel") << true << true << QStringLiteral("cancel") << false << false;
    QTest::newRow("escape") << true << true << QStringLiteral("escape") << false << false;
    QTest::newRow("discard") << true << true << QStringLiteral("discard") << true << false;
    QTest::newRow("save") << true << true << QStringLiteral("save") << true << true;
    QTest::newRow("save, dialog cancelled")
        << true << false << QStringLiteral("save") << false << false;
}

void TestMainWindowFiles::closing()
{
    QFETCH(bool, modified);
    QFETCH(bool, hasFile);
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")), fullProject());
    ProjectWindow t;
    if (hasFile)
        QVERIFY(openThroughDialog(t.window, path));
    if (modified)
        t.edit();

    ModalDialogs dialogs;
    // An empty answer matches none of the branches, so nothing is queued for the unmodified window
    // and a question would count as unexpected.
    if (answer == QLatin1String("cancel"))
        dialogs.answerMessageBox(QMessageBox::Cancel);
    else if (answer == QLatin1String("escape"))
        pressEscape(dialogs);
    else if (answer == QLatin1String("discard"))
        dialogs.answerMessageBox(QMessageBox::Discard);
    else if (answer == QLatin1String("save"))
        dialogs.answerMessageBox(QMessageBox::Save);
    // Just the row without a file gets as far as the save dialog, and it is cancelled there.
    if (!hasFile)
        dialogs.cancel();
    // close() returns false when the close event was ignored, which is how the window stays open
    // after Cancel, Escape or a cancelled save dialog.
    QCOMPARE(t.window.close(), closes);
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    // Dialogs were seen exactly when an answer was expected. This also catches a modified window
    // that closes without asking.
    QCOMPARE(dialogs.seen().isEmpty(), answer.isEmpty());
    if (!answer.isEmpty())
        checkPrompt(dialogs.seen().first(), &t.window);
    QCOMPARE(t.window.isVisible(), !closes);
    // In the row without a file the window never opened this one, so it reads "Demo" there, as it
    // does after Discard, Cancel and Escape.
    QCOMPARE(readJson(path).value(QStringLiteral("projectName")).toString(),
             saved ? QStringLiteral("DemoX") : QStringLiteral("Demo"));
}

// Supplies main(), which creates a QApplication and runs the slots of the class. The moc output is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestMainWindowFiles)
#include "test_mainwindow_files.moc"
