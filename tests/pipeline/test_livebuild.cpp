// Builds that can be watched and stopped: the real window (offscreen) with
// stand-in tools on PATH that wait, bounded, for the test to let them go once
// it has seen what they printed. A test passes only when the output is shown
// while the tool runs; when it is not, the tool gives up and the test fails.
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "standintools.h"
#include "windowbuildfixture.h"

#include <QAction>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/types.h>

using namespace testsupport;

namespace {

// What a stand-in make that succeeds leaves, as make would: the project's
// program in the build folder it runs in, where a compile looks for it.
const QByteArray linksTheProgram = ": > live\n";

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    // The counter has no parent: the scope that declares it owns it. Qt removes the filter when
    // the counter is destroyed, so it may go before the widget.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    // Counts from construction on, so a reader interested in one repaint must take a snapshot and
    // compare with that, not with zero.
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Sees only what is sent to the watched widget itself. A child widget that repaints gets
        // its own event, which is not counted here.
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on. With true the widget would never receive it, and the watched
        // window would stop drawing.
        return false;
    }
};

} // namespace

// Most tests share one shape: tool() installs a script, whileRunning() registers a probe, and a
// compile or generate call then runs the build and returns when it is over. The probe is asked
// again as long as it returns false, and acts on the running build before it returns true. It
// captures locals by reference, which is sound because the blocking call keeps them alive. Checks
// on the outcome come after that call.
class TestLiveBuild : public QObject, private WindowBuildFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each row
    // of a data table, so tools and project are set up anew each time.
    void init();
    void cleanup();

    void makeOutputIsShownWhileMakeRuns();
    void cmakeOutputIsShownWhileCmakeRuns();
    void generateKeepsTheWindowPainting();
    void longConfigureShowsItsOutput();
    void shortConfigureShowsNoDialog();
    void longConfigureCanBeStopped();
    void streamedOutputKeepsTheNewestLineInView();
    // Qt Test pairs a slot with its table by the _data suffix; renaming one without the other
    // leaves the QFETCH calls without columns.
    void outputIsOneContinuousText_data();
    void outputIsOneContinuousText();

    void stopEndsTheWholeBuild_data();
    void stopEndsTheWholeBuild();
    void inputDuringABuildIsDiscarded();
    void compileKeysBuildTheirType_data();
    void compileKeysBuildTheirType();
    void windowDoesNotCloseDuringABuild();
    void nothingDeliveredDuringABuildStartsACommand();
    void quittingStopsTheBuildFirst();
    void whatAToolLeftRunningEndsWithIt_data();
    void whatAToolLeftRunningEndsWithIt();

    void floodingToolStillStops();
    void lineWithoutEndStillStops_data();
    void lineWithoutEndStillStops();
    void problemAfterALongLineIsFound_data();
    void problemAfterALongLineIsFound();
    void hugeConfigureOutputIsCut();

private:
    void openProject();
    QString path(const QString &name) const { return project->filePath(name); }
    // The signal between test and tool: a script built with waitForFileScript() waits for this
    // file, and the probe creates it once it has seen what it needs.
    QString go() const { return path(QStringLiteral("go")); }
};

void TestLiveBuild::init()
{
    // A failure in init() makes Qt Test skip the test function, so no test body runs without its
    // window and tools.
    QVERIFY(setUp());
    // Only the stand-ins are found; the shell's own utilities after them.
    tools->putFirstOnPath(StandInTools::After::SystemTools);
    // Must follow setUp(), which provides the window and the project folder used there.
    openProject();
    // Leaves what cmake leaves, a tree that the next build may replace.
    tool("cmake", "echo configured\n: > CMakeCache.txt\n");
}

void TestLiveBuild::cleanup()
{
    // The teardown is done before its result is checked, because a failing QVERIFY2 leaves the
    // method at once.
    const QString unexpected = tearDown();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
}

// Fills the window's configuration directly instead of going through its dialogs, so that a
// compile has a named project with one source file.
void TestLiveBuild::openProject()
{
    const QString mainFile = path(QStringLiteral("main.c"));
    QVERIFY(placeFile(mainFile, "int main(void) { return 0; }\n"));
    // The name decides which program a compile looks for: linksTheProgram creates a file called
    // live, and the output is expected to name build/live. Change all of them together.
    MainWindowTester::projectNameEdit(*window)->setText(QStringLiteral("live"));
    ProjectConfig *config = MainWindowTester::config(*window);
    // The virtual folder comes first, since the source file is then added under its name.
    config->addVirtualDir(QStringLiteral("src"));
    config->addSourceFile(QStringLiteral("src"), mainFile);
    // The accessor returns a reference, so this sets the window's own path. Only the path is set;
    // live.json itself is not written here.
    MainWindowTester::currentFilePath(*window) = path(QStringLiteral("live.json"));
}

