#pragma once

// Reads a CMake script the way CMake's own parser splits it: command
// invocations, their arguments (quoted, unquoted, bracket) and the comments
// between them. It evaluates nothing; an argument's value is its text with
// the escapes decoded, so "${X}" stays "${X}". A text that CMake would not
// read as a sequence of commands is an error, and so is the legacy form of an
// unquoted argument with quotes inside, which a generator has no reason to
// write.
//
// Names and arguments are views into the text, and a script read again keeps
// its room: the fuzzer reads one per execution.

#include <QString>
#include <QStringView>

#include <vector>

namespace testsupport {

struct CMakeArgument
{
    enum Kind
    {
        Unquoted,
        Quoted,
        Bracket
    };
    Kind kind = Unquoted;
    QStringView raw;      // between the quotes or brackets, or as written
    bool escaped = false; // raw holds escapes or continuations to decode
    int line = 0;         // where the argument starts, counting from 1

    QString value() const
    {
        QString decoded;
        decode(decoded);
        return decoded;
    }

    // value() == expected, built only when there are escapes to decode.
    bool is(QStringView expected) const
    {
        if (!escaped)
            return raw == expected;
        static QString buffer;
        decode(buffer);
        return QStringView(buffer) == expected;
    }
    bool is(QLatin1String expected) const
    {
        if (!escaped)
            return raw == expected;
        return value() == expected;
    }

private:
    void decode(QString &out) const
    {
        out.resize(0);
        if (!escaped) {
            out.append(raw.data(), int(raw.size()));
            return;
        }
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw.at(i);
            if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
                out += c;
                continue;
            }
            const QChar next = raw.at(++i);
            if (next == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (next == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (next == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (next == QLatin1Char(';'))
                out += QLatin1String("\\;");
            else if (next != QLatin1Char('\n')) // a continuation keeps neither
                out += next;
        }
    }
};

struct CMakeCommand
{
    QStringView name;
    int line = 0;
    int first = 0; // index of its first argument in CMakeScript::arguments
    int count = 0;
};

struct CMakeScript
{
    std::vector<CMakeCommand> commands;
    std::vector<CMakeArgument> arguments;
    QString error; // empty when the whole text was read

    const CMakeArgument &argument(const CMakeCommand &command, int i) const
    {
        return arguments[size_t(command.first + i)];
    }
};

class CMakeScriptReader
{
public:
    CMakeScriptReader(const QString &text, CMakeScript &script) : text(text), script(script) {}

