/*
 * Turns a tool's raw output into bounded text: a stateful UTF-8 decoder joins characters split
 * between chunks, and a line buffer drops its oldest lines, counting them for the notice put
 * first.
 */
#include "core/build/tooloutput.h"

#include <QTextCodec>
#include <QTextDecoder>

ToolTextDecoder::ToolTextDecoder() : decoder(QTextCodec::codecForName("UTF-8")->makeDecoder()) {}

ToolTextDecoder::~ToolTextDecoder() = default;

QString ToolTextDecoder::decode(QByteArray bytes)
{
    bytes.replace('\0', QByteArray());
    return decoder->toUnicode(bytes);
}

void ToolTextDecoder::reset()
{
    // A new decoder forgets any incomplete character left by the previous input.
    decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
}

BoundedText::BoundedText(int maxLines) : maxLines(maxLines) {}

void BoundedText::append(const QString &text)
{
    kept += text;
    lineCount += text.count(QLatin1Char('\n'));
    // Trimmed in steps of a tenth, so that a steady flood costs one copy per
    // many appends rather than one per append.
    if (lineCount <= maxLines + maxLines / 10)
        return;
    // With maxLines 100, a count of 110 still returns above; 111 moves cut past 11 line feeds, and
    // one removal leaves 100.
    int cut = 0;
    while (lineCount > maxLines) {
        cut = kept.indexOf(QLatin1Char('\n'), cut) + 1;
        --lineCount;
        ++dropped;
    }
    kept.remove(0, cut);
}

QString BoundedText::text() const
{
    if (dropped == 0)
        return kept;
    return droppedLinesText(dropped) + QLatin1Char('\n') + kept;
}

QString droppedLinesText(qint64 count)
{
    return QStringLiteral("⚠️ 输出过长，已省略前面的 ") + QString::number(count) +
           QStringLiteral(" 行");
}
