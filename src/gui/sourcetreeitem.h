#pragma once

#include <QString>
#include <QTreeWidgetItem>

class QTreeWidget;

// A row of the source tree: a virtual directory or one of its files. A
// project may hold 100 000 files, so the row keeps just its text, shared with
// the model's string, instead of a table of role values of its own; that is
// most of the time and memory an open spends on the tree.
class SourceTreeItem : public QTreeWidgetItem
{
public:
    explicit SourceTreeItem(const QString &text);
    // The row of a virtual directory, whose name is edited in place.
    static SourceTreeItem *directory(const QString &name);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

private:
    QString label;
};

// Empties the tree. The rows leave the view in one step before they are
// destroyed, which costs a fraction of a model reset on 100 000 rows.
void clearSourceTree(QTreeWidget *tree);

// Shows every directory open. The same sight as QTreeView::expandAll, which
// also marks each of the files expanded: 100 000 persistent indexes to build
// now and to tear down at the next clear, for rows that never have children.
void expandDirectories(QTreeWidget *tree);
