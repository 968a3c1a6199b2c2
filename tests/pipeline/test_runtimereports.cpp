// What a running program reports about itself becomes problems at the
// project's own lines: UBSan's runtime errors, AddressSanitizer's and
// LeakSanitizer's reports, failed assertions. Recorded reports, and the
// reports of real sanitized programs.
#include "core/pipeline/problemmodel.h"
#include "core/pipeline/runsession.h"
#include "core/pipeline/runtimereportparser.h"

#include "environment.h"
#include "runprograms.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// clang-format off
const char heapOverflowReport[] =
    "=================================================================\n"
    "==29587==ERROR: AddressSanitizer: heap-buffer-overflow on address 0x602000000014 at pc 0x55f73f8d71db bp 0x7ffcf3f2d8a0 sp 0x7ffcf3f2d898\n"
    "WRITE of size 1 at 0x602000000014 thread T0\n"
    "    #0 0x55f73f8d71da in store /proj/src/buffer.c:6:17\n"
    "    #1 0x55f73f8d71ff in main /proj/main.c:12\n"
    "    #2 0x7f7d79645249 in __libc_start_call_main ../sysdeps/nptl/libc_start_call_main.h:58\n"
    "    #3 0x55f73f8d70b0 in _start (/proj/build/app+0x10b0)\n"
    "\n"
    "0x602000000014 is located 0 bytes to the right of 4-byte region [0x602000000010,0x602000000014)\n"
    "allocated by thread T0 here:\n"
    "    #0 0x7f7d798b89cf in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69\n"
    "    #1 0x55f73f8d7191 in main /proj/main.c:10\n"
    "\n"
    "SUMMARY: AddressSanitizer: heap-buffer-overflow /proj/src/buffer.c:6 in store\n"
    "Shadow bytes around the buggy address:\n"
    "  0x0c047fff7fb0: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
    "==29587==ABORTING\n";

// The first frames are the library's: the report stands at the project's.
const char useAfterFreeInLibrary[] =
    "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020 at pc 0x1 bp 0x2 sp 0x3\n"
    "READ of size 1 at 0x6020 thread T0\n"
    "    #0 0x7f00 in __interceptor_strlen ../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:387\n"
    "    #1 0x7f01 in puts /usr/include/stdio.h:10\n"
    "    #2 0x5501 in show /proj/show.c:4\n"
    "SUMMARY: AddressSanitizer: heap-use-after-free in __interceptor_strlen\n";

// A project folder with spaces, as ASan prints it.
const char spacedPathReport[] =
    "==8==ERROR: AddressSanitizer: stack-buffer-overflow on address 0x7f at pc 0x1 bp 0x2 sp 0x3\n"
    "    #0 0x5501 in fill /home/u/my project/src/fill.c:8:5\n"
    "SUMMARY: AddressSanitizer: stack-buffer-overflow /home/u/my project/src/fill.c:8:5 in fill\n";

const char leakReport[] =
    "=================================================================\n"
    "==29594==ERROR: LeakSanitizer: detected memory leaks\n"
    "\n"
    "Direct leak of 20 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f8c9c8b89cf in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69\n"
    "    #1 0x55a5a6631180 in keep /proj/leak.c:3\n"
    "    #2 0x55a5a66311b9 in main /proj/leak.c:7\n"
    "\n"
    "Indirect leak of 10 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x7f8c9c8b89cf in __interceptor_malloc ../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69\n"
    "    #1 0x55a5a66311af in main /proj/leak.c:6\n"
    "\n"
    "SUMMARY: AddressSanitizer: 30 byte(s) leaked in 2 allocation(s).\n";

// Two runtime errors with program output around them. The first has a trace, which "done" must
// end; the second has none and names its file by a relative path, so the project folder has to be
// put in front of it.
const char undefinedWithTrace[] =
    "512\n"
    "/proj/sh.c:5:21: runtime error: shift exponent 41 is too large for 32-bit type 'int'\n"
    "    #0 0x5634c201d1d0 in main /proj/sh.c:5\n"
    "    #1 0x7feba2045249 in __libc_start_call_main ../sysdeps/nptl/libc_start_call_main.h:58\n"
    "done\n"
    "lib/math.c:9:3: runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'\n";