void TestLiveBuild::makeOutputIsShownWhileMakeRuns()
{
    // After the wait the script looks for the go file itself. If the wait ran out, it prints no-go
    // and exits with 3, so after-go can appear only when the probe saw make-started while make was
    // still running.
    tool("make", "echo 'make-started'\n" + waitForFileScript(go()) + "if [ -e '" +
                     QFile::encodeName(go()) +
                     "' ]; then echo after-go; else echo no-go; exit 3; fi\n" + linksTheProgram);
    QString labelWhileRunning;
    QString buttonWhileRunning;
    bool visibleWhileRunning = false;
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.text().contains(QStringLiteral("make-started")))
            return false;
        // Copied while make is held back: the dialog rewrites its label and button at the end, so
        // a look after the build would find only the final texts.
        labelWhileRunning = out.label->text();
        buttonWhileRunning = out.button->text();
        visibleWhileRunning = out.dialog->isVisible();
        // Releasing make is the last step, and its result is the probe's: if the file could not be
        // created, the probe is asked again.
        return placeFile(go(), "");
    });
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QVERIFY2(out.text().contains(QStringLiteral("after-go")), qPrintable(out.text()));
    QCOMPARE(labelWhileRunning, QStringLiteral("🔨 编译 Debug 中..."));
    QCOMPARE(buttonWhileRunning, QStringLiteral("⏹️ 停止编译"));
    QVERIFY(visibleWhileRunning);
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
    QCOMPARE(out.label->text(), QStringLiteral("✅ 编译 Debug 成功！"));
    QCOMPARE(out.button->text(), QStringLiteral("❌ 关闭"));
    // The same button has two roles: it stops the build while one runs and closes the dialog
    // afterwards.
    QTest::mouseClick(out.button, Qt::LeftButton);
    QVERIFY(!out.dialog->isVisible());
}

void TestLiveBuild::cmakeOutputIsShownWhileCmakeRuns()
{
    // The two output channels are separate pipes with no order between them. The pause lets the
    // ordinary line arrive before the warning, which makes the exact text below predictable.
    tool("cmake", "echo 'cmake-started'\nsleep 0.3\necho 'cmake-warned' >&2\n" +
                      waitForFileScript(go()) + "echo 'cmake-done'\n");
    tool("make", linksTheProgram);
    QString whileRunning_;
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.text().contains(QStringLiteral("cmake-warned")))
            return false;
        whileRunning_ = out.text();
        return placeFile(go(), "");
    });
    MainWindowTester::compileDebug(*window);

    // The warning heading is put in when the first error output arrives, not gathered up for the
    // end: cmake is still waiting for the go file at this point.
    QCOMPARE(whileRunning_, QStringLiteral("📋 正在配置 CMake...\n\ncmake-started\n\n"
                                           "⚠️ CMake 警告/错误:\ncmake-warned\n"));
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    // Shown once, as it came: nothing is added again when cmake ends.
    QCOMPARE(out.text().count(QStringLiteral("cmake-started")), 1);
    QCOMPARE(out.text().count(QStringLiteral("cmake-warned")), 1);
    QCOMPARE(out.text().count(QStringLiteral("⚠️ CMake 警告/错误:")), 1);
    // Ordinary output that follows a warning goes straight below it, with no further heading or
    // blank line.
    QVERIFY2(out.text().contains(QStringLiteral("cmake-warned\ncmake-done\n")),
             qPrintable(out.text()));
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
}

void TestLiveBuild::generateKeepsTheWindowPainting()
{
    // The sign of life goes into a file rather than to the output, because a configure that has
    // only just begun has no visible dialog to read it from.
    tool("cmake", "echo 'cmake-started' > '" + QFile::encodeName(path(QStringLiteral("mark"))) +
                      "'\n" + waitForFileScript(go()));
    // Needs the window that init() made, and starts counting before the command runs; the probe
    // takes its own starting value later.
    PaintCounter counter(window.get());
    QString statusWhileRunning;
    // Doubles as the probe's state: -1 means the mark has not been seen yet. The first call that
    // finds it stores the count and resizes the window, and later calls compare. With 7 paints
    // stored, for example, cmake is let go once the counter shows 8.
    int paintsBefore = -1;
    whileRunning([&] {
        if (!QFileInfo::exists(path(QStringLiteral("mark"))))
            return false;
        if (paintsBefore < 0) {
            statusWhileRunning = MainWindowTester::statusText(*window);
            paintsBefore = counter.paints;
            // The repaint can only come once control is back in the event loop, so the probe
            // returns false here and looks at the counter on a later call.
            window->resize(window->width() - 40, window->height() - 40);
            return false;
        }
        // The resize has been drawn while cmake still runs.
        return counter.paints > paintsBefore && placeFile(go(), "");
    });
    // Arranged before the command, because a message box holds up the call that opens it until
    // somebody answers.
    dialogs->answerMessageBox(QMessageBox::Ok); // the generation's success box
    MainWindowTester::generateCMake(*window);

    // Only the probe creates this file, and only after a repaint. Had the window stood still,
    // cmake would have ended by its own time limit and the file would be missing.
    QVERIFY(QFileInfo::exists(go()));
    QCOMPARE(statusWhileRunning, QStringLiteral("CMake 已生成，正在编译..."));
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
}

