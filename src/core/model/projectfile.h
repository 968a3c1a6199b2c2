#pragma once

#include "core/model/projectconfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// How a read or a save of the project file went; a failure carries its
// reason in the user's words: the system's error text, the JSON parser's
// error with its place, or what of the document is not as a project file
// has it.
struct ProjectFileResult
{
    bool ok = true;
    QString reason;

    static ProjectFileResult failure(const QString &reason) { return {false, reason}; }
};

// A document read: its top-level object once ok.
struct ProjectFileRead : ProjectFileResult
{
    QJsonObject json;
};

// The project file: a ProjectConfig as one indented JSON object of eleven
// members (twelve for a project that names system packages), and the way
// back. ProjectConfig's toJson, fromJson, saveConfig and loadConfig are the
// model's doors to it; the functions here hold the format.
class ProjectFile
{
public:
    ProjectFile() = delete;

    // The document's top-level object, built from the model.
    static QJsonObject toJson(const ProjectConfig &config);
    // The exact bytes that a save writes: the indented JSON text of toJson(),
    // with every U+FEFF and U+FFFD escaped so that the reader gives each
    // string back as it was.
    // Paths below projectFolder, when one is given, are written relative to it.
    static QByteArray toText(const ProjectConfig &config, const QString &projectFolder = QString());
    // Writes toText() in place of the file at path; an existing file survives
    // a failure unchanged, paths below its folder relative to it. A text longer than the reader
    // takes (limit) is not written: a project saved must open again.
    static ProjectFileResult save(const ProjectConfig &config, const QString &path,
                                  qint64 limit = maxFileSize);

    // What json holds, as a hand-edited file may hold it: a missing or
    // mistyped member reads as empty.
    static ProjectContent contentOf(const QJsonObject &json);
    // The top-level object of a project file's bytes. Refused: bytes that are
    // not a JSON document, a top level that is not an object, and a member
    // the file format knows holding a value of another type (hand-edited
    // files; fromJson() would read such a value as empty). A U+FEFF inside a
    // string, raw or escaped, is read as U+FEFF; only one at the very start
    // of the bytes is a byte-order mark.
    static ProjectFileRead parse(const QByteArray &text);
    // parse() of the file at path; refused too when it cannot be read, is
    // not a regular file (a FIFO, a device, a directory) or is larger than
    // limit. Never blocks on the file.
    static ProjectFileRead read(const QString &path, qint64 limit = maxFileSize);
    // read(), then the content in place of the model's, its relative paths
    // resolved against the file's folder; the model stays as it was when the
    // read fails.
    static ProjectFileResult load(ProjectConfig &config, const QString &path);

    // Far above any real project, far below what would exhaust memory; the
    // one limit of both the reader and the writer.
    static constexpr qint64 maxFileSize = qint64(256) * 1024 * 1024;
};
