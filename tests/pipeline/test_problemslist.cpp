// The problems list of the build output dialog, through the real window with
// real cmake, gcc and make: what each main kind of build lists and counts, a
// click that shows the printed line, F8, the find bar, colour codes, and the
// user's editor opened at the problem's line.
#include "environment.h"
#include "files.h"
#include "mainwindowtester.h"
#include "windowbuildfixture.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QSplitter>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <memory>

using namespace testsupport;

namespace {

// Reads through the sibling in the same row, so it works for nested rows as well as top-level
// ones, whichever column the given index is in. An invalid index gives an empty string.
QString text(const QModelIndex &index, int column)
{
    return index.sibling(index.row(), column).data().toString();
}

// A problem row as the user reads it: severity, place, message.
QString rowText(const QModelIndex &index)
{
    // The expected strings in the tests depend on this exact form. Severity "错误", place
    // "src/main.c:4:20" and message "undeclared" become "错误 src/main.c:4:20 | undeclared".
    return text(index, 0) + QLatin1Char(' ') + text(index, 1) + QStringLiteral(" | ") +
           text(index, 2);
}

QModelIndex topRow(const QTreeView *list, int row)
{
    return list->model()->index(row, 0);
}

// Counts top-level rows only. Notes and including files hang under their problem and are read with
// rowCount(parent) where a test needs them.
int rowCount(const QTreeView *list)
{
    return list->model()->rowCount();
}

// Returns copies of the texts, so a list taken before a filter is switched can still be compared
// after the model has changed.
QStringList rows(const QTreeView *list)
{
    QStringList texts;
    for (int i = 0; i < rowCount(list); ++i)
        texts << rowText(topRow(list, i));
    return texts;
}

// The click goes to the viewport, because that is the widget of an item view that takes the mouse
// and visualRect() is in its coordinates. The row has to be laid out: a child of a collapsed row
// has an empty rectangle.
void clickRow(QTreeView *list, const QModelIndex &index)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

// Gives an invalid QColor when the model sets no colour for the cell, which compares unequal to
// any palette colour.
QColor foreground(const QModelIndex &index, int column)
{
    return index.sibling(index.row(), column).data(Qt::ForegroundRole).value<QColor>();
}

// Receives what QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    // QDesktopServices calls this by its name, the string "open", so it has to stay a slot that
    // takes one QUrl.
    void open(const QUrl &url) { urls.append(url); }
};

const QByteArray errorSource = "int main(void)\n"
                               "{\n"
                               "    int count = 1;\n"
                               "    return count + missing;\n"
                               "}\n";
// Compiles with one warning. gcc points at the word after the hash sign, hence place 1:2 in the
// expected rows.
const QByteArray warningSource = "#warning \"not finished\"\n"
                                 "int main(void)\n"
                                 "{\n"
                                 "    return 0;\n"
                                 "}\n";
const QByteArray linkSource = "int helper(int);\n"
                              "\n"
                              "int main(void)\n"
                              "{\n"
                              "    return helper(1);\n"
                              "}\n";

} // namespace

// Each test prepares a project in a fresh window, presses the debug build, and then reads the
// newest output dialog by its object names. The tests look at the results right after
// compileDebug() without waiting, so they rely on it returning only when the build has ended. What
// must be seen during a build goes through whileRunning().
class TestProblemsList : public QObject, private WindowBuildFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void buildsListTheirProblems_data();
    void buildsListTheirProblems();
    void aClickShowsThePrintedLineAndF8Walks();
    void errorsOnlyHidesTheRest();
    void aHeadersWarningFromThreeFilesIsOneRow();
    void problemsArriveWhileMakeRuns();
    void aLineTheViewDroppedIsSaidToBeGone();
    void cmakesErrorPointsIntoTheProject();
    void findBarSearchesTheOutput();
    void colourCodesNeverReachTheView();
    void doubleClickOpensTheEditorAtTheLine();
    void anEditorThatCannotStartIsReported();
    void withoutAnEditorTheDesktopOpensTheFile();
    void aPlaceThatIsNoFileCannotBeOpened();

