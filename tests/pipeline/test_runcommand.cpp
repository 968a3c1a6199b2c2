// ▶ 运行 through the real window, with real cmake, make and gcc: the program
// is compiled first when it is stale and not when it is fresh, gets its
// arguments exactly and the lines typed for it, its end is told, stop and
// closing end its whole process group, its sanitizers' reports are listed and
// open at their line, a runner runs a program of another machine, and the
// terminal run keeps the arguments intact.
#include "environment.h"
#include "files.h"
#include "mainwindowtester.h"
#include "runprograms.h"
#include "windowbuildfixture.h"

#include "core/pipeline/argumentsplit.h"
#include "gui/runinputbar.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <utime.h>

using namespace testsupport;
using T = MainWindowTester;

namespace {

// Joins the three columns of each top-level row into one text, as in "错误 src/main.c:6 |
// AddressSanitizer: ...". An empty model gives an empty list, so a caller can check the size
// before it looks at the first row.
QStringList rows(const QTreeView *list)
{
    const QAbstractItemModel *model = list->model();
    QStringList texts;
    for (int i = 0; i < model->rowCount(); ++i)
        texts << model->index(i, 0).data().toString() + QLatin1Char(' ') +
                     model->index(i, 1).data().toString() + QStringLiteral(" | ") +
                     model->index(i, 2).data().toString();
    return texts;
}

} // namespace

// Qt Test calls init() and cleanup() around every test, and once for each data row, so no test
// sees the window or project of another. A test fills its project with setUpProject(), starts it
// with T::runProgram() or runToTheEnd(), and reads the result from the run dialog through
// runView(). The window, project, tools, dialogs and statusMessages come from the privately
// inherited fixture.
class TestRunCommand : public QObject, private WindowBuildFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void argumentsArriveExactly();
    void staleProgramIsCompiledFirstAndAFreshOneIsNot();
    void aFailedCompileRunsNothing();
    void typedLinesReachTheProgram();
    void endIsShown_data();
    void endIsShown();
    void stopAndClosingEndTheWholeGroup_data();
    void stopAndClosingEndTheWholeGroup();
    void sanitizerReportsAreListedAndOpen_data();
    void sanitizerReportsAreListedAndOpen();
    void runnerRunsAProgramOfAnotherMachine();
    void settingsDialogKeepsWhatSplits();
    void terminalRunKeepsTheArguments();

private:
    // The defaults give a run without arguments, working directory or runner, and a compile
    // without extra options. Options go to both the compiler and the linker.
    void setUpProject(const QByteArray &source, const RunSettings &settings = {},
                      const QStringList &options = {});
    // Runs and waits until the program has ended; false when it did not.
    bool runToTheEnd();
    // Null when no run dialog exists, which is how a failed compile shows. Check it before
    // runView(), which dereferences it.
    BuildOutputDialog *runDialog() const { return T::runDialog(*window); }
    OutputDialogView runView() const;
    // The status line of the compile's dialog.
    QString compileDialogStatus() const
    {
        // The dialog is found by its title, which holds the build type, so this answers only for
        // Debug builds. Without such a dialog the text is empty, and a comparison with a status
        // line then fails.
        for (BuildOutputDialog *dialog : outputDialogs(*window))
            if (dialog->windowTitle() == QStringLiteral("编译 Debug"))
                return dialog->findChild<QLabel *>()->text();
        return QString();
    }
    // Absolute paths into the temporary project. The program's name follows the project name "app"
    // that setUpProject() enters.
    QString sourcePath() const { return project->filePath(QStringLiteral("src/main.c")); }
    QString programPath() const { return project->filePath(QStringLiteral("build/app")); }
    // Held by pointer because it lives for one test only: init() makes a new one and cleanup()
    // destroys it. Tests that need EDITOR or TERMINAL set them through it.
    std::unique_ptr<ScopedEnvironment> environment;
};

