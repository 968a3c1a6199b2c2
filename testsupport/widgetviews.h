#pragma once

// The window's widgets as the user reads them: the texts of a list and of a
// tree, a row found by its text, a button found by its text in its group.

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

namespace testsupport {

inline QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

inline QStringList topLevelTexts(const QTreeWidget *tree)
{
    QStringList result;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        result << tree->topLevelItem(i)->text(0);
    return result;
}

inline QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList result;
    for (int i = 0; i < item->childCount(); ++i)
        result << item->child(i)->text(0);
    return result;
}

inline QTreeWidgetItem *topLevel(const QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// The button with this text inside the group with this title, or nullptr:
// several groups share the texts "➕ 添加" and "➖ 移除".
inline QPushButton *groupButton(QWidget &window, const QString &groupTitle, const QString &text)
{
    const auto groups = window.findChildren<QGroupBox *>();
    for (QGroupBox *group : groups) {
        if (group->title() != groupTitle)
            continue;
        const auto buttons = group->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->text() == text)
                return button;
        }
    }
    return nullptr;
}

} // namespace testsupport
