#pragma once

#include "core/pipeline/problembudget.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// Where a tool put a problem. The file is absolute, or a tool's own name for
// a place that is no file ("<command-line>", "<built-in>"); empty when the
// tool named no place. Line and column are 0 when not given.
struct ProblemPlace
{
    QString file;
    int line = 0;
    int column = 0;

    bool operator==(const ProblemPlace &other) const
    {
        return file == other.file && line == other.line && column == other.column;
    }
};

// A line that explains a problem rather than being one: a note, a file of the
// include chain, the function it is in, the linker's closing complaint.
struct ProblemDetail
{
    ProblemPlace place;
    QString message;
    qint64 outputLine = -1;
};

struct Problem
{
    enum class Severity
    {
        Error,
        Warning,
        Note
    };
    // Which tool said it; the build itself for a failure no tool explained.
    enum class Origin
    {
        Compiler,
        Linker,
        CMake,
        Make,
        Build,
        Program // the program that was run: its sanitizers and assertions
    };
    Severity severity = Severity::Error;
    Origin origin = Origin::Compiler;
    ProblemPlace place;
    QString message;
    QVector<ProblemDetail> children;
    // The lines printed with it: source excerpt, carets, fix-its, the rest of
    // a CMake message.
    QStringList excerpt;
    // The index of the tool output line it was printed at, counting every
    // line fed to the parser from 0; -1 for one that no tool printed.
    qint64 outputLine = -1;
};

// The errors and warnings of a build, found in what its tools print: GCC,
// Clang, the GNU linker and lld, CMake and make. Fed the raw decoded text in
// pieces of any size as it arrives; no widgets, so the window and the command
// line read the same list.
class ProblemParser
{
public:
    // Relative paths of CMake's messages resolve against the project
    // directory; those of the compilers against the folder make last said it
    // entered, else the folder the tools run in.
    ProblemParser(const QString &projectDirectory, const QString &toolDirectory);

    void feed(const QString &text);
    // The tool ended, or something else was printed between its lines: a line
    // it left unfinished is complete.
    void endLine();
    // The build is over. A failed build always lists an error: when no tool's
    // error was recognised, make's own "*** … Error N" line, else cmake's
    // failure line, else failureText.
    void finish(bool failed, const QString &failureText);

    // At most maxProblems, in the order they arrived.
    const QVector<Problem> &problems() const { return list; }
    // The indices of the problems added or changed since the last call,
    // ascending.
    QVector<int> takeChanged();
    // Every error and warning, also those beyond the kept ones; beyond them,
    // a problem that repeats one seen before (same file, line, column,
    // severity and message) counts no more, since the list shows it once.
    qint64 errorCount() const { return errors; }
    qint64 warningCount() const { return warnings; }
    // Distinct problems found beyond the kept ones.
    qint64 droppedCount() const { return dropped; }
    // Lines seen so far, an unfinished one not counted.
    qint64 lineCount() const { return lines; }
    // Every character the parser holds on to: the kept problems and what it
    // remembers between lines (folders, include chains, the line being read).
    // Never more than maxRetainedChars, whatever the tools print.
    qint64 retainedChars() const;

    static constexpr int maxProblems = 10000;
    // The kept problems' budget and what the parser remembers between lines
    // (at most 64 folders, 4 096 short resolved paths, 256 functions, an
    // include chain, the line being read).
    static constexpr qint64 maxRetainedChars = ProblemBudget::maxKeptChars + 8 * 1024 * 1024;

private:
    struct Location
    {
        QStringRef file;
        int line = 0;
        int column = 0;
        bool hasLine = false; // a line was given, even 0
        bool section = false; // the linker's "(.text+0x1c)" in place of a line
    };

