#include "core/pipeline/pkgconfigcheck.h"

#include "core/pipeline/toolinvocation.h"
#include "core/pipeline/toolprocess.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const BuildTool pkgConfigTool{"pkg-config", "pkg-config"};

struct PkgConfigRun
{
    ToolOutcome outcome;
    QByteArray output;
};

// One query, waited for here: each takes pkg-config a few milliseconds, and
// one that hangs is ended after its time instead of holding up the build.
PkgConfigRun runPkgConfig(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    // What it says of a missing module is said again by the check's own text.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments, QIODevice::ReadOnly);
    PkgConfigRun run;
    if (!process.waitForStarted(pkgConfigTimeoutMs)) {
        run.outcome.status = ToolOutcome::FailedToStart;
        return run;
    }
    if (!process.waitForFinished(pkgConfigTimeoutMs)) {
        process.kill();
        process.waitForFinished(-1);
        run.outcome.status = ToolOutcome::TimedOut;
        return run;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        run.outcome.status = ToolOutcome::Crashed;
        return run;
    }
    run.outcome.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') ||
           c == QLatin1Char('!');
}

} // namespace

QString pkgConfigProgram(const QProcessEnvironment &environment)
{
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const char *name : {"pkg-config", "pkgconf"}) {
        const QString program = QStandardPaths::findExecutable(QLatin1String(name), path);
        if (!program.isEmpty())
            return program;
    }
    return QString();
}

QStringList installedPackages(const QProcessEnvironment &environment)
{
    const QString program = pkgConfigProgram(environment);
    if (program.isEmpty())
        return {};
    const PkgConfigRun run = runPkgConfig(program, {QStringLiteral("--list-all")}, environment);
    if (!run.outcome.succeeded())
        return {};
    // One module a line: its name, blanks, its description.
    QStringList names;
    const QStringList lines = QString::fromUtf8(run.output).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString name = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            names << name;
    }
    // As a user looks a name up: gtk+-3.0 beside GStreamer, not after zlib.
    names.sort(Qt::CaseInsensitive);
    names.removeDuplicates();
    return names;
}

QString pkgConfigQuery(const QString &package)
{
    const int start =
        int(std::find_if(package.cbegin(), package.cend(), isOperatorChar) - package.cbegin());
    int end = start;
    while (end < package.size() && isOperatorChar(package.at(end)))
        ++end;
    const QString name = package.left(start).trimmed();
    const QString op = package.mid(start, end - start);
    const QString version = package.mid(end).trimmed();
    static const QStringList operators = {
        QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral("="),
        QStringLiteral("!="), QStringLiteral(">="), QStringLiteral(">"),
    };
    if (name.isEmpty() || version.isEmpty() || !operators.contains(op))
        return package;
    return name + QLatin1Char(' ') + op + QLatin1Char(' ') + version;
}

PackageCheck checkPackages(const QStringList &packages, const QProcessEnvironment &environment)
{
    PackageCheck check;
    if (packages.isEmpty())
        return check;
    const QString program = pkgConfigProgram(environment);
    if (program.isEmpty()) {
        check.status = PackageCheck::NoPkgConfig;
        return check;
    }
    for (const QString &package : packages) {
        // After "--" an entry that begins with "-" is a module, not an option.
        const PkgConfigRun run = runPkgConfig(
            program, {QStringLiteral("--exists"), QStringLiteral("--"), pkgConfigQuery(package)},
            environment);
        if (run.outcome.status != ToolOutcome::Finished) {
            check.status = PackageCheck::Failed;
            check.failure = toolFailureText(pkgConfigTool, run.outcome, pkgConfigTimeoutMs);
            check.missing.clear();
            return check;
        }
        if (run.outcome.exitCode != 0)
            check.missing << package;
    }
    if (!check.missing.isEmpty())
        check.status = PackageCheck::Missing;
    return check;
}

QString packageCheckFailureText(const PackageCheck &check)
{
    switch (check.status) {
    case PackageCheck::AllFound:
        break;
    case PackageCheck::Missing:
        return QStringLiteral("找不到 pkg-config 包：") + check.missing.join(QStringLiteral("、")) +
               QStringLiteral("\n请安装它的开发包（例如 libgtk-3-dev）或检查名称。");
    case PackageCheck::NoPkgConfig:
        return QStringLiteral("需要 pkg-config 才能使用系统包，请先安装 pkg-config。");
    case PackageCheck::Failed:
        return check.failure;
    }
    return QString();
}
