// The problems of a build found in what real tools print: recordings of
// gcc-11, gcc-12, clang-14, clang-16, the GNU linker and lld, cmake and an
// unsynchronised make -j8 (tests/data/diagnostics, made by its record.sh),
// each against the list it must give; then the rules that no recording
// shows on its own.
#include "core/pipeline/problembudget.h"
#include "core/pipeline/problemparser.h"
#include "core/pipeline/terminalcodes.h"
#include "files.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace testsupport;

namespace {

// Where the recordings were made.
const QString demo = QStringLiteral("/tmp/tarnwick-demo");

// No default case, so a compiler that checks switches over enums can point here when a severity is
// added. Note leaves the switch and shares the final return, which also gives the function a value
// for a number outside the enum.
QString severityName(Problem::Severity severity)
{
    switch (severity) {
    case Problem::Severity::Error:
        return QStringLiteral("error");
    case Problem::Severity::Warning:
        return QStringLiteral("warning");
    case Problem::Severity::Note:
        break;
    }
    return QStringLiteral("note");
}

// Puts "-" where a problem has no place, so that the column in the dump is not left blank. The
// rows of failedBuildNeverListsNoError_data() spell it out, as in "error - @-1 | the reason".
QString placeText(const ProblemPlace &place, const QString &projectDirectory)
{
    const QString text = problemPlaceText(place, projectDirectory);
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// One problem a line, its children under it, then the counts: a readable
// list that a mismatch shows as a diff.
QString dump(const ProblemParser &parser, const QString &projectDirectory = demo)
{
    QString text;
    for (const Problem &problem : parser.problems()) {
        text += severityName(problem.severity) + QLatin1Char(' ') +
                placeText(problem.place, projectDirectory) + QStringLiteral(" @") +
                QString::number(problem.outputLine) + QStringLiteral(" | ") + problem.message;
        // Only the size of the excerpt is written, so an expected list notices a lost or added
        // excerpt line but not a changed one. Tests that care about the text look at excerpt
        // themselves.
        if (!problem.excerpt.isEmpty())
            text += QStringLiteral(" [+") + QString::number(problem.excerpt.size()) +
                    QStringLiteral(" lines]");
        text += QLatin1Char('\n');
        for (const ProblemDetail &child : problem.children)
            text += QStringLiteral("    ") + placeText(child.place, projectDirectory) +
                    QStringLiteral(" @") + QString::number(child.outputLine) +
                    QStringLiteral(" | ") + child.message + QLatin1Char('\n');
    }
    // These are the parser's own counters, not the rows above added up, and the two differ once
    // problems are dropped. The line comes last, even for an empty list, and
    // failedBuildNeverListsNoError() cuts the dump at it.
    text += QStringLiteral("counts: ") + QString::number(parser.errorCount()) +
            QStringLiteral(" errors, ") + QString::number(parser.warningCount()) +
            QStringLiteral(" warnings\n");
    return text;
}

// Runs one output through a fresh parser and returns its dump. The piece size must be above 0,
// because the loop steps by it.
QString parsed(const QString &output, const QString &toolDirectory, bool failed, int pieceSize)
{
    ProblemParser parser(demo, toolDirectory);
    // mid() gives what is left when less than a full piece remains: 10 characters in pieces of 7
    // arrive as 7 and 3. Empty output feeds nothing, yet finish() still runs.
    for (int i = 0; i < output.size(); i += pieceSize)
        parser.feed(output.mid(i, pieceSize));
    // finish() ends the last line and settles whether a failure still needs an error in the list.
    // The text is the build's own reason, listed when the output gives no better one.
    parser.finish(failed, QStringLiteral("编译失败！错误代码：2"));
    return dump(parser);
}

QString parsedWhole(const QString &output, const QString &toolDirectory = demo, bool failed = false)
{
    // One piece as long as the output, and at least 1 to keep the step in parsed() positive.
    return parsed(output, toolDirectory, failed, qMax(1, output.size()));
}

QString diagnosticsData(const QString &name)
{
    // The folder has to be defined by the build as a string literal, since QStringLiteral cannot
    // take a value known only at run time.
    return QStringLiteral(TARNWICK_TEST_DATA_DIR) + QStringLiteral("/diagnostics/") + name;
}

QString recording(const QString &name)
{
    // The recordings hold typographic quotes and Chinese text, so they are decoded as UTF-8.
    // Callers that need a recording to exist check for an empty result themselves.
    return QString::fromUtf8(readFile(diagnosticsData(name)));
}

// Each name serves both as the folder of the recordings and as the program that the live test
// starts, so an entry has to be right for both.
const char *const compilers[] = {"gcc-11", "gcc-12", "clang-14", "clang-16"};
// Each kind names a .txt and a .expected file in a compiler's folder, and is the key of the first
// column in compiles.txt. A new kind needs recordings for every compiler above and for
// gcc-12-zh_CN, because the tables cross the lists.
const char *const compileKinds[] = {"errors", "warnings", "link", "driver", "colour"};

// Warnings alone let the compile succeed.
bool compileFails(const QString &kind)
{
    // The result goes to finish(). Were the warnings kind passed as failed, the parser would add
    // an error to explain the failure, and the list would no longer match.
    return kind != QLatin1String("warnings");
}

// The compiler's arguments for each command of a recording, as record.sh
// runs them.
QList<QStringList> compileCommands(const QString &kind)
{
    // A line holds the kind, a tab and the arguments: "errors", tab, "-c src/a.c" gives {"-c",
    // "src/a.c"}. The arguments are split at single spaces, so none can contain a space, and two
    // spaces in a row would make an empty argument. A kind without a line gives an empty list,
    // which the live test catches by its empty output.
    QList<QStringList> commands;
    const QStringList lines = recording(QStringLiteral("compiles.txt")).split(QLatin1Char('\n'));
    for (const QString &line : lines)
        if (line.section(QLatin1Char('\t'), 0, 0) == kind)
            commands << line.section(QLatin1Char('\t'), 1).split(QLatin1Char(' '));
    return commands;
}

// A zh_CN.UTF-8 locale made once in a folder of its own, as record.sh makes
// it, the system's locales left alone; empty when it cannot be made or gcc
// has no Chinese to speak.
QString chineseLocale()
{
    // Static, so that the folder lasts until the program ends: the compilers of later rows still
    // read the locale from it.
    static QTemporaryDir folder;
    // The lambda runs on the first call and its result is kept, failure included, so localedef is
    // started at most once however many rows ask.
    static const bool made = [] {
        // Without gcc's translation the locale would work and gcc would still print English, which
        // cannot match the Chinese recordings. That case is therefore treated like a missing
        // locale.
        if (!folder.isValid() ||
            !QFileInfo::exists(QStringLiteral("/usr/share/locale/zh_CN/LC_MESSAGES/gcc-12.mo")))
            return false;
        QProcess localedef;
        // The output name contains slashes, which makes localedef write a folder at that path
        // instead of adding to the system's locale archive.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("zh_CN"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), folder.filePath(QStringLiteral("zh_CN.UTF-8"))});
        // waitForFinished() is false when localedef could not be started or took over a minute.
        // The exit status is checked before the exit code, because the code means nothing after a
        // crash.
        return localedef.waitForFinished(60000) && localedef.exitStatus() == QProcess::NormalExit &&
               localedef.exitCode() == 0;
    }();
    return made ? folder.path() : QString();
}

// The names of the compiler's temporary object files change with every run.
QString withoutTemporaryObjects(QString text)
{
    // The match runs from "/tmp/" up to a ".o" without crossing a space or a colon, so
    // "/tmp/cc4jmVhz.o: in function" becomes "TEMPORARY.o: in function". The live test applies it
    // to both lists, since the recorded one holds such a random name too.
    static const QRegularExpression object(QStringLiteral("/tmp/[^ :]+\\.o"));
    return text.replace(object, QStringLiteral("TEMPORARY.o"));
}

} // namespace

// Qt Test finds the private slots by name: for a slot x it first calls x_data, if there is one, to
// fill the table, then runs x once for each row. The pairs must keep matching names, or a test
// runs without its data. Each test builds its own parsers, so the order of the tests does not
// matter.
class TestProblemParser : public QObject
{
    Q_OBJECT

private slots:
    void recordedOutput_data();
    void recordedOutput();
    void liveCompilersPrintWhatWasRecorded_data();
    void liveCompilersPrintWhatWasRecorded();
    void colourCodesChangeNothing_data();
    void colourCodesChangeNothing();

