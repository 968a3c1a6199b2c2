#pragma once

#include <QString>
#include <QVector>

struct Problem;
struct ProblemDetail;

// What the kept problems may hold, in characters, so that any amount of tool
// output (gigabytes of diagnostics, each with long excerpts and chains) costs
// a small, fixed amount of memory, as the output view does with its lines.
// Each text is cut at maxTextChars, each problem holds at most
// maxProblemChars, and all of them together at most maxKeptChars; an entry
// (an excerpt line, a detail) also costs entryChars beyond its text, for what
// its string and its place in the list take. Details and excerpts, and a
// message that grows line by line, stop at maxDetailChars, so that the rest
// is left for the problems themselves: after a flood of long excerpts the
// later problems are still listed, with their message and place.
class ProblemBudget
{
public:
    static constexpr int maxTextChars = 4096;
    static constexpr int maxProblemChars = 16 * 1024;
    static constexpr qint64 maxKeptChars = 8 * 1024 * 1024;
    static constexpr qint64 maxDetailChars = maxKeptChars / 4 * 3;
    static constexpr int entryChars = 16;

    // The text cut to maxTextChars, "…" marking the cut.
    static QString bounded(const QString &text);
    static void bound(QString &text);
    static int costOf(const ProblemDetail &detail);

    // A new problem's place among the kept ones: its texts cut, and its
    // details and excerpt lines beyond its own budget or the details' left
    // out. False when
    // the kept problems have no room left for it; always true for one that
    // must be kept (the failure of a build that no tool explained).
    bool admit(Problem &problem, bool mustKeep = false);
    // Room for cost more characters in the problem at index: taken if there.
    bool take(int index, int cost);

    qint64 keptChars() const { return total; }

private:
    QVector<int> perProblem;
    qint64 total = 0;
};
