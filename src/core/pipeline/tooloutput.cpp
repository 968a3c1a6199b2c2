#include "core/pipeline/tooloutput.h"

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
    decoder.reset(QTextCodec::codecForName("UTF-8")->makeDecoder());
}

BoundedText::BoundedText(int maxLines) : maxLines(maxLines), maxChars(maxLines * 256) {}

void BoundedText::append(const QString &text)
{
    kept += text;
    lineCount += text.count(QLatin1Char('\n'));
    // Trimmed in steps of a tenth, so that a steady flood costs one copy per
    // many appends rather than one per append.
    if (lineCount <= maxLines + maxLines / 10 && kept.size() <= maxChars + maxChars / 10)
        return;
    int cut = 0;
    for (int excess = lineCount - maxLines; excess > 0; --excess)
        cut = kept.indexOf(QLatin1Char('\n'), cut) + 1;
    if (kept.size() - cut > maxChars) {
        // From a line's start where one is near, else inside the line.
        const int over = kept.size() - maxChars;
        const int nextLine = kept.indexOf(QLatin1Char('\n'), over - 1) + 1;
        cut = nextLine > 0 && nextLine - over < maxChars / 10 ? nextLine : over;
    }
    dropFront(cut);
}

void BoundedText::dropFront(int cut)
{
    const int lineFeeds = kept.leftRef(cut).count(QLatin1Char('\n'));
    lineCount -= lineFeeds;
    // One line per line feed that goes, less the line whose start went before;
    // one more for a line the cut falls into, unless that is the same line.
    qint64 gone = lineFeeds;
    if (keptStartsMidLine && lineFeeds > 0)
        --gone;
    const bool midLine = cut > 0 && kept.at(cut - 1) != QLatin1Char('\n');
    if (midLine && !(keptStartsMidLine && lineFeeds == 0))
        ++gone;
    dropped += gone;
    if (cut > 0)
        keptStartsMidLine = midLine;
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