    void terminalCodesRemoved_data();
    void terminalCodesRemoved();
    void terminalCodesCutBetweenPieces();
    void places_data();
    void places();
    void notProblems_data();
    void notProblems();
    void relativePathsFollowMake();
    void linkerPlacesFromCMakeObjects_data();
    void linkerPlacesFromCMakeObjects();
    void cmakeModuleErrorsPlacedInTheProject_data();
    void cmakeModuleErrorsPlacedInTheProject();
    void lineZeroIsStillAPlace();
    void cmakePathsResolveAgainstTheProject();
    void notesFindTheirProblemAcrossParallelCompiles();
    void failedBuildNeverListsNoError_data();
    void failedBuildNeverListsNoError();
    void keepsTheFirstProblemsAndCountsTheRest();
    void aLineWithoutEndCostsLittle();
    void floodStaysWithinItsBudget_data();
    void floodStaysWithinItsBudget();
    void changesAreReported();
    void countsText();
};

void TestProblemParser::recordedOutput_data()
{
    // The types of the columns must match what the rows stream in and what QFETCH asks for; Qt
    // Test checks this at run time, not when compiling.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("toolDirectory");
    QTest::addColumn<bool>("failed");
    // Relative paths are resolved against the tool's folder. The compilers were run in the project
    // folder itself, cmake and make for its build folder, so the rows below differ in this column.
    const QString build = demo + QStringLiteral("/build");
    for (const char *compiler : compilers) {
        for (const char *kind : compileKinds) {
            const QString name = QLatin1String(compiler) + QLatin1Char('/') + QLatin1String(kind);
            // The row is named like its recording, so a failing row leads straight to the pair of
            // files to look at.
            QTest::newRow(qPrintable(name)) << name << demo << compileFails(QLatin1String(kind));
        }
    }
    // A Chinese desktop: gcc, ld and make in Chinese.
    for (const char *kind : compileKinds) {
        const QString name = QStringLiteral("gcc-12-zh_CN/") + QLatin1String(kind);
        QTest::newRow(qPrintable(name)) << name << demo << compileFails(QLatin1String(kind));
    }
    // Marked as a success, so that finish() adds no error of its own and the list holds just what
    // the recording gives.
    QTest::newRow("gcc-12-zh_CN/scopes") << "gcc-12-zh_CN/scopes" << demo << false;
    QTest::newRow("gcc-12/errors-c-locale") << "gcc-12/errors-c-locale" << demo << true;
    QTest::newRow("gcc-12/cc1") << "gcc-12/cc1" << demo << true;
    QTest::newRow("clang-14/link-lld") << "clang-14/link-lld" << demo << true;
    QTest::newRow("cmake/configure") << "cmake/configure" << build << true;
    QTest::newRow("cmake/missing-source") << "cmake/missing-source" << build << true;
    QTest::newRow("cmake/module-error") << "cmake/module-error" << build << true;
    QTest::newRow("make/jobs") << "make/jobs" << build << true;
    QTest::newRow("make/jobs-zh_CN") << "make/jobs-zh_CN" << build << true;
    QTest::newRow("make/bare-failure") << "make/bare-failure" << build << true;
    QTest::newRow("make/release-link") << "make/release-link" << build << true;
    QTest::newRow("make/release-link-lld") << "make/release-link-lld" << build << true;
}

// The whole output at once and in pieces of a few characters, as a pipe
// delivers it, give the same list, and that list is the expected one.
void TestProblemParser::recordedOutput()
{
    QFETCH(QString, name);
    QFETCH(QString, toolDirectory);
    QFETCH(bool, failed);
    const QString output = recording(name + QStringLiteral(".txt"));
    // Without this check a missing recording would surface as a confusing difference between two
    // lists.
    QVERIFY2(!output.isEmpty(), qPrintable(name));
    const QString whole = parsedWhole(output, toolDirectory, failed);
    const QString expected = recording(name + QStringLiteral(".expected"));
    // With the variable set, the test writes the list it got over the expected one in the test
    // data. The old list was read just before and is still what the next line compares with, so a
    // changed row fails in the run that writes it and passes in the following one. Read the
    // difference before keeping it.
    if (qEnvironmentVariableIsSet("TARNWICK_WRITE_EXPECTED"))
        writeFile(diagnosticsData(name + QStringLiteral(".expected")), whole.toUtf8());
    QCOMPARE(whole, expected);
    // Size 1 cuts within each line end, path and colour code; 7 and 64 cut at shifting places,
    // sometimes with several lines in a piece. The comparison is with the list of the whole
    // output, so a failure here points to state lost between two feed() calls and not to a wrong
    // rule.
    for (int pieceSize : {1, 7, 64})
        QCOMPARE(parsed(output, toolDirectory, failed, pieceSize), whole);
}

void TestProblemParser::liveCompilersPrintWhatWasRecorded_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("recordings"); // the folder of the recordings
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("chinese");
    // In English the folder of the recordings bears the compiler's name, so the name is given
    // twice.
    for (const char *compiler : compilers)
        for (const char *kind : compileKinds)
            QTest::newRow(
                qPrintable(QLatin1String(compiler) + QLatin1Char('/') + QLatin1String(kind)))
                << QString::fromLatin1(compiler) << QString::fromLatin1(compiler)
                << QString::fromLatin1(kind) << false;
    // Here the two part: the program is gcc-12, its recordings are in gcc-12-zh_CN, and the last
    // column asks for the Chinese locale.
    for (const char *kind : compileKinds)
        QTest::newRow(qPrintable(QStringLiteral("gcc-12-zh_CN/") + QLatin1String(kind)))
            << QStringLiteral("gcc-12") << QStringLiteral("gcc-12-zh_CN")
            << QString::fromLatin1(kind) << true;
}

