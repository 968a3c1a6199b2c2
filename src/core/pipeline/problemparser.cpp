#include "core/pipeline/problemparser.h"

#include "core/pipeline/cmakeplaces.h"
#include "core/pipeline/terminalcodes.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {

// A flood of notes or excerpt lines for one problem must not grow without end.
const int maxChildren = 50;
const int maxExcerptLines = 20;
// make -j interleaves this many compiles at most before a note's problem is
// looked for in vain.
const int noteLookBack = 16;
const int maxDirectoryDepth = 64;
const int maxResolvedPaths = 4096;
const int maxCachedPathChars = 512;
const int maxFunctionFiles = 256;
const int maxLineLength = 64 * 1024;

struct SeverityWord
{
    const char16_t *text;
    Problem::Severity severity;
};

// GNU as writes its severities capitalised; on a Chinese desktop gcc writes
// them in Chinese, a full-width colon after them.
const SeverityWord severityWords[] = {
    {u"error: ", Problem::Severity::Error},     {u"fatal error: ", Problem::Severity::Error},
    {u"warning: ", Problem::Severity::Warning}, {u"note: ", Problem::Severity::Note},
    {u"remark: ", Problem::Severity::Note},     {u"Error: ", Problem::Severity::Error},
    {u"Warning: ", Problem::Severity::Warning}, {u"错误：", Problem::Severity::Error},
    {u"致命错误：", Problem::Severity::Error},  {u"警告：", Problem::Severity::Warning},
    {u"附注：", Problem::Severity::Note},
};

// The severity that starts rest, and the length of its word; 0 for none.
int severityPrefix(const QStringRef &rest, Problem::Severity &severity)
{
    for (const SeverityWord &word : severityWords) {
        const QStringView text(word.text);
        if (rest.startsWith(text)) {
            severity = word.severity;
            return int(text.size());
        }
    }
    return 0;
}

// What make says in English and in Chinese.
bool startsWithEither(const QStringRef &text, const char16_t *english, const char16_t *chinese,
                      int &length)
{
    for (const QStringView word : {QStringView(english), QStringView(chinese)}) {
        if (text.startsWith(word)) {
            length = int(word.size());
            return true;
        }
    }
    return false;
}

bool isDigits(const QStringRef &text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// A program's name without its folder, target triple and version:
// "/usr/bin/x86_64-linux-gnu-gcc-12" is "gcc".
bool isLinkerName(const QString &name)
{
    return name == QLatin1String("ld") || name.startsWith(QLatin1String("ld."));
}

bool isCompilerToolName(const QString &name)
{
    static const char *const names[] = {"gcc",     "g++",         "cc",      "c++", "clang",
                                        "clang++", "cc1",         "cc1plus", "as",  "collect2",
                                        "lto1",    "lto-wrapper", "cpp"};
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *known) { return name == QLatin1String(known); });
}

// A program's name without its folder, version and target triple:
// "/usr/bin/x86_64-linux-gnu-gcc-12" is "gcc".
QString toolBaseName(const QStringRef &program)
{
    QString name = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1).toString();
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash > 0 && isDigits(name.midRef(dash + 1).split(QLatin1Char('.')).value(0)))
        name.truncate(dash);
    if (isCompilerToolName(name) || isLinkerName(name))
        return name;
    return name.mid(name.lastIndexOf(QLatin1Char('-')) + 1);
}

bool isLinkerSummary(const QString &message)
{
    return message.startsWith(QLatin1String("ld returned ")) ||
           message.startsWith(QStringLiteral("ld 返回 ")) ||
           message.startsWith(QLatin1String("linker command failed"));
}

// Phrases only the linker prints after a place of its own.
bool isLinkerMessage(const QStringRef &message)
{
    static const char *const phrases[] = {"undefined reference to", "multiple definition of",
                                          "relocation ", "undefined symbol"};
    return std::any_of(std::begin(phrases), std::end(phrases),
                       [&](const char *phrase) { return message.contains(QLatin1String(phrase)); });
}

// make's quotes around a folder: '…' today, `…' before 4.0, ‘…’ when localised.
QString unquoted(const QStringRef &text)
{
    QStringRef inner = text.trimmed();
    static const QString openers = QStringLiteral("'`\"\u2018\u201c");
    static const QString closers = QStringLiteral("'\"\u2019\u201d");
    if (!inner.isEmpty() && openers.contains(inner.front()))
        inner = inner.mid(1);
    if (!inner.isEmpty() && closers.contains(inner.back()))
        inner.chop(1);
    return inner.toString();
}

