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
    // Why the editor cannot be started, in the user's words: a terminal
    // editor with no terminal to run in. The command is empty then.
    QString failure;

    // Empty when neither variable names a program, or on a failure.
    bool isEmpty() const { return program.isEmpty(); }
    // The command as a user would type it, for a message.
    QString text() const;
};

// terminal: the terminal program to run a terminal editor in (as
// terminalProgram() finds it), or empty. line and column are 0 when not known.
EditorCommand editorCommand(const QProcessEnvironment &environment, const QString &terminal,
                            const QString &file, int line, int column);

// The terminal a terminal editor runs in: $TERMINAL when it names a program
// that is there, else x-terminal-emulator; empty when there is none.
QString terminalProgram(const QProcessEnvironment &environment);

// The program's absolute path as the environment's search path finds it from
// this program's own working folder (a folder of PATH that is relative, such
// as ".", means one there), or a path given with a slash made absolute; empty
// when there is no such program. Resolved before the editor is started in
// another folder, where "." would find another program.
QString resolvedProgram(const QString &program, const QProcessEnvironment &environment);

// Words as a POSIX shell splits them: blanks separate, single quotes keep
// everything, double quotes and backslashes escape.
QStringList shellWords(const QString &text);