void TestRunCommand::initTestCase()
{
    // A failure in initTestCase() keeps Qt Test from running the test functions, so missing tools
    // are told once instead of by every test.
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty())
        QFAIL("cmake, make and gcc must be installed for these tests");
}

void TestRunCommand::init()
{
    // A space in the folder: paths must survive it.
    QVERIFY(setUp(QDir::tempPath() + QStringLiteral("/tarnwick run XXXXXX")));
    environment = std::make_unique<ScopedEnvironment>();
    // Sanitizer settings from the developer's own shell would otherwise reach the programs under
    // test and could change their reports.
    clearSanitizerSettings(*environment);
    // Without these two the developer's own editor cannot be started by a test. The test that
    // opens a report sets EDITOR to its own script.
    environment->unset("VISUAL");
    environment->unset("EDITOR");
}

void TestRunCommand::cleanup()
{
    // The result is kept and checked last, because a failing QVERIFY2 returns at once and would
    // skip the reset of the environment.
    const QString unexpected = tearDown();
    environment.reset();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
}

void TestRunCommand::setUpProject(const QByteArray &source, const RunSettings &settings,
                                  const QStringList &options)
{
    QVERIFY(placeFile(sourcePath(), source));
    // The name decides the program's path build/app and the dialog titles, such as "运行 app", that
    // the tests compare.
    T::projectNameEdit(*window)->setText(QStringLiteral("app"));
    T::compilerPathEdit(*window)->setText(QStringLiteral("gcc"));
    ProjectConfig *config = T::config(*window);
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), sourcePath());
    // For "-fsanitize=address" the loop leaves the option in the compiler options and in the
    // libraries; an empty list leaves both alone.
    for (const QString &option : options) {
        config->addCompilerOption(option);
        // The sanitizer's runtime goes into the link as well.
        config->addLibrary(option);
    }
    // Replaces the settings as a whole: default settings also clear a runner or arguments set
    // before.
    config->setRunSettings(settings);
    // Only the path is set; this function writes no app.json itself.
    T::currentFilePath(*window) = project->filePath(QStringLiteral("app.json"));
}

bool TestRunCommand::runToTheEnd()
{
    T::runProgram(*window);
    // The dialog is looked for as soon as runProgram() returns, so that call has to be through
    // with the compile by then. No dialog means that nothing was started.
    if (!runDialog())
        return false;
    // The status text just after the start stands for "running". The wait below needs no wording
    // of its own: a different text counts as the end, whether success, failure or stop.
    const QString running = runView().label->text();
    // The wait also ends when the dialog goes away, since its label could no longer be read. The
    // last operand then turns that case into false instead of a passed run.
    return QTest::qWaitFor(
               [this, running] { return !runDialog() || runView().label->text() != running; },
               120000) &&
           runDialog();
}

// Needs an existing run dialog. The widgets are looked up anew on each call, so a view taken
// before a second run must not be used after it.
OutputDialogView TestRunCommand::runView() const
{
    OutputDialogView view;
    view.dialog = runDialog();
    // Label, text and button are found by type alone. A further widget of the same type in the
    // dialog can change which one is taken; the problem list and its counts are therefore looked
    // up by object name.
    view.label = view.dialog->findChild<QLabel *>();
    view.view = view.dialog->findChild<QTextEdit *>();
    view.button = view.dialog->findChild<QPushButton *>();
    return view;
}

void TestRunCommand::argumentsArriveExactly()
{
    // The three settings are arguments, working directory and runner. The text splits into six
    // words: the quotes go, the blank in 'two words' stays, "$(touch pwned)" and "|" remain plain
    // text, and "" becomes an empty argument, printed as [].
    setUpProject(printArgsSource,
                 {QStringLiteral("plain 'two words' \"a;b\" '$(touch pwned)' '|' \"\""), QString(),
                  QString()});
    QVERIFY(runToTheEnd());
    const OutputDialogView out = runView();
    QCOMPARE(out.dialog->windowTitle(), QStringLiteral("运行 app"));
    QVERIFY2(out.text().contains(QStringLiteral("[plain]\n[two words]\n[a;b]\n[$(touch pwned)]\n"
                                                "[|]\n[]\n")),
             qPrintable(out.text()));
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 程序已退出，退出码：0"));
    QCOMPARE(out.label->text(), QStringLiteral("✅ 运行 app 结束"));
    QCOMPARE(out.label->styleSheet(), successStyle);
    // A shell would have run the touch inside $(...) and left this file behind.
    QVERIFY(!QFileInfo::exists(project->filePath(QStringLiteral("pwned"))));
    // The program was built for the run.
    QCOMPARE(compileDialogStatus(), QStringLiteral("✅ 编译 Debug 成功！"));
}