bool isProgressLine(const QString &line)
{
    return line.startsWith(QLatin1Char('[')) && line.indexOf(QLatin1String("%]")) > 0 &&
           line.indexOf(QLatin1String("%]")) < 6;
}

// Lines of the build's own progress: never a problem, and never part of one.
bool isStatusLine(const QString &line)
{
    return line.startsWith(QLatin1String("-- ")) || isProgressLine(line) ||
           line.startsWith(QLatin1String("Scanning dependencies of target")) ||
           line.startsWith(QLatin1String("Consolidate compiler generated dependencies")) ||
           line.startsWith(QLatin1String("Built target ")) ||
           line == QLatin1String("compilation terminated.") ||
           line == QStringLiteral("编译中断。") ||
           (line.endsWith(QLatin1String(" generated.")) && !line.isEmpty() && line.at(0).isDigit());
}

bool isCMakeFailureLine(const QString &line)
{
    return line.startsWith(QLatin1String("-- Configuring incomplete")) ||
           line.startsWith(QLatin1String("CMake Generate step failed"));
}

} // namespace

ProblemParser::ProblemParser(const QString &projectDirectory, const QString &toolDirectory)
    : projectDirectory(QDir::cleanPath(projectDirectory)),
      toolDirectory(QDir::cleanPath(toolDirectory))
{
}

void ProblemParser::feed(const QString &text)
{
    int from = 0;
    for (int end = text.indexOf(QLatin1Char('\n')); end >= 0;
         end = text.indexOf(QLatin1Char('\n'), from)) {
        if (partial.isEmpty()) {
            parseLine(text.mid(from, std::min(end - from, maxLineLength)));
        } else {
            keepPartial(text.midRef(from, end - from));
            parseLine(std::exchange(partial, QString()));
        }
        from = end + 1;
    }
    keepPartial(text.midRef(from));
}

// A line without end (a tool that prints megabytes on one line) keeps only
// its start: that is where a diagnostic would stand.
void ProblemParser::keepPartial(const QStringRef &piece)
{
    const int room = maxLineLength - partial.size();
    if (room > 0)
        partial += piece.left(room);
}

void ProblemParser::endLine()
{
    if (!partial.isEmpty())
        parseLine(std::exchange(partial, QString()));
}

void ProblemParser::parseLine(const QString &raw)
{
    QString line = withoutTerminalCodes(raw);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (!continueCMakeMessage(line) && !parseCMakeHeader(line) && !parseMakeLine(line) &&
        !parseIncludeLine(line) && !parseLldReference(line) && !parseLocated(line)) {
        if (line.trimmed().isEmpty() || isStatusLine(line) || isCMakeFailureLine(line)) {
            excerptTarget = noTarget;
            if (isCMakeFailureLine(line) && !cmakeFailureSeen) {
                cmakeFailureSeen = true;
                cmakeFailure.origin = Problem::Origin::CMake;
                cmakeFailure.message = line;
                cmakeFailure.outputLine = lines;
            }
        } else {
            addExcerpt(line);
        }
    }
    ++lines;
}

// The indented lines under a CMake message, up to a line that is not indented.
// The message is its first paragraph, and the next one when the first ends in
// a colon ("Cannot find source file:" names the file there); the rest of it
// goes with the excerpt.
bool ProblemParser::continueCMakeMessage(const QString &line)
{
    if (!inCMakeMessage)
        return false;
    if (line.isEmpty()) {
        if (cmakeParagraphOpen) {
            ++cmakeParagraph;
            cmakeParagraphOpen = false;
        }
        return true;
    }
    static const QLatin1String callStack("Call Stack (most recent call first):");
    if (line == callStack && !cmakeInCallStack) {
        cmakeInCallStack = true;
        appendExcerpt(cmakeTarget, line);
        return true;
    }
    if (!line.startsWith(QLatin1Char(' '))) {
        inCMakeMessage = false;
        return false;
    }
    cmakeParagraphOpen = true;
    if (cmakeTarget < 0)
        return true;
    Problem &problem = list[cmakeTarget];
    const QString text = line.trimmed();
    if (cmakeInCallStack) {
        addCMakeFrame(cmakeTarget, text);
    } else if (cmakeParagraph == 0 || (cmakeParagraph == 1 && cmakeJoinsNext)) {
        appendToMessage(cmakeTarget, problem.message.isEmpty() ? text : QLatin1Char(' ') + text);
        if (cmakeParagraph == 0)
            cmakeJoinsNext = text.endsWith(QLatin1Char(':'));
    } else {
        appendExcerpt(cmakeTarget, text);
    }
    return true;
}

