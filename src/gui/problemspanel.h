#pragma once

#include <QString>
#include <QWidget>

class ProblemParser;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
struct Problem;
struct ProblemPlace;

// The problems of a build under its output: a label that counts them and a
// list with one row per problem (its notes and context as child rows), in
// the order they arrived. A click shows where a problem was printed;
// double-click or Enter opens its file at its line in the user's editor.
class ProblemsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ProblemsPanel(const QString &projectDirectory, QWidget *parent = nullptr);

    // Shows what the parser found or changed since the last call.
    void showProblems(ProblemParser &parser);
    // F8 and Shift+F8: the next or previous problem, round the end.
    void selectNext();
    void selectPrevious();

signals:
    // The output line to show for the chosen row.
    void lineChosen(qint64 outputLine);
    // What the status bar should say, for timeoutMs (0: until the next one).
    void notice(const QString &text, int timeoutMs);

private:
    void fill(QTreeWidgetItem *item, const Problem &problem);
    void describePlace(QTreeWidgetItem *item, const ProblemPlace &place);
    void select(int step);
    void open(QTreeWidgetItem *item);

    QString projectDirectory;
    QLabel *counts;
    QTreeWidget *list;
    QTreeWidgetItem *moreRow = nullptr;
    int problemRows = 0;
};