// Past 10 s, where the generate command once ended cmake.
void TestLiveBuild::longConfigureShowsItsOutput()
{
    // Both early lines are out before the long pause, so the probe can compare the whole text as
    // it stands then, and cmake-done proves that cmake was left to finish.
    tool("cmake", "echo 'cmake-started'\necho 'cmake-warned' >&2\nsleep 11\necho 'cmake-done'\n");
    QElapsedTimer clock;
    qint64 shownAfter = -1;
    OutputDialogView seen;
    QString textWhileRunning;
    QString labelWhileRunning;
    whileRunning([&] {
        // Started at the probe's first call rather than at its declaration, so the time covers the
        // run and not the preparation before it.
        if (!clock.isValid())
            clock.start();
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.dialog->isVisible())
            return false;
        shownAfter = clock.elapsed();
        seen = out;
        textWhileRunning = out.text();
        labelWhileRunning = out.label->text();
        return true;
    });
    dialogs->answerMessageBox(QMessageBox::Ok); // the generation's success box
    MainWindowTester::generateCMake(*window);

    QVERIFY(seen.dialog);
    // A lower limit only: the dialog must stay hidden for at least 900 ms, so that a quick
    // configure does not flash one up. A slow machine may show it later without failing the test.
    QVERIFY2(shownAfter >= 900, qPrintable(QString::number(shownAfter)));
    QCOMPARE(seen.dialog->windowTitle(), QStringLiteral("CMake 配置"));
    QCOMPARE(labelWhileRunning, QStringLiteral("🔨 CMake 配置中..."));
    // The configuring heading that a compile prints first is absent here: the text begins with
    // cmake's own output.
    QCOMPARE(textWhileRunning,
             QStringLiteral("cmake-started\n\n⚠️ CMake 警告/错误:\ncmake-warned\n"));
    const OutputDialogView out = lastOutputDialog(*window);
    // The outcome is reported in the dialog that was already open; a second one would leave the
    // first stuck on its running label.
    QCOMPARE(out.dialog, seen.dialog);
    QVERIFY2(out.text().endsWith(QStringLiteral("cmake-warned\ncmake-done\n")),
             qPrintable(out.text()));
    QCOMPARE(out.label->text(), QStringLiteral("✅ CMake 配置成功！"));
    QCOMPARE(out.button->text(), QStringLiteral("❌ 关闭"));
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
    QTest::mouseClick(out.button, Qt::LeftButton);
    QVERIFY(!out.dialog->isVisible());
}

void TestLiveBuild::shortConfigureShowsNoDialog()
{
    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::generateCMake(*window);
    QCOMPARE(MainWindowTester::statusText(*window), QStringLiteral("CMake 配置成功！"));
    // Longer than the 900 ms the dialog is known to stay hidden, so one still due to appear after
    // the early end would show up during this wait.
    QTest::qWait(1200);
    for (BuildOutputDialog *dialog : outputDialogs(*window))
        QVERIFY2(!dialog->isVisible(), qPrintable(dialog->windowTitle()));
    // An object released with deleteLater() can still be found until its deferred delete event is
    // delivered. Delivering it here makes the emptiness check exact.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(outputDialogs(*window).isEmpty());
}

void TestLiveBuild::longConfigureCanBeStopped()
{
    const QString pidFile = path(QStringLiteral("tree.pid"));
    // The script starts processes of its own and records their ids in the file, so the test can
    // follow one that the window did not start directly.
    tool("cmake", processTreeScript(shellQuoted(pidFile)));
    pid_t grandchild = 0;
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        // Both conditions are needed: a button that can be clicked, and the recorded ids, without
        // which nothing could be checked after the stop.
        if (!out.dialog || !out.dialog->isVisible() || !readProcessTree(pidFile).isWritten())
            return false;
        grandchild = readProcessTree(pidFile).grandchild;
        QTest::mouseClick(out.button, Qt::LeftButton);
        return true;
    });
    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::generateCMake(*window);

    QVERIFY(grandchild > 0);
    // Polled, because a process that was told to end may need a moment to disappear. The
    // grandchild is the one to watch: ending only cmake itself would leave it running.
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(grandchild), 10000);
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.label->text(), QStringLiteral("⏹️ CMake 配置已停止"));
    QCOMPARE(out.label->styleSheet(), failureStyle);
    QVERIFY(out.dialog->isVisible());
    // The whole history of status messages is searched, so that neither outcome may have been
    // shown even briefly: a stop counts as neither success nor failure.
    QVERIFY(!statusMessages.contains(QStringLiteral("CMake 配置成功！")));
    QVERIFY(!statusMessages.contains(QStringLiteral("CMake 配置失败")));
}

