/*
 * Turns the user's VISUAL or EDITOR setting into a program and arguments that open a file at a
 * line and column. The setting is split into words as a shell would, the program's base name
 * decides how the place is written, and an editor that draws in a terminal is wrapped in a
 * terminal command. The environment is passed in rather than read from the process. The lookups at
 * the end turn program names into paths, and an empty string means nothing was found.
 */
#include "gui/editorcommand.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

enum class LineForm
{
    Goto,       // code -g FILE:LINE:COL
    Suffix,     // subl FILE:LINE:COL
    LineColumn, // kate --line LINE --column COL FILE
    PlusLine    // vi +LINE FILE: what most editors accept
};

struct EditorFamily
{
    const char *name;
    LineForm form;
};

// Matched against the whole base name, so a name not listed here gets the +LINE form.
const EditorFamily families[] = {
    {"code", LineForm::Goto},   {"codium", LineForm::Goto},     {"code-oss", LineForm::Goto},
    {"subl", LineForm::Suffix}, {"kate", LineForm::LineColumn}, {"kwrite", LineForm::LineColumn},
};

bool isOneOf(const QString &name, std::initializer_list<const char *> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char *known) { return name == QLatin1String(known); });
}

// Editors that draw in a terminal and have no window of their own.
bool runsInTerminal(const QString &name, const QStringList &options)
{
    if (isOneOf(name, {"vi", "vim", "nvim", "nano", "micro", "helix", "hx"}))
        return true;
    // These open a window unless an option says otherwise, so only the words the user put in the
    // setting decide.
    if (isOneOf(name, {"emacs", "emacsclient"}))
        return options.contains(QLatin1String("-nw")) || options.contains(QLatin1String("-t")) ||
               options.contains(QLatin1String("--tty"));
    return false;
}

// A line or column of 0 or less counts as unknown. A column without a line is dropped, since it
// would be read as the line: 12 and 5 give main.c:12:5, 0 and 5 give main.c.
QString fileWithPlace(const QString &file, int line, int column)
{
    QString text = file;
    if (line > 0)
        text += QLatin1Char(':') + QString::number(line);
    if (line > 0 && column > 0)
        text += QLatin1Char(':') + QString::number(column);
    return text;
}

QStringList placeArguments(LineForm form, const QString &file, int line, int column)
{
    switch (form) {
    case LineForm::Goto:
        return {QStringLiteral("-g"), fileWithPlace(file, line, column)};
    case LineForm::Suffix:
        return {fileWithPlace(file, line, column)};
    case LineForm::LineColumn: {
        QStringList arguments;
        if (line > 0)
            arguments << QStringLiteral("--line") << QString::number(line);
        if (line > 0 && column > 0)
            arguments << QStringLiteral("--column") << QString::number(column);
        return arguments << file;
    }
    case LineForm::PlusLine:
        break;
    }
    if (line > 0)
        return {QLatin1Char('+') + QString::number(line), file};
    return {file};
}

