#pragma once

#include <QString>
#include <QStringList>

// A command line as the user types it, split into words the way a POSIX
// shell splits them: blanks separate words; single quotes keep everything up
// to the next one; double quotes keep everything but a backslash before
// \ " $ ` or a line feed; a backslash outside quotes keeps the next
// character. Nothing else of a shell happens: no variables, no globs, no
// command substitution, no pipes, so ";", "$(…)" and "|" arrive as text.
struct SplitWords
{
    QStringList words;
    // Why the text cannot be split ("引号没有闭合…"); empty when it can.
    QString error;

    bool ok() const { return error.isEmpty(); }
};

SplitWords splitWords(const QString &text);

// One word as a POSIX shell reads it back unchanged: in single quotes, with
// each single quote of its own written as '\''.
QString quotedForShell(const QString &word);

// Words as a user can read them back and paste into a shell: each word that
// holds anything beyond letters, digits and -_./=:,+@% in single quotes.
QString commandLineText(const QStringList &words);