    void keepPartial(const QStringRef &piece);
    void parseLine(const QString &line);
    bool continueCMakeMessage(const QString &line);
    void addCMakeFrame(int index, const QString &frame);
    bool parseCMakeHeader(const QString &line);
    bool parseMakeLine(const QString &line);
    bool parseIncludeLine(const QString &line);
    bool parseLldReference(const QString &line);
    bool parseLocated(const QString &line);
    bool parseToolLine(const QStringRef &tool, const QStringRef &rest);
    bool parseLinkerLine(const QStringRef &rest);
    void addLinkerProblem(Problem::Severity severity, const Location &where,
                          const QString &message);
    void addLinkerSummary(const QString &line, const QString &message);
    void addProblem(Problem problem, const QString &contextFile);
    // A problem beyond the kept ones. Its key is null for one whose message
    // is not complete yet (CMake's): it counts as distinct.
    void countDropped(Problem::Severity severity, std::optional<quint64> key);
    static std::optional<quint64> keyOf(const Problem &problem);
    static quint64 keyOf(Problem::Severity severity, const ProblemPlace &place,
                         const QString &message);
    void remember(quint64 key);
    void addNote(ProblemDetail note);
    void addExcerpt(const QString &line);
    // The additions to a kept problem, within its budget; false when it had
    // no room for them.
    bool appendExcerpt(int index, const QString &line);
    bool appendDetail(int index, ProblemDetail detail);
    void appendToMessage(int index, const QString &text);
    void markChanged(int index);
    static Location splitLocation(const QStringRef &head);
    ProblemPlace place(const Location &where, bool cmakeFile);
    QString resolve(const QString &file, bool cmakeFile);
    QString currentDirectory() const;

    QString projectDirectory;
    QString toolDirectory;
    QStringList directories; // make's Entering directory, innermost last
    QHash<QString, QString> resolved;
    QString partial;
    qint64 lines = 0;

    QVector<Problem> list;
    ProblemBudget budget;
    bool keepingFailure = false; // the failure that finish() lists is always kept
    QVector<int> changed;
    QVector<bool> isChanged; // per problem: in changed already
    qint64 errors = 0;
    qint64 warnings = 0;
    qint64 dropped = 0;
    // The problems seen, kept or not, by key; a bounded number, after which
    // every further problem counts.
    QSet<quint64> seenProblems;
    static constexpr int maxSeenProblems = 65536;

    // Where the lines go that belong to the problem above them: a problem's
    // index, noTarget, or swallowed for a problem beyond the kept ones.
    static constexpr int noTarget = -1;
    static constexpr int swallowed = -2;
    int excerptTarget = noTarget;
    bool lastProblemDropped = false;

    // Context printed before the problems it belongs to: the include chain and
    // "required from" lines for the next problem; per file, the function its
    // problems are in (make -j prints other compiles' lines in between).
    QVector<ProblemDetail> pendingChain;
    QHash<QString, ProblemDetail> currentFunction;

    ProblemDetail linkerContext;
    bool linkerContextSet = false;
    QString linkerObject; // the object file that linkerContext names
    int lastLinkerError = noTarget;

    // An open CMake message: its problem (or swallowed), the paragraph its
    // lines are in, and whether that paragraph still goes into the message.
    bool inCMakeMessage = false;
    int cmakeTarget = noTarget;
    int cmakeParagraph = 0;
    bool cmakeParagraphOpen = false;
    bool cmakeJoinsNext = false;
    // Its "Call Stack (most recent call first):" is being read, and whether
    // a frame inside the project has become its place.
    bool cmakeInCallStack = false;
    bool cmakePlacedInProject = false;
    QString cmakeCommand; // "(message)": what raised it, where it was raised

    // What a failed build lists when no tool's error was recognised.
    Problem makeFailure;
    bool makeFailureSeen = false;
    Problem cmakeFailure;
    bool cmakeFailureSeen = false;
};

// How a problem's place is shown: FILE:LINE:COL, FILE:LINE or FILE, with
// FILE relative to the project directory when the file lies inside it.
QString problemPlaceText(const ProblemPlace &place, const QString &projectDirectory);

// "问题：N 个错误，M 个警告"
QString problemCountsText(qint64 errors, qint64 warnings);
