/*
 * Runs the compiler's preprocessor on an empty source and picks the header folders out of what it
 * prints. The parser takes text alone, so it can be used without a compiler; the usual folders
 * step in whenever it finds nothing.
 */
#include "core/pipeline/compilersearchdirs.h"

#include <QDir>
#include <QProcess>

QStringList parseSystemIncludeDirs(const QString &verboseOutput)
{
    QStringList dirs;
    bool inList = false;
    const QStringList lines = verboseOutput.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("#include <...> search starts here:"))) {
            inList = true;
        } else if (line.startsWith(QLatin1String("End of search list."))) {
            break;
        } else if (inList && line.startsWith(QLatin1Char(' '))) {
            // clang marks a framework folder; its headers are found differently.
            QString dir = line.trimmed();
            if (dir.endsWith(QLatin1String(" (framework directory)")))
                continue;
            dirs << QDir::cleanPath(dir);
        }
    }
    return dirs;
}

QStringList compilerSystemIncludeDirs(const QString &compiler, int timeoutMs)
{
    QProcess process;
    // The -v listing comes on standard error, so both channels are read as one.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        compiler.isEmpty() ? QStringLiteral("cc") : compiler,
        {QStringLiteral("-xc"), QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("-")});
    QStringList dirs;
    if (process.waitForStarted(timeoutMs)) {
        // The "-" argument makes the compiler read its source from standard input; without this
        // end of input it would wait until the timeout.
        process.closeWriteChannel();
        if (process.waitForFinished(timeoutMs))
            dirs = parseSystemIncludeDirs(QString::fromUtf8(process.readAll()));
        else
            process.kill();
        // Gives a killed compiler up to a second to be gone before process is destroyed.
        process.waitForFinished(1000);
    }
    if (dirs.isEmpty())
        dirs = QStringList{QStringLiteral("/usr/local/include"), QStringLiteral("/usr/include")};
    return dirs;
}
