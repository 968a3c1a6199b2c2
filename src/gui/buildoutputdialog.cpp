#include "gui/buildoutputdialog.h"

#include "core/pipeline/tooloutput.h"

#include "core/pipeline/problemmodel.h"
#include "gui/findbar.h"
#include "gui/problemspanel.h"
#include "gui/runinputbar.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString labelStyle(const char *colour)
{
    return QStringLiteral("font-size: 18px; font-weight: bold; color: ") + QLatin1String(colour) +
           QLatin1Char(';');
}

const char *const failureColour = "#f44336";

// The largest piece put into the view at once: more would be dropped again
// straight away, after costing its whole layout. It begins at a line's start
// where the character bound cuts it.
QString lastLines(const QString &text, int lines, int chars)
{
    int cut = text.size();
    for (int i = 0; i < lines && cut > 0; ++i)
        cut = text.lastIndexOf(QLatin1Char('\n'), cut - 1);
    int start = cut <= 0 ? 0 : cut + 1;
    if (text.size() - start > chars) {
        const int lineFeed = text.indexOf(QLatin1Char('\n'), text.size() - chars - 1);
        start = lineFeed >= 0 ? lineFeed + 1 : text.size() - chars;
    }
    return start == 0 ? text : text.mid(start);
}

} // namespace

BuildOutputDialog *BuildOutputDialog::forCompile(const QString &buildType, QWidget *parent)
{
    const QString compile = QStringLiteral("编译 ") + buildType;
    return new BuildOutputDialog({compile,
                                  QStringLiteral("🔨 ") + compile + QStringLiteral(" 中..."),
                                  QStringLiteral("✅ ") + compile + QStringLiteral(" 成功！"),
                                  QStringLiteral("❌ ") + compile + QStringLiteral(" 失败！"),
                                  QStringLiteral("⏹️ ") + compile + QStringLiteral(" 已停止")},
                                 parent);
}

BuildOutputDialog *BuildOutputDialog::forConfigure(QWidget *parent)
{
    return new BuildOutputDialog({QStringLiteral("CMake 配置"), QStringLiteral("🔨 CMake 配置中..."),
                                  QStringLiteral("✅ CMake 配置成功！"),
                                  QStringLiteral("❌ CMake 配置失败！"),
                                  QStringLiteral("⏹️ CMake 配置已停止")},
                                 parent);
}

BuildOutputDialog *BuildOutputDialog::forRun(const QString &programName, QWidget *parent)
{
    const QString run = QStringLiteral("运行 ") + programName;
    Subject subject{run,
                    QStringLiteral("▶ ") + run + QStringLiteral(" 中..."),
                    QStringLiteral("✅ ") + run + QStringLiteral(" 结束"),
                    QStringLiteral("❌ ") + run + QStringLiteral(" 失败！"),
                    QStringLiteral("⏹️ ") + run + QStringLiteral(" 已停止")};
    subject.stop = QStringLiteral("⏹️ 停止运行");
    subject.takesInput = true;
    return new BuildOutputDialog(subject, parent);
}

