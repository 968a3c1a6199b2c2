#pragma once

// The pieces the window's form is built of: buttons and keys wired to their
// command before they can be used, groups of a button row above the view it
// edits, panes of groups, and line edits that hold any value a project gives.

#include <QAction>
#include <QBoxLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QList>
#include <QPushButton>
#include <QString>

#include <initializer_list>
#include <utility>

class QAbstractScrollArea;
class QLineEdit;
class QWidget;

// A push button; a colour makes it one of the large command buttons.
QPushButton *commandButton(const QString &text, const QString &colour = QString());

// Creates a button, connects it to the receiver's slot and adds it to the
// row, in that order, so the button is wired before it can be seen.
template <typename Receiver, typename Slot>
QPushButton *addButton(QBoxLayout *row, const QString &text, Receiver *receiver, Slot slot,
                       const QString &colour = QString())
{
    QPushButton *button = commandButton(text, colour);
    QObject::connect(button, &QPushButton::clicked, receiver, slot);
    row->addWidget(button);
    return button;
}

// A window-wide key for a command: an action on the window works wherever the
// focus is and adds nothing to see.
template <typename Window, typename Slot>
void addShortcut(Window *window, const QList<QKeySequence> &keys, Slot slot)
{
    auto *action = new QAction(window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, slot);
    window->addAction(action);
}

// The platform's keys for a standard command, or the common one where the
// platform's scheme has none (a bare X server binds no Save As).
QList<QKeySequence> standardKeys(QKeySequence::StandardKey command, const QKeySequence &common);

// Room for three rows even while a long entry brings up the horizontal scroll
// bar, so that no list is squeezed to nothing on a small screen.
void keepRowsVisible(QAbstractScrollArea *view, int headerHeight = 0);

// The layout of a group, close below the title and above the frame: the
// right column stacks four list groups under the three rows at the top, and
// the window's smallest height must stay below the height it opens at.
template <typename Layout> Layout *groupLayout(QGroupBox *group)
{
    auto *layout = new Layout(group);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(margins.left(), 0, margins.right(), margins.bottom() / 3);
    return layout;
}

// A group with a row of buttons above the view it edits.
template <typename Receiver>
QGroupBox *editorGroup(const QString &title, Receiver *receiver,
                       std::initializer_list<std::pair<QString, void (Receiver::*)()>> buttons,
                       QWidget *view)
{
    auto *group = new QGroupBox(title);
    auto *layout = groupLayout<QVBoxLayout>(group);
    auto *row = new QHBoxLayout;
    for (const auto &button : buttons)
        addButton(row, button.first, receiver, button.second);
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(view);
    return group;
}

// The groups one above the other, without a margin of their own.
QWidget *pane(std::initializer_list<QWidget *> groups);

// A pane that scrolls when the window is lower than its groups: the lists
// keep their rows on a laptop's screen instead of setting the window's
// smallest height.
QWidget *scrolled(QWidget *pane);

QLineEdit *lineEdit(const QString &placeholder);
