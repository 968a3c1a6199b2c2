/*
 * Shows the progress of a build: a status line, a read-only output view and a close button. The
 * caller adds output piece by piece, then switches the status to success or failure and enables
 * closing. These steps are separate calls, so showing a result does not by itself make the button
 * work.
 */
#include "buildoutputdialog.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString labelStyle(const char *colour)
{
    return QStringLiteral("font-size: 18px; font-weight: bold; color: ") + QLatin1String(colour) +
           QLatin1Char(';');
}

} // namespace

BuildOutputDialog::BuildOutputDialog(const QString &buildType, QWidget *parent)
    : QDialog(parent), buildType(buildType)
{
    setWindowTitle(QStringLiteral("编译 ") + buildType);
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);

    statusLabel = new QLabel(QStringLiteral("🔨 编译 ") + buildType + QStringLiteral(" 中..."));
    statusLabel->setStyleSheet(labelStyle("#333"));
    layout->addWidget(statusLabel);

    outputView = new QTextEdit;
    outputView->setReadOnly(true);
    outputView->setFont(QFont(QStringLiteral("Consolas"), 10));
    outputView->setStyleSheet(QStringLiteral("background: #1e1e1e; color: #d4d4d4;"));
    layout->addWidget(outputView);

    closeButton = new QPushButton(QStringLiteral("❌ 关闭"));
    closeButton->setMinimumHeight(35);
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #f44336; color: white; font-weight: bold; font-size: 14px; }"));
    layout->addWidget(closeButton);
}

// The end position is checked before inserting, because new text raises the bar's maximum and the
// old value would no longer reach it. A separate cursor does the insertion, so the reader's own
// cursor and selection are not used for it. Adding "a" and then "b" gives two paragraphs with no
// blank one in front.
void BuildOutputDialog::appendPiece(const QString &text)
{
    // What QTextEdit::append does, with the text always taken as plain text: a
    // new paragraph unless the document is still empty, line feeds becoming
    // paragraph breaks, and a view that was at its end stays at its end.
    QScrollBar *bar = outputView->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    QTextCursor end(outputView->document());
    end.movePosition(QTextCursor::End);
    if (!outputView->document()->isEmpty())
        end.insertBlock();
    end.insertText(text);
    if (atEnd)
        scrollToEnd();
}

// Unlike appendPiece() alone, this moves to the end even if the reader has scrolled up.
void BuildOutputDialog::appendStreamed(const QString &text)
{
    appendPiece(text);
    scrollToEnd();
}

void BuildOutputDialog::scrollToEnd()
{
    QScrollBar *bar = outputView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void BuildOutputDialog::showSucceeded()
{
    statusLabel->setText(QStringLiteral("✅ 编译 ") + buildType + QStringLiteral(" 成功！"));
    statusLabel->setStyleSheet(labelStyle("#4CAF50"));
}

void BuildOutputDialog::showFailed()
{
    statusLabel->setText(QStringLiteral("❌ 编译 ") + buildType + QStringLiteral(" 失败！"));
    statusLabel->setStyleSheet(labelStyle("#f44336"));
}

// The button has no connection until this call, so clicking it earlier does nothing. Call it once,
// as each call adds another connection.
void BuildOutputDialog::allowClosing()
{
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}
