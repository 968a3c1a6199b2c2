#include "core/cmake/cmakesyntax.h"

#include <algorithm>

// A value inside a "# ..." comment line. A line feed would end the comment and
// leave the rest of the value as CMake code, so each further line of the value
// becomes a comment line of its own.
QString commentText(const QString &value)
{
    if (!value.contains(QLatin1Char('\n')))
        return value;
    QString text = value;
    text.replace(QLatin1Char('\n'), QLatin1String("\n# "));
    return text;
}

// The characters that end or change an unquoted argument (or begin a bracket
// argument), and the control characters, which have no place in one either.
bool isCMakeSyntax(QChar c)
{
    // clang-format off
    static const struct AsciiTable {
        bool special[128] = {};
        AsciiTable()
        {
            for (int u = 0; u < 0x20; ++u)
                special[u] = true;
            special[0x7f] = true;
            for (const char c : {' ', '(', ')', '#', '"', '\\', ';', '[', ']'})
                special[int(c)] = true;
        }
    } table;
    // clang-format on
    const char16_t u = c.unicode();
    return u < 128 ? table.special[u] : c.isSpace();
}

namespace {

// The letter after the backslash that stands for c inside a quoted argument,
// or 0 for a character that stands as it is. The line ends are escaped so
// that every argument stays on its line.
char quotedEscape(QChar c)
{
    switch (c.unicode()) {
    case '\\':
        return '\\';
    case '"':
        return '"';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\t':
        return 't';
    default:
        return 0;
    }
}

bool needsQuotes(QStringView value)
{
    return std::any_of(value.cbegin(), value.cend(), isCMakeSyntax);
}

} // namespace

void appendQuoted(QString &text, QStringView value)
{
    text.reserve(text.size() + int(value.size()) + 8);
    text += QLatin1Char('"');
    for (const QChar c : value) {
        if (const char escape = quotedEscape(c)) {
            text += QLatin1Char('\\');
            text += QLatin1Char(escape);
        } else {
            text += c;
        }
    }
    text += QLatin1Char('"');
}

qint64 argumentLength(QStringView value)
{
    if (!needsQuotes(value))
        return value.size();
    return value.size() + 2 + std::count_if(value.cbegin(), value.cend(), [](QChar c) {
               return quotedEscape(c) != 0;
           });
}

// The one way a value becomes an argument: as it stands where CMake reads it
// so unquoted, otherwise quoted.
void appendArgument(QString &text, QStringView value)
{
    if (needsQuotes(value))
        appendQuoted(text, value);
    else
        text.append(value.data(), int(value.size()));
}

// A value that must reach CMake as it stands, with no reference expanded: the
// program's name. OUTPUT_NAME also evaluates generator expressions, and a
// "$<1:$>" puts a "$" there that begins none.
QString literalArgument(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("$<"), QLatin1String("$<1:$><"));
    QString quoted;
    appendQuoted(quoted, text);
    quoted.replace(QLatin1Char('$'), QLatin1String("\\$"));
    return quoted;
}

namespace {

// A define or option entry splits into arguments where CMake always split it:
// at spaces, tabs and line feeds outside double quotes and not after a
// backslash, so "-Wall -Wextra" is still two options and MSG="a b" still one
// define. piece(view) is called for every argument, gap(view) for every run
// of separators between two of them.
template <typename Piece, typename Gap>
void splitSeparated(const QString &item, Piece piece, Gap gap)
{
    const auto isSeparator = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
    };
    const QStringView view(item);
    const int size = item.size();
    bool inQuotes = false;
    int start = 0; // of the current piece
    int i = 0;
    while (i < size) {
        const QChar c = item.at(i);
        if (!inQuotes && isSeparator(c)) {
            piece(view.mid(start, i - start));
            const int run = i;
            while (i < size && isSeparator(item.at(i)))
                ++i;
            gap(view.mid(run, i - run));
            start = i;
            continue;
        }
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == QLatin1Char('\\') && i + 1 < size)
            ++i; // what it escapes neither separates nor quotes
        ++i;
    }
    piece(view.mid(start));
}

} // namespace

// Each piece arrives as one argument holding exactly its characters, quotes
// and backslashes included.
void appendSeparatedArguments(QString &text, const QString &item)
{
    splitSeparated(
        item, [&text](QStringView piece) { appendArgument(text, piece); },
        [&text](QStringView separators) {
            // Spaces and tabs stay as typed; a line feed would split the line.
            if (separators.contains(QLatin1Char('\n')))
                text += QLatin1Char(' ');
            else
                text.append(separators.data(), int(separators.size()));
        });
}

qint64 separatedArgumentsLength(const QString &item)
{
    qint64 length = 0;
    splitSeparated(
        item, [&length](QStringView piece) { length += argumentLength(piece); },
        [&length](QStringView separators) {
            length += separators.contains(QLatin1Char('\n')) ? 1 : separators.size();
        });
    return length;
}

QStringList separatedArguments(const QString &item)
{
    QStringList pieces;
    splitSeparated(
        item, [&pieces](QStringView piece) { pieces.append(piece.toString()); },
        [](QStringView) {});
    return pieces;
}
