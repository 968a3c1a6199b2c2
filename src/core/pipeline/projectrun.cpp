/*
 * Turns a project's run settings into a RunCommand. The stored runner and arguments are split into
 * words, and the program and working folder are resolved from the folder of the project file. The
 * command is filled in even when a split fails, so a caller must look at error first.
 */
#include "core/pipeline/projectrun.h"

#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/argumentsplit.h"

#include <QDir>
#include <QFileInfo>

ProjectRun projectRun(const ProjectConfig &config, const QString &projectFile,
                      const std::optional<QStringList> &arguments)
{
    const QString projectDirectory = QFileInfo(projectFile).absolutePath();
    const RunSettings settings = config.getRunSettings();
    const SplitWords runner = splitWords(settings.runner);
    const SplitWords stored = splitWords(settings.arguments);
    ProjectRun run;
    // A fault in the runner is reported before one in the arguments. Stored arguments that do not
    // split are no error when the caller gives its own.
    if (!runner.ok())
        run.error = QStringLiteral("运行方式有误：") + runner.error;
    else if (!arguments && !stored.ok())
        run.error = QStringLiteral("运行参数有误：") + stored.error;
    run.command.program = programPath(config, projectDirectory);
    run.command.arguments = arguments ? *arguments : stored.words;
    run.command.runner = runner.words;
    run.command.workingDirectory =
        QDir::cleanPath(QDir(projectDirectory).absoluteFilePath(settings.workingDirectory));
    run.command.projectDirectory = projectDirectory;
    return run;
}