BuildOutputDialog::BuildOutputDialog(const Subject &subject, QWidget *parent)
    : QDialog(parent), subject(subject)
{
    setWindowTitle(subject.title);
    // Room for the output and the problems under it, on any screen.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    resize(screen ? QSize(1000, 700).boundedTo(screen->availableGeometry().size())
                  : QSize(1000, 700));
    auto *layout = new QVBoxLayout(this);

    statusLabel = new QLabel(subject.running);
    statusLabel->setStyleSheet(labelStyle("#333"));
    layout->addWidget(statusLabel);

    outputView = new QTextEdit;
    outputView->setReadOnly(true);
    outputView->setFont(QFont(QStringLiteral("Consolas"), 10));
    outputView->setStyleSheet(QStringLiteral("background: #1e1e1e; color: #d4d4d4;"));
    // Tool output is plain text: no rich-text undo history to keep for it.
    outputView->setUndoRedoEnabled(false);

    findBar = new FindBar(outputView);
    layout->addWidget(findBar);
    problemsPanel = new ProblemsPanel;
    auto *splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(outputView);
    splitter->addWidget(problemsPanel);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    button = new QPushButton(subject.stop);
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
    if (subject.takesInput) {
        // Enter in the input line sends the line; it must not press stop.
        button->setAutoDefault(false);
        inputBar = new RunInputBar;
        layout->insertWidget(layout->indexOf(button), inputBar);
    }

    statusBar = new QStatusBar;
    statusBar->setSizeGripEnabled(false);
    layout->addWidget(statusBar);

    connect(problemsPanel, &ProblemsPanel::lineChosen, this, &BuildOutputDialog::showLine);
    connect(problemsPanel, &ProblemsPanel::notice, statusBar, &QStatusBar::showMessage);
    const auto addShortcut = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    addShortcut(QKeySequence(Qt::Key_F8), [this] { problemsPanel->selectNext(); });
    addShortcut(QKeySequence(Qt::SHIFT + Qt::Key_F8), [this] { problemsPanel->selectPrevious(); });
    addShortcut(QKeySequence::Find, [this] { findBar->open(); });
}

void BuildOutputDialog::showProblems(ProblemModel *problems)
{
    problems->setParent(this);
    problemsPanel->setModel(problems);
}

void BuildOutputDialog::appendPiece(const QString &text)
{
    terminalCodes = TerminalCodeFilter();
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

void BuildOutputDialog::appendStreamed(const QString &text, qint64 firstLine)
{
    if (!streaming) {
        const QTextDocument *document = outputView->document();
        const qint64 block = document->isEmpty() ? 0 : document->blockCount();
        segments.append({firstLine, block - blockShift});
    }
    // A user who scrolled up to read stays where they are.
    QScrollBar *bar = outputView->verticalScrollBar();
    const bool atEnd = !streaming || bar->value() >= bar->maximum();
    if (!streaming)
        openLineChars = 0;
    insertAtEnd(withLongLinesBroken(terminalCodes.filter(text), firstLine), !streaming);
    streaming = true;
    if (atEnd)
        scrollToEnd();
}

// Selects the line the problem was printed at, unless the view has dropped it.
void BuildOutputDialog::showLine(qint64 outputLine)
{
    const auto after = std::upper_bound(
        segments.cbegin(), segments.cend(), outputLine,
        [](qint64 line, const Segment &segment) { return line < segment.firstLine; });
    if (after == segments.cbegin())
        return;
    const Segment &segment = *(after - 1);
    const qint64 block = segment.firstBlock + (outputLine - segment.firstLine) + blockShift;
    const int firstKept = noticeShown ? 1 : 0;
    QTextBlock line = outputView->document()->findBlockByNumber(int(block));
    if (block < firstKept || !line.isValid()) {
        statusBar->showMessage(QStringLiteral("这一行已不在输出中（只保留最后 ") +
                                   QString::number(maxLines) + QStringLiteral(" 行）"),
                               5000);
        return;
    }
    QTextCursor selection(line);
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    outputView->setTextCursor(selection);
    outputView->ensureCursorVisible();
}

QString BuildOutputDialog::withLongLinesBroken(const QString &text, qint64 firstLine)
{
    QString shown;
    qint64 line = firstLine; // the line the text goes on with
    int from = 0;
    // A piece that arrives when the open line is already full breaks at its
    // very first character, so where the text was cut says nothing.
    bool broken = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The tool's later lines now stand one line of the view further on.
        const auto shiftLaterLines = [this, &line] {
            Segment &last = segments.last();
            if (last.firstLine == line + 1)
                ++last.firstBlock;
            else
                segments.append({line + 1, last.firstBlock + (line + 1 - last.firstLine) + 1});
        };
        if (c == QLatin1Char('\n')) {
            ++line;
            openLineChars = 0;
            continue;
        }
        // A carriage return ends a line of the view as a line feed does:
        // progress lines stay as they have always been shown. The view takes
        // CR LF within one piece as one line end.
        if (c == QLatin1Char('\r')) {
            if (i + 1 == text.size() || text.at(i + 1) != QLatin1Char('\n'))
                shiftLaterLines();
            openLineChars = 0;
            continue;
        }
        if (openLineChars == maxShownLineChars) {
            shown += text.midRef(from, i - from);
            shown += QLatin1Char('\n');
            from = i;
            broken = true;
            openLineChars = 0;
            shiftLaterLines();
        }
        ++openLineChars;
    }
    if (!broken)
        return text;
    shown += text.midRef(from);
    return shown;
}

