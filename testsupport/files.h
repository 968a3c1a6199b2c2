#pragma once

// Files as tests and benchmarks handle them: a whole file read or written at
// once, a file placed together with its folder, the fixtures a test cannot do
// without, and what a failed write left behind. Qt Core only, so that any
// test or benchmark can use them.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace testsupport {

// The whole content, or nothing when the file cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// True only when every byte reached the file; its folder must exist.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes a file, making its folder first.
inline bool placeFile(const QString &path, const QByteArray &bytes)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && writeFile(path, bytes);
}

// The path, so that a fixture can be written where its path is needed; a
// fixture that cannot be written ends the test program.
inline QString writeFixture(const QString &path, const QByteArray &content)
{
    if (!writeFile(path, content))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QString writeJson(const QString &path, const QJsonObject &object)
{
    return writeFixture(path, QJsonDocument(object).toJson());
}

inline QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

// Empty files under dir; returns their absolute paths in the order given.
inline QStringList touch(const QDir &dir, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << writeFixture(dir.absoluteFilePath(name), QByteArray());
    return paths;
}

// One virtual directory as the project file holds it.
inline QJsonObject dirEntry(const QString &name, const QStringList &files)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
}

// A project file's object with these virtual directories and nothing else.
inline QJsonObject dirsProject(const QJsonObject &dirs)
{
    return {{QStringLiteral("virtualDirs"), dirs}};
}

// A project file named name whose one directory "src" holds the sources.
inline QString writeSourceProject(const QString &path, const QString &name,
                                  const QStringList &sources)
{
    return writeJson(
        path, {{QStringLiteral("projectName"), name},
               {QStringLiteral("virtualDirs"),
                QJsonObject{{QStringLiteral("src"), dirEntry(QStringLiteral("src"), sources)}}}});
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

// Every file and folder below dir, relative to it and sorted: what a failed
// command must leave as it was.
inline QStringList filesBelow(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(dir).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace testsupport
