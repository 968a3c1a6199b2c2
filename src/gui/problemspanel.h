#pragma once

#include <QModelIndex>
#include <QString>
#include <QWidget>

class ProblemModel;
class QCheckBox;
class QLabel;
class QTreeView;
class ShownProblems;

// The problems of a build under its output: a label that counts them, the
// "errors only" filter and a list with one row per problem (its details and
// the other places it came from as child rows), in the order they arrived. A
// click shows where a problem was printed; double-click or Enter opens its
// file at its line in the user's editor.
class ProblemsPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ProblemsPanel(QWidget *parent = nullptr);

    // Shows the problems the model holds, and those it gets later.
    void setModel(ProblemModel *model);
    // F8 and Shift+F8: the next or previous problem, errors before the rest,
    // round the end.
    void selectNext();
    void selectPrevious();

signals:
    // The output line to show for the chosen row.
    void lineChosen(qint64 outputLine);
    // What the status bar should say, for timeoutMs (0: until the next one).
    void notice(const QString &text, int timeoutMs);

private:
    void showCounts();
    void spanTheMissingRow();
    void select(int step);
    void open(const QModelIndex &index);

    ProblemModel *problems = nullptr;
    ShownProblems *shown;
    QLabel *counts;
    QCheckBox *errorsOnly;
    QTreeView *list;
};
