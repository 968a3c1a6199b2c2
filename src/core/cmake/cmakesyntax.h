#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// How a value of the project becomes CMake text that holds exactly the value's
// characters: as an argument, as a literal that expands nothing, or inside a
// comment.

// The characters that end or change an unquoted argument (or begin a bracket
// argument), and the control characters, which have no place in one either.
bool isCMakeSyntax(QChar c);

// The quoted form, with CMake's escapes for a backslash, '"', line feed,
// carriage return and tab.
void appendQuoted(QString &text, QStringView value);

// The one way a value becomes an argument: as it stands where CMake reads it
// so unquoted, otherwise quoted.
void appendArgument(QString &text, QStringView value);

// How many characters appendArgument() and appendSeparatedArguments() add, for
// a caller that must know before anything is built.
qint64 argumentLength(QStringView value);
qint64 separatedArgumentsLength(const QString &item);

// A value that must reach CMake as it stands, with no reference expanded.
QString literalArgument(const QString &value);

// A define or option entry as the arguments CMake always split it into.
void appendSeparatedArguments(QString &text, const QString &item);
// The arguments that entry becomes, each as it stands in the entry.
QStringList separatedArguments(const QString &item);

// A value inside a "# ..." comment line: every further line of the value
// becomes a comment line of its own.
QString commentText(const QString &value);