// The installed compilers, run again on the same sources in a folder of
// their own, give the lists of the recordings: what the table holds is what
// Debian's compilers print, and a changed compiler shows here first.
void TestProblemParser::liveCompilersPrintWhatWasRecorded()
{
    QFETCH(QString, compiler);
    QFETCH(QString, recordings);
    QFETCH(QString, kind);
    QFETCH(bool, chinese);
    // On a developer's machine a missing compiler or locale skips the row. In CI it is a failure,
    // because a skipped row there would hide that the recordings are no longer checked against
    // real compilers.
    const bool inCi = qEnvironmentVariable("CI") == QStringLiteral("true");
    if (QStandardPaths::findExecutable(compiler).isEmpty()) {
        if (inCi)
            QFAIL(qPrintable(compiler + QStringLiteral(" is missing: scripts/test installs it")));
        QSKIP("the compiler is not installed");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so the language of the user's desktop
    // does not reach the messages.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // GCC_COLORS can change gcc's colours or turn them off, and the colour kind has to run with
    // gcc's defaults.
    environment.remove(QStringLiteral("GCC_COLORS"));
    if (chinese) {
        const QString locales = chineseLocale();
        if (locales.isEmpty()) {
            if (inCi)
                QFAIL("no zh_CN.UTF-8 locale or gcc translation: scripts/test installs "
                      "locales and gcc-12-locales");
            QSKIP("no zh_CN.UTF-8 locale or gcc translation");
        }
        // glibc looks for locales in LOCPATH, which is how the compiler finds one that is not
        // installed in the system. Inserting LC_ALL again replaces the C.UTF-8 set above.
        environment.insert(QStringLiteral("LOCPATH"), locales);
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.UTF-8"));
    }
    // A new folder for each row, removed when the row ends, so that files a compile leaves behind
    // cannot influence another row.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString sources = diagnosticsData(QStringLiteral("sources/"));
    // The compiles run with this folder as their working directory, so the sources go under src/
    // and the headers under include/, where relative arguments can find them.
    for (const QString &file : QDir(sources).entryList({QStringLiteral("*.c")}, QDir::Files))
        QVERIFY(placeFile(work.filePath(QStringLiteral("src/") + file), readFile(sources + file)));
    for (const QString &file :
         QDir(sources + QStringLiteral("include")).entryList({QStringLiteral("*.h")}, QDir::Files))
        QVERIFY(placeFile(work.filePath(QStringLiteral("include/") + file),
                          readFile(sources + QStringLiteral("include/") + file)));

    QString output;
    for (const QStringList &arguments : compileCommands(kind)) {
        QProcess compile;
        compile.setProcessEnvironment(environment);
        compile.setWorkingDirectory(work.path());
        // Compilers print diagnostics on standard error, and readAll() reads standard output.
        // Merging the two also keeps lines from both in the order they were written.
        compile.setProcessChannelMode(QProcess::MergedChannels);
        compile.start(compiler, arguments);
        // False when the compiler does not start or needs more than a minute. The exit code is not
        // looked at, since each kind except warnings is expected to fail.
        QVERIFY2(compile.waitForFinished(60000), qPrintable(arguments.join(QLatin1Char(' '))));
        // The outputs of a kind's commands are joined in the order of compiles.txt and parsed as
        // one, so the line numbers in the list run on from one command to the next.
        output += QString::fromUtf8(compile.readAll());
    }
    QVERIFY(!output.isEmpty());
    // The work folder takes the part that the demo folder has in the recordings. Places are dumped
    // relative to it, so src/a.c reads the same in both lists although the absolute paths differ.
    ProblemParser parser(work.path(), work.path());
    parser.feed(output);
    parser.finish(compileFails(kind), QStringLiteral("编译失败！错误代码：2"));
    QCOMPARE(withoutTemporaryObjects(dump(parser, work.path())),
             withoutTemporaryObjects(
                 recording(recordings + QLatin1Char('/') + kind + QStringLiteral(".expected"))));
}

void TestProblemParser::colourCodesChangeNothing_data()
{
    QTest::addColumn<QString>("compiler");
    for (const char *compiler : {"gcc-11", "gcc-12", "clang-14", "clang-16"})
        QTest::newRow(compiler) << QString::fromLatin1(compiler);
}

// -fdiagnostics-color=always (its list is a row of the recordings' table):
// the same problems as the same text without the codes, on the same lines.
void TestProblemParser::colourCodesChangeNothing()
{
    QFETCH(QString, compiler);
    const QString coloured = recording(compiler + QStringLiteral("/colour.txt"));
    // Guards the test against passing for nothing: a recording made without colours would equal
    // its plain text trivially.
    QVERIFY(coloured.contains(QChar(0x1b)));
    const QString plain = withoutTerminalCodes(coloured);
    QVERIFY(!plain.contains(QChar(0x1b)));
    // The dump contains output line numbers, so the lists can only agree if removing the codes
    // neither adds nor removes a line feed.
    QCOMPARE(plain.count(QLatin1Char('\n')), coloured.count(QLatin1Char('\n')));
    QCOMPARE(parsedWhole(coloured, demo, true), parsedWhole(plain, demo, true));
}

void TestProblemParser::terminalCodesRemoved_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    const QString esc(QChar(0x1b));
    QTest::newRow("none") << "a.c:1:2: error: x"
                          << "a.c:1:2: error: x";
    // A sequence that begins with ESC [ ends at its final letter. In "ESC[Ka.c" that is the K, and
    // the "a" right after it already belongs to the path and must survive.
    QTest::newRow("gcc colours") << esc + "[01m" + esc + "[Ka.c:1:2:" + esc + "[m" + esc + "[K x"
                                 << "a.c:1:2: x";
    // A hyperlink is two sequences that begin with ESC ] with the visible text between them. Both
    // go, address included, and "[-Wx]" stays although it looks like the inside of a colour code.
    QTest::newRow("hyperlink, bell")
        << esc + "]8;;https://gcc.gnu.org/w" + QChar(7) + "[-Wx]" + esc + "]8;;" + QChar(7)
        << "[-Wx]";
    // The same kind of sequence ended by ESC and a backslash instead of the bell. The backslash
    // belongs to the ending, so "link" keeps its first letter and gains nothing before it.
    QTest::newRow("hyperlink, string terminator")
        << esc + "]8;;file:///a" + esc + "\\link" + esc + "]8;;" + esc + "\\"
        << "link";
    // An unfinished sequence at the end of the text is dropped, not shown as "[01".
    QTest::newRow("cut off at the end") << "a" + esc + "[01"
                                        << "a";
    // A line feed breaks off an unfinished sequence and is kept. Otherwise two lines would become
    // one, and the output line numbers of later problems would be off by one.
    QTest::newRow("line feed inside stays") << "a" + esc + "[01\nb"
                                            << "a\nb";
    // "ESC ( B" selects a character set: the escape and the next character go.
    QTest::newRow("two-character escape") << "a" + esc + "(Bb"
                                          << "aBb";
}

