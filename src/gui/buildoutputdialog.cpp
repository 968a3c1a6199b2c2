#include "gui/buildoutputdialog.h"

#include "core/build/tooloutput.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString labelStyle(const char *colour)
{
    return QStringLiteral("font-size: 18px; font-weight: bold; color: ") + QLatin1String(colour) +
           QLatin1Char(';');
}

const char *const failureColour = "#f44336";

// The largest piece put into the view at once: more would be dropped again
// straight away, after costing its whole layout.
QString lastLines(const QString &text, int lines)
{
    int cut = text.size();
    for (int i = 0; i < lines && cut > 0; ++i)
        cut = text.lastIndexOf(QLatin1Char('\n'), cut - 1);
    return cut <= 0 ? text : text.mid(cut + 1);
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
    // Tool output is plain text: no rich-text undo history to keep for it.
    outputView->setUndoRedoEnabled(false);
    layout->addWidget(outputView);

    button = new QPushButton(QStringLiteral("⏹️ 停止编译"));
    button->setMinimumHeight(35);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #f44336; color: white; font-weight: bold; font-size: 14px; }"));
    connect(button, &QPushButton::clicked, this, [this] {
        if (running)
            emit stopRequested();
        else
            accept();
    });
    layout->addWidget(button);
}

void BuildOutputDialog::appendPiece(const QString &text)
{
    streaming = false;
    // What QTextEdit::append does, with the text always taken as plain text: a
    // new paragraph unless the document is still empty, line feeds becoming
    // paragraph breaks, and a view that was at its end stays at its end.
    QScrollBar *bar = outputView->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum();
    insertAtEnd(text, true);
    if (atEnd)
        scrollToEnd();
}

void BuildOutputDialog::appendStreamed(const QString &text)
{
    insertAtEnd(text, !streaming);
    streaming = true;
    scrollToEnd();
}

void BuildOutputDialog::insertAtEnd(const QString &text, bool newParagraph)
{
    QTextCursor end(outputView->document());
    end.movePosition(QTextCursor::End);
    if (newParagraph && !outputView->document()->isEmpty())
        end.insertBlock();
    const QString shown = lastLines(text, maxLines);
    if (shown.size() != text.size())
        droppedLines += text.leftRef(text.size() - shown.size()).count(QLatin1Char('\n'));
    end.insertText(shown);
    dropOldLines();
}

void BuildOutputDialog::dropOldLines()
{
    QTextDocument *document = outputView->document();
    const int first = noticeShown ? 1 : 0;
    const int excess = document->blockCount() - first - maxLines;
    const bool noticeMissing = droppedLines > 0 && !noticeShown;
    // Dropped in steps of a tenth, so a steady flood costs one removal per
    // many appends.
    if (excess <= maxLines / 10 && !noticeMissing)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (excess > 0) {
        cursor.setPosition(document->findBlockByNumber(first).position());
        cursor.setPosition(document->findBlockByNumber(first + excess).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        droppedLines += excess;
    }
    cursor.movePosition(QTextCursor::Start);
    if (noticeShown) {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(droppedLinesText(droppedLines));
    } else {
        cursor.insertText(droppedLinesText(droppedLines));
        cursor.insertBlock();
        noticeShown = true;
    }
    cursor.endEditBlock();
}

void BuildOutputDialog::scrollToEnd()
{
    QScrollBar *bar = outputView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void BuildOutputDialog::showResult(const QString &text, const char *colour)
{
    statusLabel->setText(text);
    statusLabel->setStyleSheet(labelStyle(colour));
}

void BuildOutputDialog::showSucceeded()
{
    showResult(QStringLiteral("✅ 编译 ") + buildType + QStringLiteral(" 成功！"), "#4CAF50");
}

void BuildOutputDialog::showFailed()
{
    showResult(QStringLiteral("❌ 编译 ") + buildType + QStringLiteral(" 失败！"), failureColour);
}

void BuildOutputDialog::showStopped()
{
    showResult(QStringLiteral("⏹️ 编译 ") + buildType + QStringLiteral(" 已停止"),
               failureColour);
}

void BuildOutputDialog::allowClosing()
{
    running = false;
    button->setText(QStringLiteral("❌ 关闭"));
}

// Escape and the window's close control (QDialog's close event ends here)
// stop a running compile; the dialog stays, so its outcome can still be read.
void BuildOutputDialog::reject()
{
    if (running)
        emit stopRequested();
    else
        QDialog::reject();
}
