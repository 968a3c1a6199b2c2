/*
 * Trims problems to the character limits and keeps the sums behind them. A problem first goes
 * through admit(), which cuts its texts, drops entries that do not fit and records its cost; later
 * additions ask take() first. perProblem holds one sum per admitted problem in order of admission,
 * so the caller's list must keep that order for its indices to match.
 */
#include "core/pipeline/problembudget.h"

#include "core/pipeline/problemparser.h"

QString ProblemBudget::bounded(const QString &text)
{
    QString cut = text;
    bound(cut);
    return cut;
}

void ProblemBudget::bound(QString &text)
{
    if (text.size() <= maxTextChars)
        return;
    // A surrogate pair is not split.
    int keep = maxTextChars - 1;
    // With keep at 4095 the last kept character is at 4094; if that opens a pair, one less is
    // kept. The mark brings the text to 4096 at most.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    text += QChar(0x2026);
    text.squeeze();
}

int ProblemBudget::costOf(const ProblemDetail &detail)
{
    return entryChars + detail.message.size() + detail.place.file.size();
}

bool ProblemBudget::admit(Problem &problem, bool mustKeep)
{
    bound(problem.message);
    bound(problem.place.file);
    // At most 16 + 4096 + 4096 = 8208, so a problem's own message and file stay within
    // maxProblemChars.
    int cost = entryChars + problem.message.size() + problem.place.file.size();
    const auto fits = [this, &cost](int more) {
        if (cost + more > maxProblemChars || total + cost + more > maxDetailChars)
            return false;
        cost += more;
        return true;
    };
    // What fits moves up in place of what does not.
    int keptChildren = 0;
    for (int i = 0; i < problem.children.size(); ++i) {
        ProblemDetail &detail = problem.children[i];
        bound(detail.message);
        bound(detail.place.file);
        if (!fits(costOf(detail)))
            continue;
        if (i != keptChildren)
            problem.children[keptChildren] = std::move(detail);
        ++keptChildren;
    }
    problem.children.resize(keptChildren);
    int keptLines = 0;
    for (int i = 0; i < problem.excerpt.size(); ++i) {
        QString &line = problem.excerpt[i];
        bound(line);
        if (!fits(entryChars + line.size()))
            continue;
        if (i != keptLines)
            problem.excerpt[keptLines] = std::move(line);
        ++keptLines;
    }
    problem.excerpt.erase(problem.excerpt.begin() + keptLines, problem.excerpt.end());
    // A refusal leaves both sums untouched, but the problem is already trimmed.
    if (!mustKeep && total + cost > maxKeptChars)
        return false;
    perProblem.append(cost);
    total += cost;
    return true;
}

bool ProblemBudget::take(int index, int cost)
{
    if (index < 0 || index >= perProblem.size() || perProblem.at(index) + cost > maxProblemChars ||
        total + cost > maxDetailChars)
        return false;
    perProblem[index] += cost;
    total += cost;
    return true;
}