void TestProblemParser::terminalCodesRemoved()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(withoutTerminalCodes(text), plain);
}

// A pipe splits a colour sequence anywhere: no piece of it reaches the view.
void TestProblemParser::terminalCodesCutBetweenPieces()
{
    const QString coloured = recording(QStringLiteral("gcc-12/colour.txt"));
    const QString plain = withoutTerminalCodes(coloured);
    // With pieces of 4, ESC[01m arrives as ESC[01 and then m, and the second piece alone looks
    // like ordinary text. The sizes from 1 to 9 move the cut through the sequences.
    for (int pieceSize = 1; pieceSize <= 9; ++pieceSize) {
        // The filter remembers an open sequence from one piece to the next, so each piece size
        // starts with a new one.
        TerminalCodeFilter filter;
        QString shown;
        for (int i = 0; i < coloured.size(); i += pieceSize)
            shown += filter.filter(coloured.mid(i, pieceSize));
        // Called after the last piece, to take whatever the filter may still hold back. The pieces
        // joined with this must equal the text filtered in one go.
        shown += filter.flush();
        QCOMPARE(shown, plain);
    }
}

void TestProblemParser::places_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");
    // Inside the project the folder is cut off: with the project at /p, "/p/src/a.c", 3 and 9 give
    // "src/a.c:3:9".
    QTest::newRow("inside, line and column") << "/p/src/a.c" << 3 << 9 << "src/a.c:3:9";
    // A 0 for the column means that none is known, and it is left out together with its colon.
    QTest::newRow("inside, line only") << "/p/a.c" << 3 << 0 << "a.c:3";
    QTest::newRow("outside") << "/usr/include/stdio.h" << 12 << 1 << "/usr/include/stdio.h:12:1";
    // "/p2/a.c" begins with the characters of "/p" but is not inside it, so a comparison of
    // prefixes has to stop at a folder boundary.
    QTest::newRow("a neighbour with a longer name") << "/p2/a.c" << 1 << 1 << "/p2/a.c:1:1";
    QTest::newRow("no line") << "/p/CMakeLists.txt" << 0 << 0 << "CMakeLists.txt";
    QTest::newRow("no place") << "" << 0 << 0 << "";
    QTest::newRow("a tool's own place") << "<command-line>" << 0 << 0 << "<command-line>";
}

void TestProblemParser::places()
{
    QFETCH(QString, file);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, shown);
    // The project folder is tried without and with a slash at its end. Both must cut the same
    // part, or one of them would leave "/src/a.c" or keep the full path.
    QCOMPARE(problemPlaceText({file, line, column}, QStringLiteral("/p")), shown);
    QCOMPARE(problemPlaceText({file, line, column}, QStringLiteral("/p/")), shown);
}

void TestProblemParser::notProblems_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("cmake status")
        << "-- Configuring done\n-- Build files have been written to: /p/b\n";
    // The file name contains "error", which says nothing about the build.
    QTest::newRow("progress")
        << "[ 50%] Building C object CMakeFiles/hello.dir/src/error_handling.c.o\n";
    QTest::newRow("scanning")
        << "Scanning dependencies of target hello\n[100%] Built target hello\n";
    // Here the word "error" comes without a place in a file, or a place such as "log.c:12:" comes
    // without a severity. One of the two alone does not make a problem.
    QTest::newRow("a program's own words")
        << "error: this is only text\ntest_errors: error: 0 of 3 failed\n0 errors\n"
           "Processing error.c: done\nlog.c:12: something went wrong\n";
    QTest::newRow("clang's summary") << "1 warning and 4 errors generated.\n";
    QTest::newRow("make's folders")
        << "make[1]: Entering directory '/p/build'\nmake[1]: Leaving directory '/p/build'\n";
    // Compare gen.c:0:5 in lineZeroIsStillAPlace(): a line number in the place, even 0, is what
    // this text lacks.
    QTest::newRow("a placeless file") << "notes.txt: warning: only a file's name\n";
}

void TestProblemParser::notProblems()
{
    QFETCH(QString, output);
    // Parsed as a successful build, since a failed one gets an error added to its list. An empty
    // list dumps as the counts line alone.
    QCOMPARE(parsedWhole(output), QStringLiteral("counts: 0 errors, 0 warnings\n"));
}

