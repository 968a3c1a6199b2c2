/*
 * Takes lines of text meant for a running program and reports them by signal, sending nothing to
 * the program itself. Enter emits lineEntered, while the button and Ctrl+D both reach close(),
 * which emits inputClosed only if the input is still open. The enabled state of the line edit is
 * the one record of that: setClosed() changes it and isClosed() reads it.
 */
#include "gui/runinputbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool isControlD(const QEvent *event)
{
    // Qt sends ShortcutOverride ahead of the key press; accepting it keeps a Ctrl+D shortcut of
    // the window from taking the key.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    return key->key() == Qt::Key_D && key->modifiers() == Qt::ControlModifier;
}

} // namespace

RunInputBar::RunInputBar(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("⌨️ 输入：")));
    input = new QLineEdit;
    input->setObjectName(QStringLiteral("runInput"));
    input->setPlaceholderText(QStringLiteral("输入一行，按回车发送给程序"));
    row->addWidget(input, 1);
    closeButton = new QPushButton(QStringLiteral("关闭输入 (Ctrl+D)"));
    // Enter belongs to the line, never to a button of the dialog.
    closeButton->setAutoDefault(false);
    row->addWidget(closeButton);
    // A line edit takes Ctrl+D as "delete the next character" itself.
    input->installEventFilter(this);
    connect(input, &QLineEdit::returnPressed, this, [this] {
        if (isClosed())
            return;
        const QString line = input->text();
        input->clear();
        emit lineEntered(line);
    });
    connect(closeButton, &QPushButton::clicked, this, &RunInputBar::close);
}

void RunInputBar::setClosed()
{
    input->setEnabled(false);
    closeButton->setEnabled(false);
}

bool RunInputBar::isClosed() const
{
    return !input->isEnabled();
}

bool RunInputBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input && isControlD(event)) {
        if (event->type() == QEvent::KeyPress)
            close();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RunInputBar::close()
{
    if (isClosed())
        return;
    // Closed before the signal goes out, so that a slot already finds isClosed() true.
    setClosed();
    emit inputClosed();
}