    void read()
    {
        script.commands.clear();
        script.arguments.clear();
        script.error.clear();
        while (script.error.isEmpty() && skipSpaceAndComments()) {
            if (!isIdentifierStart(peek())) {
                fail("expected a command name");
                break;
            }
            CMakeCommand command;
            command.line = line;
            const int start = pos;
            while (!atEnd() && isIdentifierChar(peek()))
                ++pos;
            command.name = QStringView(text).mid(start, pos - start);
            skipBlanks();
            if (peek() != QLatin1Char('(')) {
                fail("expected '(' after a command name");
                break;
            }
            ++pos;
            command.first = int(script.arguments.size());
            readArguments();
            if (!script.error.isEmpty())
                break;
            command.count = int(script.arguments.size()) - command.first;
            script.commands.push_back(command);
            // A command ends its line: only blanks and a comment may follow.
            skipBlanks();
            skipComment();
            if (!atEnd() && peek() != QLatin1Char('\n'))
                fail("text after a command");
        }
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
    static bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

    void fail(const char *what)
    {
        if (script.error.isEmpty())
            script.error = QStringLiteral("line %1: ").arg(line) + QString::fromUtf8(what);
    }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++pos;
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

    // Reads a bracket argument or comment from its "[" to its closing bracket.
    QStringView readBracket(int level)
    {
        pos += level + 2;
        int end = pos;
        for (;;) {
            end = text.indexOf(QLatin1Char(']'), end);
            if (end < 0) {
                fail("unterminated bracket");
                pos = text.size();
                return {};
            }
            int equals = 0;
            while (end + 1 + equals < text.size() && text.at(end + 1 + equals) == QLatin1Char('='))
                ++equals;
            if (equals == level && end + 1 + equals < text.size() &&
                text.at(end + 1 + equals) == QLatin1Char(']'))
                break;
            ++end;
        }
        QStringView body = QStringView(text).mid(pos, end - pos);
        line += int(body.count(QLatin1Char('\n')));
        pos = end + level + 2;
        // A line feed right after the opening bracket is not part of the value.
        if (body.startsWith(QLatin1Char('\n')))
            body = body.mid(1);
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
        while (!atEnd() && peek() != QLatin1Char('\n'))
            ++pos;
    }

    // Skips blanks, comments and line feeds; false at the end.
    bool skipSpaceAndComments()
    {
        for (;;) {
            skipBlanks();
            if (peek() == QLatin1Char('#')) {
                skipComment();
            } else if (!atEnd() && peek() == QLatin1Char('\n')) {
                ++pos;
                ++line;
            } else {
                return !atEnd();
            }
        }
    }

    // Checks the escape sequence after a backslash at pos and steps over it.
    void skipEscape()
    {
        ++pos;
        if (atEnd()) {
            fail("backslash at the end");
            return;
        }
        const QChar c = peek();
        ++pos;
        const bool encoded =
            c == QLatin1Char('n') || c == QLatin1Char('r') || c == QLatin1Char('t');
        if (!encoded && c.isLetterOrNumber() && c.unicode() < 128)
            fail("invalid escape");
    }

    void readArguments()
    {
        int depth = 1; // nested parentheses are arguments of their own
        for (;;) {
            if (!skipSpaceAndComments()) {
                fail("unterminated command");
                return;
            }
            CMakeArgument argument;
            argument.line = line;
            const QChar c = peek();
            if (c == QLatin1Char(')') || c == QLatin1Char('(')) {
                argument.raw = QStringView(text).mid(pos, 1);
                ++pos;
                depth += c == QLatin1Char('(') ? 1 : -1;
                if (depth == 0)
                    return;
            } else if (c == QLatin1Char('"')) {
                argument.kind = CMakeArgument::Quoted;
                readQuoted(argument);
            } else if (bracketLevel() >= 0) {
                argument.kind = CMakeArgument::Bracket;
                argument.raw = readBracket(bracketLevel());
            } else {
                readUnquoted(argument);
            }
            if (!script.error.isEmpty())
                return;
            script.arguments.push_back(argument);
            // Arguments are separated; "a"b is not two arguments.
            const QChar next = peek();
            if (argument.kind != CMakeArgument::Unquoted && !atEnd() && !isBlank(next) &&
                next != QLatin1Char('\n') && next != QLatin1Char(')') && next != QLatin1Char('#')) {
                fail("no separation after an argument");
                return;
            }
        }
    }

    void readQuoted(CMakeArgument &argument)
    {
        const int start = ++pos;
        for (;;) {
            if (atEnd()) {
                fail("unterminated quoted argument");
                return;
            }
            const QChar c = peek();
            if (c == QLatin1Char('"')) {
                argument.raw = QStringView(text).mid(start, pos - start);
                ++pos;
                return;
            }
            if (c == QLatin1Char('\\')) {
                argument.escaped = true;
                if (peek(1) == QLatin1Char('\n')) {
                    pos += 2; // a continuation
                    ++line;
                    continue;
                }
                skipEscape();
                if (!script.error.isEmpty())
                    return;
                continue;
            }
            if (c == QLatin1Char('\n'))
                ++line;
            ++pos;
        }
    }

    void readUnquoted(CMakeArgument &argument)
    {
        const int start = pos;
        for (;;) {
            const QChar c = peek();
            if (atEnd() || isBlank(c) || c == QLatin1Char('\n') || c == QLatin1Char('(') ||
                c == QLatin1Char(')') || c == QLatin1Char('#'))
                break;
            if (c == QLatin1Char('"')) {
                fail("a quote inside an unquoted argument");
                return;
            }
            if (c == QLatin1Char('\\')) {
                argument.escaped = true;
                skipEscape();
                if (!script.error.isEmpty())
                    return;
                continue;
            }
            ++pos;
        }
        argument.raw = QStringView(text).mid(start, pos - start);
    }

    const QString &text;
    CMakeScript &script;
    int pos = 0;
    int line = 1;
};

// Reads text into script, reusing the room the script already has.
inline void readCMakeScript(const QString &text, CMakeScript &script)
{
    CMakeScriptReader(text, script).read();
}

inline CMakeScript readCMakeScript(const QString &text)
{
    CMakeScript script;
    readCMakeScript(text, script);
    return script;
}

} // namespace testsupport