void TestProblemParser::linkerPlacesFromCMakeObjects_data()
{
    QTest::addColumn<QString>("object"); // as the linker's "in function" line names it
    QTest::addColumn<QString>("source"); // as the linker's place names it
    QTest::addColumn<QString>("placed"); // OUTSIDE: the existing file outside the project
    // CMake names an object after its source, relative to the source folder that the build folder
    // stands for: "src/app.c.o" under demo.dir is /p/src/app.c when the linker runs in /p/build.
    QTest::newRow("in the project") << "CMakeFiles/demo.dir/src/app.c.o"
                                    << "app.c"
                                    << "/p/src/app.c";
    QTest::newRow("top folder") << "CMakeFiles/demo.dir/app.c.o"
                                << "app.c"
                                << "/p/app.c";
    // CMake writes "__" for "..", so "__/lib/app.c" seen from /p is /lib/app.c.
    QTest::newRow("up a folder") << "CMakeFiles/demo.dir/__/lib/app.c.o"
                                 << "app.c"
                                 << "/lib/app.c";
    QTest::newRow("outside the project") << "CMakeFiles/demo.dir/OUTSIDE.o"
                                         << "x.c"
                                         << "OUTSIDE";
    // Not one of CMake's objects, or not the object of that source: the
    // linker's own place stands, in the folder it ran in.
    QTest::newRow("a compiler's temporary") << "/tmp/cc4jmVhz.o"
                                            << "app.c"
                                            << "/p/build/app.c";
    // The object comes from b.c, the place names app.c. As the names differ, the object says
    // nothing about where app.c is, and the place is resolved against the linker's folder.
    QTest::newRow("another source's object") << "CMakeFiles/demo.dir/src/b.c.o"
                                             << "app.c"
                                             << "/p/build/app.c";
}

// A Release build has no debug information: "app.c:(.text+0xa)" is placed at
// the source that the object of the same message was compiled from.
void TestProblemParser::linkerPlacesFromCMakeObjects()
{
    QFETCH(QString, object);
    QFETCH(QString, source);
    QFETCH(QString, placed);
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("x.c"));
    // The source has to be a real file for this row, unlike the made-up paths under /p in the
    // others.
    QVERIFY(placeFile(outside, "int x;\n"));
    // CMake puts the object of a source outside the project under its absolute path without the
    // first slash. A file /tmp/q/x.c gives the object CMakeFiles/demo.dir/tmp/q/x.c.o and the
    // place /tmp/q/x.c. In rows without the word OUTSIDE both replacements change nothing.
    object.replace(QStringLiteral("OUTSIDE"), outside.mid(1));
    placed.replace(QStringLiteral("OUTSIDE"), outside);

    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p/build"));
    // Only the first reference follows an "in function" line. The second has just the source's
    // name, so the parser must still remember the object to place it, and the loop below expects
    // the same file for both.
    parser.feed(QStringLiteral("/usr/bin/ld: ") + object +
                QStringLiteral(": in function `main':\n") + source +
                QStringLiteral(":(.text.startup+0xa): undefined reference to `f'\n"
                               "/usr/bin/ld: ") +
                source + QStringLiteral(":(.text.startup+0x10): undefined reference to `g'\n"));
    parser.finish(true, QString());
    // Checked before the loop, which would pass without comparing anything if the list were empty.
    QCOMPARE(parser.problems().size(), 2);
    for (const Problem &problem : parser.problems())
        QCOMPARE(problem.place.file, placed);
}

void TestProblemParser::cmakeModuleErrorsPlacedInTheProject_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("placed");
    // The number of details under the problem: 1 when the place moved to a frame of the project
    // and the module's own place was kept as a detail, 0 when the place stayed as cmake printed
    // it. Frames further out, such as CMakeLists.txt:7 in the first row, add none.
    QTest::addColumn<int>("children");
    // The first frame inside the project is the place; the module's stays as
    // a detail.
    QTest::newRow("a module called from the project")
        << "CMake Warning (dev) at /usr/share/cmake-3.25/Modules/FindPackageHandleStandardArgs."
           "cmake:438 (message):\n  The package name passed does not match.\nCall Stack (most "
           "recent call first):\n  /usr/share/cmake-3.25/Modules/FindZLIB.cmake:9 (include)\n  "
           "cmake/deps.cmake:4 (find_package)\n  CMakeLists.txt:7 (include)\n\n"
        << "/p/cmake/deps.cmake:4" << 1;
    // An error in the project's own file keeps its place, stack or not.
    QTest::newRow("raised by the project")
        << "CMake Error at cmake/check.cmake:3 (message):\n  bad\nCall Stack (most recent call "
           "first):\n  CMakeLists.txt:7 (include)\n\n"
        << "/p/cmake/check.cmake:3" << 0;
    // A stack that never enters the project leaves the module's place.
    QTest::newRow("no frame in the project")
        << "CMake Error at /usr/share/cmake-3.25/Modules/A.cmake:2 (message):\n  bad\nCall Stack "
           "(most recent call first):\n  /usr/share/cmake-3.25/Modules/B.cmake:5 (include)\n\n"
        << "/usr/share/cmake-3.25/Modules/A.cmake:2" << 0;
}

void TestProblemParser::cmakeModuleErrorsPlacedInTheProject()
{
    QFETCH(QString, output);
    QFETCH(QString, placed);
    QFETCH(int, children);
    // The build folder differs from the project on purpose: a frame like cmake/deps.cmake resolved
    // against the wrong one would show up as /p/build/cmake/deps.cmake.
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p/build"));
    parser.feed(output);
    // Finished as a success, so that no error for a failed build joins the list; the first row
    // holds a mere warning, which would not explain a failure.
    parser.finish(false, QString());
    QCOMPARE(parser.problems().size(), 1);
    const Problem &problem = parser.problems().first();
    QCOMPARE(problem.place.file + QLatin1Char(':') + QString::number(problem.place.line), placed);
    QCOMPARE(problem.children.size(), children);
    // The stack is still shown with the message.
    QVERIFY(problem.excerpt.contains(QStringLiteral("Call Stack (most recent call first):")));
}

void TestProblemParser::relativePathsFollowMake()
{
    // The folder goes from /p/build to /p/sub, to /p/sub/deeper and back out again, so the parser
    // has to keep a stack: after make[2] leaves, a.c is in /p/sub and not in /p/build. Both quotes
    // that make uses before a folder's name occur, and "../b.c" must come out as a cleaned path.
    const QString output = QStringLiteral("a.c:1:1: error: in the tool's folder\n"
                                          "make[1]: Entering directory '/p/sub'\n"
                                          "a.c:2:1: error: in make's folder\n"
                                          "make[2]: Entering directory `/p/sub/deeper'\n"
                                          "../b.c:3:1: warning: up from the inner folder\n"
                                          "make[2]: Leaving directory `/p/sub/deeper'\n"
                                          "a.c:4:1: error: back in the outer one\n"
                                          "make[1]: Leaving directory '/p/sub'\n"
                                          "/abs/c.c:5:1: error: absolute stays\n"
                                          "a.c:6:1: error: and the tool's folder again\n");
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p/build"));
    parser.feed(output);
    parser.finish(true, QString());
    QStringList files;
    for (const Problem &problem : parser.problems())
        files << problem.place.file;
    QCOMPARE(files, QStringList({"/p/build/a.c", "/p/sub/a.c", "/p/sub/b.c", "/p/sub/a.c",
                                 "/abs/c.c", "/p/build/a.c"}));
}

