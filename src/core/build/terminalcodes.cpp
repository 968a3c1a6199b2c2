#include "core/build/terminalcodes.h"

namespace {

const QChar escape(0x1b);
const QChar bell(0x07);

bool isCsiFinal(QChar c)
{
    return c.unicode() >= 0x40 && c.unicode() <= 0x7e;
}

// The index after the sequence that starts with the escape at index start.
int sequenceEnd(const QString &text, int start)
{
    const int size = text.size();
    int i = start + 1;
    if (i >= size)
        return size;
    const QChar kind = text.at(i);
    if (kind == QLatin1Char('[')) {
        // Parameters and intermediates up to the final byte; a line feed
        // means the sequence was cut off, and the line stays a line.
        for (++i; i < size; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n'))
                return i;
            if (isCsiFinal(c))
                return i + 1;
        }
        return size;
    }
    if (kind == QLatin1Char(']')) {
        for (++i; i < size; ++i) {
            const QChar c = text.at(i);
            if (c == bell)
                return i + 1;
            if (c == escape && i + 1 < size && text.at(i + 1) == QLatin1Char('\\'))
                return i + 2;
            if (c == QLatin1Char('\n'))
                return i;
        }
        return size;
    }
    return text.at(i) == QLatin1Char('\n') ? i : i + 1;
}

} // namespace

QString withoutTerminalCodes(const QString &text)
{
    int next = text.indexOf(escape);
    if (next < 0)
        return text;
    QString plain;
    plain.reserve(text.size());
    int from = 0;
    while (next >= 0) {
        plain += text.midRef(from, next - from);
        from = sequenceEnd(text, next);
        next = text.indexOf(escape, from);
    }
    plain += text.midRef(from);
    return plain;
}