void TestRunCommand::staleProgramIsCompiledFirstAndAFreshOneIsNot()
{
    setUpProject("#include <stdio.h>\nint main(void) { puts(\"first\"); return 0; }\n");
    QVERIFY(runToTheEnd());
    // The line breaks on both sides ask for a whole line of output, not for the word somewhere
    // inside another line.
    QVERIFY(runView().text().contains(QStringLiteral("\nfirst\n")));
    // Taken between the two runs: an equal stamp after the second run shows that the program file
    // was not written again.
    const FileStamp built = FileStamp::of(programPath());
    QVERIFY(built.exists);

    // Fresh: it runs as it is, without a compile.
    QVERIFY(runToTheEnd());
    QVERIFY(runView().text().contains(QStringLiteral("\nfirst\n")));
    QCOMPARE(FileStamp::of(programPath()), built);
    QVERIFY(!statusMessages.filter(QStringLiteral("先编译 Debug")).isEmpty());
    // Messages add up over the whole test, so one message after two runs means that only the first
    // run announced a compile.
    QCOMPARE(statusMessages.filter(QStringLiteral("先编译 Debug")).size(), 1);

    // A changed source makes it stale: compiled again, then run.
    QVERIFY(writeFile(sourcePath(),
                      "#include <stdio.h>\nint main(void) { puts(\"second\"); return 0; }\n"));
    // File times set here count in whole seconds, and the new source may be written in the same
    // second as the program. Five seconds ahead makes it newer beyond doubt, for the freshness
    // check and for make.
    const time_t later = time(nullptr) + 5;
    const utimbuf stamp{later, later};
    ::utime(QFile::encodeName(sourcePath()).constData(), &stamp);
    QVERIFY(runToTheEnd());
    QVERIFY2(runView().text().contains(QStringLiteral("\nsecond\n")), qPrintable(runView().text()));
    // The message names the file that made the program stale. This wording is new in the third
    // run, so its count starts at zero.
    QCOMPARE(statusMessages.filter(QStringLiteral("先编译 Debug：main.c 比程序新")).size(), 1);
}

void TestRunCommand::aFailedCompileRunsNothing()
{
    // The undeclared name stops gcc with an error, so no program comes out of the build.
    setUpProject("int main(void) { return missing; }\n");
    T::runProgram(*window);
    // The run dialog must not appear at all; the error belongs to the compile's dialog, checked
    // next.
    QVERIFY(!runDialog());
    QCOMPARE(compileDialogStatus(), QStringLiteral("❌ 编译 Debug 失败！"));
}

