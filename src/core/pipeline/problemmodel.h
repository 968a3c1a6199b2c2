#pragma once

#include "core/pipeline/problemparser.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

// What a producer of problems counted in all, the ones it kept in its list
// included.
struct ProblemTotals
{
    qint64 errors = 0;
    qint64 warnings = 0;
    qint64 notKept = 0; // found beyond the ones it kept
};

// The problems as the user reads them, one row per distinct problem: a
// problem reported again with the same file, line, column, severity and
// message (a header's warning, once for every file that includes it) is the
// same row, and is counted once. Under a row stand the details of its first
// report, then the context of each other report that came from elsewhere:
// the including file, the function, the other compile. When the producer
// kept fewer problems than it found, a last row says how many are missing.
//
// Filled by any producer that keeps a list of the problems it reported (the
// build's tool output, a running program's reports) and says which of them
// changed since the last update; read by the window through the item model
// and by the command line through problems().
class ProblemModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column
    {
        SeverityColumn,
        PlaceColumn,
        MessageColumn,
        ColumnCount
    };
    enum Role
    {
        // A problem's row: its Problem::Severity as an int; none for a child
        // row or the row of the missing ones.
        SeverityRole = Qt::UserRole,
        // The index of the output line the row's text was printed at.
        OutputLineRole,
        FileRole,
        LineRole,
        ColumnRole
    };

    explicit ProblemModel(QObject *parent = nullptr);

    // Places inside it are shown relative to it.
    void setProjectDirectory(const QString &directory);

    // The producer's list and the indices in it that were added or changed
    // since the last call (ascending); a changed problem may have new
    // details, new lines of its excerpt, even a longer message.
    void update(const QVector<Problem> &reported, const QVector<int> &changed,
                const ProblemTotals &totals);

    // One problem per row, in the order they were first reported; the other
    // reports' contexts follow the first report's details among its children.
    QVector<Problem> problems() const;
    int problemCount() const { return int(rows.size()); }
    Problem::Severity severityAt(int row) const { return rows.at(row).problem.severity; }
    qint64 errorCount() const;
    qint64 warningCount() const;
    // Problems found beyond the ones the producer kept.
    qint64 notListedCount() const { return totals.notKept; }

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // errorCount() or warningCount() is another.
    void countsChanged();

private:
    struct Row
    {
        Problem problem; // as first reported
        int firstReport = 0;
        int reports = 1;
        QVector<ProblemDetail> alsoFrom; // one per other context
        QSet<QString> contexts;
    };
    struct Report
    {
        int row;
        QString key;
    };

    bool refresh(int at, const Problem &problem);
    void addReports(const QVector<Problem> &reported, int from);
    // Counts a repeat of the row's problem; true when its context is new and
    // became a child row (beforeInsert runs just before).
    bool addRepeat(Row &row, const Problem &problem,
                   const std::function<void()> &beforeInsert = {});
    void rebuild(const QVector<Problem> &reported, const ProblemTotals &newTotals);
    void setTotals(const ProblemTotals &newTotals);
    void countRow(Problem::Severity severity, int step);
    void countKept(Problem::Severity severity, int step);
    int childCount(const Row &row) const
    {
        return int(row.problem.children.size() + row.alsoFrom.size());
    }
    const ProblemDetail &child(const Row &row, int at) const;
    bool hasMoreRow() const { return totals.notKept > 0; }
    QVariant problemData(const Problem &problem, int column, int role) const;
    QVariant detailData(const ProblemDetail &detail, int column, int role) const;

    QString projectDirectory;
    QVector<Row> rows;
    QHash<QString, int> rowOfKey;
    QVector<Report> reports; // by the producer's index
    ProblemTotals totals;
    qint64 rowErrors = 0;
    qint64 rowWarnings = 0;
    qint64 keptErrors = 0; // the producer's kept reports, repeats included
    qint64 keptWarnings = 0;
    qint64 shownErrors = 0; // the counts countsChanged() last told
    qint64 shownWarnings = 0;
    void tellCounts();
    bool resetting = false; // a rebuild signals once, for everything
};

// "错误", "警告" or "提示".
QString severityText(Problem::Severity severity);