// Both forms of a failed assertion: with program and function names around the place, and with the
// bare place in front.
const char failedAssertion[] =
    "app: /proj/main.c:7: check: Assertion `n > 0' failed.\n"
    "/proj/other.c:3: Assertion `ok' failed.\n";

// Program output that looks a little like a report, and is not.
const char ordinaryOutput[] =
    "main.c:3: note: this is the program talking\n"
    "ERROR: something the program itself says\n"
    "    #1 0x55 in main /proj/main.c:4\n"
    "Assertion failed somewhere\n";
// clang-format on

// A problem as one line: place, message, then its children's places.
QString shown(const Problem &problem)
{
    // A place without a file becomes "-", which keeps frames known just by module and offset
    // visible in the comparison. A frame without a column shows 0, so "/proj/main.c:12" turns into
    // "/proj/main.c:12:0".
    const auto place = [](const ProblemPlace &where) {
        return where.file.isEmpty() ? QStringLiteral("-")
                                    : where.file + QLatin1Char(':') + QString::number(where.line) +
                                          QLatin1Char(':') + QString::number(where.column);
    };
    // Joining place, message and children into one string lets a single QCOMPARE cover them
    // together, and a failure prints the whole problem. A child reads " | #1
    // main@/proj/main.c:12:0", with its own place after the "@".
    QString line = place(problem.place) + QLatin1Char(' ') + problem.message;
    for (const ProblemDetail &child : problem.children)
        line += QStringLiteral(" | ") + child.message + QLatin1Char('@') + place(child.place);
    return line;
}

} // namespace

// The recorded half feeds fixed text straight to the parser, so it covers report shapes without
// needing a compiler. The other half compiles and runs programs and reads the problems from a
// RunSession, which ties the recorded shapes to what the installed toolchain really prints.
class TestRuntimeReports : public QObject
{
    Q_OBJECT

private slots:
    void recordedReports_data();
    void recordedReports();
    void reportInPieces();
    void reportCutOffByTheEnd();

    void realSanitizedPrograms_data();
    void realSanitizedPrograms();
};

void TestRuntimeReports::recordedReports_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QVector<qint64>>("outputLines");
    // clang-format off
    QTest::newRow("heap overflow") << QByteArray(heapOverflowReport) << QStringList{
        "/proj/src/buffer.c:6:17 AddressSanitizer: heap-buffer-overflow on address 0x602000000014"
        " | #1 main@/proj/main.c:12:0"
        " | #2 __libc_start_call_main@../sysdeps/nptl/libc_start_call_main.h:58:0"
        " | #3 _start (/proj/build/app+0x10b0)@-"
        " | #0 __interceptor_malloc（allocated by thread T0 here）@../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69:0"
        " | #1 main（allocated by thread T0 here）@/proj/main.c:10:0"} << QVector<qint64>{1};
    // Frames #0 and #1 lie outside /proj, so the problem takes its place from #2. That frame is
    // then left out of the children, while the two passed over stay there with their own numbers.
    QTest::newRow("first frame in the project") << QByteArray(useAfterFreeInLibrary) << QStringList{
        "/proj/show.c:4:0 AddressSanitizer: heap-use-after-free on address 0x6020"
        " | #0 __interceptor_strlen@../../../../src/libsanitizer/sanitizer_common/sanitizer_common_interceptors.inc:387:0"
        " | #1 puts@/usr/include/stdio.h:10:0"} << QVector<qint64>{0};
    // The file lies outside /proj, yet its frame still gives the problem its place: a report with
    // no frame in the project must not lose its position. The space in "my project" must not cut
    // the path short either.
    QTest::newRow("spaces in the path") << QByteArray(spacedPathReport) << QStringList{
        "/home/u/my project/src/fill.c:8:5 AddressSanitizer: stack-buffer-overflow on address 0x7f"} << QVector<qint64>{0};
    QTest::newRow("leaks, one problem each") << QByteArray(leakReport) << QStringList{
        "/proj/leak.c:3:0 LeakSanitizer: Direct leak of 20 byte(s) in 1 object(s)"
        " | #0 __interceptor_malloc@../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69:0"
        " | #2 main@/proj/leak.c:7:0",
        "/proj/leak.c:6:0 LeakSanitizer: Indirect leak of 10 byte(s) in 1 object(s)"
        " | #0 __interceptor_malloc@../../../../src/libsanitizer/asan/asan_malloc_linux.cpp:69:0"} << QVector<qint64>{3, 8};
    // Here the place comes from the error line itself, which also has the column. Frame #0
    // therefore stays a child although it lies in the project. In the second error lib/math.c is
    // expected as /proj/lib/math.c.
    QTest::newRow("undefined behaviour") << QByteArray(undefinedWithTrace) << QStringList{
        "/proj/sh.c:5:21 runtime error: shift exponent 41 is too large for 32-bit type 'int'"
        " | #0 main@/proj/sh.c:5:0"
        " | #1 __libc_start_call_main@../sysdeps/nptl/libc_start_call_main.h:58:0",
        "/proj/lib/math.c:9:3 runtime error: signed integer overflow: 2147483647 + 1 cannot be represented in type 'int'"} << QVector<qint64>{1, 5};
    // The program name "app: " is dropped from the message, but the function name "check: " is
    // kept. The second line has neither, so its message starts at "Assertion".
    QTest::newRow("failed assertions") << QByteArray(failedAssertion) << QStringList{
        "/proj/main.c:7:0 check: Assertion `n > 0' failed.",
        "/proj/other.c:3:0 Assertion `ok' failed."} << QVector<qint64>{0, 1};
    // Nothing may be found: the frame line has no report open before it, "ERROR:" lacks the
    // "==pid==" mark, and the other lines name no runtime error or failed expression.
    QTest::newRow("ordinary output") << QByteArray(ordinaryOutput) << QStringList{} << QVector<qint64>{};
    // clang-format on
}