void TestRunCommand::typedLinesReachTheProgram()
{
    setUpProject(echoLinesSource);
    T::runProgram(*window);
    QVERIFY(runDialog());
    // The program prints "ready" once it runs. Typing before that could meet an input line that is
    // not yet connected to a process.
    QTRY_VERIFY_WITH_TIMEOUT(runView().text().contains(QStringLiteral("ready")), 120000);
    QLineEdit *input = runDialog()->runInput()->line();
    QTest::keyClicks(input, QStringLiteral("hello there"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(runView().text().contains(QStringLiteral("got: hello there")),
                              qPrintable(runView().text()), 20000);
    // Return hands the line over and empties the field, so the next line starts from nothing.
    QCOMPARE(input->text(), QString());
    // Ctrl+D in the line closes the input, as in a terminal.
    QTest::keyClick(input, Qt::Key_D, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(runView().lastLine(), QStringLiteral("✅ 程序已退出，退出码：0"),
                              20000);
    // The typed line stands before the program's answer, and "eof" comes last: the program read
    // the end of its input and left by itself instead of being stopped.
    QVERIFY(runView().text().contains(QStringLiteral("hello there\ngot: hello there\neof\n")));
    // With the program gone there is nobody to read a further line.
    QVERIFY(!input->isEnabled());
}

void TestRunCommand::endIsShown_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("lastLine");
    // The argument tells the test program how to end: "3" makes it exit with code 3, "crash" makes
    // it die of SIGSEGV.
    QTest::newRow("exit 3") << QStringLiteral("3") << QStringLiteral("❌ 程序已退出，退出码：3");
    QTest::newRow("SIGSEGV") << QStringLiteral("crash")
                             << QStringLiteral("💥 程序崩溃：SIGSEGV（信号 11，段错误）");
}

void TestRunCommand::endIsShown()
{
    QFETCH(QString, arguments);
    QFETCH(QString, lastLine);
    setUpProject(endsAsToldSource, {arguments, QString(), QString()});
    QVERIFY(runToTheEnd());
    QCOMPARE(runView().lastLine(), lastLine);
    // A nonzero exit code and a crash give the same label, style and button; only the last line of
    // the output tells them apart.
    QCOMPARE(runView().label->text(), QStringLiteral("❌ 运行 app 失败！"));
    QCOMPARE(runView().label->styleSheet(), failureStyle);
    QCOMPARE(runView().button->text(), QStringLiteral("❌ 关闭"));
}

void TestRunCommand::stopAndClosingEndTheWholeGroup_data()
{
    // Both ways of ending share one test body, since the processes must be gone in either case.
    QTest::addColumn<bool>("byClosing");
    QTest::newRow("stop button") << false;
    QTest::newRow("closing the dialog") << true;
}

void TestRunCommand::stopAndClosingEndTheWholeGroup()
{
    QFETCH(bool, byClosing);
    const QString ids = project->filePath(QStringLiteral("ids"));
    // The project's folder has a space in its path. Unquoted, the path would split into several
    // arguments and the program would write its ids elsewhere.
    setUpProject(forkAndSleepSource, {quotedForShell(ids), QString(), QString()});
    T::runProgram(*window);
    QVERIFY(runDialog());
    // Stopping before both process ids are on disk would leave nothing to check, so the test waits
    // for the complete file and only then reads the tree.
    QTRY_VERIFY_WITH_TIMEOUT(readProcessTree(ids).isWritten(), 120000);
    const ProcessTree tree = readProcessTree(ids);
    QCOMPARE(runView().button->text(), QStringLiteral("⏹️ 停止运行"));
    if (byClosing) {
        runDialog()->close();
        // Both states are right here: the dialog may be gone already, or hidden while its program
        // is still ending.
        QVERIFY(!runDialog() || !runDialog()->isVisible());
    } else {
        QTest::mouseClick(runView().button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(runView().lastLine(), QStringLiteral("⏹️ 程序已停止"),
                                  20000);
        QCOMPARE(runView().label->text(), QStringLiteral("⏹️ 运行 app 已停止"));
    }
    // Processes end some time after the request, so both checks poll. The grandchild is the real
    // proof: a signal sent to the started process alone would leave it sleeping.
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.tool), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.grandchild), 20000);
    // A closed dialog goes once its program has ended.
    if (byClosing)
        QTRY_VERIFY_WITH_TIMEOUT(!runDialog(), 20000);
}

