/*
 * Turns a producer's growing list of reports into a two-level tree in which repeats share one row.
 * update() refreshes the changed reports in place, appends the new ones and sets the totals; a
 * change that cannot be shown in place makes it rebuild everything under one model reset. rowOfKey
 * finds the row of a problem's key, and reports maps each index of the producer's list to its row
 * and key, so both must stay in step with rows. Views read the result through index(), parent()
 * and data(), with the parent's row packed into the internal id.
 */
#include "core/pipeline/problemmodel.h"

namespace {

// A row's other contexts are bounded: a header in every file of a huge tree
// must not cost a row per file without end.
const int maxOtherContexts = 1000;

// Child rows carry their parent's row + 1; problem rows carry 0.
const quintptr topLevel = 0;

QString placeKey(const ProblemPlace &place)
{
    return place.file + QLatin1Char('\x1f') + QString::number(place.line) + QLatin1Char('\x1f') +
           QString::number(place.column);
}

// What makes two reports the same problem.
QString problemKey(const Problem &problem)
{
    return QString::number(int(problem.severity)) + QLatin1Char('\x1f') + placeKey(problem.place) +
           QLatin1Char('\x1f') + problem.message;
}

// What a tool printed before a problem to say where it came from: the
// include chain, the function, the linker's object. Notes come after it.
QVector<ProblemDetail> contextOf(const Problem &problem)
{
    QVector<ProblemDetail> context;
    for (const ProblemDetail &detail : problem.children)
        if (detail.outputLine >= 0 && detail.outputLine < problem.outputLine)
            context.append(detail);
    return context;
}

// Empty for a report without context, so two such reports of one problem count as coming from the
// same place.
QString contextKey(const Problem &problem)
{
    QString key;
    for (const ProblemDetail &detail : contextOf(problem))
        key += placeKey(detail.place) + QLatin1Char('\x1f') + detail.message + QLatin1Char('\n');
    return key;
}

// The row that stands for a repeat: where it came from, or, with nothing
// said about that, the other place in the output where it was printed.
ProblemDetail repeatDetail(const Problem &problem)
{
    const QVector<ProblemDetail> context = contextOf(problem);
    if (!context.isEmpty())
        return context.first();
    return {problem.place, problem.message, problem.outputLine};
}

} // namespace

QString severityText(Problem::Severity severity)
{
    switch (severity) {
    case Problem::Severity::Error:
        return QStringLiteral("错误");
    case Problem::Severity::Warning:
        return QStringLiteral("警告");
    case Problem::Severity::Note:
        break;
    }
    return QStringLiteral("提示");
}

ProblemModel::ProblemModel(QObject *parent) : QAbstractItemModel(parent) {}

void ProblemModel::setProjectDirectory(const QString &directory)
{
    projectDirectory = directory;
    if (!rows.isEmpty())
        emit dataChanged(index(0, PlaceColumn), index(int(rows.size()) - 1, PlaceColumn));
}

void ProblemModel::update(const QVector<Problem> &reported, const QVector<int> &changed,
                          const ProblemTotals &newTotals)
{
    // A list shorter than the one already taken in cannot be matched index by index, so it is
    // rebuilt.
    bool refreshed = reported.size() >= reports.size();
    for (int at : changed) {
        // The indices ascend, so from the first one past the known reports on, the rest are new
        // and left to addReports().
        if (!refreshed || at >= reports.size())
            break;
        refreshed = refresh(at, reported.at(at));
    }
    if (refreshed) {
        addReports(reported, int(reports.size()));
        setTotals(newTotals);
    } else {
        rebuild(reported, newTotals);
    }
    tellCounts();
}

void ProblemModel::tellCounts()
{
    if (errorCount() == shownErrors && warningCount() == shownWarnings)
        return;
    shownErrors = errorCount();
    shownWarnings = warningCount();
    emit countsChanged();
}

// A report seen before, changed: more details, a longer message. False when
// that moves it to another row, which only a rebuild shows.
bool ProblemModel::refresh(int at, const Problem &problem)
{
    Report &report = reports[at];
    const QString key = problemKey(problem);
    Row &row = rows[report.row];
    if (key != report.key) {
        // A message that grows line by line (CMake's) is the newest row's own.
        if (row.firstReport != at || row.reports != 1 || rowOfKey.contains(key))
            return false;
        rowOfKey.remove(report.key);
        rowOfKey.insert(key, report.row);
        report.key = key;
        // row.problem is still the old report here, so its severity is taken out before the new
        // one goes in.
        countRow(row.problem.severity, -1);
        countKept(row.problem.severity, -1);
        countRow(problem.severity, 1);
        countKept(problem.severity, 1);
    } else if (row.firstReport != at) {
        // A repeat's context was printed before it: nothing of it can change.
        return true;
    }
    const int oldDetails = int(row.problem.children.size());
    const int newDetails = int(problem.children.size());
    // Rows are only ever inserted here, not removed, so a report that lost details goes to the
    // rebuild.
    if (newDetails < oldDetails)
        return false;
    const QModelIndex parentIndex = index(report.row, 0);
    // New details go in before the rows of the other contexts. With 2 details and 1 context, a
    // third detail becomes child 2 and the context moves from 2 to 3.
    if (newDetails > oldDetails)
        beginInsertRows(parentIndex, oldDetails, newDetails - 1);
    row.problem = problem;
    if (newDetails > oldDetails)
        endInsertRows();
    emit dataChanged(parentIndex, index(report.row, ColumnCount - 1));
    return true;
}

