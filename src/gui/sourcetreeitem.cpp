#include "gui/sourcetreeitem.h"

#include <QTreeWidget>

namespace {

bool isTextRole(int column, int role)
{
    return column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole);
}

} // namespace

SourceTreeItem::SourceTreeItem(const QString &text) : QTreeWidgetItem(UserType), label(text) {}

SourceTreeItem *SourceTreeItem::directory(const QString &name)
{
    auto *item = new SourceTreeItem(name);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

QVariant SourceTreeItem::data(int column, int role) const
{
    if (isTextRole(column, role))
        return label;
    return QTreeWidgetItem::data(column, role);
}

void SourceTreeItem::setData(int column, int role, const QVariant &value)
{
    if (!isTextRole(column, role)) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    const QString text = value.toString();
    if (text == label)
        return;
    label = text;
    emitDataChanged();
}

void clearSourceTree(QTreeWidget *tree)
{
    // Collapsed first, the view forgets its laid-out rows at once instead of
    // updating them for the removal.
    tree->collapseAll();
    // Taken out of the tree, the rows are no longer owned by it.
    const QList<QTreeWidgetItem *> rows = tree->invisibleRootItem()->takeChildren();
    qDeleteAll(rows);
}

void expandDirectories(QTreeWidget *tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(true);
}
