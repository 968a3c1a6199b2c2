/*
 * Lets a row's text be edited in the view but asks the commit callback before the view's own model
 * is written, so a refusal leaves the row untouched.
 */
#include "gui/inplaceedit.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <limits>
#include <utility>

InPlaceEdit::InPlaceEdit(QAbstractItemView *view, Commit commit)
    : QStyledItemDelegate(view), commit(std::move(commit))
{
    // The view does not take ownership of its delegate; the parent passed above deletes it.
    view->setItemDelegate(this);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
}

QWidget *InPlaceEdit::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The default limit of 32767 characters would cut a longer entry.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

void InPlaceEdit::setModelData(QWidget *editor, QAbstractItemModel *model,
                               const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Unchanged text ends here, so commit is asked only about a real change.
    if (!line || line->text() == index.data(Qt::EditRole).toString())
        return;
    if (commit(index, line->text()))
        QStyledItemDelegate::setModelData(editor, model, index);
}
