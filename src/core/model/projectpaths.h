#pragma once

#include "core/model/projectconfig.h"

#include <QString>

// The files a project names, seen from its folder: a relative entry means
// a path below the folder that holds the project file.
namespace ProjectPaths {

// What an entry is: a text, a path (a source, an include directory), or a
// library entry, which is a path only when libraryIsPath() says so.
enum class EntryKind
{
    Text,
    Path,
    Library
};
EntryKind kindOf(ProjectList list);

// A path below the project folder is written to the project file relative to
// it ("src/main.c", "." for the folder itself, "./libx.a" for a library, so
// that it still reads as a path); any other entry as it stands.
QString storedForm(const QString &entry, EntryKind kind, const QString &folder);
// A relative path read from the project file, or typed, means the path below
// the project folder: the model holds it absolute, as the dialogs give paths.
QString resolvedForm(const QString &entry, EntryKind kind, const QString &folder);
// Every relative path of the content resolved against folder; whether any was.
bool resolve(ProjectContent &content, const QString &folder);
// Whether the path lies in folder or below it, by its spelling.
bool isBelow(const QString &path, const QString &folder);

// Whether a library entry names a file rather than a library the linker
// finds by name ("m", "-lpthread"): an absolute path, or one with a folder.
bool libraryIsPath(const QString &entry);

// Why the project may not be saved as target: the file is one the project
// lists (a source, a library) or the CMakeLists.txt generated beside it, and
// a save would put the project's JSON in its place. Empty when it may.
// projectFolder resolves the project's relative entries; empty while the
// project has no file.
QString saveAsRefusal(const ProjectConfig &config, const QString &projectFolder,
                      const QString &target);

// An older project file's absolute paths that no longer exist, when the same
// layout stands below the project folder: the folder they were below, and
// each path that exists once that folder is replaced by the project folder.
struct PathMove
{
    QString from;
    QString to;
    QStringList paths; // as the project lists them, each once
    QString moved(const QString &path) const { return to + path.mid(from.size()); }
};
// The move that takes the most missing paths to existing ones; none (no
// paths) when no missing path has its counterpart below projectFolder.
PathMove proposedMove(const ProjectConfig &config, const QString &projectFolder);
// The content's sources, include directories and library files among
// move.paths, moved.
void applyMove(ProjectContent &content, const PathMove &move);

} // namespace ProjectPaths