// A message that CMake raises in one of its own modules ("CMakeDetermine
// CCompiler.cmake:49") is caused by the project's call into it: its place is
// the first frame of its call stack inside the project, and the module's
// place stays with it as a detail.
void ProblemParser::addCMakeFrame(int index, const QString &frame)
{
    appendExcerpt(index, frame);
    Problem &problem = list[index];
    if (cmakePlacedInProject || problem.place.file.isEmpty() ||
        isInsideFolder(problem.place.file, projectDirectory))
        return;
    QStringRef where = frame.midRef(0);
    const int command = where.indexOf(QLatin1String(" ("));
    if (command > 0)
        where = where.left(command);
    const Location location = splitLocation(where);
    if (!location.hasLine)
        return;
    const ProblemPlace framePlace = place(location, true);
    if (!isInsideFolder(framePlace.file, projectDirectory))
        return;
    cmakePlacedInProject = true;
    appendDetail(index, {problem.place, cmakeCommand, problem.outputLine});
    list[index].place = framePlace;
    markChanged(index);
}

// "CMake Error at FILE:LINE (command):", "CMake Warning (dev) in FILE:",
// "CMake Deprecation Warning at …", "CMake Error: MESSAGE".
bool ProblemParser::parseCMakeHeader(const QString &line)
{
    if (!line.startsWith(QLatin1String("CMake ")))
        return false;
    struct Kind
    {
        const char *prefix;
        Problem::Severity severity;
    };
    static const Kind kinds[] = {
        {"CMake Error", Problem::Severity::Error},
        {"CMake Warning (dev)", Problem::Severity::Warning},
        {"CMake Deprecation Error", Problem::Severity::Error},
        {"CMake Deprecation Warning", Problem::Severity::Warning},
        {"CMake Warning", Problem::Severity::Warning},
    };
    const Kind *kind = nullptr;
    for (const Kind &candidate : kinds) {
        if (line.startsWith(QLatin1String(candidate.prefix))) {
            kind = &candidate;
            break;
        }
    }
    if (!kind)
        return false;
    const QStringRef after = line.midRef(int(qstrlen(kind->prefix)));
    Problem problem;
    problem.severity = kind->severity;
    problem.origin = Problem::Origin::CMake;
    problem.outputLine = lines;
    if (after.startsWith(QLatin1String(": "))) {
        // No place: the message stands on this line.
        problem.message = after.mid(2).trimmed().toString();
        addProblem(std::move(problem), QString());
        return true;
    }
    QStringRef where;
    if (after.startsWith(QLatin1String(" at ")) || after.startsWith(QLatin1String(" in ")))
        where = after.mid(4);
    else if (after == QLatin1String(":"))
        where = QStringRef();
    else
        return false;
    if (where.endsWith(QLatin1Char(':')))
        where.chop(1);
    // "CMakeLists.txt:5 (add_executable)": the command is not part of the place.
    const int command = where.indexOf(QLatin1String(" ("));
    cmakeCommand.clear();
    if (command > 0) {
        cmakeCommand = where.mid(command + 1).toString();
        where = where.left(command);
    }
    if (!where.isEmpty())
        problem.place = place(splitLocation(where), true);
    addProblem(std::move(problem), QString());
    inCMakeMessage = true;
    cmakeTarget = lastProblemDropped ? swallowed : list.size() - 1;
    cmakeParagraph = 0;
    cmakeParagraphOpen = false;
    cmakeJoinsNext = false;
    cmakeInCallStack = false;
    cmakePlacedInProject = false;
    excerptTarget = cmakeTarget;
    return true;
}

