#include "core/pipeline/terminalcodes.h"

#include <utility>

namespace {

const QChar escape(0x1b);
const QChar bell(0x07);

bool isCsiFinal(QChar c)
{
    return c.unicode() >= 0x40 && c.unicode() <= 0x7e;
}

// The index after the sequence that starts with the escape at index start;
// the text's size, with complete false, when the text ends inside it.
int sequenceEnd(const QString &text, int start, bool &complete)
{
    const int size = text.size();
    complete = true;
    int i = start + 1;
    if (i >= size) {
        complete = false;
        return size;
    }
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
        complete = false;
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
        complete = false;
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
    bool complete = true;
    while (next >= 0) {
        plain += text.midRef(from, next - from);
        from = sequenceEnd(text, next, complete);
        next = text.indexOf(escape, from);
    }
    plain += text.midRef(from);
    return plain;
}

QString TerminalCodeFilter::filter(const QString &piece)
{
    QString text = held.isEmpty() ? piece : std::exchange(held, QString()) + piece;
    // A sequence is short; an escape long before the end is no cut-off one.
    const int tail = 256;
    const int last = text.lastIndexOf(escape);
    if (last >= 0 && text.size() - last < tail) {
        bool complete = true;
        sequenceEnd(text, last, complete);
        if (!complete) {
            held = text.mid(last);
            text.truncate(last);
        }
    }
    return withoutTerminalCodes(text);
}

QString TerminalCodeFilter::flush()
{
    return withoutTerminalCodes(std::exchange(held, QString()));
}
