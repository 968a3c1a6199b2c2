/*
 * Turns a program's output into a list of problems, line by line as it arrives. A whole line is
 * tried first as the start of a sanitizer report, then as part of the report in progress, then as
 * a stack frame of the last runtime error, and last as a new runtime error or failed assertion. A
 * report is gathered aside with its frames and enters the list only when it is closed, while
 * runtime errors and assertions enter at once. The running line count gives problems and frames
 * their position in the output. After the last piece finish() has to be called, or a report still
 * open never reaches the list.
 */
#include "core/pipeline/runtimereportparser.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

// "==4242==ERROR: AddressSanitizer: heap-buffer-overflow on address …"
const QRegularExpression reportStart(QStringLiteral("^(?:==\\d+==)?ERROR: (\\w+Sanitizer): (.*)$"));
// "    #1 0x55d0c3a in main /home/u/app/main.c:6:10", also "in FUNC (module+0x1c)"
const QRegularExpression frameLine(QStringLiteral("^\\s*#(\\d+) 0x[0-9a-fA-F]+ (.*)$"));
const QRegularExpression frameSource(QStringLiteral("^in (\\S+) (.+?):(\\d+)(?::(\\d+))?$"));
// "Direct leak of 10 byte(s) in 1 object(s) allocated from:"
const QRegularExpression
    leakLine(QStringLiteral("^((?:Direct|Indirect) leak of .*?)(?: allocated from:)?$"));
// "main.c:5:12: runtime error: left shift of 1 by 40 places …"
const QRegularExpression
    undefinedBehaviour(QStringLiteral("^(.+?):(\\d+):(\\d+): runtime error: (.*)$"));
// "app: main.c:7: main: Assertion `n > 0' failed." (glibc; the program's
// name and the function may be missing)
const QRegularExpression assertion(
    QStringLiteral("^(?:[^:/]*: )?(.+?):(\\d+): (?:(.+?): )?(Assertion `.*' failed\\.)$"));
// "allocated by thread T0 here:", "freed by thread T0 here:"
const QRegularExpression sectionLine(QStringLiteral("^\\S.* here:$"));

} // namespace

// Cleaning drops a trailing slash, which insideProject() relies on when it appends its own.
RuntimeReportParser::RuntimeReportParser(const QString &projectDirectory)
    : projectDirectory(QDir::cleanPath(projectDirectory))
{
}

// Text after the last line feed waits in partial: "ab\nc" followed by "d\n" parses "ab" and then
// "cd".
void RuntimeReportParser::feed(const QString &text)
{
    int from = 0;
    for (int lineFeed = text.indexOf(QLatin1Char('\n')); lineFeed >= 0;
         lineFeed = text.indexOf(QLatin1Char('\n'), from)) {
        partial += text.midRef(from, lineFeed - from);
        from = lineFeed + 1;
        // Tested on the joined line, so a carriage return that ended the previous piece is removed
        // too.
        if (partial.endsWith(QLatin1Char('\r')))
            partial.chop(1);
        parseLine(std::exchange(partial, QString()));
        // Counted after parsing, so the line numbers stored during parsing start at zero.
        ++lines;
    }
    partial += text.midRef(from);
}

void RuntimeReportParser::finish()
{
    if (!partial.isEmpty()) {
        parseLine(std::exchange(partial, QString()));
        ++lines;
    }
    // Completes a report whose closing line never came; does nothing when no problem is open.
    closeProblem();
    inReport = false;
}

// An index is noted once per change, so a new runtime error at index 3 with two frames gives 3, 3,
// 3 and is returned as a single 3.
QVector<int> RuntimeReportParser::takeChanged()
{
    QVector<int> taken = std::exchange(changed, {});
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    return taken;
}

void RuntimeReportParser::parseLine(const QString &line)
{
    // Tried even inside a report, so that a new report ends one that had no closing line.
    if (parseReportStart(line))
        return;
    if (inReport) {
        parseReportLine(line);
        return;
    }
    const QRegularExpressionMatch frame = frameLine.match(line);
    if (frame.hasMatch() && traceTarget >= 0 && traceTarget < list.size()) {
        // The stack trace UBSan prints under its line (print_stacktrace=1).
        const Frame parsed = frameOf(frame);
        ProblemDetail detail;
        detail.place = parsed.place;
        detail.message = parsed.text;
        detail.outputLine = parsed.outputLine;
        list[traceTarget].children.append(detail);
        changed.append(traceTarget);
        return;
    }
    // The first line that is no frame ends the trace. This has to come before the parsing below,
    // which may set a new target.
    traceTarget = -1;
    if (!parseUndefinedBehaviour(line))
        parseAssertion(line);
}

bool RuntimeReportParser::parseReportStart(const QString &line)
{
    const QRegularExpressionMatch start = reportStart.match(line);
    if (!start.hasMatch())
        return false;
    closeProblem();
    // Otherwise frames printed after this report has ended could still join an older runtime
    // error.
    traceTarget = -1;
    inReport = true;
    const QString sanitizer = start.captured(1);
    QString message = start.captured(2);
    // A leak report opens no problem here; its leak lines do that one by one, and lines before the
    // first are ignored.
    leakReport = message.startsWith(QStringLiteral("detected memory leaks"));
    if (leakReport)
        return true;
    // The registers at the fault say nothing to the user.
    const int registers = message.indexOf(QStringLiteral(" at pc 0x"));
    if (registers >= 0)
        message.truncate(registers);
    startProblem(sanitizer + QStringLiteral(": ") + message);
    return true;
}