void TestRuntimeReports::recordedReports()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, problems);
    QFETCH(QVector<qint64>, outputLines);
    // The project folder decides which frames count as the project's own and is the base for
    // relative paths, so it has to match the /proj of the recorded texts.
    RuntimeReportParser parser(QStringLiteral("/proj"));
    parser.feed(QString::fromUtf8(output));
    // The end of the output must be announced before the problems are read, since a report still
    // open at that point is listed only then; reportCutOffByTheEnd shows this.
    parser.finish();
    QStringList found;
    QVector<qint64> lines;
    for (const Problem &problem : parser.problems()) {
        found.append(shown(problem));
        lines.append(problem.outputLine);
        QCOMPARE(problem.severity, Problem::Severity::Error);
        QCOMPARE(problem.origin, Problem::Origin::Program);
    }
    // Texts and line numbers are gathered first and compared as whole lists, so a missing or
    // additional problem shows up together with its neighbours.
    QCOMPARE(found, problems);
    QCOMPARE(lines, outputLines);
    // Since the loop has found each problem to be an error, the error count must equal the number
    // of expected rows, 0 for ordinary output.
    QCOMPARE(parser.errorCount(), qint64(problems.size()));
}

// Output arrives in pieces that cut lines anywhere: the same problems.
void TestRuntimeReports::reportInPieces()
{
    // The two texts follow each other directly, so the second header also has to start a new
    // report after the first one. The sum is three problems: one overflow and two leaks.
    const QString text = QString::fromUtf8(heapOverflowReport) + QString::fromUtf8(leakReport);
    RuntimeReportParser whole(QStringLiteral("/proj"));
    whole.feed(text);
    whole.finish();
    RuntimeReportParser pieces(QStringLiteral("/proj"));
    QVector<int> changed;
    // Seven characters are shorter than most report lines, so headers, paths and numbers get cut
    // at changing positions. mid() shortens the last piece by itself when fewer than seven are
    // left.
    for (int i = 0; i < text.size(); i += 7) {
        pieces.feed(text.mid(i, 7));
        changed += pieces.takeChanged();
    }
    pieces.finish();
    changed += pieces.takeChanged();
    QCOMPARE(pieces.problems().size(), 3);
    // The indexes are collected after each piece and once more after finish(). Exactly 0, 1, 2
    // means that no problem was announced twice while its report was still growing, and none was
    // left out.
    QCOMPARE(changed, (QVector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(shown(pieces.problems().at(i)), shown(whole.problems().at(i)));
    // Equal counts show that a piece without a line break is not taken for a line of its own.
    QCOMPARE(pieces.lineCount(), whole.lineCount());
}

// A program killed in the middle of its report still lists it.
void TestRuntimeReports::reportCutOffByTheEnd()
{
    RuntimeReportParser parser(QStringLiteral("/proj"));
    // The frame line has no line break at its end, so both the line and the report are still open
    // when the text stops.
    parser.feed(QStringLiteral("==1==ERROR: AddressSanitizer: stack-overflow on address 0x1\n"
                               "    #0 0x55 in recurse /proj/deep.c:2"));
    // An unfinished report is not listed yet, as later frames could still change its place and
    // children. finish() closes it, and the same frame then gives the place.
    QVERIFY(parser.problems().isEmpty());
    parser.finish();
    QCOMPARE(parser.problems().size(), 1);
    QCOMPARE(shown(parser.problems().first()),
             QStringLiteral("/proj/deep.c:2:0 AddressSanitizer: stack-overflow on address 0x1"));
}

void TestRuntimeReports::realSanitizedPrograms_data()
{
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("flag");
    // Line of the program's source where the problem must stand; it has to follow when one of the
    // source texts is edited.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("address") << QByteArray(heapOverflowSource)
                             << QStringLiteral("-fsanitize=address") << 6
                             << QStringLiteral("AddressSanitizer: heap-buffer-overflow");
    QTest::newRow("undefined") << QByteArray(shiftTooFarSource)
                               << QStringLiteral("-fsanitize=undefined") << 5
                               << QStringLiteral("runtime error: shift exponent");
    // The empty flag means a build without a sanitizer. The expected message starts with the
    // function "main", without the program name the C library prints first.
    QTest::newRow("assert") << QByteArray(failedAssertSource) << QString() << 5
                            << QStringLiteral("main: Assertion `argc > 5' failed.");
}

void TestRuntimeReports::realSanitizedPrograms()
{
    QFETCH(QByteArray, source);
    QFETCH(QString, flag);
    QFETCH(int, line);
    QFETCH(QString, message);
    ScopedEnvironment environment;
    clearSanitizerSettings(environment);
    QTemporaryDir project;
    QVERIFY(project.isValid());
    const QString program = project.filePath(QStringLiteral("app"));
    // Success is an empty text, so when compiling fails the comparison prints what compileProgram
    // returned instead of a bare false.
    QCOMPARE(compileProgram(program, source, flag.isEmpty() ? QStringList() : QStringList{flag}),
             QString());

    // The session finds them in what it captures, as the window shows them.
    RunSession session;
    // The spy is connected before start() so that the signal cannot be missed. wait() needs a
    // signal that arrives while it runs the event loop, for at most 60 seconds.
    QSignalSpy finished(&session, &RunSession::finished);
    session.start({program, {}, {}, project.path(), project.path()});
    QVERIFY(finished.wait(60000));
    // A copy held by this function; the reference to its first element below stays valid whatever
    // the session does with its own list.
    const QVector<Problem> problems = session.problems()->problems();
    QCOMPARE(problems.size(), 1);
    QCOMPARE(session.problems()->errorCount(), 1);
    const Problem &problem = problems.first();
    // The source is expected beside the program under the program's name, so "app" is reported at
    // "app.c" in the temporary folder.
    QCOMPARE(problem.place.file, program + QStringLiteral(".c"));
    QCOMPARE(problem.place.line, line);
    // Only the beginning is compared, because the rest can hold values that change between runs,
    // such as the address of an overflow.
    QVERIFY2(problem.message.startsWith(message), qPrintable(problem.message));
}

// The session's signals need an event loop but no window, so a main without a GUI is enough and
// the test runs without a display.
QTEST_GUILESS_MAIN(TestRuntimeReports)
#include "test_runtimereports.moc"