// make's own lines: the folder it works in, and its "***" complaints, which a
// failed build lists when no tool said why.
bool ProblemParser::parseMakeLine(const QString &line)
{
    const int colon = line.indexOf(QLatin1String(": "));
    if (colon <= 0)
        return false;
    QStringRef program = line.leftRef(colon);
    if (program.endsWith(QLatin1Char(']'))) {
        const int bracket = program.lastIndexOf(QLatin1Char('['));
        if (bracket <= 0 || !isDigits(program.mid(bracket + 1, program.size() - bracket - 2)))
            return false;
        program = program.left(bracket);
    }
    const QStringRef name = program.mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    if (name != QLatin1String("make") && name != QLatin1String("gmake"))
        return false;
    const QStringRef rest = line.midRef(colon + 2);
    excerptTarget = noTarget;
    int word = 0;
    if (startsWithEither(rest, u"Entering directory ", u"进入目录", word)) {
        if (directories.size() < maxDirectoryDepth)
            directories.append(ProblemBudget::bounded(QDir::cleanPath(unquoted(rest.mid(word)))));
        return true;
    }
    if (startsWithEither(rest, u"Leaving directory ", u"离开目录", word)) {
        if (!directories.isEmpty())
            directories.removeLast();
        return true;
    }
    if (rest.startsWith(QLatin1String("*** ")) && !makeFailureSeen &&
        !rest.startsWith(QLatin1String("*** Waiting for unfinished jobs"))) {
        makeFailureSeen = true;
        makeFailure.origin = Problem::Origin::Make;
        makeFailure.message = line;
        makeFailure.outputLine = lines;
        // "*** [CMakeFiles/x.dir/build.make:76: x] Error 1": the rule that
        // failed; in Chinese "*** [Makefile:2：all] 错误 1".
        const QStringRef rule = rest.mid(4);
        int end = rule.indexOf(QLatin1String(": "));
        if (end < 0)
            end = rule.indexOf(QChar(0xff1a));
        if (rule.startsWith(QLatin1Char('[')) && end > 1) {
            const Location where = splitLocation(rule.mid(1, end - 1));
            if (where.hasLine)
                makeFailure.place = place(where, false);
        }
    }
    return true;
}

// "In file included from FILE:LINE[:COL]," and the "                 from
// FILE:LINE:" lines under it: the include chain of the next problem.
bool ProblemParser::parseIncludeLine(const QString &line)
{
    QStringRef where;
    static const QLatin1String included("In file included from ");
    if (line.startsWith(included)) {
        where = line.midRef(included.size());
    } else if (line.startsWith(QLatin1Char(' '))) {
        const QStringRef trimmed = line.midRef(0).trimmed();
        if (!trimmed.startsWith(QLatin1String("from ")))
            return false;
        where = trimmed.mid(5);
    } else {
        return false;
    }
    if (where.endsWith(QLatin1Char(',')) || where.endsWith(QLatin1Char(':')))
        where.chop(1);
    const Location location = splitLocation(where);
    if (!location.hasLine)
        return false;
    if (pendingChain.size() < maxChildren)
        pendingChain.append(
            {place(location, false), QStringLiteral("In file included from"), lines});
    excerptTarget = noTarget;
    return true;
}

// lld names the place of an undefined symbol on the line under its error:
// ">>> referenced by app.c:6 (/home/u/p/src/app.c:6)".
bool ProblemParser::parseLldReference(const QString &line)
{
    if (!line.startsWith(QLatin1String(">>> ")))
        return false;
    if (excerptTarget >= 0) {
        Problem &problem = list[excerptTarget];
        const int open = line.lastIndexOf(QLatin1Char('('));
        if (problem.place.file.isEmpty() && line.contains(QLatin1String("referenced by ")) &&
            open > 0 && line.endsWith(QLatin1Char(')'))) {
            const Location where = splitLocation(line.midRef(open + 1, line.size() - open - 2));
            if (where.hasLine)
                problem.place = place(where, false);
        }
        // Without debug information: ">>>   CMakeFiles/demo.dir/src/app.c.o:(main)"
        // under "referenced by app.c", the object of CMake's makefiles.
        const QString reference = line.mid(4).trimmed();
        const int function = reference.lastIndexOf(QLatin1String(":("));
        if (problem.place.file.isEmpty() && function > 0 && reference.endsWith(QLatin1Char(')'))) {
            const QString object = reference.left(function);
            QString name = object.section(QLatin1Char('/'), -1);
            name.chop(name.endsWith(QLatin1String(".obj")) ? 4
                      : name.endsWith(QLatin1String(".o")) ? 2
                                                           : 0);
            const QString source = sourceOfCMakeObject(object, name, projectDirectory);
            if (!source.isEmpty())
                problem.place = {source, 0, 0};
        }
    }
    addExcerpt(line.mid(4).trimmed());
    return true;
}

