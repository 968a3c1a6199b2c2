#pragma once

#include "core/model/projectconfig.h"

#include <QString>

// The files a project names, seen from its folder: a relative entry means
// a path below the folder that holds the project file.
namespace ProjectPaths {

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

} // namespace ProjectPaths
