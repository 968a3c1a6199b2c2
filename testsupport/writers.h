#pragma once

// The two writers of the program, behind one interface, so that every way a
// write can go wrong is tried on both: the project file and CMakeLists.txt.

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/generatedfile.h"
#include "core/model/projectconfig.h"
#include "core/model/projectfile.h"

#include <QFile>
#include <QSignalSpy>
#include <QString>

namespace testsupport {

enum class Writer
{
    ProjectFile,
    CMakeFile
};

struct WriteOutcome
{
    bool ok = false;
    int successSignals = 0; // cmakeGenerated
    QStringList errors;     // errorOccurred texts
};

inline WriteOutcome writeWith(Writer writer, ProjectConfig &config, const QString &path)
{
    WriteOutcome outcome;
    if (writer == Writer::ProjectFile) {
        outcome.ok = config.saveConfig(path);
        return outcome;
    }
    CMakeGenerator generator;
    QSignalSpy generated(&generator, &CMakeGenerator::cmakeGenerated);
    QSignalSpy failed(&generator, &CMakeGenerator::errorOccurred);
    outcome.ok = generator.generate(&config, path);
    outcome.successSignals = generated.count();
    for (const QList<QVariant> &arguments : failed)
        outcome.errors.append(arguments.at(0).toString());
    return outcome;
}

// The bytes the writer puts on disk for this project; for CMakeLists.txt
// line 4 holds the time of generation, which sameWrittenText() lets differ.
inline QByteArray bytesOf(Writer writer, ProjectConfig &config)
{
    if (writer == Writer::ProjectFile)
        return ProjectFile::toText(config);
    CMakeGenerator generator;
    return generator.generateContent(&config).toUtf8();
}

inline bool sameWrittenText(Writer writer, const QByteArray &a, const QByteArray &b)
{
    if (writer == Writer::ProjectFile)
        return a == b;
    return a.size() == b.size() && !firstDifference(a, b);
}

inline QString writerFileName(Writer writer)
{
    return writer == Writer::ProjectFile ? QStringLiteral("project.json")
                                         : QStringLiteral("CMakeLists.txt");
}

// A small project: what is on disk before the hostile write.
inline void fillSmallProject(ProjectConfig &config)
{
    config.setProjectName(QStringLiteral("old"));
    config.addVirtualDir(QStringLiteral("src"));
    config.addSourceFile(QStringLiteral("src"), QStringLiteral("/home/dev/old/main.c"));
    config.addDefine(QStringLiteral("OLD=1"));
}

// A project whose files are tens of megabytes, so a write takes long enough
// to be interrupted in the middle.
inline void fillLargeProject(ProjectConfig &config, int dirs, int filesPerDir)
{
    config.setProjectName(QStringLiteral("new"));
    const QString padding(60, QLatin1Char('p'));
    for (int d = 0; d < dirs; ++d) {
        const QString key = QStringLiteral("group%1").arg(d, 5, 10, QLatin1Char('0'));
        config.addVirtualDir(key);
        for (int f = 0; f < filesPerDir; ++f)
            config.addSourceFile(key, QStringLiteral("/home/dev/new/") + key + QLatin1Char('/') +
                                          padding + QString::number(f) + QStringLiteral(".c"));
    }
}

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::Writer)
