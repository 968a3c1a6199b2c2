/*
 * Asks pkg-config about packages one query at a time and turns the answers into a result and a
 * text for the user. PkgConfigQuery runs a single process under a time limit; PackageCheckRun and
 * PackageListing build on it and report by finished(). A check moves through its phases as each
 * ended() arrives, with next marking the entry being asked about. The waiting functions run the
 * same classes inside a local event loop.
 */
#include "core/pipeline/pkgconfigcheck.h"

#include "core/cmake/target.h"
#include "core/pipeline/toolinvocation.h"
#include "core/pipeline/toolprocess.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const BuildTool pkgConfigTool{"pkg-config", "pkg-config"};

// Waits for an asynchronous run that reports by finished().
template <typename Run> void waitFor(Run &run)
{
    // finished() has to come after start() has returned: emitted earlier, it would find no
    // connection here and the loop would never quit. Other events of the thread are handled during
    // the wait.
    QEventLoop loop;
    QObject::connect(&run, &Run::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

QStringList moduleNames(const QByteArray &listing)
{
    // One module a line: its name, blanks, its description.
    QStringList names;
    const QStringList lines = QString::fromUtf8(listing).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString name = line.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!name.isEmpty())
            names << name;
    }
    // As a user looks a name up: gtk+-3.0 beside GStreamer, not after zlib.
    names.sort(Qt::CaseInsensitive);
    // Names that differ only in case are both kept, since this comparison is case-sensitive.
    names.removeDuplicates();
    return names;
}

bool isOperatorChar(QChar c)
{
    return c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') ||
           c == QLatin1Char('!');
}

} // namespace

QString targetPackageLibDir(const BuildTarget &target)
{
    // For the triplet aarch64-linux-gnu this is
    // "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig".
    return QStringLiteral("/usr/lib/") + target.triplet +
           QStringLiteral("/pkgconfig:/usr/share/pkgconfig");
}

QProcessEnvironment packageEnvironment(QProcessEnvironment environment, const BuildTarget &target)
{
    // contains() also counts a variable that is set but empty, so that choice of the user stands
    // too.
    if (target.isLinuxCross() && !environment.contains(QStringLiteral("PKG_CONFIG_LIBDIR")) &&
        !environment.contains(QStringLiteral("PKG_CONFIG_SYSROOT_DIR")))
        environment.insert(QStringLiteral("PKG_CONFIG_LIBDIR"), targetPackageLibDir(target));
    return environment;
}

QString pkgConfigProgram(const QProcessEnvironment &environment)
{
    // The search path comes from the environment passed in, which is also the one the queries run
    // with.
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
    PackageListing listing;
    listing.start(environment);
    waitFor(listing);
    return listing.modules();
}

QString pkgConfigQuery(const QString &package)
{
    // In "glib-2.0>=2.56" the operator starts at 8 and ends before 10, which gives "glib-2.0",
    // ">=" and "2.56". Without an operator start is the length of the entry, and op and version
    // stay empty.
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
    // An unfinished condition such as "glib-2.0 >=", or an unknown operator such as "=>", leaves
    // the entry as it was written.
    if (name.isEmpty() || version.isEmpty() || !operators.contains(op))
        return package;
    return name + QLatin1Char(' ') + op + QLatin1Char(' ') + version;
}

PackageCheck checkPackages(const QStringList &packages, const QProcessEnvironment &environment)
{
    PackageCheckRun run;
    run.start(packages, environment);
    waitFor(run);
    return run.result();
}

PkgConfigQuery::PkgConfigQuery(QObject *parent) : QObject(parent)
{
    // Each query takes pkg-config a few milliseconds; one that hangs is ended
    // after its time instead of holding up the build.
    limit.setSingleShot(true);
    limit.setInterval(pkgConfigTimeoutMs);
    // process is a QPointer and becomes null once the ended process has been deleted, hence the
    // test.
    connect(&limit, &QTimer::timeout, this, [this] {
        if (process)
            process->endForTime();
    });
}

void PkgConfigQuery::start(const QString &program, const QStringList &arguments,
                           const QProcessEnvironment &environment)
{
    // Clears the previous answer, because one query object serves many questions in turn.
    result = ToolOutcome();
    printed.clear();
    auto *started = new ToolProcess(this);
    // The handlers below capture started, as the member moves on to another process at the next
    // start().
    process = started;
    // What it says of a missing module is said again by the check's own text.
    started->setStandardErrorFile(QProcess::nullDevice());
    connect(started, &QProcess::readyReadStandardOutput, this,
            [this, started] { printed += started->readAllStandardOutput(); });
    // The rest of the output and the outcome are stored before ended() is emitted, since its
    // receivers read both. The emit comes last because a receiver may start the next query on this
    // object at once. The process is still emitting its own signal here, so it is deleted later.
    connect(started, &ToolProcess::ended, this, [this, started] {
        limit.stop();
        printed += started->readAllStandardOutput();
        result = started->outcome();
        started->deleteLater();
        emit ended();
    });
    // The limit is armed before the launch, so the time taken to start counts as well.
    limit.start();
    started->startTool(program, arguments, QString(), environment);
}

