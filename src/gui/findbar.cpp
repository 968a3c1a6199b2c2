/*
 * Searches a text view from a small bar that starts hidden. Typing in the field rebuilds the
 * highlights at once, while Enter and the two step buttons go through find(), which moves the
 * view's cursor and then rebuilds them too. The highlights depend on the bar being visible, so it
 * is shown before they are computed, and dismissing it clears them.
 */
#include "gui/findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

FindBar::FindBar(QTextEdit *view, QWidget *parent) : QWidget(parent), view(view)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("findField"));
    field->setPlaceholderText(QStringLiteral("查找输出"));
    field->setClearButtonEnabled(true);
    layout->addWidget(field, 1);
    const auto addButton = [this, layout](const QString &text, void (FindBar::*action)()) {
        auto *button = new QToolButton;
        button->setText(text);
        connect(button, &QToolButton::clicked, this, action);
        layout->addWidget(button);
    };
    addButton(QStringLiteral("上一个"), &FindBar::findPrevious);
    addButton(QStringLiteral("下一个"), &FindBar::findNext);
    addButton(QStringLiteral("✕"), &FindBar::dismiss);

    connect(field, &QLineEdit::textChanged, this, &FindBar::highlight);
    field->installEventFilter(this);
    // An explicit hide also keeps the bar closed when its parent is shown later.
    hide();
}

// The field's own keys: Enter finds the next match, Shift+Enter the previous
// one, and Escape closes the bar before the dialog could take it as "close".
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != field || event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
        dismiss();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        find(key->modifiers() & Qt::ShiftModifier);
        return true;
    default:
        return false;
    }
}

void FindBar::open()
{
    // Shown first, because highlight() marks nothing while the bar is invisible.
    show();
    field->setFocus();
    field->selectAll();
    highlight();
}

void FindBar::findNext()
{
    find(false);
}

void FindBar::findPrevious()
{
    find(true);
}

void FindBar::find(bool backwards)
{
    const QString text = field->text();
    if (text.isEmpty())
        return;
    const QTextDocument::FindFlags flags =
        backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // The search starts at the view's cursor; when nothing lies ahead, the cursor jumps to the
    // opposite end and a second try covers the rest. With no match at all it stays there.
    if (!view->find(text, flags)) {
        QTextCursor wrapped(view->document());
        wrapped.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        view->setTextCursor(wrapped);
        view->find(text, flags);
    }
    highlight();
}

void FindBar::highlight()
{
    QList<QTextEdit::ExtraSelection> matches;
    const QString text = field->text();
    if (isVisible() && !text.isEmpty()) {
        QTextCursor at(view->document());
        // Each search resumes after the previous match, so matches do not overlap: "aa" in "aaaa"
        // gives two, not three. Matches past the limit stay unmarked, but find() still reaches
        // them.
        while (matches.size() < maxHighlights) {
            at = view->document()->find(text, at);
            if (at.isNull())
                break;
            QTextEdit::ExtraSelection match;
            match.cursor = at;
            match.format.setBackground(QColor(0x61, 0x5a, 0x1e));
            matches.append(match);
        }
    }
    view->setExtraSelections(matches);
    // The field turns red only for a non-empty text without a match.
    field->setStyleSheet(!text.isEmpty() && matches.isEmpty() && isVisible()
                             ? QStringLiteral("background: #5a1e1e; color: white;")
                             : QString());
}

void FindBar::dismiss()
{
    hide();
    view->setExtraSelections({});
    view->setFocus();
}
