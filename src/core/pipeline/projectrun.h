#pragma once

#include "core/pipeline/runsession.h"

#include <QString>
#include <QStringList>

#include <optional>

class ProjectConfig;

// The run of a project's program as its run settings say: the arguments and
// the runner split into words, the working folder taken from the project
// folder.
struct ProjectRun
{
    RunCommand command;
    // Why the settings do not split ("运行参数有误：引号没有闭合…"); empty
    // when they do.
    QString error;
};

// arguments, when given, take the place of the stored ones as they are.
ProjectRun projectRun(const ProjectConfig &config, const QString &projectFile,
                      const std::optional<QStringList> &arguments = std::nullopt);