void PkgConfigQuery::stop()
{
    if (process)
        process->stop();
}

PackageCheckRun::PackageCheckRun(QObject *parent) : QObject(parent)
{
    // One connection serves all phases; onAnswer() tells from phase which question was answered.
    connect(&query, &PkgConfigQuery::ended, this, &PackageCheckRun::onAnswer);
}

void PackageCheckRun::start(const QStringList &packages, const QProcessEnvironment &forEnvironment)
{
    check = PackageCheck();
    entries = packages;
    environment = forEnvironment;
    phase = Phase::Exists;
    next = 0;
    stopped = false;
    running = true;
    // pkg-config is only looked for when there is something to ask, so a project without packages
    // does not need it.
    program = packages.isEmpty() ? QString() : pkgConfigProgram(environment);
    if (!packages.isEmpty() && program.isEmpty())
        check.status = PackageCheck::NoPkgConfig;
    if (packages.isEmpty() || program.isEmpty()) {
        // Told from the event loop, as an answer of pkg-config would be.
        QMetaObject::invokeMethod(this, &PackageCheckRun::end, Qt::QueuedConnection);
        return;
    }
    askNext();
}

void PackageCheckRun::stop()
{
    // Once the run has ended a stop changes nothing, so a complete result is not marked as
    // stopped.
    if (!running || stopped)
        return;
    stopped = true;
    query.stop();
}

void PackageCheckRun::askNext()
{
    // After "--" an entry that begins with "-" is a module, not an option.
    query.start(
        program,
        {QStringLiteral("--exists"), QStringLiteral("--"), pkgConfigQuery(entries.at(next))},
        environment);
}

// The next question about a missing entry: the installed version of one with
// a condition, then, once, the names of every module; none left ends the run.
void PackageCheckRun::askAboutMissing()
{
    // With "foo" and "glib-2.0>=9" missing, "foo" is skipped because it has no condition whose
    // version could explain the failure, and "glib-2.0" is asked for its version. The return
    // leaves next on that entry, where onAnswer() stores the answer.
    if (phase == Phase::Versions) {
        for (; next < check.missing.size(); ++next) {
            const QString name = packageModuleName(check.missing.at(next));
            if (name == check.missing.at(next).trimmed())
                continue;
            query.start(program, {QStringLiteral("--modversion"), QStringLiteral("--"), name},
                        environment);
            return;
        }
        // The phase changes before the query starts, so that the answer is read as a list of names
        // and the list is asked for only once.
        phase = Phase::Names;
        const bool anyUnknown = std::any_of(
            check.installed.cbegin(), check.installed.cend(),
            [](const PackageCheck::Installed &known) { return known.version.isEmpty(); });
        if (anyUnknown) {
            query.start(program, {QStringLiteral("--list-all")}, environment);
            return;
        }
    }
    end();
}

void PackageCheckRun::onAnswer()
{
    const ToolOutcome outcome = query.outcome();
    if (stopped) {
        // Drops what was gathered so far. The fresh check reads as AllFound, so callers need
        // wasStopped() to tell a stop from success.
        check = PackageCheck();
        end();
        return;
    }
    if (phase == Phase::Versions) {
        // What could not be asked is only left out of the text.
        if (outcome.succeeded())
            check.installed[next].version = QString::fromUtf8(query.output()).trimmed();
        ++next;
        // Goes on to the next missing entry, or to the names once none is left.
        askAboutMissing();
        return;
    }
    if (phase == Phase::Names) {
        const QStringList names = outcome.succeeded() ? moduleNames(query.output()) : QStringList();
        for (int i = 0; i < check.missing.size(); ++i) {
            // If the project names "GTK+-3.0" and "gtk+-3.0" is installed, the installed spelling
            // is recorded. An exact match is passed over, as it would explain nothing.
            const QString name = packageModuleName(check.missing.at(i));
            for (const QString &known : names)
                if (known != name && known.compare(name, Qt::CaseInsensitive) == 0)
                    check.installed[i].name = known;
        }
        end();
        return;
    }
    // A non-zero exit code is still an answer; only a query that did not finish fails the whole
    // check.
    if (outcome.status != ToolOutcome::Finished) {
        check.status = PackageCheck::Failed;
        check.failure = toolFailureText(pkgConfigTool, outcome, pkgConfigTimeoutMs);
        check.missing.clear();
        end();
        return;
    }
    // --exists fails both for an unknown module and for an unmet condition; the later phases tell
    // the two apart.
    if (outcome.exitCode != 0)
        check.missing << entries.at(next);
    if (++next < entries.size()) {
        askNext();
        return;
    }
    if (check.missing.isEmpty()) {
        end();
        return;
    }
    check.status = PackageCheck::Missing;
    // Gives every missing entry a blank record at the same index, which the later phases fill in
    // place.
    check.installed.resize(check.missing.size());
    phase = Phase::Versions;
    // From here next counts through check.missing instead of entries.
    next = 0;
    askAboutMissing();
}

