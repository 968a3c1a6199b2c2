#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Console;
class ProjectConfig;

// What tarnwick-cli run was asked for.
struct RunRequest
{
    QString project;
    // The build type asked for with --type: a program of another type is
    // not fresh. Empty: any type, and Debug when one must be built.
    QString buildType;
    // The arguments after "--", in place of the project's stored ones.
    std::optional<QStringList> arguments;
};

// Runs the program of the project loaded from request.project with the command line's own standard
// input, output and error (and terminal), compiling it first when it is stale through
// compile(buildType), which returns the build's exit code. SIGINT, SIGTERM, SIGHUP and SIGQUIT go
// on to the program's group. Returns the program's exit code, 128 + the signal that ended it, 127
// when it could not start, or the failed compile's or refusal's code.
int runProgram(const ProjectConfig &config, const RunRequest &request, Console &console,
               const std::function<int(const QString &buildType)> &compile);