private:
    // Fills in the project without building it. Tests that still have to change the configuration
    // call this and then compileDebug() themselves; the others use compile().
    void setUpProject(const QByteArray &source, const QStringList &options = {});
    void compile(const QByteArray &source, const QStringList &options = {});
    QString sourcePath() const { return project->filePath(QStringLiteral("src/main.c")); }
    // Looks the list up anew in the latest dialog at each call. There must already be a dialog, as
    // its pointer is used unchecked; code that runs during a build tests for it first.
    QTreeView *problemList() const
    {
        return lastOutputDialog(*window).dialog->findChild<QTreeView *>(
            QStringLiteral("problemList"));
    }
    QString countsText() const
    {
        return lastOutputDialog(*window)
            .dialog->findChild<QLabel *>(QStringLiteral("problemCounts"))
            ->text();
    }
    // The status bar's temporary message, which is empty when nothing is being shown.
    QString dialogStatus() const
    {
        return lastOutputDialog(*window).dialog->findChild<QStatusBar *>()->currentMessage();
    }
    // Made anew in init() and dropped in cleanup(), so the editor variables one test sets do not
    // outlive it.
    std::unique_ptr<ScopedEnvironment> editors;
};

void TestProblemsList::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip all the test functions, so a missing tool
    // gives one clear message instead of a failure in each test.
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        QFAIL("cmake, make and gcc must be installed for these tests");
}

void TestProblemsList::init()
{
    // A space in the folder: paths must survive it.
    QVERIFY(setUp(QDir::tempPath() + QStringLiteral("/tarnwick problems XXXXXX")));
    // Both variables start unset, so the editor of whoever runs the tests is not opened. A test
    // that wants an editor sets VISUAL or EDITOR before it asks for a file to be opened.
    editors = std::make_unique<ScopedEnvironment>();
    editors->unset("VISUAL");
    editors->unset("EDITOR");
}

void TestProblemsList::cleanup()
{
    // The handler's receiver is a local object of the test that installs it, so the registration
    // must not remain for later tests. Unsetting it here also covers a test that returned early at
    // a failed check; for the other tests it does nothing.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    editors.reset();
    // The environment is dropped and the fixture torn down before the check, since a failing
    // QVERIFY2 returns at once and would skip whatever came after it.
    const QString unexpected = tearDown();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
}

void TestProblemsList::setUpProject(const QByteArray &source, const QStringList &options)
{
    QVERIFY(placeFile(sourcePath(), source));
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("hello"));
    MainWindowTester::compilerPathEdit(*window)->setText(QStringLiteral("gcc"));
    ProjectConfig *config = MainWindowTester::config(*window);
    // The file is filed under this virtual directory, so the directory is added first. Tests that
    // add further sources to "src" do so after this function has run.
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), sourcePath());
    for (const QString &option : options)
        config->addCompilerOption(option);
    // Assigned directly, as no file dialog is run here. It puts hello.json in the folder that
    // contains src; problem places such as "src/main.c:4:20" are relative to that folder.
    MainWindowTester::currentFilePath(*window) = project->filePath(QStringLiteral("hello.json"));
}

void TestProblemsList::compile(const QByteArray &source, const QStringList &options)
{
    setUpProject(source, options);
    MainWindowTester::compileDebug(*window);
    QVERIFY(lastOutputDialog(*window).dialog);
}

void TestProblemsList::buildsListTheirProblems_data()
{
    // Column names and types must match the QFETCH calls in the test, and each row gives its
    // values in this order. The messages are compared word for word, including gcc's curly quotes
    // and the linker's ` and ' pair.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("expectedRows");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QStringList>("firstChildren");
    QTest::newRow("an error")
        << errorSource << QStringLiteral("❌ 编译 Debug 失败！")
        << QStringList{QStringLiteral("错误 src/main.c:4:20 | ‘missing’ undeclared (first use in "
                                      "this function)")}
        << QStringLiteral("问题：1 个错误，0 个警告")
        << QStringList{QStringLiteral("In function ‘main’"),
                       QStringLiteral("each undeclared identifier is reported only once for each "
                                      "function it appears in")};
    // The empty last list is a check too: the warning must have no rows under it.
    QTest::newRow("warnings only, a success")
        << warningSource << QStringLiteral("✅ 编译 Debug 成功！")
        << QStringList{QStringLiteral("警告 src/main.c:1:2 | #warning \"not finished\" [-Wcpp]")}
        << QStringLiteral("问题：0 个错误，1 个警告") << QStringList();
    // Never "0 errors" after a failed link: the undefined reference is the
    // error, with the linker's summary under it.
    QTest::newRow("a link failure")
        << linkSource << QStringLiteral("❌ 编译 Debug 失败！")
        << QStringList{QStringLiteral("错误 src/main.c:5 | undefined reference to `helper'")}
        << QStringLiteral("问题：1 个错误，0 个警告")
        << QStringList{QStringLiteral("in function `main'"),
                       QStringLiteral("collect2: error: ld returned 1 exit status")};
}