void ProblemModel::addReports(const QVector<Problem> &reported, int from)
{
    // New rows go in at once: a view and its filter take one range faster
    // than many single rows.
    QVector<Row> fresh;
    QVector<int> repeatsOfOldRows;
    const int oldRows = int(rows.size());
    for (int at = from; at < reported.size(); ++at) {
        const Problem &problem = reported.at(at);
        const QString key = problemKey(problem);
        // Counts each report, repeats included, while countRow() below counts a row once;
        // errorCount() needs both numbers.
        countKept(problem.severity, 1);
        const auto found = rowOfKey.constFind(key);
        if (found == rowOfKey.constEnd()) {
            // The position the row will have once fresh is appended, so later repeats in this same
            // batch already find it.
            const int rowIndex = oldRows + int(fresh.size());
            rowOfKey.insert(key, rowIndex);
            reports.append({rowIndex, key});
            Row row;
            row.problem = problem;
            row.firstReport = at;
            // The first report's own context is remembered too, so that a repeat from there adds
            // no child row.
            row.contexts.insert(contextKey(problem));
            fresh.append(std::move(row));
            continue;
        }
        reports.append({*found, key});
        // The row is still waiting in fresh: with 5 old rows, row 6 is fresh[1]. It can take
        // children without signals, since no view knows it yet.
        if (*found >= oldRows)
            addRepeat(fresh[*found - oldRows], problem);
        else
            repeatsOfOldRows.append(at);
    }
    if (!fresh.isEmpty()) {
        // The range starts at oldRows, which puts the new rows ahead of a last row that tells of
        // missing problems.
        if (!resetting)
            beginInsertRows(QModelIndex(), oldRows, oldRows + int(fresh.size()) - 1);
        for (Row &row : fresh) {
            countRow(row.problem.severity, 1);
            rows.append(std::move(row));
        }
        if (!resetting)
            endInsertRows();
    }
    for (int at : repeatsOfOldRows) {
        Row &row = rows[reports.at(at).row];
        const int childBefore = childCount(row);
        const QModelIndex parentIndex = resetting ? QModelIndex() : index(reports.at(at).row, 0);
        // Only addRepeat() knows whether a child row will be added, and beginInsertRows() must
        // come before the list grows, hence the callback. When it returns false no insertion was
        // begun, so none may be ended.
        if (!addRepeat(row, reported.at(at), [&] {
                if (!resetting)
                    beginInsertRows(parentIndex, childBefore, childBefore);
            }))
            continue;
        if (!resetting)
            endInsertRows();
    }
}

bool ProblemModel::addRepeat(Row &row, const Problem &problem,
                             const std::function<void()> &beforeInsert)
{
    // Counted even when no child row follows: refresh() relies on it to tell whether the row has a
    // single report.
    ++row.reports;
    if (row.alsoFrom.size() >= maxOtherContexts)
        return false;
    const QString context = contextKey(problem);
    if (row.contexts.contains(context))
        return false;
    row.contexts.insert(context);
    if (beforeInsert)
        beforeInsert();
    row.alsoFrom.append(repeatDetail(problem));
    return true;
}

void ProblemModel::rebuild(const QVector<Problem> &reported, const ProblemTotals &newTotals)
{
    beginResetModel();
    // Keeps addReports() from announcing insertions inside the reset, which already covers them.
    resetting = true;
    rows.clear();
    rowOfKey.clear();
    reports.clear();
    rowErrors = rowWarnings = keptErrors = keptWarnings = 0;
    addReports(reported, 0);
    totals = newTotals;
    resetting = false;
    endResetModel();
}

void ProblemModel::setTotals(const ProblemTotals &newTotals)
{
    const bool hadMoreRow = hasMoreRow();
    const qint64 notListedBefore = totals.notKept;
    // rowCount() derives the last row from totals, so the insertion has to be announced before
    // totals changes.
    if (!hadMoreRow && newTotals.notKept > 0) {
        beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size()));
        totals = newTotals;
        endInsertRows();
        return;
    }
    totals = newTotals;
    if (hadMoreRow && newTotals.notKept != notListedBefore)
        emit dataChanged(index(int(rows.size()), 0), index(int(rows.size()), 0));
}

