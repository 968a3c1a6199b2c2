#pragma once

// Helpers shared by the model, project file and generator tests.

#include "core/model/projectconfig.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace coretest {

inline QString joined(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The whole content of a model on one line, so that a table row can state the
// exact state it expects: the six texts, then "{key:name[files] ...}", then
// the five lists. Fixtures keep '|', ',' and ' ' out of their values.
inline QString describe(const ProjectConfig &config)
{
    QStringList dirs;
    const auto map = config.getVirtualDirs();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        dirs << it.key() + QLatin1Char(':') + it->name + joined(it->files);
    return QStringList{config.getProjectName(),
                       config.getProjectPath(),
                       config.getCompilerPath(),
                       config.getAssemblerPath(),
                       config.getLinkerPath(),
                       config.getOutputDir(),
                       QLatin1Char('{') + dirs.join(QLatin1Char(' ')) + QLatin1Char('}'),
                       joined(config.getIncludeDirs()),
                       joined(config.getLibraries()),
                       joined(config.getDefines()),
                       joined(config.getCompilerOptions()),
                       joined(config.getPackages())}
        .join(QLatin1Char('|'));
}

// The names of the fields of describe(), in its order.
inline const QStringList &describedFields()
{
    static const QStringList names{
        QStringLiteral("projectName"),     QStringLiteral("projectPath"),
        QStringLiteral("compilerPath"),    QStringLiteral("assemblerPath"),
        QStringLiteral("linkerPath"),      QStringLiteral("outputDir"),
        QStringLiteral("virtualDirs"),     QStringLiteral("includeDirs"),
        QStringLiteral("libraries"),       QStringLiteral("defines"),
        QStringLiteral("compilerOptions"), QStringLiteral("packages")};
    return names;
}

inline QByteArray testData(const char *name)
{
    const QString path = QStringLiteral(TARNWICK_TEST_DATA_DIR "/") + QString::fromUtf8(name);
    const QByteArray bytes = testfiles::readFile(path);
    if (bytes.isEmpty())
        qWarning("missing test data file %s", qPrintable(path));
    return bytes;
}

// Compares a whole generated text with its golden file. On a mismatch the
// actual text is left next to the build as <golden>.actual.txt and the first
// differing line is named, so the failure reads like a diff.
inline bool matchesGolden(const QByteArray &actual, const char *goldenName)
{
    const QByteArray expected = testData(goldenName);
    if (actual == expected)
        return true;
    const QString actualPath =
        QDir::current().filePath(QString::fromUtf8(goldenName) + QStringLiteral(".actual.txt"));
    testfiles::writeFile(actualPath, actual);
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    int line = 0;
    while (line < want.size() && line < got.size() && want.at(line) == got.at(line))
        ++line;
    qWarning("%s differs from the golden file at line %d (actual text written to %s)\n"
             "  expected: %s\n  actual:   %s",
             goldenName, line + 1, qPrintable(actualPath),
             line < want.size() ? want.at(line).constData() : "<end of file>",
             line < got.size() ? got.at(line).constData() : "<end of file>");
    return false;
}

// A generated text with its line 4, the time of generation, left empty: the
// one line in which two generations of the same project may differ.
inline QByteArray withoutTimeStamp(QByteArray text)
{
    int start = 0;
    for (int line = 1; line < 4 && start >= 0; ++line)
        start = text.indexOf('\n', start) + 1;
    const int end = text.indexOf('\n', start);
    if (start <= 0 || end < 0)
        return text;
    return text.remove(start, end - start);
}

// Runs body in a forked child whose files may not grow beyond limitBytes, as
// on a disk that fills up during the write. SIGXFSZ is ignored so that the
// write fails with EFBIG instead of killing the child. Returns the child's
// exit code, or -1 when it did not exit normally.
inline int runWithFileSizeLimit(rlim_t limitBytes, const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        _exit(body());
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Files in dir other than the ones named: a failed atomic write must not
// leave its temporary file behind.
inline QStringList strayFiles(const QString &dir, const QStringList &expected)
{
    QStringList stray;
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        if (!expected.contains(entry))
            stray << entry;
    return stray;
}

} // namespace coretest