void TestProblemsList::buildsListTheirProblems()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, result);
    QFETCH(QStringList, expectedRows);
    QFETCH(QString, counts);
    QFETCH(QStringList, firstChildren);
    compile(source);
    const OutputDialogView out = lastOutputDialog(*window);
    QCOMPARE(out.label->text(), result);
    QTreeView *list = problemList();
    QVERIFY(list);
    QCOMPARE(rows(list), expectedRows);
    QCOMPARE(countsText(), counts);
    QStringList children;
    // Only the first problem's children are compared, by their message column.
    const QModelIndex first = topRow(list, 0);
    for (int i = 0; i < list->model()->rowCount(first); ++i)
        children << text(list->model()->index(i, 0, first), 2);
    // The object file of the linker's context is a temporary name.
    for (QString &child : children)
        if (child.contains(QStringLiteral(": in function ")))
            child = child.mid(child.indexOf(QStringLiteral("in function ")));
    // Only the linker's line was shortened: "/tmp/ccX.o: in function `main'" becomes "in function
    // `main'". gcc's "In function ‘main’" starts with a capital and has no colon before it, so it
    // stays whole.
    QCOMPARE(children, firstChildren);
    // Output above, problems below, in a splitter.
    auto *splitter = out.dialog->findChild<QSplitter *>();
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Vertical);
    QCOMPARE(splitter->widget(0), out.view);
    // Asks for an ancestor and not for the list itself, because the lower pane may hold other
    // widgets beside the list.
    QVERIFY(splitter->widget(1)->isAncestorOf(list));
}

