#include "gui/problemspanel.h"

#include "core/pipeline/problemparser.h"
#include "gui/editorcommand.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

enum Column
{
    SeverityColumn,
    PlaceColumn,
    MessageColumn
};

enum Role
{
    OutputLineRole = Qt::UserRole,
    FileRole,
    LineRole,
    ColumnRole,
    OpenableRole
};

struct SeverityLook
{
    const char *text;
    QStyle::StandardPixmap icon;
    const char *colour;
};

SeverityLook look(Problem::Severity severity)
{
    switch (severity) {
    case Problem::Severity::Error:
        return {"错误", QStyle::SP_MessageBoxCritical, "#f44336"};
    case Problem::Severity::Warning:
        return {"警告", QStyle::SP_MessageBoxWarning, "#e69500"};
    case Problem::Severity::Note:
        break;
    }
    return {"提示", QStyle::SP_MessageBoxInformation, "#2196f3"};
}

bool isOpenable(const QString &file)
{
    return file.startsWith(QLatin1Char('/')) && QFileInfo(file).isFile();
}

} // namespace

ProblemsPanel::ProblemsPanel(const QString &projectDirectory, QWidget *parent)
    : QWidget(parent), projectDirectory(projectDirectory)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    counts = new QLabel(problemCountsText(0, 0));
    counts->setObjectName(QStringLiteral("problemCounts"));
    layout->addWidget(counts);

    list = new QTreeWidget;
    list->setObjectName(QStringLiteral("problemList"));
    list->setColumnCount(3);
    list->setHeaderLabels({QStringLiteral("类型"), QStringLiteral("位置"), QStringLiteral("信息")});
    list->setUniformRowHeights(true);
    list->setRootIsDecorated(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(SeverityColumn, 110);
    list->setColumnWidth(PlaceColumn, 260);
    layout->addWidget(list);

    const auto choose = [this](QTreeWidgetItem *item) {
        if (item && item->data(0, OutputLineRole).isValid())
            emit lineChosen(item->data(0, OutputLineRole).toLongLong());
    };
    connect(list, &QTreeWidget::currentItemChanged, this,
            [choose](QTreeWidgetItem *current) { choose(current); });
    connect(list, &QTreeWidget::itemClicked, this,
            [choose](QTreeWidgetItem *item) { choose(item); });
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { open(item); });
}

void ProblemsPanel::showProblems(ProblemParser &parser)
{
    counts->setText(problemCountsText(parser.errorCount(), parser.warningCount()));
    const QVector<Problem> &problems = parser.problems();
    QList<QTreeWidgetItem *> added;
    for (int index : parser.takeChanged()) {
        if (index < problemRows) {
            fill(list->topLevelItem(index), problems.at(index));
            continue;
        }
        auto *item = new QTreeWidgetItem;
        fill(item, problems.at(index));
        added.append(item);
    }
    list->insertTopLevelItems(problemRows, added);
    problemRows += added.size();
    if (parser.droppedCount() > 0) {
        if (!moreRow) {
            moreRow = new QTreeWidgetItem;
            list->addTopLevelItem(moreRow);
            moreRow->setFirstColumnSpanned(true);
        }
        moreRow->setText(0, QStringLiteral("还有 ") + QString::number(parser.droppedCount()) +
                                QStringLiteral(" 个问题未列出"));
    }
}

void ProblemsPanel::fill(QTreeWidgetItem *item, const Problem &problem)
{
    const SeverityLook severity = look(problem.severity);
    item->setText(SeverityColumn, QString::fromUtf8(severity.text));
    item->setIcon(SeverityColumn, style()->standardIcon(severity.icon));
    item->setForeground(SeverityColumn, QColor(QLatin1String(severity.colour)));
    item->setText(MessageColumn, problem.message);
    if (!problem.excerpt.isEmpty())
        item->setToolTip(MessageColumn, problem.message + QLatin1Char('\n') +
                                            problem.excerpt.join(QLatin1Char('\n')));
    if (problem.outputLine >= 0)
        item->setData(0, OutputLineRole, problem.outputLine);
    describePlace(item, problem.place);
    qDeleteAll(item->takeChildren());
    for (const ProblemDetail &detail : problem.children) {
        auto *child = new QTreeWidgetItem(item);
        child->setText(MessageColumn, detail.message);
        if (detail.outputLine >= 0)
            child->setData(0, OutputLineRole, detail.outputLine);
        describePlace(child, detail.place);
    }
}

// A place that is no file on disk is shown greyed and cannot be opened.
void ProblemsPanel::describePlace(QTreeWidgetItem *item, const ProblemPlace &place)
{
    item->setText(PlaceColumn, problemPlaceText(place, projectDirectory));
    item->setData(0, FileRole, place.file);
    item->setData(0, LineRole, place.line);
    item->setData(0, ColumnRole, place.column);
    const bool openable = isOpenable(place.file);
    item->setData(0, OpenableRole, openable);
    if (openable || place.file.isEmpty())
        return;
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    item->setForeground(PlaceColumn, grey);
    item->setForeground(MessageColumn, grey);
    item->setToolTip(PlaceColumn, QStringLiteral("文件不存在，无法打开：") + place.file);
}

void ProblemsPanel::selectNext()
{
    select(1);
}

void ProblemsPanel::selectPrevious()
{
    select(-1);
}

void ProblemsPanel::select(int step)
{
    if (problemRows == 0)
        return;
    QTreeWidgetItem *current = list->currentItem();
    while (current && current->parent())
        current = current->parent();
    const int at = current ? list->indexOfTopLevelItem(current) : -1;
    int next = at < 0 || at >= problemRows ? (step > 0 ? 0 : problemRows - 1) : at + step;
    next = (next + problemRows) % problemRows;
    QTreeWidgetItem *item = list->topLevelItem(next);
    list->setCurrentItem(item);
    list->scrollToItem(item);
}

void ProblemsPanel::open(QTreeWidgetItem *item)
{
    if (!item || !item->data(0, OpenableRole).toBool())
        return;
    const QString file = item->data(0, FileRole).toString();
    const int line = item->data(0, LineRole).toInt();
    const int column = item->data(0, ColumnRole).toInt();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const EditorCommand command = editorCommand(
        environment, QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator")), file,
        line, column);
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
    if (!QProcess::startDetached(command.program, command.arguments,
                                 QFileInfo(file).absolutePath()))
        emit notice(QStringLiteral("无法启动编辑器：") + command.text(), 0);
}
