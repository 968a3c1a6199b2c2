/*
 * Shows a build's problems in a tree and turns the user's choice of a row into an output line to
 * show or a file to open. Rows pass from ProblemModel through the ShownProblems proxy, which
 * colours and filters them, to the view, so the indexes the panel handles are proxy indexes and
 * their data is read by role. A new current row or a click emits lineChosen, and activating a row
 * runs open(). setModel() has to be called before showCounts() can run, since that reads the model
 * pointer.
 */
#include "gui/problemspanel.h"

#include "core/pipeline/problemmodel.h"
#include "gui/editorcommand.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

namespace {

struct SeverityLook
{
    QStyle::StandardPixmap icon;
    const char *colour;
};

SeverityLook look(Problem::Severity severity)
{
    // Note leaves the switch by break, so the return below also covers a number outside the
    // enumerators, which the cast in severityOf() would let through.
    switch (severity) {
    case Problem::Severity::Error:
        return {QStyle::SP_MessageBoxCritical, "#f44336"};
    case Problem::Severity::Warning:
        return {QStyle::SP_MessageBoxWarning, "#e69500"};
    case Problem::Severity::Note:
        break;
    }
    return {QStyle::SP_MessageBoxInformation, "#2196f3"};
}

// An empty result marks a row that is no problem itself: the filter keeps it, select() skips it
// and spanTheMissingRow() widens it.
std::optional<Problem::Severity> severityOf(const QModelIndex &index)
{
    const QVariant severity = index.data(ProblemModel::SeverityRole);
    if (!severity.isValid())
        return std::nullopt;
    return Problem::Severity(severity.toInt());
}

} // namespace

// The problems as the panel shows them: each severity with its icon and
// colour, a place that is no file on disk greyed with the reason, and, when
// asked, the errors alone.
class ShownProblems : public QSortFilterProxyModel
{
public:
    explicit ShownProblems(QWidget *panel) : QSortFilterProxyModel(panel), panel(panel) {}

    void setErrorsOnly(bool only)
    {
        errorsOnly = only;
        // Runs filterAcceptsRow() again for the rows already there; without it the new setting
        // would reach only rows that arrive later.
        invalidateFilter();
    }

    // Only a file on disk can be opened; asked once per file, not per paint.
    bool isOpenable(const QString &file) const
    {
        // Relative and empty names are refused before the lookup, so nothing is resolved against
        // this program's own working directory.
        if (!file.startsWith(QLatin1Char('/')))
            return false;
        auto found = openable.find(file);
        if (found == openable.end())
            found = openable.insert(file, QFileInfo(file).isFile());
        return *found;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Views ask for data very often, so every role that is not altered here leaves before the
        // severity and file lookups.
        if (role != Qt::DecorationRole && role != Qt::ForegroundRole && role != Qt::ToolTipRole)
            return QSortFilterProxyModel::data(index, role);
        const std::optional<Problem::Severity> severity = severityOf(index);
        if (severity && index.column() == ProblemModel::SeverityColumn) {
            const SeverityLook shown = look(*severity);
            if (role == Qt::DecorationRole)
                return panel->style()->standardIcon(shown.icon);
            if (role == Qt::ForegroundRole)
                return QColor(QLatin1String(shown.colour));
        }
        const QString file = index.data(ProblemModel::FileRole).toString();
        // isOpenable() is false for an empty name too; the first test keeps rows that name no file
        // in their normal colour.
        const bool greyed = !file.isEmpty() && !isOpenable(file);
        if (greyed && role == Qt::ForegroundRole && index.column() != ProblemModel::SeverityColumn)
            return panel->palette().color(QPalette::Disabled, QPalette::Text);
        if (greyed && role == Qt::ToolTipRole && index.column() == ProblemModel::PlaceColumn)
            return QString(QStringLiteral("文件不存在，无法打开：") + file);
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        // Child rows follow their parent: a hidden warning takes its details with it, and a shown
        // error keeps all of its own.
        if (!errorsOnly || sourceParent.isValid())
            return true;
        const std::optional<Problem::Severity> severity =
            severityOf(sourceModel()->index(sourceRow, 0, sourceParent));
        return !severity || *severity == Problem::Severity::Error;
    }

private:
    QWidget *panel;
    bool errorsOnly = false;
    // Mutable because the const data() fills it through isOpenable(). An answer, once stored,
    // stands as long as the proxy lives.
    mutable QHash<QString, bool> openable;
};