void TestLiveBuild::streamedOutputKeepsTheNewestLineInView()
{
    tool("make", "i=0; while [ $i -lt 300 ]; do echo \"line $i\"; i=$((i+1)); done\n");
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QScrollBar *bar = out.view->verticalScrollBar();
    // Guards the next check: if everything fitted into the view, maximum and value would both be 0
    // and the comparison would prove nothing.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
}

void TestLiveBuild::outputIsOneContinuousText_data()
{
    QTest::addColumn<QByteArray>("makeScript");
    QTest::addColumn<QString>("shown");
    // Each printf is its own read of the pipe: the pauses keep them apart.
    QTest::newRow("line split across reads")
        << QByteArray(
               "printf 'hello '; sleep 0.3; printf 'world\\n'; sleep 0.3; printf 'next\\n'\n")
        << QStringLiteral("hello world\nnext\n");
    // The character 编 is the three bytes E7 BC 96 in UTF-8, in octal 347 274 226. The first read
    // ends after two of them, so the decoder has to keep them until the third arrives. The
    // backslashes are doubled so that the shell's printf, not the C++ compiler, reads the escapes.
    QTest::newRow("character split across reads")
        << QByteArray("printf 'a\\347\\274'; sleep 0.3; printf '\\226b\\n'\n")
        << QStringLiteral("a编b\n");
    // The output is a, a NUL byte, b and a line feed. Only the NUL may vanish: cutting the text at
    // it would lose b and the second line as well.
    QTest::newRow("nul byte dropped alone")
        << QByteArray("printf 'a\\000b\\nsecond line\\n'\n") << QStringLiteral("ab\nsecond line\n");
    // Make's error output gets no heading, unlike cmake's, and simply continues the text in order
    // of arrival.
    QTest::newRow("both channels, one text")
        << QByteArray(
               "printf 'out\\n'; sleep 0.3; printf 'err\\n' >&2; sleep 0.3; printf 'out2\\n'\n")
        << QStringLiteral("out\nerr\nout2\n");
}

void TestLiveBuild::outputIsOneContinuousText()
{
    QFETCH(QByteArray, makeScript);
    QFETCH(QString, shown);
    tool("make", makeScript + linksTheProgram);
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    // clang-format off
    const QString expected = QStringLiteral("📋 正在配置 CMake...\n\nconfigured\n\n")
        + QStringLiteral("\n🔨 正在编译 Debug...\n\n")
        + shown
        + QStringLiteral("\n\n📦 程序：") + path(QStringLiteral("build/live"))
        + QStringLiteral("\n✅ 编译成功！");
    // clang-format on
    QCOMPARE(out.text(), expected);
}

void TestLiveBuild::stopEndsTheWholeBuild_data()
{
    QTest::addColumn<QString>("step"); // which tool runs when the stop comes
    QTest::addColumn<QString>("how");
    // Two steps times three ways give six rows, named like "cmake, button".
    for (const char *step : {"cmake", "make"})
        for (const char *how : {"button", "close", "escape"})
            QTest::addRow("%s, %s", step, how)
                << QString::fromLatin1(step) << QString::fromLatin1(how);
}

