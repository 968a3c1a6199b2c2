#pragma once

#include "core/pipeline/problemparser.h"

#include <QString>
#include <QVector>

class QRegularExpressionMatch;

// The problems a running program reports about itself: UndefinedBehavior-
// Sanitizer's "FILE:LINE:COL: runtime error: …", the reports of Address- and
// LeakSanitizer, and a failed assert(). A sanitizer's report is one problem
// at its first stack frame inside the project, its other frames and sections
// as children; each leak of a LeakSanitizer report is one problem. Fed the
// program's output in pieces of any size, as it arrives.
class RuntimeReportParser
{
public:
    explicit RuntimeReportParser(const QString &projectDirectory);

    void feed(const QString &text);
    // The program ended: a line or a report it left unfinished is complete.
    void finish();

    const QVector<Problem> &problems() const { return list; }
    // The indices of the problems added or changed since the last call.
    QVector<int> takeChanged();
    qint64 errorCount() const { return list.size() + dropped; }
    qint64 warningCount() const { return 0; }
    qint64 droppedCount() const { return dropped; }
    // Lines seen so far, an unfinished one not counted.
    qint64 lineCount() const { return lines; }

    static constexpr int maxProblems = ProblemParser::maxProblems;

private:
    struct Frame
    {
        ProblemPlace place;
        QString text; // "#1 main"
        qint64 outputLine;
    };

    Frame frameOf(const QRegularExpressionMatch &frame) const;
    void parseLine(const QString &line);
    bool parseReportStart(const QString &line);
    bool parseUndefinedBehaviour(const QString &line);
    bool parseAssertion(const QString &line);
    void parseReportLine(const QString &line);
    void startProblem(const QString &message);
    void closeProblem();
    void add(Problem problem);
    bool insideProject(const QString &file) const;
    ProblemPlace placeOf(const QString &file, int line, int column) const;

    QString projectDirectory;
    QString partial;
    qint64 lines = 0;
    QVector<Problem> list;
    QVector<int> changed;
    qint64 dropped = 0;

    // The report being read: its problem-to-be, its frames, and whether it
    // is a leak report (each leak a problem of its own).
    bool inReport = false;
    bool leakReport = false;
    bool problemOpen = false;
    Problem current;
    QVector<Frame> frames;
    QString section; // "allocated by thread T0 here:"
    // The last UBSan problem, which the stack trace after it belongs to.
    int traceTarget = -1;
};