ProblemsPanel::ProblemsPanel(QWidget *parent) : QWidget(parent), shown(new ShownProblems(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new QHBoxLayout;
    counts = new QLabel(problemCountsText(0, 0));
    counts->setObjectName(QStringLiteral("problemCounts"));
    header->addWidget(counts, 1);
    errorsOnly = new QCheckBox(QStringLiteral("只看错误"));
    errorsOnly->setObjectName(QStringLiteral("errorsOnly"));
    header->addWidget(errorsOnly);
    layout->addLayout(header);

    list = new QTreeView;
    list->setObjectName(QStringLiteral("problemList"));
    // The view measures one row and uses its height for the others, which holds only while no row
    // needs more than that height.
    list->setUniformRowHeights(true);
    list->setRootIsDecorated(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(true);
    // Has to come before selectionModel() is connected below, because setModel() gives the view a
    // new selection model.
    list->setModel(shown);
    list->setColumnWidth(ProblemModel::SeverityColumn, 110);
    list->setColumnWidth(ProblemModel::PlaceColumn, 260);
    layout->addWidget(list);

    connect(errorsOnly, &QCheckBox::toggled, this, [this](bool only) {
        shown->setErrorsOnly(only);
        spanTheMissingRow();
    });
    const auto choose = [this](const QModelIndex &index) {
        const QVariant line = index.data(ProblemModel::OutputLineRole);
        if (line.isValid())
            emit lineChosen(line.toLongLong());
    };
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [choose](const QModelIndex &current) { choose(current); });
    // A click on the row that is already current does not raise currentChanged, so clicked is
    // needed to show its line again.
    connect(list, &QTreeView::clicked, this, choose);
    connect(list, &QTreeView::activated, this, &ProblemsPanel::open);
    connect(shown, &QAbstractItemModel::rowsInserted, this, &ProblemsPanel::spanTheMissingRow);
    connect(shown, &QAbstractItemModel::modelReset, this, &ProblemsPanel::spanTheMissingRow);
}

void ProblemsPanel::setModel(ProblemModel *model)
{
    problems = model;
    shown->setSourceModel(model);
    connect(model, &ProblemModel::countsChanged, this, &ProblemsPanel::showCounts);
    // countsChanged tells of later changes only; the counts the model already holds are fetched
    // here.
    showCounts();
    spanTheMissingRow();
}

void ProblemsPanel::showCounts()
{
    counts->setText(problemCountsText(problems->errorCount(), problems->warningCount()));
}

// The row that counts the problems not listed reads across the columns.
void ProblemsPanel::spanTheMissingRow()
{
    // An empty list gives -1 and is left alone, as is a last row that has a severity.
    const int last = shown->rowCount() - 1;
    if (last >= 0 && !severityOf(shown->index(last, 0)))
        list->setFirstColumnSpanned(last, QModelIndex(), true);
}

void ProblemsPanel::selectNext()
{
    select(1);
}

void ProblemsPanel::selectPrevious()
{
    select(-1);
}

// Errors first: in a build of two errors among hundreds of warnings, F8
// finds the errors before anything else.
void ProblemsPanel::select(int step)
{
    // Row numbers of the errors go to order and the others to rest, each in shown order: rows
    // warning, error, warning, error give 1, 3, 0, 2.
    QVector<int> order;
    QVector<int> rest;
    for (int row = 0; row < shown->rowCount(); ++row) {
        const std::optional<Problem::Severity> severity = severityOf(shown->index(row, 0));
        if (severity)
            (*severity == Problem::Severity::Error ? order : rest).append(row);
    }
    order += rest;
    if (order.isEmpty())
        return;
    QModelIndex current = list->currentIndex();
    // The order holds top-level rows only, so a selected child counts as the problem it belongs
    // to.
    while (current.parent().isValid())
        current = current.parent();
    const int at = current.isValid() ? order.indexOf(current.row()) : -1;
    const int count = int(order.size());
    // With no problem current, next starts at the first and previous at the last. Otherwise adding
    // count keeps the sum from going negative: of four, previous from position 0 is (0 - 1 + 4) %
    // 4 = 3.
    const int next = at < 0 ? (step > 0 ? 0 : count - 1) : (at + step + count) % count;
    const QModelIndex chosen = shown->index(order.at(next), 0);
    // This raises currentChanged, which is how the keys also emit lineChosen.
    list->setCurrentIndex(chosen);
    list->scrollTo(chosen);
}

void ProblemsPanel::open(const QModelIndex &index)
{
    const QString file = index.data(ProblemModel::FileRole).toString();
    if (!index.isValid() || !shown->isOpenable(file))
        return;
    const int line = index.data(ProblemModel::LineRole).toInt();
    const int column = index.data(ProblemModel::ColumnRole).toInt();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const EditorCommand command =
        editorCommand(environment, terminalProgram(environment), file, line, column);
    // Three cases are told apart in this order: a failure is reported as it stands, an empty
    // command goes to the desktop's default program, and anything else is started as a process.
    if (!command.failure.isEmpty()) {
        emit notice(command.failure, 0);
        return;
    }
    if (command.isEmpty()) {
        const QUrl url = QUrl::fromLocalFile(file);
        if (!QDesktopServices::openUrl(url)) {
            emit notice(QStringLiteral("无法启动编辑器：") + url.toString(), 0);
            return;
        }
        if (line > 0)
            emit notice(
                QStringLiteral("未设置 VISUAL 或 EDITOR，已用默认程序打开文件，无法跳到第 ") +
                    QString::number(line) + QStringLiteral(" 行"),
                5000);
        return;
    }
    // Found from here, before the start changes into the file's folder.
    const QString program = resolvedProgram(command.program, environment);
    // Started detached, the editor outlives this program; a failed start is reported, but not how
    // the editor ends.
    if (program.isEmpty() ||
        !QProcess::startDetached(program, command.arguments, QFileInfo(file).absolutePath()))
        emit notice(QStringLiteral("无法启动编辑器：") + command.text(), 0);
}
