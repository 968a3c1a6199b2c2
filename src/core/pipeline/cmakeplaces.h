#pragma once

#include <QString>

// What CMake's own makefiles and messages say about where a problem really
// is, when the tool that printed it named another place.

// The source that an object file of CMake's makefiles was compiled from:
// "CMakeFiles/demo.dir/src/app.c.o" is the project's src/app.c, and
// "CMakeFiles/demo.dir/home/u/lib/x.c.o" the file /home/u/lib/x.c outside
// it. Empty when the object is not one of CMake's, or not the object of
// fileName, the bare name the linker gave the source.
QString sourceOfCMakeObject(const QString &object, const QString &fileName,
                            const QString &projectDirectory);

// Whether path lies inside the folder (cleaned, absolute paths).
bool isInsideFolder(const QString &path, const QString &folder);