// A word as a shell would need it to read it back as one word.
QString quotedWord(const QString &word)
{
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./+:=,@%");
    // Characters beyond ASCII need no quotes, so a Chinese file name stays readable. An empty word
    // does, or it would vanish from the command.
    const bool needsQuotes = word.isEmpty() || std::any_of(word.begin(), word.end(), [](QChar c) {
                                 return !plain.contains(c) && c.unicode() < 0x80;
                             });
    if (!needsQuotes)
        return word;
    QString quoted = word;
    // Nothing can be escaped inside single quotes, so each one closes the quotes, adds an escaped
    // quote and opens them again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString EditorCommand::text() const
{
    QStringList words{quotedWord(program)};
    for (const QString &argument : arguments)
        words << quotedWord(argument);
    return words.join(QLatin1Char(' '));
}

// Handles quotes and backslashes only; variables, "~" and wildcards stay as written. An unclosed
// quote runs to the end of the text, and its word is kept.
QStringList shellWords(const QString &text)
{
    QStringList words;
    QString word;
    // Tells an empty quoted word, which counts, from a gap between words, which does not.
    bool inWord = false;
    enum
    {
        Plain,
        Single,
        Double
    } quote = Plain;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote == Single) {
            if (c == QLatin1Char('\''))
                quote = Plain;
            else
                word += c;
            continue;
        }
        if (quote == Double) {
            if (c == QLatin1Char('"')) {
                // A closing quote does not end the word: a"b c"d is the one word ab cd.
                quote = Plain;
            } else if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                       QStringLiteral("\"\\$`").contains(text.at(i + 1))) {
                // Stepping over the escaped character keeps an escaped quote from closing the
                // string. Before other characters the backslash stays in the word.
                word += text.at(++i);
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inWord)
                words << std::exchange(word, QString());
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\''))
            quote = Single;
        else if (c == QLatin1Char('"'))
            quote = Double;
        else if (c == QLatin1Char('\\') && i + 1 < text.size())
            word += text.at(++i);
        else
            word += c;
    }
    if (inWord)
        words << word;
    return words;
}

EditorCommand editorCommand(const QProcessEnvironment &environment, const QString &terminal,
                            const QString &file, int line, int column)
{
    QStringList words = shellWords(environment.value(QStringLiteral("VISUAL")));
    // A VISUAL holding only blanks yields no words and counts as unset.
    if (words.isEmpty())
        words = shellWords(environment.value(QStringLiteral("EDITOR")));
    if (words.isEmpty())
        return {};
    const QString editor = words.takeFirst();
    // Without a slash lastIndexOf gives -1, so the whole string is the name.
    const QString name = editor.mid(editor.lastIndexOf(QLatin1Char('/')) + 1);
    LineForm form = LineForm::PlusLine;
    for (const EditorFamily &family : families)
        if (name == QLatin1String(family.name))
            form = family.form;
    const QStringList arguments = words + placeArguments(form, file, line, column);
    if (!runsInTerminal(name, words))
        return {editor, arguments, QString()};
    // Started on the window's own streams it would draw nowhere.
    if (terminal.isEmpty())
        return {QString(),
                {},
                QStringLiteral("编辑器 ") + name +
                    QStringLiteral(" 需要在终端中运行，但没有找到终端程序：请用 TERMINAL "
                                   "指定终端（例如 TERMINAL=gnome-terminal），或将 VISUAL "
                                   "设为图形界面的编辑器（例如 VISUAL=gedit）")};
    // The terminal becomes the program to start; the editor and its arguments follow -e as
    // separate words, so no quoting is needed.
    return {terminal, QStringList{QStringLiteral("-e"), editor} + arguments, QString()};
}

// Gives a cleaned absolute path, or an empty string. A name with a slash is checked as a path and
// not searched for in PATH.
QString resolvedProgram(const QString &program, const QProcessEnvironment &environment)
{
    if (program.isEmpty())
        return QString();
    const auto executable = [](const QString &path) {
        const QFileInfo info(path);
        // Folders usually carry the execute bit too, hence the isFile check.
        return info.isFile() && info.isExecutable() ? QDir::cleanPath(info.absoluteFilePath())
                                                    : QString();
    };
    if (program.contains(QLatin1Char('/')))
        return executable(program);
    // An empty entry of PATH is the working folder, as for a shell.
    const QStringList folders = environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'));
    for (const QString &folder : folders) {
        const QString found = executable((folder.isEmpty() ? QStringLiteral(".") : folder) +
                                         QLatin1Char('/') + program);
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

QString terminalProgram(const QProcessEnvironment &environment)
{
    // The value is taken whole as one program name. If it does not resolve, the system's default
    // terminal is tried.
    const QString chosen =
        resolvedProgram(environment.value(QStringLiteral("TERMINAL")).trimmed(), environment);
    if (!chosen.isEmpty())
        return chosen;
    return resolvedProgram(QStringLiteral("x-terminal-emulator"), environment);
}