// A click selects the line the problem was printed at; F8 and Shift+F8 go
// round the problems.
void TestProblemsList::aClickShowsThePrintedLineAndF8Walks()
{
    compile("int main(void)\n{\n    int unused;\n    return missing;\n}\n", {"-Wall"});
    const OutputDialogView out = lastOutputDialog(*window);
    QTreeView *list = problemList();
    QCOMPARE(rowCount(list), 2);
    QCOMPARE(countsText(), QStringLiteral("问题：1 个错误，1 个警告"));
    for (int row = 0; row < 2; ++row) {
        const QModelIndex item = topRow(list, row);
        clickRow(list, item);
        const QString selected = out.view->textCursor().selectedText();
        // The list shows a path relative to the project while the output has the full one, so only
        // the part after the first colon is taken from the row. "src/main.c:4:12" gives "4:12",
        // and the selected line must start with the full path followed by ":4:12".
        QVERIFY2(selected.startsWith(sourcePath() + QLatin1Char(':') +
                                     text(item, 1).section(QLatin1Char(':'), 1)),
                 qPrintable(selected));
        QVERIFY2(selected.contains(text(item, 2)), qPrintable(selected));
    }
    // The loop clicked the second row last, so the first F8 has to wrap round to the top.
    QCOMPARE(list->currentIndex(), topRow(list, 1));
    // The key goes to the output view and not to the list, so F8 has to work while the focus is in
    // the text.
    QTest::keyClick(out.view, Qt::Key_F8);
    QCOMPARE(list->currentIndex(), topRow(list, 0));
    QVERIFY(out.view->textCursor().selectedText().contains(text(topRow(list, 0), 2)));
    QTest::keyClick(out.view, Qt::Key_F8);
    QCOMPARE(list->currentIndex(), topRow(list, 1));
    QTest::keyClick(out.view, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(list->currentIndex(), topRow(list, 0));
    // Shift+F8 on the first row wraps the other way, to the last one.
    QTest::keyClick(out.view, Qt::Key_F8, Qt::ShiftModifier);
    QCOMPARE(list->currentIndex(), topRow(list, 1));
}

void TestProblemsList::errorsOnlyHidesTheRest()
{
    compile("int main(void)\n{\n    int unused;\n    return missing;\n}\n", {"-Wall"});
    QTreeView *list = problemList();
    auto *errorsOnly =
        lastOutputDialog(*window).dialog->findChild<QCheckBox *>(QStringLiteral("errorsOnly"));
    QVERIFY(errorsOnly);
    QCOMPARE(errorsOnly->text(), QStringLiteral("只看错误"));
    const QStringList all = rows(list);
    QCOMPARE(all.size(), 2);
    errorsOnly->click();
    // The expected rows are picked out of the full list by their severity, so the check does not
    // depend on where gcc printed the error.
    QCOMPARE(rows(list), all.filter(QRegularExpression(QStringLiteral("^错误 "))));
    QCOMPARE(rowCount(list), 1);
    // The counts are the build's, whatever is shown.
    QCOMPARE(countsText(), QStringLiteral("问题：1 个错误，1 个警告"));
    errorsOnly->click();
    // Switching the filter off must bring back the same rows in the same order.
    QCOMPARE(rows(list), all);
}

// One warning of a header that three files include: one row, the three
// including files under it, counted once; a click on one of them finds the
// line that named it.
void TestProblemsList::aHeadersWarningFromThreeFilesIsOneRow()
{
    const QString header = project->filePath(QStringLiteral("src/common.h"));
    // A static variable that is never used draws a warning in each file that includes the header.
    // "static int " is 11 characters, which puts the name at column 12.
    QVERIFY(placeFile(header, "static int shared_counter;\n"));
    QStringList sources;
    // Each file defines a function named after itself, so the program links without duplicate
    // symbols and the build can succeed.
    for (const char *name : {"first", "second", "third"}) {
        sources << project->filePath(QStringLiteral("src/%1.c").arg(QLatin1String(name)));
        QVERIFY(placeFile(sources.last(), QByteArray("#include \"common.h\"\nint ") + name +
                                              "(void) { return 0; }\n"));
    }
    // main.c includes the header as well, which makes four including files in all.
    setUpProject("#include \"common.h\"\nint main(void) { return 0; }\n", {"-Wall"});
    for (const QString &source : sources)
        MainWindowTester::config(*window)->addSourceFile(QStringLiteral("src"), source);
    // Built directly and not through compile(), since the extra sources had to be added between
    // the set-up and the build.
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QCOMPARE(out.label->text(), QStringLiteral("✅ 编译 Debug 成功！"));
    QTreeView *list = problemList();
    QCOMPARE(rows(list), QStringList{QStringLiteral("警告 src/common.h:1:12 | ‘shared_counter’ "
                                                    "defined but not used [-Wunused-variable]")});
    // gcc prints the warning once for each of the four files, yet it counts as one.
    QCOMPARE(countsText(), QStringLiteral("问题：0 个错误，1 个警告"));
    const QModelIndex problem = topRow(list, 0);
    QStringList including;
    for (int i = 0; i < list->model()->rowCount(problem); ++i)
        including << text(list->model()->index(i, 0, problem), 1);
    // Sorted so that the result does not depend on the order in which the files were compiled.
    including.sort();
    QCOMPARE(including,
             (QStringList{QStringLiteral("src/first.c:1"), QStringLiteral("src/main.c:1"),
                          QStringLiteral("src/second.c:1"), QStringLiteral("src/third.c:1")}));
    // Needed before the click: while the parent is collapsed the child has no rectangle to click
    // in.
    list->expand(problem);
    const QModelIndex last = list->model()->index(3, 0, problem);
    clickRow(list, last);
    // The place column holds "src/first.c:1" or the like. Made absolute and followed by a colon,
    // it is the line gcc printed: "In file included from", the full path, then ":1:".
    QCOMPARE(out.view->textCursor().selectedText(), QStringLiteral("In file included from ") +
                                                        project->filePath(text(last, 1)) +
                                                        QLatin1Char(':'));
}

// The list fills while make still runs, and F8 works then too: the build
// takes no input but its own dialog's.
void TestProblemsList::problemsArriveWhileMakeRuns()
{
    tools->putFirstOnPath(StandInTools::After::SystemTools);
    tool("cmake", "echo configured\n");
    const QString go = project->filePath(QStringLiteral("go"));
    const QByteArray file = QFile::encodeName(sourcePath());
    // The path stands in single quotes because it contains a space. The final exit 2 makes the
    // build a failed one.
    tool("make", "echo '" + file + ":1:2: warning: first [-Wcpp]'\n" + "echo '" + file +
                     ":2:3: error: second'\n" + waitForFileScript(go) + "echo '" + file +
                     ":3:4: warning: after the wait'\nexit 2\n");
    QStringList rowsWhileRunning;
    QString countsWhileRunning;
    bool f8WhileRunning = false;
    // Set up before the build starts, because compileDebug() keeps control until the build is
    // over. The function returns false while there is too little to look at, and true once it has
    // let make continue.
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        QTreeView *list = out.dialog ? problemList() : nullptr;
        if (!list || rowCount(list) < 2)
            return false;
        // Kept in variables and compared after the build, since QCOMPARE returns without a value
        // and so cannot stand in a function that returns bool.
        rowsWhileRunning = rows(list);
        countsWhileRunning = countsText();
        // Errors first: the error on the second row, then the warning.
        QTest::keyClick(out.view, Qt::Key_F8);
        const bool errorFirst = list->currentIndex() == topRow(list, 1);
        QTest::keyClick(out.view, Qt::Key_F8);
        f8WhileRunning = errorFirst && list->currentIndex() == topRow(list, 0);
        // Written whether or not F8 went to the right rows, as make would otherwise go on waiting.
        // The F8 result is checked later.
        return placeFile(go, "");
    });
    setUpProject(errorSource);
    MainWindowTester::compileDebug(*window);
    // The rows stand in the order printed, the warning first, although F8 visits the error first.
    QCOMPARE(rowsWhileRunning, QStringList({QStringLiteral("警告 src/main.c:1:2 | first [-Wcpp]"),
                                            QStringLiteral("错误 src/main.c:2:3 | second")}));
    QCOMPARE(countsWhileRunning, QStringLiteral("问题：1 个错误，1 个警告"));
    QVERIFY(f8WhileRunning);
    QCOMPARE(rows(problemList()).size(), 3);
    QCOMPARE(countsText(), QStringLiteral("问题：1 个错误，2 个警告"));
}

