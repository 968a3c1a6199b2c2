#pragma once

#include <QString>

class ProjectConfig;

// The CMake target of a project: the project's name where CMake takes it as a
// target, otherwise a name made from it ("output" for no name).
QString targetName(const QString &projectName);

// Whether the program built from a project can carry the project's name as
// its file name: no "/", no backslash (which CMake reads as one), no control
// character, neither "." nor "..", at most 255 bytes in UTF-8. An empty name
// is usable: its program is called "output". generate() refuses any other.
bool isUsableProgramName(const QString &projectName);
// The error text for a name that isUsableProgramName() refuses.
QString unusableProgramNameMessage(const QString &projectName);

// Why the program built from the project cannot carry the project's name, in
// the user's words, with the name as shownName; empty when it can. Beside the
// names isUsableProgramName() refuses, a program that would land in the build
// folder must not be called as one of CMake's or make's own files there
// ("Makefile", "CMakeCache.txt", ...): the link would replace it.
QString programNameRefusal(const ProjectConfig &config, const QString &shownName);
// Why the program cannot be linked where it would land, with the name as
// shownName; empty when it can. The link replaces whatever stands at its
// path: the generated CMakeLists.txt, or any file there (the project file, a
// source, an executable of the user's) but the program that an earlier build
// of the project linked there, would be lost.
QString programPathRefusal(const ProjectConfig &config, const QString &projectDirectory,
                           const QString &shownName);
// Why the program's folder may not be used: the output directory resolves,
// after ".." and symbolic links, outside the project folder, where the link
// would replace any file of that name (a tool in /usr/local/bin, say). Empty
// when it stays inside.
QString outputDirectoryRefusal(const ProjectConfig &config, const QString &projectDirectory);
// The refusals of the program, its folder's first, then its name's, then its
// path's: what generate, build and check refuse a project for before anything
// is touched.
QString programRefusal(const ProjectConfig &config, const QString &projectDirectory,
                       const QString &shownName);

// The output directory as the generated file names it, relative to the
// project directory ("./build" when the project names none).
QString outputDirectory(const ProjectConfig &config);
// The absolute path of the program a compile builds, with its target's
// suffix (a bare-metal program is NAME.elf).
QString programPath(const ProjectConfig &config, const QString &projectDirectory);