// Generated code can put a diagnostic on line 0; it is still a diagnostic.
void TestProblemParser::lineZeroIsStillAPlace()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p"));
    // There is no finish() here: a line is parsed as soon as its line feed arrives, so the counter
    // is already right.
    parser.feed(QStringLiteral("gen.c:0:5: warning: from a generator\n"));
    QCOMPARE(parser.warningCount(), qint64(1));
    // value(0) returns an empty problem if the list is empty, so the comparison fails instead of
    // stopping the program. The line stays 0 beside a real column, which tells this place from one
    // without any position.
    QCOMPARE(parser.problems().value(0).place, (ProblemPlace{"/p/gen.c", 0, 5}));
}

void TestProblemParser::cmakePathsResolveAgainstTheProject()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p/build"));
    // Make is in /p/build/sub when both messages come. CMake's path still counts from the project,
    // giving /p/CMakeLists.txt, while the compiler's path follows make, even though its file also
    // ends in .cmake.
    parser.feed(QStringLiteral("make[1]: Entering directory '/p/build/sub'\n"
                               "CMake Error at CMakeLists.txt:7 (add_executable):\n"
                               "  Cannot find source file:\n\n    x.c\n\n"
                               "cmake/extra.cmake:2:1: error: a compiler's path\n"));
    parser.finish(true, QString());
    QCOMPARE(parser.problems().size(), 2);
    QCOMPARE(parser.problems().at(0).place, (ProblemPlace{"/p/CMakeLists.txt", 7, 0}));
    // The blank line inside the message does not end it. The indented lines are joined with single
    // spaces, so the missing file's name appears in the list without opening the excerpt.
    QCOMPARE(parser.problems().at(0).message, QStringLiteral("Cannot find source file: x.c"));
    QCOMPARE(parser.problems().at(1).place.file, QStringLiteral("/p/build/sub/cmake/extra.cmake"));
}

// Two compiles' lines mixed: each note and each function context goes to the
// problem of its own file, and the excerpt under a line to that line's problem.
void TestProblemParser::notesFindTheirProblemAcrossParallelCompiles()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p"));
    // The contexts come first and in the opposite order to the problems, so the parser has to hold
    // each until a problem in its file arrives. The last line, a bare caret, follows b.c's note
    // and therefore belongs to b.c's problem.
    parser.feed(QStringLiteral("b.c: In function 'g':\n"
                               "a.c: In function 'f':\n"
                               "a.c:3:5: error: one\n"
                               "    3 |     one;\n"
                               "b.c:7:1: warning: two\n"
                               "a.c:3:5: note: about one\n"
                               "b.c:7:1: note: about two\n"
                               "      |     ^\n"));
    const QVector<Problem> &problems = parser.problems();
    QCOMPARE(problems.size(), 2);
    // The context that was held comes before the note, which keeps the children in the order in
    // which they were printed.
    QCOMPARE(problems.at(0).children.size(), 2);
    QCOMPARE(problems.at(0).children.at(0).message, QStringLiteral("In function 'f'"));
    QCOMPARE(problems.at(0).children.at(1).message, QStringLiteral("about one"));
    // Excerpt lines keep their leading spaces, since the caret line is only of use when its
    // columns match those of the source line.
    QCOMPARE(problems.at(0).excerpt, QStringList({"    3 |     one;"}));
    QCOMPARE(problems.at(1).children.size(), 2);
    QCOMPARE(problems.at(1).children.at(0).message, QStringLiteral("In function 'g'"));
    QCOMPARE(problems.at(1).children.at(1).message, QStringLiteral("about two"));
    QCOMPARE(problems.at(1).excerpt, QStringList({"      |     ^"}));
}

void TestProblemParser::failedBuildNeverListsNoError_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("expected");
    // Make repeats a failure on each level on its way out. The first line names the rule that
    // failed, the later ones just the levels above, so one error is listed and not two.
    QTest::newRow("make's line, the first of them")
        << "make[2]: *** [CMakeFiles/a.dir/build.make:76: a] Error 1\n"
           "make[1]: *** [CMakeFiles/Makefile2:83: all] Error 2\n"
        << true
        << "error CMakeFiles/a.dir/build.make:76 @0 | make[2]: *** "
           "[CMakeFiles/a.dir/build.make:76: a] Error 1\n";
    // The folder's quotes and the colon after the line number are full-width characters here. The
    // folder still has to be followed, or the place would be Makefile:2 instead of sub/Makefile:2.
    QTest::newRow("make's line in Chinese")
        << "make[1]: 进入目录“/tmp/tarnwick-demo/sub”\n"
           "make[1]: *** [Makefile:2：all] 错误 1\n"
        << true << "error sub/Makefile:2 @1 | make[1]: *** [Makefile:2：all] 错误 1\n";
    QTest::newRow("make's line without a rule")
        << "make: *** No rule to make target 'debug'.  Stop.\n"
        << true << "error - @0 | make: *** No rule to make target 'debug'.  Stop.\n";
    // The warning stays where it is and make's line is added after it as an error, with @1 as it
    // was the second line.
    QTest::newRow("warnings alone do not explain a failure")
        << "a.c:1:1: warning: w\nmake: *** [Makefile:4: all] Error 2\n"
        << true
        << "warning a.c:1:1 @0 | w\nerror Makefile:4 @1 | make: *** [Makefile:4: all] Error 2\n";
    QTest::newRow("cmake's failure")
        << "-- Configuring incomplete, errors occurred!\n"
        << true << "error - @0 | -- Configuring incomplete, errors occurred!\n";
    // No line of the output can be shown for this error, so its output line is -1 and its message
    // is the text given to finish().
    QTest::newRow("nothing printed: the build's own reason")
        << "" << true << "error - @-1 | the reason\n";
    // Make's line is left out here, because the compiler's error already says what went wrong.
    QTest::newRow("a tool's error explains it")
        << "a.c:1:1: error: e\nmake: *** [Makefile:4: all] Error 2\n"
        << true << "error a.c:1:1 @0 | e\n";
    // The same line of make as above, but the build is reported as a success, so the line alone
    // does not make a problem.
    QTest::newRow("success lists nothing more") << "make: *** [Makefile:4: all] Error 2\n"
                                                << false << "";
}