void TestLiveBuild::stopEndsTheWholeBuild()
{
    QFETCH(QString, step);
    QFETCH(QString, how);
    const QString pidFile = path(QStringLiteral("grandchild.pid"));
    const QString makeRan = path(QStringLiteral("make-ran"));
    // The second argument is what the tool does once its processes are started: it prints a word
    // and waits for them, so it is still running when the stop comes.
    const QByteArray tree = processTreeScript(shellQuoted(pidFile), "echo waiting\nwait\n");
    if (step == QLatin1String("cmake"))
        tool("cmake", tree);
    // Make leaves its mark before anything else and in both variants, so the file tells whether
    // the build ever got past cmake.
    tool("make", ": > '" + QFile::encodeName(makeRan) + "'\n" +
                     (step == QLatin1String("make") ? tree : QByteArray()));

    pid_t grandchild = 0;
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !readProcessTree(pidFile).isWritten())
            return false;
        grandchild = readProcessTree(pidFile).grandchild;
        // All three ways have to lead to the same stop, so the checks after the build do not
        // depend on which one was used.
        if (how == QLatin1String("button"))
            QTest::mouseClick(out.button, Qt::LeftButton);
        else if (how == QLatin1String("close"))
            out.dialog->close();
        else
            QTest::keyClick(out.dialog, Qt::Key_Escape);
        return true;
    });
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QVERIFY(grandchild > 0);
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(grandchild), 10000);
    QCOMPARE(out.lastLine(), QStringLiteral("⏹️ 编译已停止"));
    QCOMPARE(out.label->text(), QStringLiteral("⏹️ 编译 Debug 已停止"));
    QCOMPARE(out.label->styleSheet(), failureStyle);
    QCOMPARE(out.button->text(), QStringLiteral("❌ 关闭"));
    // A stop by closing leaves the dialog up, so its outcome can be read.
    QVERIFY(out.dialog->isVisible());
    const bool stoppedInCmake = step == QLatin1String("cmake");
    // Stopping cmake must end the build, not just the step: make may not have run and its heading
    // may not appear. When make was the one stopped, both must be there.
    QCOMPARE(QFileInfo::exists(makeRan), !stoppedInCmake);
    QCOMPARE(out.text().contains(QStringLiteral("🔨 正在编译 Debug...")), !stoppedInCmake);
    QVERIFY(!window->isBuilding());
    QTest::mouseClick(out.button, Qt::LeftButton);
    QVERIFY(!out.dialog->isVisible());
}

void TestLiveBuild::inputDuringABuildIsDiscarded()
{
    const QString makeLog = path(QStringLiteral("make.log"));
    // Appends one line with its arguments per run, so the log shows how often make was started and
    // for which build type.
    tool("make", "echo \"$*\" >> '" + QFile::encodeName(makeLog) + "'\necho make-started\n" +
                     waitForFileScript(go()) + linksTheProgram);
    QPushButton *release = MainWindowTester::button(*window, QStringLiteral("🚀 编译 Release"));
    QVERIFY(release);
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.text().contains(QStringLiteral("make-started")))
            return false;
        // Through the window system, as a user's click and keys arrive.
        QWindow *handle = window->windowHandle();
        // The click goes to the native window, which expects window coordinates, so the button's
        // centre is translated from its own.
        const QPoint centre = release->mapTo(window.get(), release->rect().center());
        QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::keyClick(handle, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(handle, Qt::Key_G, Qt::ControlModifier);
        return placeFile(go(), "");
    });
    MainWindowTester::compileDebug(*window);
    // Whatever was queued would run now.
    QTest::qWait(300);

    QCOMPARE(outputDialogs(*window).size(), 1);
    QCOMPARE(readFile(makeLog), QByteArray("-k debug\n"));
    QVERIFY(dialogs->seen().isEmpty());
    // The same button works once the build is over.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      release->mapTo(window.get(), release->rect().center()));
    // Its dialog has taken the place of the Debug one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(outputDialogs(*window).size(), 1);
    QCOMPARE(outputDialogs(*window).first()->windowTitle(), QStringLiteral("编译 Release"));
    // The log grew by exactly one line, so the discarded click did not come back as an additional
    // Release build.
    QCOMPARE(readFile(makeLog), QByteArray("-k debug\n-k release\n"));
}

void TestLiveBuild::compileKeysBuildTheirType_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("buildType");
    // The explicit conversion matters: a lone Qt::ControlModifier has the enumerator's type, while
    // the column holds the flags type. In the next row the | operator already yields flags.
    QTest::newRow("Ctrl+B") << Qt::KeyboardModifiers(Qt::ControlModifier) << "Debug";
    QTest::newRow("Ctrl+Shift+B") << (Qt::ControlModifier | Qt::ShiftModifier) << "Release";
}

// Typed through the window system, as a user's keys arrive.
void TestLiveBuild::compileKeysBuildTheirType()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, buildType);
    const QString makeLog = path(QStringLiteral("make.log"));
    tool("make", "echo \"$*\" >> '" + QFile::encodeName(makeLog) + "'\n" + linksTheProgram);
    QTest::keyClick(window->windowHandle(), Qt::Key_B, modifiers);
    // Both conditions are needed. The log appears while make is still running, so alone it would
    // be too early; and not building is also true before the key press has started anything.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(makeLog) && !window->isBuilding(), 30000);
    QCOMPARE(QString::fromUtf8(readFile(makeLog)),
             QStringLiteral("-k ") + buildType.toLower() + QLatin1Char('\n'));
    QCOMPARE(lastOutputDialog(*window).dialog->windowTitle(), QStringLiteral("编译 ") + buildType);
}

