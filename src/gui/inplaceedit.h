#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

// Editing a row in place goes through the project first: the view's row takes
// the typed text only when the model took it. A refused text (empty, already
// listed) leaves the row as it was, as a refused add leaves the list.
class InPlaceEdit : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Asked with the row being edited and the text typed; true when the
    // model now holds the text in that row's place.
    using Commit = std::function<bool(const QModelIndex &row, const QString &text)>;

    // Installs itself on the view, which starts an edit on a double click and
    // on F2; only rows flagged editable are edited.
    InPlaceEdit(QAbstractItemView *view, Commit commit);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    Commit commit;
};