// A flood pushes the first problem's line out of the view: a click on it says
// so, and the last problem's line is still found after all the dropped ones.
void TestProblemsList::aLineTheViewDroppedIsSaidToBeGone()
{
    tools->putFirstOnPath(StandInTools::After::SystemTools);
    tool("cmake", "echo configured\n");
    const QByteArray file = QFile::encodeName(sourcePath());
    // Prints half as many lines again as maxLines between two warnings. If maxLines were 1000, seq
    // would print 1500, enough to push the early warning out while the late one stays.
    tool("make", "echo '" + file + ":1:2: warning: early'\n" + "seq 1 " +
                     QByteArray::number(BuildOutputDialog::maxLines * 3 / 2) + "\n" + "echo '" +
                     file + ":2:3: warning: late'\n" +
                     // the program, where a compile that succeeds leaves it
                     ": > hello\n");
    setUpProject(errorSource);
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QTreeView *list = problemList();
    // A dropped line does not drop its problem, and the plain numbers from seq are not taken for
    // problems.
    QCOMPARE(rowCount(list), 2);
    // Making a row current is enough to show its line; no click is needed.
    list->setCurrentIndex(topRow(list, 0));
    QVERIFY2(dialogStatus().startsWith(QStringLiteral("这一行已不在输出中")),
             qPrintable(dialogStatus()));
    list->setCurrentIndex(topRow(list, 1));
    // The whole selected line is compared, so a position that is off by even one dropped line
    // would fail.
    QCOMPARE(out.view->textCursor().selectedText(),
             QString::fromUtf8(file) + QStringLiteral(":2:3: warning: late"));
}