void TestLiveBuild::windowDoesNotCloseDuringABuild()
{
    tool("make", "echo make-started\n" + waitForFileScript(go()) + linksTheProgram);
    // Starts as the wrong answer, so that a probe that never got as far as closing the window
    // fails the test.
    bool closed = true;
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.text().contains(QStringLiteral("make-started")))
            return false;
        // close() returns false when the window refuses the close event, which is the result
        // wanted here.
        closed = window->close();
        return placeFile(go(), "");
    });
    MainWindowTester::compileDebug(*window);
    QVERIFY(!closed);
    QVERIFY(window->isVisible());
    QCOMPARE(lastOutputDialog(*window).lastLine(), QStringLiteral("✅ 编译成功！"));
}

void TestLiveBuild::nothingDeliveredDuringABuildStartsACommand()
{
    const QString makeLog = path(QStringLiteral("make.log"));
    tool("make", "echo \"$*\" >> '" + QFile::encodeName(makeLog) + "'\necho make-started\n" +
                     waitForFileScript(go()) + linksTheProgram);
    // A project file that a drop would open in place of the running one.
    const QString other = path(QStringLiteral("other.json"));
    QVERIFY(placeFile(other, "{\"projectName\": \"other\"}\n"));
    // Kept to compare identity later: opening another project could put a new configuration in
    // place of this one.
    ProjectConfig *const running = MainWindowTester::config(*window);
    // findChildren() would also reach buttons in dialogs that belong to the window, such as the
    // stop button, whose click would end the build. The window() comparison below leaves those
    // out.
    whileRunning([&] {
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.text().contains(QStringLiteral("make-started")))
            return false;
        // Every button of the window clicked by a queued call, as a signal
        // from elsewhere would arrive, then a drop sent straight to it.
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->window() == window.get())
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
        // Actions are triggered as well, since a command may be reachable by its shortcut without
        // having a button.
        for (QAction *action : window->actions())
            QMetaObject::invokeMethod(action, "trigger", Qt::QueuedConnection);
        // A drop event does not take ownership of its data. sendEvent() returns only after the
        // drop has been handled, so the data can be deleted right after it.
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(other)});
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        delete mime;
        // Let the queued calls arrive while make still runs.
        QTimer::singleShot(300, window.get(), [this] { placeFile(go(), ""); });
        // The probe is finished although make still waits: the timer set above creates the go file
        // 300 ms later.
        return true;
    });
    MainWindowTester::compileDebug(*window);
    QTest::qWait(300);

    QCOMPARE(outputDialogs(*window).size(), 1);
    QCOMPARE(readFile(makeLog), QByteArray("-k debug\n"));
    // Pointer and name are both checked: a loaded project could replace the configuration object
    // or overwrite the contents of the same one.
    QCOMPARE(MainWindowTester::config(*window), running);
    QCOMPARE(MainWindowTester::projectNameEdit(*window)->text(), QStringLiteral("live"));
    QVERIFY(dialogs->seen().isEmpty());
    QCOMPARE(lastOutputDialog(*window).lastLine(), QStringLiteral("✅ 编译成功！"));
}

void TestLiveBuild::quittingStopsTheBuildFirst()
{
    const QString pidFile = path(QStringLiteral("grandchild.pid"));
    tool("make", processTreeScript(shellQuoted(pidFile)));
    QSignalSpy ready(window.get(), &MainWindow::readyToQuit);
    pid_t grandchild = 0;
    // Remains -1 if the probe never asked to quit, which the comparison with 0 then reports.
    int readyWhileBuilding = -1;
    whileRunning([&] {
        if (!readProcessTree(pidFile).isWritten())
            return false;
        grandchild = readProcessTree(pidFile).grandchild;
        // The program is asked to end (SIGTERM): the build goes first.
        window->requestQuit();
        // Read directly after the request, while the build is still there to be stopped: the
        // signal must not have been sent yet.
        readyWhileBuilding = ready.count();
        return true;
    });
    MainWindowTester::compileDebug(*window);
    QCOMPARE(readyWhileBuilding, 0);
    QVERIFY(grandchild > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 10000);
    // Checked without waiting, unlike in the other stop tests: when the signal comes, the
    // processes must already be gone, as the program may exit on it.
    QVERIFY(processHasEnded(grandchild));
    QCOMPARE(lastOutputDialog(*window).lastLine(), QStringLiteral("⏹️ 编译已停止"));

    // With nothing running the program may go at once.
    window->requestQuit();
    // No wait here: without a build the signal is sent within the call itself.
    QCOMPARE(ready.count(), 2);
}

