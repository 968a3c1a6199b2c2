#pragma once

#include "core/pipeline/buildmode.h"
#include "core/pipeline/toolprocess.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A tool by the name the search path finds it under and the name the install
// advice uses.
struct BuildTool
{
    const char *program;
    const char *productName;
};
extern const BuildTool cmakeTool;
extern const BuildTool makeTool;

// The tools' arguments: cmake writes Makefiles for the project in the parent
// folder, for the build type (none for the generate command's configure);
// make builds the generated target named after the build type, going on past
// files that fail.
QStringList cmakeArguments(BuildMode mode);
QStringList makeArguments(BuildMode mode);

// The environments the tools run in, from the user's own: what a user has set,
// even to an empty value, is kept.
// cmake: the project's compiler as CC, so that CMake identifies and checks the
// compiler it will use; ccache as the launcher of a new build tree when it is
// installed (in its depend mode, unless the user says otherwise);
// compile_commands.json for editors.
QProcessEnvironment cmakeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                     bool ccacheInstalled);
// make: the same, since the debug and release targets configure again, and
// the core count for their inner "cmake --build", which builds on one core
// unless CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
QProcessEnvironment makeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                    bool ccacheInstalled, int cores);
// Whether ccache is on the environment's search path.
bool ccacheInstalled(const QProcessEnvironment &environment);

// Why a run gave no usable result, in the user's words ("cmake 异常退出");
// empty for a tool that finished, whatever its exit code. timeoutMs is the
// caller's own wait, for a TimedOut outcome.
QString toolFailureText(const BuildTool &tool, const ToolOutcome &outcome, int timeoutMs = 0);
