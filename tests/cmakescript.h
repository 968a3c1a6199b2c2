#pragma once

// Reads a CMake script the way CMake's own parser splits it: command
// invocations, their arguments (quoted, unquoted, bracket) and the comments
// between them. It evaluates nothing; an argument's value is its text with
// the escapes decoded, so "${X}" stays "${X}". A text that CMake would not
// read as a sequence of commands is an error, and so is the legacy form of an
// unquoted argument with quotes inside, which a generator has no reason to
// write.

#include <QString>
#include <QVector>

namespace cmakescript {

struct Argument
{
    enum Kind
    {
        Unquoted,
        Quoted,
        Bracket
    };
    Kind kind = Unquoted;
    QString value;
    int line = 0; // where the argument starts, counting from 1
};

struct Command
{
    QString name;
    int line = 0;
    QVector<Argument> arguments;
};

struct Script
{
    QVector<Command> commands;
    QString error; // empty when the whole text was read
};

class Reader
{
public:
    explicit Reader(const QString &text) : text(text) {}

    Script read()
    {
        Script script;
        while (error.isEmpty() && skipSpaceAndComments(true)) {
            if (!isIdentifierStart(peek())) {
                fail(QStringLiteral("expected a command name"));
                break;
            }
            Command command;
            command.line = line;
            while (pos < text.size() && isIdentifierChar(peek()))
                command.name += text.at(pos++);
            skipBlanks();
            if (peek() != QLatin1Char('(')) {
                fail(QStringLiteral("expected '(' after ") + command.name);
                break;
            }
            ++pos;
            readArguments(command);
            if (!error.isEmpty())
                break;
            script.commands.append(command);
            // A command ends its line: only blanks and a comment may follow.
            skipBlanks();
            skipComment();
            if (pos < text.size() && peek() != QLatin1Char('\n'))
                fail(QStringLiteral("text after the command ") + command.name);
        }
        script.error = error;
        return script;
    }

private:
    bool atEnd() const { return pos >= text.size(); }

    // A NUL character is text like any other, so the end is asked with atEnd().
    QChar peek(int ahead = 0) const
    {
        return pos + ahead < text.size() ? text.at(pos + ahead) : QChar();
    }