void BuildOutputDialog::insertAtEnd(const QString &text, bool newParagraph)
{
    QTextCursor end(outputView->document());
    end.movePosition(QTextCursor::End);
    if (newParagraph && !outputView->document()->isEmpty())
        end.insertBlock();
    const QString shown = lastLines(text, maxLines, maxChars);
    if (shown.size() != text.size()) {
        const int skipped = text.leftRef(text.size() - shown.size()).count(QLatin1Char('\n'));
        droppedLines += skipped;
        blockShift -= skipped;
    }
    end.insertText(shown);
    dropOldLines();
}

void BuildOutputDialog::dropOldLines()
{
    QTextDocument *document = outputView->document();
    const int first = noticeShown ? 1 : 0;
    const int lineExcess = document->blockCount() - first - maxLines;
    // The lines whose characters are more than the view keeps, from the top.
    int charExcess = 0;
    const int extraChars = document->characterCount() - maxChars;
    if (extraChars > maxChars / 10) {
        int dropped = 0;
        for (QTextBlock block = document->findBlockByNumber(first);
             block.isValid() && block.next().isValid() && dropped < extraChars;
             block = block.next()) {
            dropped += block.length();
            ++charExcess;
        }
    }
    const int excess = std::max(lineExcess, charExcess);
    const bool noticeMissing = droppedLines > 0 && !noticeShown;
    // Dropped in steps of a tenth, so a steady flood costs one removal per
    // many appends.
    if (lineExcess <= maxLines / 10 && charExcess == 0 && !noticeMissing)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (excess > 0) {
        cursor.setPosition(document->findBlockByNumber(first).position());
        cursor.setPosition(document->findBlockByNumber(first + excess).position(),
                           QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        droppedLines += excess;
        blockShift -= excess;
    }
    cursor.movePosition(QTextCursor::Start);
    if (noticeShown) {
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(droppedLinesText(droppedLines));
    } else {
        cursor.insertText(droppedLinesText(droppedLines));
        cursor.insertBlock();
        noticeShown = true;
        ++blockShift;
    }
    cursor.endEditBlock();
}

void BuildOutputDialog::scrollToEnd()
{
    QScrollBar *bar = outputView->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void BuildOutputDialog::showVerdict(const BuildVerdict &verdict)
{
    switch (verdict.kind) {
    case BuildVerdict::Succeeded:
        statusLabel->setText(subject.succeeded);
        statusLabel->setStyleSheet(labelStyle("#4CAF50"));
        return;
    case BuildVerdict::Failed:
        statusLabel->setText(subject.failed);
        break;
    case BuildVerdict::Stopped:
        statusLabel->setText(subject.stopped);
        break;
    }
    statusLabel->setStyleSheet(labelStyle(failureColour));
}

void BuildOutputDialog::allowClosing()
{
    running = false;
    if (inputBar)
        inputBar->setClosed();
    button->setText(QStringLiteral("❌ 关闭"));
    // A finished build's dialog that is closed is gone: ten builds must not
    // hold ten views of their output.
    setAttribute(Qt::WA_DeleteOnClose);
}

// Escape and the window's close control (QDialog's close event ends here)
// stop a running compile; the dialog stays, so its outcome can still be read.
// A run's dialog goes at once: the program it ran ends with it.
void BuildOutputDialog::reject()
{
    if (running)
        emit stopRequested();
    if (!running || subject.takesInput)
        QDialog::reject();
}
