#include "core/pipeline/toolinvocation.h"

#include <QStandardPaths>

const BuildTool cmakeTool{"cmake", "CMake"};
const BuildTool makeTool{"make", "make"};

namespace {

// A wait in milliseconds as the seconds shown to the user ("10", "1.5").
QString secondsText(int milliseconds)
{
    return QString::number(milliseconds / 1000.0);
}

} // namespace

QStringList cmakeArguments(BuildMode mode)
{
    // make builds what cmake writes: a CMAKE_GENERATOR of the user's own
    // (Ninja) must not choose another kind of tree.
    QStringList arguments{QStringLiteral("-G"), QStringLiteral("Unix Makefiles")};
    if (mode.isCompile())
        arguments << QStringLiteral("-DCMAKE_BUILD_TYPE=") + mode.buildType;
    arguments << QStringLiteral("..");
    return arguments;
}

QStringList makeArguments(BuildMode mode)
{
    // Past a file that fails to the next one, as make -k: one build lists
    // every file's errors, instead of one file's per build. The flag reaches
    // the inner build of the debug and release targets through MAKEFLAGS.
    return {QStringLiteral("-k"), mode.buildType.toLower()};
}

namespace {

void insertUnlessSet(QProcessEnvironment &environment, const QString &key, const QString &value)
{
    if (!environment.contains(key))
        environment.insert(key, value);
}

} // namespace

QProcessEnvironment cmakeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                     bool ccacheInstalled)
{
    if (!compilerPath.isEmpty())
        environment.insert(QStringLiteral("CC"), compilerPath);
    if (ccacheInstalled && !environment.contains(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"))) {
        environment.insert(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"), QStringLiteral("ccache"));
        // The cache's depend mode reads the compiler's own dependency file
        // instead of running the preprocessor once more on every miss, which
        // costs a cold compile almost half again on small files.
        if (!environment.contains(QStringLiteral("CCACHE_NODEPEND")))
            insertUnlessSet(environment, QStringLiteral("CCACHE_DEPEND"), QStringLiteral("1"));
    }
    insertUnlessSet(environment, QStringLiteral("CMAKE_EXPORT_COMPILE_COMMANDS"),
                    QStringLiteral("ON"));
    return environment;
}

QProcessEnvironment makeEnvironment(QProcessEnvironment environment, const QString &compilerPath,
                                    bool ccacheInstalled, int cores)
{
    environment = cmakeEnvironment(std::move(environment), compilerPath, ccacheInstalled);
    insertUnlessSet(environment, QStringLiteral("CMAKE_BUILD_PARALLEL_LEVEL"),
                    QString::number(cores));
    return environment;
}

bool ccacheInstalled(const QProcessEnvironment &environment)
{
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return !QStandardPaths::findExecutable(QStringLiteral("ccache"), path).isEmpty();
}

QString toolFailureText(const BuildTool &tool, const ToolOutcome &outcome, int timeoutMs)
{
    const QString program = QLatin1String(tool.program);
    switch (outcome.status) {
    case ToolOutcome::FailedToStart:
        return QStringLiteral("无法启动 ") + program + QStringLiteral("，请确认已安装 ") +
               QLatin1String(tool.productName) + QStringLiteral(" 并且 ") + program +
               QStringLiteral(" 在 PATH 中");
    case ToolOutcome::TimedOut:
        return program + QStringLiteral(" 运行超时（") + secondsText(timeoutMs) +
               QStringLiteral(" 秒），已终止");
    case ToolOutcome::Crashed:
        return program + QStringLiteral(" 异常退出");
    case ToolOutcome::Finished:
    case ToolOutcome::Stopped:
        break;
    }
    return QString();
}
