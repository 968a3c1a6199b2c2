/*
 * Finds the file a build linked, measures its sections with a size tool and words the result as
 * one line. linkedProgram reads the path from the link command, sizeTool picks the tool that fits
 * the compiler, and measureProgram runs that tool and hands its output to parseBerkeleySize. The
 * numbers in a ProgramSize count when its measured flag is set; sizeLine prints them without
 * looking at the flag, so its caller has to.
 */
#include "core/pipeline/programfile.h"

#include "core/cmake/target.h"
#include "core/platform/briefrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// The words of a command line as the shell reads them: blanks separate,
// double quotes and backslashes keep what they hold together.
QStringList shellWords(const QString &line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            word += line.at(++i);
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            // The quote itself is dropped, but it opens a word, so that "" gives an empty word
            // instead of none.
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            // inWord, not the length of word, decides here: a run of blanks adds nothing, while an
            // empty quoted word is kept.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// size aligns its columns with tabs, which a view or a console may show as
// escapes or at other stops: spaces keep the columns for every reader.
QString expandTabs(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        QString expanded;
        // Tab stops lie every 8 columns, counted on the text expanded so far: at column 9 a tab
        // adds 7 spaces and reaches 16, at column 8 it adds all 8.
        for (const QChar c : qAsConst(line)) {
            if (c == QLatin1Char('\t'))
                expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
            else
                expanded += c;
        }
        // Removes the padding at the end of the line, and the carriage return of a CRLF report.
        while (expanded.endsWith(QLatin1Char(' ')) || expanded.endsWith(QLatin1Char('\r')))
            expanded.chop(1);
        line = expanded;
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString linkedProgram(const QString &buildDirectory, const QString &target)
{
    QFile file(buildDirectory + QStringLiteral("/CMakeFiles/") + target +
               QStringLiteral(".dir/link.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // A link command is a line; a post-build step may follow it on its own.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The first line with a usable -o wins. The option must be a word of its own with a word after
    // it; other lines are passed over.
    for (const QString &line : lines) {
        const QStringList words = shellWords(line);
        const int output = int(words.indexOf(QStringLiteral("-o")));
        if (output < 0 || output + 1 >= words.size())
            continue;
        // make runs the link in the build folder.
        const QString program = words.at(output + 1);
        return QDir::cleanPath(
            QDir::isAbsolutePath(program) ? program : buildDirectory + QLatin1Char('/') + program);
    }
    return QString();
}

QString sizeTool(const QString &compiler, const BuildTarget &target,
                 const QProcessEnvironment &environment)
{
    const QFileInfo info(compiler);
    // Splits a compiler name into prefix, tool and optional version: "arm-none-eabi-gcc-12"
    // captures "arm-none-eabi-", so the version is left out of the size tool's name. A plain "gcc"
    // has no prefix and does not match.
    static const QRegularExpression prefixed(QStringLiteral("^(.+-)(gcc|cc|clang)(-[0-9.]+)?$"));
    const QRegularExpressionMatch match = prefixed.match(info.fileName());
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (match.hasMatch()) {
        const QString name = match.captured(1) + QStringLiteral("size");
        // A compiler given by bare name has no folder to look in: absolutePath would resolve it
        // against the current directory.
        if (compiler.contains(QLatin1Char('/'))) {
            const QString beside = info.absolutePath() + QLatin1Char('/') + name;
            if (QFileInfo(beside).isExecutable())
                return beside;
        }
        const QString found = QStandardPaths::findExecutable(name, path);
        if (!found.isEmpty())
            return found;
    }
    if (target.cross) {
        const QString found =
            QStandardPaths::findExecutable(target.toolPrefix() + QStringLiteral("size"), path);
        if (!found.isEmpty())
            return found;
    }
    return QStringLiteral("size");
}

ProgramSize parseBerkeleySize(const QString &report)
{
    ProgramSize size;
    size.report = expandTabs(report);
    // Five columns are required: text, data, bss, their sum in decimal and in hex. "8740 104 80
    // 8924 22dc prog" matches with 8740 + 104 + 80 = 8924, while the heading line has no digits
    // and does not.
    static const QRegularExpression numbers(
        QStringLiteral("^\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s+\\d+\\s+[0-9a-fA-F]+\\s"));
    const QStringList lines = report.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The added blank satisfies the closing \s of the pattern when a line ends right after the
        // hex column.
        const QRegularExpressionMatch match = numbers.match(line + QLatin1Char(' '));
        if (!match.hasMatch())
            continue;
        size.measured = true;
        size.text = match.captured(1).toLongLong();
        size.data = match.captured(2).toLongLong();
        size.bss = match.captured(3).toLongLong();
        break;
    }
    return size;
}

ProgramSize measureProgram(const QString &tool, const QString &program,
                           const QProcessEnvironment &environment)
{
    const BriefRun run =
        runBriefly(tool, {QStringLiteral("-B"), program}, environment, 10000, true);
    // A tool that did not run to its end gives an empty result: not measured, and no report to
    // show either.
    if (run.status != BriefRun::Finished)
        return {};
    ProgramSize size = parseBerkeleySize(QString::fromUtf8(run.output));
    // A complaint of size's own is shown; its numbers are not taken.
    if (run.exitCode != 0)
        size.measured = false;
    return size;
}

QString sizeLine(const ProgramSize &size)
{
    return QStringLiteral("📏 大小：text ") + QString::number(size.text) +
           QStringLiteral(" B，data ") + QString::number(size.data) + QStringLiteral(" B，bss ") +
           QString::number(size.bss) + QStringLiteral(" B");
}
