/*
 * Turns typed text into words and words back into text that splits into the same words. The
 * splitter makes one pass, growing a single word until an unquoted blank ends it; each quote or
 * backslash branch moves the index past what it consumed. An unclosed quote or a trailing
 * backslash ends the pass with an error in place of a full result.
 */
#include "core/pipeline/argumentsplit.h"

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// What a backslash inside double quotes escapes; before anything else it
// stays as it is, as in a shell.
bool escapableInDoubleQuotes(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('$') ||
           c == QLatin1Char('`') || c == QLatin1Char('\n');
}

QString unclosedQuote(QChar quote, int position)
{
    // position counts from 0 and the message from 1: in a "b the quote at index 2 is reported as
    // character 3.
    return QStringLiteral("引号没有闭合：第 ") + QString::number(position + 1) +
           QStringLiteral(" 个字符处的 ") + quote + QStringLiteral(" 没有对应的结束引号");
}

} // namespace

SplitWords splitWords(const QString &text)
{
    SplitWords split;
    QString word;
    bool inWord = false; // also for a word of nothing but quotes: "" is a word
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isBlank(c)) {
            if (inWord)
                split.words.append(std::exchange(word, QString()));
            inWord = false;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            if (i + 1 == text.size()) {
                // Words finished before the error stay in split.words, so ok() has to be checked
                // before they are used.
                split.error = QStringLiteral("末尾的反斜杠后面没有字符");
                return split;
            }
            const QChar next = text.at(++i);
            // A backslash before a line feed joins the lines.
            if (next != QLatin1Char('\n')) {
                word += next;
                inWord = true;
            }
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\'')) {
            const int close = text.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0) {
                split.error = unclosedQuote(c, i);
                return split;
            }
            word += text.midRef(i + 1, close - i - 1);
            // The loop's own ++i then steps past the closing quote; as no word ends here, a'b c'd
            // gives the one word ab cd.
            i = close;
            continue;
        }
        if (c == QLatin1Char('"')) {
            const int open = i;
            for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
                if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size() &&
                    escapableInDoubleQuotes(text.at(i + 1))) {
                    ++i;
                    // Drops the line feed along with its backslash, while the other escaped
                    // characters fall through and are appended.
                    if (text.at(i) == QLatin1Char('\n'))
                        continue;
                }
                word += text.at(i);
            }
            if (i == text.size()) {
                split.error = unclosedQuote(c, open);
                return split;
            }
            continue;
        }
        word += c;
    }
    if (inWord)
        split.words.append(word);
    return split;
}

QString quotedForShell(const QString &word)
{
    QString quoted = word;
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString commandLineText(const QStringList &words)
{
    static const QString plain = QStringLiteral("-_./=:,+@%");
    QStringList shown;
    for (const QString &word : words) {
        // An empty word must be written as '' or it would vanish between the joining spaces.
        const bool needsQuotes =
            word.isEmpty() || std::any_of(word.cbegin(), word.cend(), [](QChar c) {
                return !(c.isLetterOrNumber() || plain.contains(c));
            });
        shown.append(needsQuotes ? quotedForShell(word) : word);
    }
    return shown.join(QLatin1Char(' '));
}