void TestRunCommand::sanitizerReportsAreListedAndOpen_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("sanitizer");
    // Only the start of a row is compared, because an address report goes on with an address that
    // differs between runs. The line number has its own column since the editor's argument is
    // built from it.
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("line");
    QTest::newRow("address") << QByteArray(heapOverflowSource)
                             << QStringLiteral("-fsanitize=address")
                             << QStringLiteral("错误 src/main.c:6 | AddressSanitizer: "
                                               "heap-buffer-overflow on address")
                             << 6;
    QTest::newRow("undefined") << QByteArray(shiftTooFarSource)
                               << QStringLiteral("-fsanitize=undefined")
                               << QStringLiteral("错误 src/main.c:5:") << 5;
}

void TestRunCommand::sanitizerReportsAreListedAndOpen()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, sanitizer);
    QFETCH(QString, row);
    QFETCH(int, line);
    const QString record = tools->filePath(QStringLiteral("opened"));
    // Stands in for an editor: it writes the arguments it gets, one on each line, into the record
    // file. The record's path is quoted because the script is read by a shell.
    QVERIFY(tools->write(QStringLiteral("editor"),
                         "printf '%s\\n' \"$@\" > " + shellQuoted(record) + "\n"));
    environment->set("EDITOR", QFile::encodeName(tools->filePath(QStringLiteral("editor"))));
    setUpProject(source, {}, {sanitizer});
    QVERIFY(runToTheEnd());
    auto *list = runDialog()->findChild<QTreeView *>(QStringLiteral("problemList"));
    QVERIFY(list);
    const QStringList found = rows(list);
    // One fault in the program must give one row, although a report prints many lines and several
    // stack frames.
    QCOMPARE(found.size(), 1);
    QVERIFY2(found.first().startsWith(row), qPrintable(found.first()));
    QCOMPARE(runDialog()->findChild<QLabel *>(QStringLiteral("problemCounts"))->text(),
             QStringLiteral("问题：1 个错误，0 个警告"));
    // visualRect() answers in the viewport's coordinates, so the clicks go to the viewport and not
    // to the list itself.
    const QRect where = list->visualRect(list->model()->index(0, 0));
    // The view takes a double click only on the row that was pressed before, so a plain click
    // comes first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where.center());
    // The editor is a process of its own, and the shell creates the record empty before printf
    // fills it. Waiting for a size above zero avoids reading it too early.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(record).size() > 0, 10000);
    QCOMPARE(QString::fromUtf8(readFile(record)), QStringLiteral("+") + QString::number(line) +
                                                      QLatin1Char('\n') + sourcePath() +
                                                      QLatin1Char('\n'));
}

void TestRunCommand::runnerRunsAProgramOfAnotherMachine()
{
    // The emulator and the cross compiler are optional, so a machine without them skips this test
    // instead of failing it.
    if (QStandardPaths::findExecutable(QStringLiteral("qemu-aarch64")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("aarch64-linux-gnu-gcc")).isEmpty())
        QSKIP("qemu-user and gcc-aarch64-linux-gnu are not installed");
    // The runner is a command line too: qemu-aarch64 with -L and the folder where it finds the
    // loader and libraries of the other machine.
    setUpProject(printArgsSource, {QStringLiteral("'from aarch64'"), QString(),
                                   QStringLiteral("qemu-aarch64 -L /usr/aarch64-linux-gnu")});
    // Has to follow setUpProject(), which enters gcc as the compiler.
    T::compilerPathEdit(*window)->setText(QStringLiteral("aarch64-linux-gnu-gcc"));
    QVERIFY(runToTheEnd());
    QVERIFY2(runView().text().contains(QStringLiteral("\n[from aarch64]\n")),
             qPrintable(runView().text()));
    QCOMPARE(runView().lastLine(), QStringLiteral("✅ 程序已退出，退出码：0"));

    // Without the runner the system cannot run it, and says what to do.
    T::config(*window)->setRunSettings({});
    // A program that could not be started still gets its dialog and an end, so this wait succeeds
    // as well.
    QVERIFY(runToTheEnd());
    QVERIFY2(runView().text().contains(QStringLiteral("运行方式")), qPrintable(runView().text()));
}

