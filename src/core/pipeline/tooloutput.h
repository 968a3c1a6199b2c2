#pragma once

#include <QString>

#include <memory>

class QByteArray;
class QTextDecoder;

// Tool output as text, one decoder per stream: a UTF-8 character whose bytes
// arrive in two reads stays one character, and a NUL byte is dropped alone
// instead of cutting off what follows it.
class ToolTextDecoder
{
public:
    ToolTextDecoder();
    ~ToolTextDecoder();
    QString decode(QByteArray bytes);
    // A new stream begins: nothing of the last one's is held over.
    void reset();

private:
    std::unique_ptr<QTextDecoder> decoder;
};

// The last lines of a text that may grow without bound: a tool that floods
// its output must not take the program's memory with it. Lines are kept up to
// a count and characters up to 256 a line on average, so that one endless line
// is bounded as well as many short ones; of a line too long to keep whole, the
// end is kept.
class BoundedText
{
public:
    explicit BoundedText(int maxLines = 20000);
    void append(const QString &text);
    // The kept lines, after one line that says how many were dropped, if any:
    // a line whose start was dropped counts as one.
    QString text() const;

private:
    void dropFront(int cut);

    int maxLines;
    int maxChars;
    int lineCount = 0; // line feeds in kept
    bool keptStartsMidLine = false;
    qint64 dropped = 0;
    QString kept;
};

// The line that stands for the lines a view or a capture left out.
QString droppedLinesText(qint64 count);