// Everything that starts with a place or a program: compiler diagnostics,
// their context, the linker's lines and the tools' own complaints.
bool ProblemParser::parseLocated(const QString &line)
{
    // Indented lines are excerpts and continuations; no tool starts a
    // diagnostic with a space.
    if (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')))
        return false;
    const int colon = line.indexOf(QLatin1String(": "));
    if (colon <= 0)
        return false;
    const QStringRef head = line.leftRef(colon);
    const QStringRef rest = line.midRef(colon + 2);
    const Location where = splitLocation(head);
    if (where.file.isEmpty())
        return false;
    const bool placeless = !where.hasLine && !where.section;
    if (placeless && !where.file.contains(QLatin1Char(' ')) && parseToolLine(where.file, rest))
        return true;

    Problem::Severity severity = Problem::Severity::Error;
    const int word = severityPrefix(rest, severity);
    const bool pseudoFile = where.file.startsWith(QLatin1Char('<'));
    if (word > 0 && (!placeless || pseudoFile)) {
        if (severity == Problem::Severity::Note) {
            addNote({place(where, false), rest.mid(word).toString(), lines});
            return true;
        }
        if (list.size() >= maxProblems) {
            // Beyond the kept ones only the count matters, and a flood must
            // cost no more than that.
            countDropped(severity, keyOf(severity, place(where, false), rest.mid(word).toString()));
            return true;
        }
        Problem problem;
        problem.severity = severity;
        problem.place = place(where, false);
        problem.message = rest.mid(word).toString();
        problem.outputLine = lines;
        const QString file = problem.place.file;
        addProblem(std::move(problem), file);
        return true;
    }
    // "FILE: In function 'f':", "FILE: At top level:" ("在函数‘f’中:", "在文件
    //作用域："): the file's problems from here on are in there, until the
    // compiler names the next one.
    if (placeless &&
        (rest.startsWith(QLatin1String("In ")) || rest.startsWith(QLatin1String("At ")) ||
         rest.startsWith(QChar(0x5728))) &&
        (rest.endsWith(QLatin1Char(':')) || rest.endsWith(QLatin1Char(',')) ||
         rest.endsWith(QChar(0xff1a)))) {
        const ProblemPlace context = place(where, false);
        if (currentFunction.size() >= maxFunctionFiles)
            currentFunction.clear();
        currentFunction.insert(
            context.file,
            {context, ProblemBudget::bounded(rest.left(rest.size() - 1).toString()), lines});
        excerptTarget = noTarget;
        return true;
    }
    // "FILE:LINE:COL:   required from here": template context before its error.
    if (where.hasLine && rest.startsWith(QLatin1Char(' '))) {
        if (pendingChain.size() < maxChildren)
            pendingChain.append(
                {place(where, false), ProblemBudget::bounded(rest.trimmed().toString()), lines});
        excerptTarget = noTarget;
        return true;
    }
    // The linker's own places: "app.c:(.text+0xa): undefined reference to
    // `g'", or with debug information "/p/src/app.c:6: undefined reference".
    if (where.section || (where.hasLine && where.column == 0 && isLinkerMessage(rest))) {
        addLinkerProblem(Problem::Severity::Error, where, rest.toString());
        return true;
    }
    return false;
}

// A line that starts with a program's name: "gcc: error: …", "cc1: fatal
// error: …", "collect2: error: ld returned 1 exit status", "/usr/bin/ld: …".
bool ProblemParser::parseToolLine(const QStringRef &tool, const QStringRef &rest)
{
    const QString name = toolBaseName(tool);
    if (isLinkerName(name))
        return parseLinkerLine(rest);
    if (!isCompilerToolName(name))
        return false;
    Problem::Severity severity = Problem::Severity::Error;
    const int word = severityPrefix(rest, severity);
    if (word == 0)
        return false;
    const QString message = rest.mid(word).toString();
    if (isLinkerSummary(message)) {
        addLinkerSummary(tool + QStringLiteral(": ") + rest, message);
        return true;
    }
    if (severity == Problem::Severity::Note) {
        addNote({ProblemPlace(), message, lines});
        return true;
    }
    Problem problem;
    problem.severity = severity;
    problem.message = message;
    problem.outputLine = lines;
    addProblem(std::move(problem), QString());
    return true;
}

// What follows "/usr/bin/ld: " or "ld.lld: ".
bool ProblemParser::parseLinkerLine(const QStringRef &rest)
{
    Problem::Severity severity = Problem::Severity::Error;
    const int word = severityPrefix(rest, severity);
    if (word > 0) {
        addLinkerProblem(severity, Location(), rest.mid(word).toString());
        return true;
    }
    const int colon = rest.indexOf(QLatin1String(": "));
    const QStringRef head = colon > 0 ? rest.left(colon) : QStringRef();
    const QStringRef message = colon > 0 ? rest.mid(colon + 2) : rest;
    // "OBJ: in function `main':" names the function of the next places.
    if (colon > 0 && message.startsWith(QLatin1String("in function "))) {
        linkerContext = {ProblemPlace(),
                         ProblemBudget::bounded(rest.left(rest.size() - 1).toString()), lines};
        linkerContextSet = true;
        linkerObject = head.toString();
        excerptTarget = noTarget;
        return true;
    }
    const Location where = colon > 0 ? splitLocation(head) : Location();
    if (where.hasLine || where.section) {
        addLinkerProblem(Problem::Severity::Error, where, message.toString());
        return true;
    }
    // "OBJ: warning: relocation against …": the object file is no place to
    // open, but it says where.
    const int innerWord = colon > 0 ? severityPrefix(message, severity) : 0;
    if (innerWord > 0) {
        addLinkerProblem(severity, Location(),
                         head.toString() + QStringLiteral(": ") + message.mid(innerWord));
        return true;
    }
    // "cannot find -lfoo: No such file or directory", "final link failed".
    addLinkerProblem(Problem::Severity::Error, Location(), rest.toString());
    return true;
}

void ProblemParser::addLinkerProblem(Problem::Severity severity, const Location &where,
                                     const QString &message)
{
    Problem problem;
    problem.severity = severity;
    problem.origin = Problem::Origin::Linker;
    problem.message = message;
    problem.outputLine = lines;
    if (!where.file.isEmpty()) {
        problem.place = place(where, false);
        // Without debug information the linker names the bare source name
        // ("app.c:(.text+0xa)"), which is no file in the folder it runs in;
        // the object of its "in function" line names the real source.
        if (where.section && linkerContextSet && !where.file.contains(QLatin1Char('/'))) {
            const QString source =
                sourceOfCMakeObject(linkerObject, where.file.toString(), projectDirectory);
            if (!source.isEmpty())
                problem.place.file = source;
        }
        if (linkerContextSet)
            problem.children.append(linkerContext);
    }
    addProblem(std::move(problem), QString());
    if (severity == Problem::Severity::Error && !lastProblemDropped)
        lastLinkerError = list.size() - 1;
}

// "collect2: error: ld returned 1 exit status" only repeats that the link
// failed: it belongs to the linker's error when there was one, so a failed
// link counts its undefined references, not one more.
void ProblemParser::addLinkerSummary(const QString &line, const QString &message)
{
    linkerContextSet = false;
    if (lastLinkerError >= 0) {
        appendDetail(lastLinkerError, {ProblemPlace(), line, lines});
        lastLinkerError = noTarget;
        excerptTarget = noTarget;
        return;
    }
    Problem problem;
    problem.origin = Problem::Origin::Linker;
    problem.message = message;
    problem.outputLine = lines;
    addProblem(std::move(problem), QString());
}

std::optional<quint64> ProblemParser::keyOf(const Problem &problem)
{
    if (problem.origin == Problem::Origin::CMake)
        return std::nullopt;
    return keyOf(problem.severity, problem.place, problem.message);
}

quint64 ProblemParser::keyOf(Problem::Severity severity, const ProblemPlace &place,
                             const QString &message)
{
    const QString text = QString::number(int(severity)) + QLatin1Char('\x1f') + place.file +
                         QLatin1Char('\x1f') + QString::number(place.line) + QLatin1Char('\x1f') +
                         QString::number(place.column) + QLatin1Char('\x1f') + message;
    // Two hashes of 32 bits: a distinct problem taken for a repeat would go
    // uncounted.
    return (quint64(qHash(text, 0x9e3779b9U)) << 32) | qHash(text, 0x85ebca6bU);
}

void ProblemParser::remember(quint64 key)
{
    if (seenProblems.size() < maxSeenProblems)
        seenProblems.insert(key);
}

void ProblemParser::countDropped(Problem::Severity severity, std::optional<quint64> key)
{
    if (!key || !seenProblems.contains(*key)) {
        if (severity == Problem::Severity::Error)
            ++errors;
        else if (severity == Problem::Severity::Warning)
            ++warnings;
        ++dropped;
        if (key)
            remember(*key);
    }
    lastProblemDropped = true;
    excerptTarget = swallowed;
    pendingChain.clear();
}

void ProblemParser::addProblem(Problem problem, const QString &contextFile)
{
    if (list.size() >= maxProblems) {
        countDropped(problem.severity, keyOf(problem));
        return;
    }
    // The context printed for it goes with it, kept or not.
    QVector<ProblemDetail> context = std::exchange(pendingChain, {});
    if (!contextFile.isEmpty()) {
        const auto function = currentFunction.constFind(contextFile);
        if (function != currentFunction.constEnd())
            context.append(*function);
    }
    context += problem.children;
    problem.children = std::move(context);
    if (!budget.admit(problem, keepingFailure)) {
        countDropped(problem.severity, keyOf(problem));
        return;
    }
    if (const std::optional<quint64> key = keyOf(problem))
        remember(*key);
    if (problem.severity == Problem::Severity::Error)
        ++errors;
    else if (problem.severity == Problem::Severity::Warning)
        ++warnings;
    lastProblemDropped = false;
    list.append(std::move(problem));
    excerptTarget = list.size() - 1;
    markChanged(list.size() - 1);
}

// A note belongs to the last problem of its own file (make -j puts other
// compiles' lines in between), else to the last problem; only a note with no
// problem before it is a problem of its own.
void ProblemParser::addNote(ProblemDetail note)
{
    if (lastProblemDropped) {
        excerptTarget = swallowed;
        return;
    }
    if (list.isEmpty()) {
        Problem problem;
        problem.severity = Problem::Severity::Note;
        problem.place = note.place;
        problem.message = note.message;
        problem.outputLine = note.outputLine;
        addProblem(std::move(problem), QString());
        return;
    }
    int parent = list.size() - 1;
    const int oldest = std::max(0, list.size() - noteLookBack);
    for (int i = list.size() - 1; i >= oldest; --i) {
        if (list.at(i).place.file == note.place.file) {
            parent = i;
            break;
        }
    }
    appendDetail(parent, std::move(note));
    excerptTarget = parent;
}

void ProblemParser::addExcerpt(const QString &line)
{
    appendExcerpt(excerptTarget, line);
}

bool ProblemParser::appendExcerpt(int index, const QString &line)
{
    if (index < 0 || list.at(index).excerpt.size() >= maxExcerptLines)
        return false;
    const QString kept = ProblemBudget::bounded(line);
    if (!budget.take(index, ProblemBudget::entryChars + kept.size()))
        return false;
    list[index].excerpt.append(kept);
    markChanged(index);
    return true;
}

bool ProblemParser::appendDetail(int index, ProblemDetail detail)
{
    if (index < 0 || list.at(index).children.size() >= maxChildren)
        return false;
    ProblemBudget::bound(detail.message);
    ProblemBudget::bound(detail.place.file);
    if (!budget.take(index, ProblemBudget::costOf(detail)))
        return false;
    list[index].children.append(std::move(detail));
    markChanged(index);
    return true;
}

// A message that grows line by line (CMake's) stops at the length of any
// other text, and where its problem has no room left.
void ProblemParser::appendToMessage(int index, const QString &text)
{
    QString &message = list[index].message;
    const int room = ProblemBudget::maxTextChars - message.size();
    if (room <= 0)
        return;
    const QString added = text.left(room);
    if (!budget.take(index, added.size()))
        return;
    message += added;
    markChanged(index);
}

void ProblemParser::markChanged(int index)
{
    if (isChanged.size() < list.size())
        isChanged.resize(list.size());
    if (isChanged.at(index))
        return;
    isChanged[index] = true;
    changed.append(index);
}

QVector<int> ProblemParser::takeChanged()
{
    QVector<int> indices = std::exchange(changed, {});
    for (const int index : indices)
        isChanged[index] = false;
    std::sort(indices.begin(), indices.end());
    return indices;
}

qint64 ProblemParser::retainedChars() const
{
    const auto detailChars = &ProblemBudget::costOf;
    qint64 chars = partial.size() + linkerContext.message.size() + linkerObject.size() +
                   cmakeCommand.size() + makeFailure.message.size() + cmakeFailure.message.size();
    for (const Problem &problem : list) {
        chars += ProblemBudget::entryChars + problem.message.size() + problem.place.file.size();
        for (const ProblemDetail &detail : problem.children)
            chars += detailChars(detail);
        for (const QString &line : problem.excerpt)
            chars += ProblemBudget::entryChars + line.size();
    }
    for (const ProblemDetail &detail : pendingChain)
        chars += detailChars(detail);
    for (const ProblemDetail &detail : currentFunction)
        chars += detailChars(detail) + detail.place.file.size(); // the key too
    for (const QString &folder : directories)
        chars += ProblemBudget::entryChars + folder.size();
    for (auto path = resolved.cbegin(); path != resolved.cend(); ++path)
        chars += ProblemBudget::entryChars + path.key().size() + path.value().size();
    chars += qint64(ProblemBudget::entryChars) * seenProblems.size();
    return chars;
}

void ProblemParser::finish(bool failed, const QString &failureText)
{
    endLine();
    inCMakeMessage = false;
    if (!failed || errors > 0)
        return;
    Problem problem;
    if (makeFailureSeen && (!cmakeFailureSeen || makeFailure.outputLine < cmakeFailure.outputLine))
        problem = makeFailure;
    else if (cmakeFailureSeen)
        problem = cmakeFailure;
    else
        problem = {Problem::Severity::Error, Problem::Origin::Build, {}, failureText, {}, {}, -1};
    problem.severity = Problem::Severity::Error;
    lastProblemDropped = false;
    keepingFailure = true;
    addProblem(std::move(problem), QString());
    keepingFailure = false;
}

// "FILE:LINE:COL", "FILE:LINE", "FILE:(.text+0x1c)", "FILE:LINE:(.text)".
ProblemParser::Location ProblemParser::splitLocation(const QStringRef &head)
{
    Location where;
    QStringRef rest = head;
    if (rest.endsWith(QLatin1Char(')'))) {
        const int open = rest.lastIndexOf(QLatin1String(":("));
        if (open > 0) {
            where.section = true;
            rest = rest.left(open);
        }
    }
    int numbers[2] = {0, 0};
    int found = 0;
    while (found < 2) {
        const int colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0 || !isDigits(rest.mid(colon + 1)))
            break;
        numbers[found++] = rest.mid(colon + 1).toInt();
        rest = rest.left(colon);
    }
    where.file = rest;
    where.hasLine = found > 0;
    if (found == 2) {
        where.line = numbers[1];
        where.column = numbers[0];
    } else if (found == 1) {
        where.line = numbers[0];
    }
    return where;
}