void PackageCheckRun::end()
{
    // Cleared before the signal, so a receiver may start a new run from its slot.
    running = false;
    emit finished();
}

PackageListing::PackageListing(QObject *parent) : QObject(parent)
{
    connect(&query, &PkgConfigQuery::ended, this, [this] {
        names = query.outcome().succeeded() ? moduleNames(query.output()) : QStringList();
        emit finished();
    });
}

void PackageListing::start(const QProcessEnvironment &environment)
{
    names.clear();
    const QString program = pkgConfigProgram(environment);
    if (program.isEmpty()) {
        // Queued so that finished() comes after start() has returned, as waitFor() needs.
        QMetaObject::invokeMethod(this, &PackageListing::finished, Qt::QueuedConnection);
        return;
    }
    query.start(program, {QStringLiteral("--list-all")}, environment);
}

QString packageModuleName(const QString &package)
{
    // A condition reads "NAME OP VERSION" once given its blanks.
    const QStringList words = pkgConfigQuery(package).split(QLatin1Char(' '));
    // "glib-2.0>=2.56" becomes three words and yields "glib-2.0". The test for an empty word is
    // needed because all_of() accepts an empty range, which two blanks in a row would produce.
    if (words.size() == 3 && !words.at(1).isEmpty() &&
        std::all_of(words.at(1).cbegin(), words.at(1).cend(), isOperatorChar))
        return words.at(0);
    return package.trimmed();
}

namespace {

// Says what pkg-config's own error says: a condition that is not met names
// the version installed, a name in the wrong case the installed name; and
// the hint names the .pc file to look for, which is what a package provides.
QString missingPackagesText(const PackageCheck &check)
{
    QStringList unknown;
    QStringList unmet;
    QStringList pcFiles;
    for (int i = 0; i < check.missing.size(); ++i) {
        const QString &entry = check.missing.at(i);
        // value() gives a blank record when installed has no entry at this index.
        const PackageCheck::Installed known = check.installed.value(i);
        // A known version means the module is installed and only its condition failed, so it gets
        // no hint about a .pc file to look for.
        if (!known.version.isEmpty()) {
            unmet << entry + QStringLiteral("（已安装 ") + known.version + QStringLiteral("）");
            continue;
        }
        unknown << (known.name.isEmpty() ? entry
                                         : entry + QStringLiteral("（已安装的是 ") + known.name +
                                               QStringLiteral("，名称区分大小写）"));
        pcFiles << packageModuleName(entry) + QStringLiteral(".pc");
    }
    QStringList lines;
    if (!unknown.isEmpty())
        lines << QStringLiteral("找不到 pkg-config 包：") + unknown.join(QStringLiteral("、"));
    if (!unmet.isEmpty())
        lines << QStringLiteral("pkg-config 包的版本不符合条件：") +
                     unmet.join(QStringLiteral("、"));
    if (!unknown.isEmpty())
        lines << QStringLiteral("请安装提供 ") + pcFiles.join(QStringLiteral("、")) +
                     QStringLiteral(" 的开发包，或检查名称。");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// An empty text doubles as the sign of success: PackagesGuard passes the chain on it and refuses
// with anything else.
QString packageCheckFailureText(const PackageCheck &check)
{
    switch (check.status) {
    case PackageCheck::AllFound:
        break;
    case PackageCheck::Missing:
        return missingPackagesText(check);
    case PackageCheck::NoPkgConfig:
        return QStringLiteral("需要 pkg-config 才能使用系统包，请先安装 pkg-config。");
    case PackageCheck::Failed:
        return check.failure;
    }
    return QString();
}