void RuntimeReportParser::parseReportLine(const QString &line)
{
    if (line.startsWith(QStringLiteral("SUMMARY: ")) ||
        (line.startsWith(QStringLiteral("==")) && line.endsWith(QStringLiteral("==ABORTING")))) {
        closeProblem();
        inReport = false;
        return;
    }
    if (leakReport) {
        const QRegularExpressionMatch leak = leakLine.match(line);
        if (leak.hasMatch()) {
            // A leak has no closing line of its own, so the next one closes it before
            // startProblem() overwrites the pending problem.
            closeProblem();
            startProblem(QStringLiteral("LeakSanitizer: ") + leak.captured(1));
            return;
        }
    }
    if (!problemOpen)
        return;
    const QRegularExpressionMatch frame = frameLine.match(line);
    if (frame.hasMatch()) {
        Frame parsed = frameOf(frame);
        // The heading applies to the frames after it until another heading or problem starts;
        // frames before the first heading get no suffix.
        if (!section.isEmpty())
            parsed.text += QStringLiteral("（") + section + QStringLiteral("）");
        frames.append(parsed);
        return;
    }
    if (sectionLine.match(line).hasMatch()) {
        section = line;
        section.chop(1);
        return;
    }
    // Other lines serve as context, limited to 20 so that a long report stays small.
    if (!line.trimmed().isEmpty() && current.excerpt.size() < 20)
        current.excerpt.append(line);
}

bool RuntimeReportParser::parseUndefinedBehaviour(const QString &line)
{
    const QRegularExpressionMatch found = undefinedBehaviour.match(line);
    if (!found.hasMatch())
        return false;
    Problem problem;
    problem.origin = Problem::Origin::Program;
    problem.place =
        placeOf(found.captured(1), found.captured(2).toInt(), found.captured(3).toInt());
    problem.message = QStringLiteral("runtime error: ") + found.captured(4);
    problem.outputLine = lines;
    add(problem);
    traceTarget = list.size() - 1;
    return true;
}

bool RuntimeReportParser::parseAssertion(const QString &line)
{
    const QRegularExpressionMatch found = assertion.match(line);
    if (!found.hasMatch())
        return false;
    Problem problem;
    problem.origin = Problem::Origin::Program;
    problem.place = placeOf(found.captured(1), found.captured(2).toInt(), 0);
    // With a function name the message reads "main: Assertion `n > 0' failed."; without one it is
    // the assertion alone.
    problem.message = found.captured(3).isEmpty()
                          ? found.captured(4)
                          : found.captured(3) + QStringLiteral(": ") + found.captured(4);
    problem.outputLine = lines;
    add(problem);
    return true;
}

RuntimeReportParser::Frame RuntimeReportParser::frameOf(const QRegularExpressionMatch &frame) const
{
    Frame parsed{{}, QString(), lines};
    QString text = frame.captured(2);
    const QRegularExpressionMatch source = frameSource.match(text);
    if (source.hasMatch()) {
        parsed.place =
            placeOf(source.captured(2), source.captured(3).toInt(), source.captured(4).toInt());
        text = source.captured(1);
    } else if (text.startsWith(QStringLiteral("in "))) {
        text.remove(0, 3);
    }
    parsed.text = QLatin1Char('#') + frame.captured(1) + QLatin1Char(' ') + text;
    return parsed;
}

void RuntimeReportParser::startProblem(const QString &message)
{
    current = Problem();
    current.origin = Problem::Origin::Program;
    current.message = message;
    current.outputLine = lines;
    frames.clear();
    section.clear();
    problemOpen = true;
}

// The report is complete: it stands at its first frame in the project's own
// code (a sanitizer's own frames and the C library's come first or last),
// else at its first frame with a source.
void RuntimeReportParser::closeProblem()
{
    if (!problemOpen)
        return;
    problemOpen = false;
    // Both searches stop once an index is found, so the second runs only when no frame lies in the
    // project. If neither succeeds, the problem has no place and all its frames become children.
    int at = -1;
    for (int i = 0; i < frames.size() && at < 0; ++i)
        if (insideProject(frames.at(i).place.file))
            at = i;
    for (int i = 0; i < frames.size() && at < 0; ++i)
        if (!frames.at(i).place.file.isEmpty())
            at = i;
    if (at >= 0)
        current.place = frames.at(at).place;
    for (int i = 0; i < frames.size(); ++i) {
        if (i == at)
            continue;
        ProblemDetail detail;
        detail.place = frames.at(i).place;
        detail.message = frames.at(i).text;
        detail.outputLine = frames.at(i).outputLine;
        current.children.append(detail);
    }
    add(std::exchange(current, Problem()));
    frames.clear();
}

void RuntimeReportParser::add(Problem problem)
{
    // Past the limit a problem is only counted, so errorCount() still includes it.
    if (list.size() >= maxProblems) {
        ++dropped;
        return;
    }
    list.append(std::move(problem));
    changed.append(list.size() - 1);
}

bool RuntimeReportParser::insideProject(const QString &file) const
{
    // The added slash keeps a sibling such as "/home/u/app2/x.c" from passing as part of
    // "/home/u/app".
    return !file.isEmpty() && file.startsWith(projectDirectory + QLatin1Char('/'));
}

ProblemPlace RuntimeReportParser::placeOf(const QString &file, int line, int column) const
{
    ProblemPlace place;
    // The build names its sources by absolute paths; a relative one is the
    // project's, except the C library's own ("../csu/libc-start.c"), which
    // stays as it was built.
    if (QDir::isAbsolutePath(file))
        place.file = QDir::cleanPath(file);
    else if (file.startsWith(QStringLiteral("..")))
        place.file = file;
    else
        place.file = QDir::cleanPath(projectDirectory + QLatin1Char('/') + file);
    place.line = line;
    place.column = column;
    return place;
}