void TestLiveBuild::whatAToolLeftRunningEndsWithIt_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine");
    // With exit code 0 from cmake the build goes on to make and succeeds. In the next row it ends
    // at cmake, and the last line carries cmake's exit code.
    QTest::newRow("cmake, exit 0")
        << QStringLiteral("cmake") << 0 << QStringLiteral("✅ 编译成功！");
    QTest::newRow("cmake, exit 1")
        << QStringLiteral("cmake") << 1 << QStringLiteral("❌ CMake 配置失败，错误代码：1");
    QTest::newRow("make, exit 0") << QStringLiteral("make") << 0 << QStringLiteral("✅ 编译成功！");
    QTest::newRow("make, exit 2") << QStringLiteral("make") << 2
                                  << QStringLiteral("❌ 编译失败！错误代码：2");
}

// A tool that sends a job to the background and ends: the job goes with it.
void TestLiveBuild::whatAToolLeftRunningEndsWithIt()
{
    QFETCH(QString, step);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    const QString pidFile = path(QStringLiteral("tree.pid"));
    tool("make", linksTheProgram);
    // Must come after the plain make above: in the rows for make this replaces that script, and in
    // the rows for cmake it leaves it in place for the second step.
    tool(qPrintable(step),
         processTreeScript(shellQuoted(pidFile),
                           linksTheProgram + "exit " + QByteArray::number(exitCode) + "\n"));
    MainWindowTester::compileDebug(*window);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.lastLine(), lastLine);
    const pid_t grandchild = readProcessTree(pidFile).grandchild;
    // Makes sure an id was really recorded; without one the next check would say nothing about the
    // background job.
    QVERIFY(grandchild > 0);
    // Gone by the time the compile is over.
    QVERIFY(processHasEnded(grandchild));
}

void TestLiveBuild::floodingToolStillStops()
{
    // A make that prints as fast as it can and never ends.
    tool("make", "exec yes 'warning: a line of flood output that never ends'\n");
    QElapsedTimer clock;
    whileRunning([&] {
        // The stop comes once the flood has pushed the first lines out of the
        // view: on a slow machine the click could otherwise be heard before
        // there were that many lines.
        const OutputDialogView out = lastOutputDialog(*window);
        if (!out.dialog || !out.text().contains(QStringLiteral("flood output")) ||
            !out.view->document()->firstBlock().text().startsWith(
                QStringLiteral("⚠️ 输出过长")))
            return false;
        clock.start();
        QTest::mouseClick(out.button, Qt::LeftButton);
        return true;
    });
    MainWindowTester::compileDebug(*window);
    // A clock that was never started means the stop was never clicked. The -1 then fails the check
    // for elapsed >= 0 instead of passing as a quick stop.
    const qint64 elapsed = clock.isValid() ? clock.elapsed() : -1;

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.lastLine(), QStringLiteral("⏹️ 编译已停止"));
    // Bounded, not timed: a stop that is not heard under a flood runs on
    // until the test's own limit.
    QVERIFY2(elapsed >= 0 && elapsed < 60000, qPrintable(QString::number(elapsed)));
    const int blocks = out.view->document()->blockCount();
    // The view may run over its limit by a tenth plus 20 lines. If maxLines were 5000, for
    // example, up to 5000 + 500 + 20 = 5520 blocks would pass.
    QVERIFY2(blocks <= BuildOutputDialog::maxLines + BuildOutputDialog::maxLines / 10 + 20,
             qPrintable(QString::number(blocks)));
    // The notice about omitted lines must still be on top after the stop, so a reader can tell
    // that the beginning is missing.
    QVERIFY2(
        out.view->document()->firstBlock().text().startsWith(QStringLiteral("⚠️ 输出过长")),
        qPrintable(out.view->document()->firstBlock().text()));
}

void TestLiveBuild::lineWithoutEndStillStops_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::newRow("1 MB") << 1;
    QTest::newRow("50 MB") << 50;
}