void TestRunCommand::settingsDialogKeepsWhatSplits()
{
    setUpProject(printArgsSource);
    // The proposed runner depends on the compiler, so the cross compiler has to be entered before
    // the dialog opens.
    T::compilerPathEdit(*window)->setText(QStringLiteral("aarch64-linux-gnu-gcc"));
    // Kept outside the callback and compared after the dialog: a failing check inside the lambda
    // leaves only the lambda, not the test.
    QString firstError;
    // The answer has to be registered before editRunSettings() opens the dialog.
    dialogs->expect([&firstError](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("runArguments"))
            ->setText(QStringLiteral("'unclosed"));
        // Called by name, as the callback gets a plain QWidget and accept() is a slot of the
        // dialog.
        QMetaObject::invokeMethod(dialog, "accept");
        // Refused: the dialog stays with the reason, and takes the fix.
        QVERIFY(dialog->isVisible());
        firstError = dialog->findChild<QLabel *>(QStringLiteral("runSettingsError"))->text();
        dialog->findChild<QLineEdit *>(QStringLiteral("runArguments"))
            ->setText(QStringLiteral("-n \"two words\""));
        dialog->findChild<QLineEdit *>(QStringLiteral("runWorkingDirectory"))
            ->setText(QStringLiteral("data"));
        // The cross compiler's emulator is proposed.
        dialog->findChild<QPushButton *>(QStringLiteral("proposedRunner"))->click();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // Cleared after the setup, so that the flag found at the end can only come from the accepted
    // dialog.
    T::isModified(*window) = false;
    T::editRunSettings(*window);
    // Shows that the callback really ran; without a dialog the comparisons below would say little.
    QVERIFY(dialogs->allAnswered());
    QVERIFY2(firstError.startsWith(QStringLiteral("运行参数有误：引号没有闭合")),
             qPrintable(firstError));
    // The arguments are kept as typed, with their quotes, and not as split words, so the dialog
    // can show the same text again.
    QCOMPARE(T::config(*window)->getRunSettings(),
             (RunSettings{QStringLiteral("-n \"two words\""), QStringLiteral("data"),
                          QStringLiteral("qemu-aarch64 -L /usr/aarch64-linux-gnu")}));
    QVERIFY(T::isModified(*window));
}

// The terminal gets the program behind a shell that only waits for Enter:
// the arguments reach the program untouched.
void TestRunCommand::terminalRunKeepsTheArguments()
{
    const QString transcript = project->filePath(QStringLiteral("terminal.txt"));
    // Stands in for a terminal: it insists on -e as the first argument, drops it and runs the rest
    // as a command, with the output going to the transcript. Input from /dev/null lets the wait
    // for Enter end at once.
    QVERIFY(tools->write(QStringLiteral("terminal"),
                         "[ \"$1\" = -e ] || exit 9\nshift\n\"$@\" < /dev/null > " +
                             shellQuoted(transcript) + " 2>&1\n"));
    environment->set("TERMINAL", QFile::encodeName(tools->filePath(QStringLiteral("terminal"))));
    // Four words: 'it' followed by "'" and 's' joins to it's, and the others keep $(id), the blank
    // and the semicolon as plain text. A second reading by a shell would run id and break at the
    // semicolon.
    setUpProject(printArgsSource,
                 {QStringLiteral("'it'\"'\"'s' '$(id)' 'a b' ';'"), QString(), QString()});
    T::runInTerminal(*window);
    // The prompt for Enter is the last thing written, so once it is there the transcript is
    // complete and can be compared as a whole.
    QTRY_VERIFY_WITH_TIMEOUT(readFile(transcript).contains("按回车键关闭"), 120000);
    QCOMPARE(QString::fromUtf8(readFile(transcript)),
             QStringLiteral("[it's]\n[$(id)]\n[a b]\n[;]\n\n程序已退出，退出码：0\n按回车键关闭"));
}

// The window needs a full application object, which QTEST_MAIN creates.
QTEST_MAIN(TestRunCommand)
#include "test_runcommand.moc"
