#pragma once

#include <QProcessEnvironment>
#include <QString>

struct BuildTarget;

// The program a build made and what it holds.

// The file the link of target wrote, as the build tree's link command names
// it (build/CMakeFiles/TARGET.dir/link.txt, "-o FILE"), whatever its suffix:
// a toolchain file may give the program one of its own. Empty when the build
// tree has no such command.
QString linkedProgram(const QString &buildDirectory, const QString &target);

// The target's size tool: the one beside a compiler named with a prefix
// ("/opt/arm/bin/arm-none-eabi-gcc" gives "/opt/arm/bin/arm-none-eabi-size"),
// else the triplet's on the search path, else plain "size".
QString sizeTool(const QString &compiler, const BuildTarget &target,
                 const QProcessEnvironment &environment);

// What size (Berkeley format) reports of a program.
struct ProgramSize
{
    bool measured = false;
    qint64 text = 0;
    qint64 data = 0;
    qint64 bss = 0;
    QString report; // size's own lines, as it printed them
};
// The text, data and bss of size's report; measured is false when the
// report has no line of numbers.
ProgramSize parseBerkeleySize(const QString &report);
// Runs the size tool on the program, for at most a few seconds.
ProgramSize measureProgram(const QString &tool, const QString &program,
                           const QProcessEnvironment &environment);
// "📏 大小：text 8740 B，data 104 B，bss 80 B"
QString sizeLine(const ProgramSize &size);
