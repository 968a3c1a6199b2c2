#pragma once

#include <QString>
#include <QStringList>

class ProjectConfig;

// What of a project reaches the link of its program, beside its sources and
// libraries: the compiler options that gcc's (and clang's) driver also reads
// when it links, the link options of the project's own list, the linker the
// linker field names, and the linker scripts.

// Whether the driver reads this compiler option at the link too: machine and
// ABI (-m…, --specs=), sanitizers, LTO, threads, OpenMP, coverage and
// profiling, static and start-file choices, the linker, clang's target.
bool isLinkTimeOption(const QString &argument);

// The compiler options split by where they go. A "-T FILE" (or "-TFILE")
// among them names a linker script: it is taken out of the compiles, which it
// would break, and goes to the link.
struct CompilerOptionSplit
{
    QStringList compileEntries; // as the entries stood, less their -T
    QStringList linkArguments;  // each one argument, in order
    QStringList linkerScripts;  // as written after -T
};
CompilerOptionSplit splitCompilerOptions(const QStringList &entries);

// The linker scripts of a project: the .ld files among its sources, then the
// -T files of its compiler options, each once.
QStringList linkerScripts(const ProjectConfig &config);
bool isLinkerScript(const QString &path);

// A linker script as the generated file names it: an absolute path, a
// relative one under the project folder (${CMAKE_SOURCE_DIR}).
QString linkerScriptPath(const QString &script);

// What the linker field asks of the link.
struct LinkerChoice
{
    enum Kind
    {
        Default, // "gcc", empty, or the compiler itself
        Driver,  // the compiler's driver links with it: arguments say how
        Unusable // the driver cannot link with it; the link stays the default
    };
    Kind kind = Default;
    QStringList arguments; // -fuse-ld=…, -B…/ or --ld-path=… for the link
};
LinkerChoice linkerChoice(const QString &linker, const QString &compiler);
// The warning line for an Unusable choice.
QString unusableLinkerWarning(const QString &linker);
