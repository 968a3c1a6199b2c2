#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The command that opens a file at a line in the user's editor: $VISUAL, else
// $EDITOR, split like a shell word list, the first word the program. Each
// editor family gets the line the way it reads it; a terminal editor runs in
// the terminal when there is one, since the window has none to lend it.
struct EditorCommand
{
    QString program;
    QStringList arguments;

    // Empty when neither variable names a program.
    bool isEmpty() const { return program.isEmpty(); }
    // The command as a user would type it, for a message.
    QString text() const;
};

// terminal: the terminal program to run a terminal editor in
// (x-terminal-emulator when it exists), or empty. line and column are 0 when
// not known.
EditorCommand editorCommand(const QProcessEnvironment &environment, const QString &terminal,
                            const QString &file, int line, int column);

// Words as a POSIX shell splits them: blanks separate, single quotes keep
// everything, double quotes and backslashes escape.
QStringList shellWords(const QString &text);
