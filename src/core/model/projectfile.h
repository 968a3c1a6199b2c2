#pragma once

#include "core/model/projectconfig.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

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
    static QByteArray toText(const ProjectConfig &config);
    // Writes toText() in place of the file at path; an existing file survives
    // a failure unchanged.
    static bool save(const ProjectConfig &config, const QString &path);

    // What json holds, as a hand-edited file may hold it: a missing or
    // mistyped member reads as empty.
    static ProjectContent contentOf(const QJsonObject &json);
    // The top-level object of a project file's bytes, or nothing when they are
    // not a JSON document. A top-level array gives an empty object. A U+FEFF
    // inside a string, raw or escaped, is read as U+FEFF; only one at the very
    // start of the bytes is a byte-order mark.
    static std::optional<QJsonObject> parse(const QByteArray &text);
    // parse() of the file at path, or nothing when it cannot be read, is not
    // a regular file (a FIFO, a device, a directory) or is larger than
    // maxFileSize. Never blocks on the file.
    static std::optional<QJsonObject> read(const QString &path);

    // Far above any real project, far below what would exhaust memory.
    static constexpr qint64 maxFileSize = qint64(256) * 1024 * 1024;
};