void ProblemModel::countRow(Problem::Severity severity, int step)
{
    if (severity == Problem::Severity::Error)
        rowErrors += step;
    else if (severity == Problem::Severity::Warning)
        rowWarnings += step;
}

void ProblemModel::countKept(Problem::Severity severity, int step)
{
    if (severity == Problem::Severity::Error)
        keptErrors += step;
    else if (severity == Problem::Severity::Warning)
        keptWarnings += step;
}

qint64 ProblemModel::errorCount() const
{
    // Distinct errors among the kept reports, plus those the producer counted but did not keep.
    // With 3 kept reports in 2 rows and a total of 10, that is 2 + 7 = 9. The lower bound of 0
    // covers a total smaller than the number kept.
    return rowErrors + std::max<qint64>(0, totals.errors - keptErrors);
}

qint64 ProblemModel::warningCount() const
{
    return rowWarnings + std::max<qint64>(0, totals.warnings - keptWarnings);
}

QVector<Problem> ProblemModel::problems() const
{
    QVector<Problem> merged;
    merged.reserve(rows.size());
    for (const Row &row : rows) {
        Problem problem = row.problem;
        problem.children += row.alsoFrom;
        merged.append(std::move(problem));
    }
    return merged;
}

const ProblemDetail &ProblemModel::child(const Row &row, int at) const
{
    const int details = int(row.problem.children.size());
    // With 2 details, child 1 is the second detail and child 3 is alsoFrom[1]. problems() joins
    // the two lists in the same order.
    return at < details ? row.problem.children.at(at) : row.alsoFrom.at(at - details);
}

QModelIndex ProblemModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, topLevel);
    // The parent's row is shifted by one because 0 marks the top level: children of row 4 carry 5,
    // and parent() turns 5 back into row 4.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex ProblemModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == topLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, topLevel);
}

int ProblemModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(rows.size()) + (hasMoreRow() ? 1 : 0);
    // Only column 0 of a problem's row has children. Child rows have none, nor does the last row,
    // whose number equals rows.size().
    if (parent.column() != 0 || parent.internalId() != topLevel || parent.row() >= rows.size())
        return 0;
    return childCount(rows.at(parent.row()));
}

int ProblemModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ProblemModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (index.internalId() != topLevel) {
        const Row &row = rows.at(int(index.internalId() - 1));
        return detailData(child(row, index.row()), index.column(), role);
    }
    if (index.row() < rows.size())
        return problemData(rows.at(index.row()).problem, index.column(), role);
    // The last row has text in its first column only and answers no other role, so it carries no
    // severity and no place to open.
    if (role == Qt::DisplayRole && index.column() == SeverityColumn)
        return QString(QStringLiteral("还有 ") + QString::number(totals.notKept) +
                       QStringLiteral(" 个问题未列出"));
    return {};
}

QVariant ProblemModel::problemData(const Problem &problem, int column, int role) const
{
    // Answered for every column, so a caller may ask through whichever cell it has.
    if (role == SeverityRole)
        return int(problem.severity);
    if (role == Qt::DisplayRole && column == SeverityColumn)
        return severityText(problem.severity);
    if (role == Qt::ToolTipRole && column == MessageColumn && !problem.excerpt.isEmpty())
        return QString(problem.message + QLatin1Char('\n') +
                       problem.excerpt.join(QLatin1Char('\n')));
    // The remaining roles are the same for a problem and a detail, so the problem's own place and
    // message are passed on as a detail.
    return detailData({problem.place, problem.message, problem.outputLine}, column, role);
}

QVariant ProblemModel::detailData(const ProblemDetail &detail, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // The severity column falls through to an empty value, which leaves it blank in child
        // rows.
        if (column == PlaceColumn)
            return problemPlaceText(detail.place, projectDirectory);
        if (column == MessageColumn)
            return detail.message;
        return {};
    case OutputLineRole:
        // A negative line means that the text has no line in the output; the caller then gets an
        // invalid value, not a number.
        return detail.outputLine >= 0 ? QVariant(detail.outputLine) : QVariant();
    case FileRole:
        // The path as stored; only the displayed place is shortened against the project directory.
        return detail.place.file;
    case LineRole:
        return detail.place.line;
    case ColumnRole:
        return detail.place.column;
    default:
        return {};
    }
}

QVariant ProblemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SeverityColumn:
        return QStringLiteral("类型");
    case PlaceColumn:
        return QStringLiteral("位置");
    case MessageColumn:
        return QStringLiteral("信息");
    default:
        return {};
    }
}