// Output without a line feed, as a progress bar that never ends its line or
// a dumped binary: the view shows it in pieces, so the stop button is heard
// at once whatever has arrived, and the view holds its bounded end.
void TestLiveBuild::lineWithoutEndStillStops()
{
    QFETCH(int, megabytes);
    const QString printed = path(QStringLiteral("printed"));
    // The zero bytes become the letter x, with no line feed among them. The file is created only
    // when all of it has been written out, and the sleep keeps make running so that there is still
    // something to stop.
    tool("make", "head -c " + QByteArray::number(megabytes * 1000 * 1000) +
                     " /dev/zero | tr '\\0' x\n: > '" + QFile::encodeName(printed) +
                     "'\nexec sleep 60\n");
    QElapsedTimer clock;
    whileRunning(
        [&] {
            const OutputDialogView out = lastOutputDialog(*window);
            // Waits for 100000 characters in the view itself, so the stop is tried on a dialog
            // that already holds a long line.
            if (!out.dialog || out.view->document()->characterCount() < 100000)
                return false;
            // All of a megabyte, while 50 are still coming.
            if (megabytes == 1 && !QFileInfo::exists(printed))
                return false;
            clock.start();
            QTest::mouseClick(out.button, Qt::LeftButton);
            return true;
        },
        60000);
    MainWindowTester::compileDebug(*window);
    const qint64 elapsed = clock.isValid() ? clock.elapsed() : -1;
    qInfo("%d MB on one line: the stop was acted on after %lld ms", megabytes, elapsed);

    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.lastLine(), QStringLiteral("⏹️ 编译已停止"));
    // Bounded, not timed: a stop that is not heard runs on until make's sleep
    // ends.
    QVERIFY2(elapsed >= 0 && elapsed < 20000, qPrintable(QString::number(elapsed)));
    const QTextDocument *document = out.view->document();
    int longest = 0;
    // A block's length includes its separator, hence the 1 taken off. For an empty line length()
    // is 1 and the result 0.
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    // Equality, not just a limit: a long line has to be cut into pieces that are filled up, so at
    // least one piece has exactly the greatest length.
    QCOMPARE(longest, BuildOutputDialog::maxShownLineChars);
    // The limit on characters matters separately from the one on lines, as output like this has
    // few line ends. It allows a tenth more, plus 100000.
    QVERIFY2(document->characterCount() <=
                 BuildOutputDialog::maxChars + BuildOutputDialog::maxChars / 10 + 100000,
             qPrintable(QString::number(document->characterCount())));
}

// The problems are found in the lines as the tool wrote them, and a click on
// one selects its line in the view, whatever stands in more than one line of
// the view above it.
void TestLiveBuild::problemAfterALongLineIsFound_data()
{
    QTest::addColumn<QByteArray>("before"); // make's commands before the error line
    // Two long lines, each ended by an echo. The error is then make's third line but stands
    // further down in the view, where the long lines take up several blocks.
    QTest::newRow("long lines in pieces")
        << QByteArray("head -c 20000 /dev/zero | tr '\\0' x\necho\nhead -c 9000 /dev/zero | tr "
                      "'\\0' y\necho\n");
    // The first printf writes a single line that is restarted twice by carriage returns; %% gives
    // one percent sign. The second ends its line with a carriage return and a line feed, which
    // must not upset the count either.
    QTest::newRow("progress shown anew after carriage returns")
        << QByteArray("printf ' 10%%\\r 50%%\\r100%%\\n'\nprintf 'step\\r\\n'\n");
}

void TestLiveBuild::problemAfterALongLineIsFound()
{
    QFETCH(QByteArray, before);
    tool("make", before + "echo 'src/main.c:3:5: error: boom'\nexit 2\n");
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    // F8 goes to the problem and selects its line. Only one error is printed, so a position
    // counted in tool lines instead of view blocks would select some other text.
    QTest::keyClick(out.view, Qt::Key_F8);
    QCOMPARE(out.view->textCursor().selectedText(), QStringLiteral("src/main.c:3:5: error: boom"));
}

void TestLiveBuild::hugeConfigureOutputIsCut()
{
    // Here cmake floods the view rather than make, so the limit has to hold for the configure step
    // and the build must still go on to succeed.
    tool("cmake", "i=0; while [ $i -lt 60000 ]; do echo \"cmake line $i\"; i=$((i+1)); done\n");
    tool("make", linksTheProgram);
    MainWindowTester::compileDebug(*window);
    const OutputDialogView out = lastOutputDialog(*window);
    QVERIFY(out.dialog);
    QCOMPARE(out.lastLine(), QStringLiteral("✅ 编译成功！"));
    const QString text = out.text();
    QVERIFY(text.contains(QStringLiteral("cmake line 59999\n")));
    QVERIFY(!text.contains(QStringLiteral("cmake line 100\n")));
    QVERIFY(text.contains(QStringLiteral("⚠️ 输出过长，已省略前面的 ")));
    // Allows 2100 blocks above maxLines, which leaves room for an overrun between two cuts and for
    // the lines of the compile step.
    QVERIFY(out.view->document()->blockCount() <= BuildOutputDialog::maxLines + 2100);
}

// Supplies main() with the application object that widgets need, and runs the private slots as
// tests. The moc output is included below because the Q_OBJECT class is defined in a source file,
// not in a header.
QTEST_MAIN(TestLiveBuild)
#include "test_livebuild.moc"
