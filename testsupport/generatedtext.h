#pragma once

// Written texts as tests compare them: whole, with a golden file; and a
// generated CMakeLists.txt with another through the program's own comparison
// (the one `check` makes), so that the time-stamp line is known in one place.

#include "core/cmake/generatedfile.h"
#include "files.h"

#include <QByteArray>
#include <QDir>
#include <QString>

namespace testsupport {

inline QByteArray testData(const char *name)
{
    const QString path = QStringLiteral(TARNWICK_TEST_DATA_DIR "/") + QString::fromUtf8(name);
    const QByteArray bytes = readFile(path);
    if (bytes.isEmpty())
        qWarning("missing test data file %s", qPrintable(path));
    return bytes;
}

// The first line at which found differs from expected, time stamps aside, as
// a test reports it; an empty text when there is none.
inline QString generatedTextDifference(const QByteArray &expected, const QByteArray &found)
{
    const std::optional<LineDifference> difference = firstDifference(expected, found);
    if (!difference)
        return QString();
    const auto shown = [](const std::optional<QByteArray> &line) {
        if (!line)
            return QStringLiteral("<end of file>");
        return QString::fromUtf8(line->endsWith('\n') ? line->chopped(1) : *line);
    };
    return QStringLiteral("line %1\n  expected: %2\n  actual:   %3")
        .arg(difference->lineNumber)
        .arg(shown(difference->expected), shown(difference->found));
}

// Compares a whole written text with its golden file. On a mismatch the
// actual text is left next to the build as <golden>.actual.txt and the first
// differing line is named, so the failure reads like a diff.
inline bool matchesGolden(const QByteArray &actual, const char *goldenName)
{
    const QByteArray expected = testData(goldenName);
    if (actual == expected)
        return true;
    const QString actualPath =
        QDir::current().filePath(QString::fromUtf8(goldenName) + QStringLiteral(".actual.txt"));
    writeFile(actualPath, actual);
    const QString difference = generatedTextDifference(expected, actual);
    qWarning("%s differs from the golden file at %s (actual text written to %s)", goldenName,
             difference.isEmpty() ? "its time stamp" : qPrintable(difference),
             qPrintable(actualPath));
    return false;
}

} // namespace testsupport