// cmake's complaint names the generated file relative to the project, and a
// click finds its line in cmake's part of the output.
void TestProblemsList::cmakesErrorPointsIntoTheProject()
{
    setUpProject(errorSource);
    // Takes the source away again after the set-up, so cmake is given a target without any sources
    // and fails before make has anything to build.
    MainWindowTester::config(*window)->clearVirtualDirs();
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QTreeView *list = problemList();
    QCOMPARE(rowCount(list), 1);
    const QModelIndex item = topRow(list, 0);
    QCOMPARE(text(item, 0), QStringLiteral("错误"));
    // The line number is left open, because it depends on how the generated CMakeLists.txt is laid
    // out.
    QVERIFY2(text(item, 1).startsWith(QStringLiteral("CMakeLists.txt:")),
             qPrintable(text(item, 1)));
    QCOMPARE(text(item, 2), QStringLiteral("No SOURCES given to target: hello"));
    QCOMPARE(countsText(), QStringLiteral("问题：1 个错误，0 个警告"));
    clickRow(list, item);
    // For a place of "CMakeLists.txt:7" the selected line would be "CMake Error at
    // CMakeLists.txt:7 (add_executable):".
    QCOMPARE(out.view->textCursor().selectedText(), QStringLiteral("CMake Error at ") +
                                                        text(item, 1) +
                                                        QStringLiteral(" (add_executable):"));
}

void TestProblemsList::findBarSearchesTheOutput()
{
    compile(errorSource);
    const OutputDialogView out = lastOutputDialog(*window);
    auto *field = out.dialog->findChild<QLineEdit *>(QStringLiteral("findField"));
    QVERIFY(field);
    QVERIFY(!field->isVisible());
    QTest::keyClick(out.view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(field->isVisible());
    QTest::keyClicks(field, QStringLiteral("undeclared"));
    // The expected number is counted in the text itself. At least two are needed, or stepping to
    // the next match could not be told from staying put; gcc's error and its "each undeclared
    // identifier" note supply them.
    const int matches = out.text().count(QStringLiteral("undeclared"));
    QVERIFY(matches >= 2);
    // Each match is highlighted with one extra selection while the text is typed, before Return is
    // pressed.
    QCOMPARE(out.view->extraSelections().size(), matches);
    QTest::keyClick(field, Qt::Key_Return);
    const int first = out.view->textCursor().selectionStart();
    QCOMPARE(out.view->textCursor().selectedText(), QStringLiteral("undeclared"));
    QTest::keyClick(field, Qt::Key_Return);
    // The second Return has to move on to a later match, and Shift+Return then has to come back to
    // the same position as before.
    QVERIFY(out.view->textCursor().selectionStart() > first);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(out.view->textCursor().selectionStart(), first);
    // Escape closes the bar, not the dialog.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->isVisible());
    QVERIFY(out.dialog->isVisible());
    // Closing the bar also takes the highlights away.
    QVERIFY(out.view->extraSelections().isEmpty());
}

// Forced colours: the view shows the text without its escape codes, and the
// problems are found all the same.
void TestProblemsList::colourCodesNeverReachTheView()
{
    // The option makes gcc write colour codes even though its output goes to a program and not to
    // a terminal.
    compile(errorSource, {"-fdiagnostics-color=always"});
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(!out.text().contains(QChar(0x1b)));
    // Catches a half-done removal, where the escape character is gone but the rest of the code is
    // left as visible text.
    QVERIFY(!out.text().contains(QStringLiteral("[01;31m")));
    // With colours on, gcc puts codes between "error: " and the message, so this string is
    // unbroken only if they were taken out.
    QVERIFY(out.text().contains(QStringLiteral("error: ‘missing’ undeclared")));
    QCOMPARE(rows(problemList()),
             QStringList{QStringLiteral("错误 src/main.c:4:20 | ‘missing’ undeclared (first use in "
                                        "this function)")});
}

void TestProblemsList::doubleClickOpensTheEditorAtTheLine()
{
    const QString record = tools->filePath(QStringLiteral("opened"));
    // The script's name has a space to test the quoting in EDITOR. It writes each argument on a
    // line of its own, so a source path wrongly split at its space would show up as two lines.
    QVERIFY(tools->write(QStringLiteral("my editor"),
                         "printf '%s\\n' \"$@\" > " + shellQuoted(record) + "\n"));
    // Split like a shell word list: a quoted program and an option of its own.
    editors->set("EDITOR", "'" + QFile::encodeName(tools->filePath(QStringLiteral("my editor"))) +
                               "' --wait");
    compile(errorSource);
    QTreeView *list = problemList();
    const QModelIndex item = topRow(list, 0);
    // A row whose file can be opened must not be greyed; the counterpart is the "<command-line>"
    // row in the last test.
    QVERIFY(foreground(item, 2) != list->palette().color(QPalette::Disabled, QPalette::Text));
    const QRect where = list->visualRect(item);
    // A real double-click: press and release, then the second press that
    // comes as the double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where.center());
    // The editor is a separate process, so the test polls until it has written something, for up
    // to ten seconds. If it never does, the status bar's message tells why.
    QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo(record).size() > 0, qPrintable(dialogStatus()), 10000);
    // The editor's own option comes first, then the line as "+4", then the file.
    QCOMPARE(QString::fromUtf8(readFile(record)),
             QStringLiteral("--wait\n+4\n") + sourcePath() + QLatin1Char('\n'));
}

