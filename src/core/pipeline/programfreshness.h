#pragma once

#include <QString>

class ProjectConfig;

// Whether the last built program can run as it is: it stands, and it is newer
// than every source of the project, the project file and the generated
// CMakeLists.txt. Otherwise it is compiled first.
struct ProgramFreshness
{
    bool fresh = false;
    QString program;
    // Why it is not fresh, in the user's words ("main.c 比程序新").
    QString reason;
};

// buildType, when given, must be the type of the build that made the program
// (a Release program does not stand in for a Debug one that was asked for).
ProgramFreshness programFreshness(const ProjectConfig &config, const QString &projectFile,
                                  const QString &buildType = QString());