void TestProblemParser::failedBuildNeverListsNoError()
{
    QFETCH(QString, output);
    QFETCH(bool, failed);
    QFETCH(QString, expected);
    ProblemParser parser(demo, demo);
    parser.feed(output);
    parser.finish(failed, QStringLiteral("the reason"));
    QString list = dump(parser);
    // Cuts off the counts, so that the rows contain just the problems. In the row for success they
    // are the whole dump, the cut is at 0 and an empty text remains.
    list.truncate(list.lastIndexOf(QStringLiteral("counts: ")));
    QCOMPARE(list, expected);
    // Checks that the error added by finish() is counted as well as listed, which the cut dump no
    // longer shows.
    QVERIFY(!failed || parser.errorCount() > 0);
}

// A flood keeps the first problems only, counts every one, and what comes
// under a problem beyond them goes nowhere.
void TestProblemParser::keepsTheFirstProblemsAndCountsTheRest()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p"));
    // 2500 more than the list holds. The check of errorCount() below halves this total, so it
    // holds only while maxProblems is even.
    const int total = ProblemParser::maxProblems + 2500;
    QString output;
    // Each round gives three lines: a problem, its excerpt and its note, all on source line i + 1.
    // An even i makes an error, an odd one a warning, so the two alternate.
    for (int i = 0; i < total; ++i)
        output += QStringLiteral("a.c:%1:1: %2: p\n    excerpt\na.c:%1:1: note: n\n")
                      .arg(i + 1)
                      .arg(i % 2 ? QStringLiteral("warning") : QStringLiteral("error"));
    parser.feed(output);
    parser.finish(true, QString());
    QCOMPARE(parser.problems().size(), ProblemParser::maxProblems);
    QCOMPARE(parser.droppedCount(), qint64(2500));
    QCOMPARE(parser.errorCount() + parser.warningCount(), qint64(total));
    QCOMPARE(parser.errorCount(), qint64(total / 2));
    const Problem &last = parser.problems().last();
    // The rounds use source lines from 1 upwards, so the last problem kept is on line maxProblems
    // exactly when the first ones were kept and none skipped.
    QCOMPARE(last.place.line, ProblemParser::maxProblems);
    // One note and one excerpt line, its own. Had the details of the 2500 dropped problems gone to
    // the last one kept, there would be more.
    QCOMPARE(last.children.size(), 1);
    QCOMPARE(last.excerpt.size(), 1);
    // Dropping problems must not stop the line counter, because the output line of a later problem
    // depends on it.
    QCOMPARE(parser.lineCount(), qint64(3 * total));
}

// Megabytes on one line, in pieces: the parser keeps only its start, and
// the lines after it are found and counted as ever.
void TestProblemParser::aLineWithoutEndCostsLittle()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p"));
    parser.feed(QStringLiteral("a.c:1:1: warning: a long one "));
    // 64 pieces of 64 K make 4 M characters without a line feed, all on the line begun by the
    // warning above.
    const QString piece(64 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 64; ++i)
        parser.feed(piece);
    parser.feed(QStringLiteral("\nb.c:2:1: error: after it\n"));
    // The first feed and the 64 pieces count as a single line, and the error after them as the
    // second.
    QCOMPARE(parser.lineCount(), qint64(2));
    QCOMPARE(parser.problems().size(), 2);
    QVERIFY(parser.problems().at(0).message.startsWith(QStringLiteral("a long one xxx")));
    // A little over the 64 K that the parser reads of a line. The bound shows that the rest was
    // thrown away and not gathered in the message.
    QVERIFY(parser.problems().at(0).message.size() < 65 * 1024);
    QCOMPARE(parser.problems().at(1).place, (ProblemPlace{"/p/b.c", 2, 1}));
}

// Each shape puts its bulk in a different thing that the parser keeps, so a limit missing for one
// of them shows in its own row. A new kind of kept text needs a shape here, a case in floodUnit()
// and a row in the table.
enum class FloodShape
{
    LongExcerpts,
    LongIncludeChains,
    LongNotes,
    LongMessages,
    EndlessCMakeMessage,
    LongPaths,
    LongFunctionContexts,
};
// Lets Qt Test carry the enum in a column. The macro has to stand outside any namespace, which is
// why the enum does too.
Q_DECLARE_METATYPE(FloodShape)

// One problem of a flood in the given shape, its lines near the longest line
// the parser reads (64 K); and how many of them make the flood.
QString floodUnit(FloodShape shape, int i, int &units)
{
    // Kept under 64 K with room for the words around it, so that the lines are read whole and it
    // is the parser's budget, not its line limit, that is tested.
    const QString long60k(60 * 1024, QLatin1Char('x'));
    // The line number and the message change with i, so the units are separate problems and not
    // repeats of one.
    const QString error = QStringLiteral("a.c:%1:1: error: e%1\n").arg(i + 1);
    QString unit;
    switch (shape) {
    case FloodShape::LongExcerpts:
        // 800 problems with 20 excerpt lines of about 1600 characters each come to some 25 million
        // characters.
        units = 800;
        unit = error;
        for (int line = 0; line < 20; ++line)
            unit += QStringLiteral("    ") + long60k.left(1600) + QLatin1Char('\n');
        break;
    case FloodShape::LongIncludeChains:
        // 10 chains of 50 lines with 60 K each, about 30 million characters. The chain is printed
        // before its error, so the parser has to hold it while it does not yet know the problem.
        units = 10;
        for (int line = 0; line < 50; ++line)
            unit += QStringLiteral("In file included from /inc/%1").arg(line) + long60k +
                    QStringLiteral(".h:1,\n");
        unit += error;
        break;
    case FloodShape::LongNotes:
        units = 10;
        unit = error;
        for (int line = 0; line < 50; ++line)
            unit += QStringLiteral("a.c:%1:1: note: ").arg(i + 1) + long60k + QLatin1Char('\n');
        break;
    case FloodShape::LongMessages:
        // 2500 messages of 8 K, about 20 million characters in the messages themselves. Here there
        // are no details to give up, so some of the problems have to be dropped.
        units = 2500;
        unit = QStringLiteral("a.c:%1:1: error: e%1 ").arg(i + 1) +
               QString(8 * 1024, QLatin1Char('m')) + QLatin1Char('\n');
        break;
    case FloodShape::EndlessCMakeMessage:
        // Four messages of 200 lines with 60 K each, about 49 million characters; the blank line
        // at the end closes one before the next begins.
        units = 4;
        unit = QStringLiteral("CMake Error at CMakeLists.txt:%1 (message):\n").arg(i + 1);
        for (int line = 0; line < 200; ++line)
            unit += QStringLiteral("  ") + long60k + QLatin1Char('\n');
        unit += QLatin1Char('\n');
        break;
    case FloodShape::LongPaths:
        units = 600;
        // The number comes at the end of the 30 K path, so the paths agree until their last
        // characters and are still different files.
        unit = QStringLiteral("/src/") + long60k.left(30 * 1024) +
               QStringLiteral("%1.c:1:1: error: e%1\n").arg(i + 1);
        break;
    case FloodShape::LongFunctionContexts:
        // Contexts that no problem ever follows. Nothing of them is listed, so only
        // retainedChars() can show what the parser goes on holding while it waits.
        units = 600;
        unit = QStringLiteral("/src/") + long60k.left(30 * 1024) +
               QStringLiteral("%1.c: In function 'g':\n").arg(i + 1);
        break;
    }
    return unit;
}