    static bool isIdentifierStart(QChar c)
    {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
               (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
    }
    static bool isIdentifierChar(QChar c)
    {
        return isIdentifierStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }

    void fail(const QString &what)
    {
        if (error.isEmpty())
            error = QStringLiteral("line %1: %2").arg(line).arg(what);
    }

    void skipBlanks()
    {
        while (peek() == QLatin1Char(' ') || peek() == QLatin1Char('\t'))
            ++pos;
    }

    void newline()
    {
        ++pos;
        ++line;
    }

    // "=" count of a bracket opening at pos, or -1 when none opens there.
    int bracketLevel() const
    {
        if (peek() != QLatin1Char('['))
            return -1;
        int level = 0;
        while (peek(1 + level) == QLatin1Char('='))
            ++level;
        return peek(1 + level) == QLatin1Char('[') ? level : -1;
    }

    // Reads a bracket argument or comment body starting at its "[".
    QString readBracket(int level)
    {
        pos += level + 2;
        const QString close =
            QLatin1Char(']') + QString(level, QLatin1Char('=')) + QLatin1Char(']');
        const int end = text.indexOf(close, pos);
        if (end < 0) {
            fail(QStringLiteral("unterminated bracket"));
            pos = text.size();
            return QString();
        }
        QString body = text.mid(pos, end - pos);
        line += body.count(QLatin1Char('\n'));
        // A line feed right after the opening bracket is not part of the value.
        if (body.startsWith(QLatin1Char('\n')))
            body.remove(0, 1);
        pos = end + close.size();
        return body;
    }

    // A "#" comment: a bracket comment or the rest of the line.
    void skipComment()
    {
        if (peek() != QLatin1Char('#'))
            return;
        ++pos;
        const int level = bracketLevel();
        if (level >= 0) {
            readBracket(level);
            return;
        }
        while (pos < text.size() && peek() != QLatin1Char('\n'))
            ++pos;
    }

    // Skips blanks, comments and, when allowed, line feeds; false at the end.
    bool skipSpaceAndComments(bool lineFeeds)
    {
        for (;;) {
            skipBlanks();
            if (peek() == QLatin1Char('#'))
                skipComment();
            else if (lineFeeds && peek() == QLatin1Char('\n'))
                newline();
            else
                return pos < text.size();
        }
    }

    // One escape sequence after its backslash, decoded as CMake does.
    void readEscape(QString &value)
    {
        const QChar c = peek();
        if (atEnd()) {
            fail(QStringLiteral("backslash at the end"));
            return;
        }
        ++pos;
        if (c == QLatin1Char('n'))
            value += QLatin1Char('\n');
        else if (c == QLatin1Char('r'))
            value += QLatin1Char('\r');
        else if (c == QLatin1Char('t'))
            value += QLatin1Char('\t');
        else if (c == QLatin1Char(';'))
            value += QStringLiteral("\\;");
        else if (c.isLetterOrNumber() && c.unicode() < 128)
            fail(QStringLiteral("invalid escape \\") + c);
        else
            value += c;
    }

    void readArguments(Command &command)
    {
        int depth = 1; // nested parentheses are arguments of their own
        for (;;) {
            if (!skipSpaceAndComments(true)) {
                fail(QStringLiteral("unterminated ") + command.name);
                return;
            }
            Argument argument;
            argument.line = line;
            const QChar c = peek();
            if (c == QLatin1Char(')')) {
                ++pos;
                if (--depth == 0)
                    return;
                argument.value = c;
            } else if (c == QLatin1Char('(')) {
                ++pos;
                ++depth;
                argument.value = c;
            } else if (c == QLatin1Char('"')) {
                argument.kind = Argument::Quoted;
                readQuoted(argument.value);
            } else if (bracketLevel() >= 0) {
                argument.kind = Argument::Bracket;
                argument.value = readBracket(bracketLevel());
            } else {
                readUnquoted(argument.value);
            }
            if (!error.isEmpty())
                return;
            command.arguments.append(argument);
            // Arguments are separated; "a"b is not two arguments.
            const QChar next = peek();
            if (argument.kind != Argument::Unquoted && !atEnd() && next != QLatin1Char(' ') &&
                next != QLatin1Char('\t') && next != QLatin1Char('\n') &&
                next != QLatin1Char(')') && next != QLatin1Char('#')) {
                fail(QStringLiteral("no separation after an argument of ") + command.name);
                return;
            }
        }
    }

    void readQuoted(QString &value)
    {
        ++pos;
        for (;;) {
            const QChar c = peek();
            if (atEnd()) {
                fail(QStringLiteral("unterminated quoted argument"));
                return;
            }
            ++pos;
            if (c == QLatin1Char('"'))
                return;
            if (c == QLatin1Char('\\')) {
                if (peek() == QLatin1Char('\n')) {
                    newline(); // a continuation: neither character is kept
                    continue;
                }
                readEscape(value);
                if (!error.isEmpty())
                    return;
                continue;
            }
            if (c == QLatin1Char('\n'))
                ++line;
            value += c;
        }
    }

    void readUnquoted(QString &value)
    {
        for (;;) {
            const QChar c = peek();
            if (atEnd() || c == QLatin1Char(' ') || c == QLatin1Char('\t') ||
                c == QLatin1Char('\n') || c == QLatin1Char('(') || c == QLatin1Char(')') ||
                c == QLatin1Char('#'))
                return;
            if (c == QLatin1Char('"')) {
                fail(QStringLiteral("a quote inside an unquoted argument"));
                return;
            }
            ++pos;
            if (c == QLatin1Char('\\')) {
                readEscape(value);
                if (!error.isEmpty())
                    return;
                continue;
            }
            value += c;
        }
    }

    const QString text;
    int pos = 0;
    int line = 1;
    QString error;
};

inline Script read(const QString &text)
{
    return Reader(text).read();
}

} // namespace cmakescript