void TestProblemsList::anEditorThatCannotStartIsReported()
{
    const QString missing = tools->filePath(QStringLiteral("no-such-editor"));
    // Both variables are set, and the message must name this program, which shows that VISUAL is
    // taken before EDITOR and that vi is not tried in its place.
    editors->set("VISUAL", QFile::encodeName(missing));
    editors->set("EDITOR", "vi");
    compile(errorSource);
    QTreeView *list = problemList();
    list->setCurrentIndex(topRow(list, 0));
    QTest::keyClick(list, Qt::Key_Return);
    // The message shows the command as it would be typed in a shell, so the source path, which has
    // a space, stands in quotes.
    QCOMPARE(dialogStatus(), QStringLiteral("无法启动编辑器：") + missing +
                                 QStringLiteral(" +4 '") + sourcePath() + QLatin1Char('\''));
}

void TestProblemsList::withoutAnEditorTheDesktopOpensTheFile()
{
    UrlCatcher desktop;
    // init() has unset both editor variables, so opening falls back to the desktop. The handler
    // catches the request and no real application starts.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    compile(errorSource);
    QTreeView *list = problemList();
    list->setCurrentIndex(topRow(list, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(sourcePath())});
    QVERIFY2(dialogStatus().contains(QStringLiteral("无法跳到第 4 行")),
             qPrintable(dialogStatus()));
}

// "<command-line>" is no file: shown greyed with the reason, and nothing
// starts for it; the real file's row after it is the editor's only call.
void TestProblemsList::aPlaceThatIsNoFileCannotBeOpened()
{
    const QString record = tools->filePath(QStringLiteral("opened"));
    // Appends one line per start, unlike the double-click test's script, so a second start would
    // leave a second line.
    QVERIFY(tools->write(QStringLiteral("editor"), "echo \"$@\" >> " + shellQuoted(record) + "\n"));
    editors->set("VISUAL", QFile::encodeName(tools->filePath(QStringLiteral("editor"))));
    // Defining LEVEL twice with different values makes gcc warn about a redefinition at
    // "<command-line>", which is a place but not a file. The source's own #warning supplies the
    // ordinary row.
    MainWindowTester::config(*window)->addDefine(QStringLiteral("LEVEL=1"));
    MainWindowTester::config(*window)->addDefine(QStringLiteral("LEVEL=2"));
    compile(warningSource);
    QTreeView *list = problemList();
    QModelIndex commandLine;
    QModelIndex inTheSource;
    // The two rows are found by their place, as their order is not what is being tested.
    for (int i = 0; i < rowCount(list); ++i) {
        const QModelIndex item = topRow(list, i);
        if (text(item, 1) == QStringLiteral("<command-line>"))
            commandLine = item;
        else if (text(item, 1).startsWith(QStringLiteral("src/main.c:")))
            inTheSource = item;
    }
    QVERIFY2(commandLine.isValid() && inTheSource.isValid(),
             qPrintable(rows(list).join(QLatin1Char('\n'))));
    QCOMPARE(text(commandLine, 0), QStringLiteral("警告"));
    // The greyed text uses the palette's disabled colour, so it follows the user's theme.
    QCOMPARE(foreground(commandLine, 2), list->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(commandLine.sibling(commandLine.row(), 1)
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("<command-line>")));
    list->setCurrentIndex(commandLine);
    // This Return must start nothing. The next one, on the real file, gives the test something to
    // wait for, and the record then shows whether the editor was started once or twice.
    QTest::keyClick(list, Qt::Key_Return);
    list->setCurrentIndex(inTheSource);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
    QCOMPARE(QString::fromUtf8(readFile(record)),
             QStringLiteral("+1 ") + sourcePath() + QLatin1Char('\n'));
}

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include has
// to stay at the end, after the Q_OBJECT classes defined in this source.
QTEST_MAIN(TestProblemsList)
#include "test_problemslist.moc"