void TestProblemParser::floodStaysWithinItsBudget_data()
{
    QTest::addColumn<FloodShape>("shape");
    QTest::addColumn<bool>("errors");    // the flood's problems are errors
    QTest::addColumn<bool>("allListed"); // each of them has room in the list
    QTest::newRow("long excerpts") << FloodShape::LongExcerpts << true << true;
    QTest::newRow("long include chains") << FloodShape::LongIncludeChains << true << true;
    QTest::newRow("long notes") << FloodShape::LongNotes << true << true;
    // The one flood of errors in which some have no room in the list; the test then asks that
    // listed and dropped ones together make up the total.
    QTest::newRow("long messages") << FloodShape::LongMessages << true << false;
    QTest::newRow("a CMake message that does not end")
        << FloodShape::EndlessCMakeMessage << true << true;
    QTest::newRow("long paths") << FloodShape::LongPaths << true << true;
    // This flood contains no problems, so the build is finished as a success and the checks on
    // counts and messages are skipped.
    QTest::newRow("long function contexts") << FloodShape::LongFunctionContexts << false << false;
}

// Far more diagnostic-shaped output than may be kept, in each shape that once
// grew without end: what the parser holds stays within its bound, measured
// on the problems it lists and on all it remembers, while it still counts
// every problem and keeps the first ones' messages.
void TestProblemParser::floodStaysWithinItsBudget()
{
    QFETCH(FloodShape, shape);
    QFETCH(bool, errors);
    QFETCH(bool, allListed);
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p/build"));
    qint64 fed = 0;
    // Starts at 1 just to enter the loop. The first call of floodUnit() sets the real number, and
    // the loop's condition reads it again before the next round.
    int units = 1;
    for (int i = 0; i < units; ++i) {
        // Units are built and fed one at a time, so the test itself does not hold tens of millions
        // of characters.
        const QString unit = floodUnit(shape, i, units);
        fed += unit.size();
        parser.feed(unit);
    }
    parser.finish(errors, QStringLiteral("the reason"));
    // Keeps the test meaningful if the bound is raised: a flood that fits within it would pass
    // without a limit being reached.
    QVERIFY2(fed > ProblemParser::maxRetainedChars, "the flood is no larger than the bound");

    // Adds up the characters of messages, files, details and excerpts by hand, as a check on the
    // budget that does not rely on the parser's own sums.
    qint64 listed = 0;
    for (const Problem &problem : parser.problems()) {
        listed += problem.message.size() + problem.place.file.size();
        for (const ProblemDetail &detail : problem.children)
            listed += detail.message.size() + detail.place.file.size();
        for (const QString &line : problem.excerpt)
            listed += line.size();
    }
    QVERIFY2(listed <= ProblemBudget::maxKeptChars, qPrintable(QString::number(listed)));
    // The wider bound: it also covers what the parser remembers outside the list, such as function
    // contexts still waiting for a problem.
    QVERIFY2(parser.retainedChars() <= ProblemParser::maxRetainedChars,
             qPrintable(QString::number(parser.retainedChars())));
    if (errors) {
        // Also keeps first() below from being called on an empty list, since a failed comparison
        // leaves the test here.
        QCOMPARE(parser.errorCount(), qint64(units));
        QCOMPARE(parser.problems().size() + parser.droppedCount(), qint64(units));
        if (allListed) // the last ones too, if without all of their details
            QCOMPARE(parser.problems().size(), units);
        // The first problem must keep its message although the flood went on long after it. A
        // CMake message begins with its own text, the x's; the others begin with e1, the number of
        // the first unit.
        QVERIFY(parser.problems().first().message.startsWith(
            shape == FloodShape::EndlessCMakeMessage ? QStringLiteral("xxx")
                                                     : QStringLiteral("e1")));
    }
}

// The window shows new problems and those that gained a note or their CMake
// message, and no others.
void TestProblemParser::changesAreReported()
{
    ProblemParser parser(QStringLiteral("/p"), QStringLiteral("/p"));
    parser.feed(QStringLiteral("a.c:1:1: error: e\nb.c:2:1: warning: w\n"));
    // The numbers are positions in problems(). Taking them clears the set, so the second call
    // returns nothing.
    QCOMPARE(parser.takeChanged(), QVector<int>({0, 1}));
    QCOMPARE(parser.takeChanged(), QVector<int>());
    // The note adds no row but changes problem 0, so that row is reported again and the untouched
    // warning is not.
    parser.feed(QStringLiteral("a.c:1:1: note: n\n"));
    QCOMPARE(parser.takeChanged(), QVector<int>({0}));
    // The header line is complete, the line "  first" is not. The problem is reported at once with
    // an empty message, so a window can show its place before the text is there.
    parser.feed(QStringLiteral("CMake Error at CMakeLists.txt:1 (project):\n  first"));
    QCOMPARE(parser.takeChanged(), QVector<int>({2}));
    QCOMPARE(parser.problems().at(2).message, QString());
    // The line feed completes "first", and after the blank line the message is whole. The same
    // position is reported a second time, which is how a view learns that the row it already shows
    // has its text.
    parser.feed(QStringLiteral("\n  second\n\n"));
    QCOMPARE(parser.takeChanged(), QVector<int>({2}));
    QCOMPARE(parser.problems().at(2).message, QStringLiteral("first second"));
}

void TestProblemParser::countsText()
{
    // The errors are the first argument and the warnings the second. With unequal numbers a mix-up
    // of the two would be noticed.
    QCOMPARE(problemCountsText(2, 301), QStringLiteral("问题：2 个错误，301 个警告"));
}

QTEST_GUILESS_MAIN(TestProblemParser)
#include "test_problemparser.moc"
