/*
 * Checks and displays file names as raw bytes, without first decoding the whole name. Both public
 * functions step through a name one UTF-8 sequence at a time with the same decoder: one refuses
 * the name at the first unfit byte, the other writes that byte as an escape and goes on.
 */
#include "core/platform/buildablename.h"

namespace {

// The length of the valid UTF-8 sequence at text, or 0 when it is not one
// (overlong forms, surrogates and values above U+10FFFF are not).
int utf8SequenceLength(const unsigned char *text, int available)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned int value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // Tested before the loop, which would otherwise read past the end of a name cut off inside a
    // sequence.
    if (length > available)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (text[i] & 0x3F);
    }
    // Indexed by length, the smallest value that needs so many bytes: C0 AF decodes to 0x2F, below
    // 0x80, and is refused.
    static const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

bool isBuildableName(const char *name, int length)
{
    const auto *text = reinterpret_cast<const unsigned char *>(name);
    for (int i = 0; i < length;) {
        const unsigned char c = text[i];
        // A "$" is refused only when "{" follows, so "a$b" passes and "a${b" does not.
        if (isControl(c) || c == ';' || c == '\\' ||
            (c == '$' && i + 1 < length && text[i + 1] == '{'))
            return false;
        const int sequence = utf8SequenceLength(text + i, length - i);
        if (sequence == 0)
            return false;
        i += sequence;
    }
    return true;
}

QString shownName(const QByteArray &name)
{
    const auto *text = reinterpret_cast<const unsigned char *>(name.constData());
    const int length = name.size();
    QString shown;
    shown.reserve(length);
    for (int i = 0; i < length;) {
        const unsigned char c = text[i];
        const int sequence = utf8SequenceLength(text + i, length - i);
        if (sequence == 0 || isControl(c)) {
            switch (c) {
            case '\n':
                shown += QStringLiteral("\\n");
                break;
            case '\t':
                shown += QStringLiteral("\\t");
                break;
            case '\r':
                shown += QStringLiteral("\\r");
                break;
            default:
                shown += QStringLiteral("\\x") +
                         QString::number(uint(c), 16).toUpper().rightJustified(2, QLatin1Char('0'));
            }
            // Only one byte is passed over, so that the next may start a valid sequence: C3 41
            // shows as "\xC3A".
            ++i;
            continue;
        }
        shown += QString::fromUtf8(name.constData() + i, sequence);
        i += sequence;
    }
    return shown;
}