ProblemPlace ProblemParser::place(const Location &where, bool cmakeFile)
{
    // No path is this long; a line that only looks like a place keeps no
    // more of it than of any other text.
    const QString file = where.file.size() > ProblemBudget::maxTextChars
                             ? ProblemBudget::bounded(where.file.toString())
                             : where.file.toString();
    return {resolve(file, cmakeFile), where.line, where.column};
}

QString ProblemParser::currentDirectory() const
{
    return directories.isEmpty() ? toolDirectory : directories.last();
}

QString ProblemParser::resolve(const QString &file, bool cmakeFile)
{
    if (file.startsWith(QLatin1Char('<')) || file.isEmpty())
        return file;
    const QString base = file.startsWith(QLatin1Char('/')) ? QString()
                         : cmakeFile                       ? projectDirectory
                                                           : currentDirectory();
    const QString key = base + QLatin1Char('\n') + file;
    const auto known = resolved.constFind(key);
    if (known != resolved.constEnd())
        return *known;
    const QString path = ProblemBudget::bounded(
        QDir::cleanPath(base.isEmpty() ? file : base + QLatin1Char('/') + file));
    // Long paths are rare and would make the cache the largest thing kept.
    if (key.size() > maxCachedPathChars)
        return path;
    if (resolved.size() >= maxResolvedPaths)
        resolved.clear();
    resolved.insert(key, path);
    return path;
}

QString problemPlaceText(const ProblemPlace &place, const QString &projectDirectory)
{
    QString file = place.file;
    const QString folder = QDir::cleanPath(projectDirectory);
    if (isInsideFolder(file, folder))
        file = file.mid(folder.size() + (folder.endsWith(QLatin1Char('/')) ? 0 : 1));
    if (place.line > 0)
        file += QLatin1Char(':') + QString::number(place.line);
    if (place.line > 0 && place.column > 0)
        file += QLatin1Char(':') + QString::number(place.column);
    return file;
}

QString problemCountsText(qint64 errors, qint64 warnings)
{
    return QStringLiteral("问题：") + QString::number(errors) + QStringLiteral(" 个错误，") +
           QString::number(warnings) + QStringLiteral(" 个警告");
}
