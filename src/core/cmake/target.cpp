/*
 * Works out which machine a project's program is built for, and from that whether the build is a
 * cross build and what suffix and label the program gets. projectTarget() takes the first source
 * that names a target: the project's own setting, an option among its compiler options, then the
 * compiler. compilerTriplet() runs the compiler, falls back to reading its file name, and shares
 * one mutex-guarded cache between callers. The triplet found ends in targetFromTriplet(), which
 * compares it with the host's.
 */
#include "core/cmake/target.h"

#include "core/cmake/cmakesyntax.h"
#include "core/model/projectconfig.h"
#include "core/platform/briefrun.h"
#include "core/platform/filestamp.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// One architecture under the names triplets and Qt give it.
QString architectureFamily(const QString &name)
{
    const QString arch = name.toLower();
    if (arch == QLatin1String("amd64") || arch == QLatin1String("x86_64"))
        return QStringLiteral("x86_64");
    static const QRegularExpression x86(QStringLiteral("^(i[3-7]86|x86)$"));
    if (x86.match(arch).hasMatch())
        return QStringLiteral("i386");
    if (arch == QLatin1String("arm64") || arch == QLatin1String("aarch64"))
        return QStringLiteral("aarch64");
    // Must come after the arm64 test, since "arm64" also begins with "arm" and would be taken for
    // the 32-bit family. "armv7l" and "armhf" both end here.
    if (arch.startsWith(QLatin1String("arm")))
        return QStringLiteral("arm");
    return arch;
}

// The triplet of the default compiler on this machine, as Debian names it.
QString hostTripletOf(const QString &qtArchitecture)
{
    const QString family = architectureFamily(qtArchitecture);
    if (family == QLatin1String("i386"))
        return QStringLiteral("i686-linux-gnu");
    if (family == QLatin1String("arm"))
        return QStringLiteral("arm-linux-gnueabihf");
    return family + QStringLiteral("-linux-gnu");
}

// The system a triplet names, as CMake calls it. Whatever names no operating
// system CMake knows (-none-, -elf, -eabi, avr) is bare metal: "Generic".
QString systemNameOf(const QString &triplet)
{
    // The words are looked for anywhere in the triplet: "x86_64-w64-mingw32" gives "Windows",
    // "arm-none-eabi" matches none and gives "Generic".
    const QString lower = triplet.toLower();
    // clang-format off
    static const struct { const char *word; const char *system; } systems[] = {
        {"mingw", "Windows"}, {"windows", "Windows"}, {"cygwin", "Windows"},
        {"linux", "Linux"}, {"darwin", "Darwin"}, {"freebsd", "FreeBSD"},
    };
    // clang-format on
    for (const auto &known : systems)
        if (lower.contains(QLatin1String(known.word)))
            return QLatin1String(known.system);
    return QStringLiteral("Generic");
}

struct AskedCompiler
{
    FileStamp stamp;
    // May be empty: a compiler that yields no triplet is remembered too, and is not run again
    // until its file changes.
    QString triplet;
};

QString askCompiler(const QString &program)
{
    const BriefRun run = runBriefly(program, {QStringLiteral("-dumpmachine")},
                                    QProcessEnvironment::systemEnvironment(), 5000);
    if (!run.succeeded())
        return QString();
    // The trim takes off the newline that ends the output, which the pattern would reject.
    const QString answer = QString::fromUtf8(run.output).trimmed();
    // One word: anything else is not a triplet.
    static const QRegularExpression triplet(QStringLiteral("^[A-Za-z0-9_.+-]+$"));
    return triplet.match(answer).hasMatch() ? answer : QString();
}

} // namespace

QString BuildTarget::programSuffix() const
{
    if (isBareMetal())
        return QStringLiteral(".elf");
    if (cross && systemName == QLatin1String("Windows"))
        return QStringLiteral(".exe");
    return QString();
}

QString BuildTarget::label() const
{
    if (triplet.isEmpty() || !cross)
        return QStringLiteral("目标：") + (triplet.isEmpty() ? hostTriplet() : triplet) +
               QStringLiteral("（本机）");
    return QStringLiteral("目标：") + triplet + QStringLiteral("（交叉编译）");
}

BuildTarget targetFromTriplet(const QString &triplet)
{
    BuildTarget target;
    target.triplet = triplet;
    if (triplet.isEmpty())
        return target;
    const QString host = hostTriplet();
    const QString arch = triplet.section(QLatin1Char('-'), 0, 0);
    const QString system = systemNameOf(triplet);
    // Families are compared, not spellings, and vendor and C library do not count. On an x86_64
    // host "x86_64-pc-linux-gnu" and "x86_64-linux-musl" are native, while "aarch64-linux-gnu" is
    // cross by its processor and "x86_64-w64-mingw32" by its system.
    target.cross =
        architectureFamily(arch) != architectureFamily(host.section(QLatin1Char('-'), 0, 0)) ||
        system != QLatin1String("Linux");
    if (target.cross) {
        target.systemName = system;
        // Kept as the triplet spells it, not folded into its family.
        target.processor = arch;
    }
    return target;
}

QString hostTriplet()
{
    // The architecture this application was compiled for, not the kernel's: a 32-bit x86 build on
    // a 64-bit system has "i686-linux-gnu" as its host.
    return hostTripletOf(QSysInfo::buildCpuArchitecture());
}

QString tripletFromCompilerName(const QString &compiler)
{
    const QString name = QFileInfo(compiler).fileName();
    // The driver's own name last, perhaps with its version: "-gcc-12".
    static const QRegularExpression driver(
        QStringLiteral("^(.+)-(gcc|cc|clang|c99|g\\+\\+|c\\+\\+)(-[0-9.]+)?$"));
    // "arm-none-eabi-gcc-12" captures "arm-none-eabi"; plain "gcc-12" has no prefix and does not
    // match.
    const QRegularExpressionMatch match = driver.match(name);
    if (!match.hasMatch())
        return QString();
    const QString prefix = match.captured(1);
    // "x86_64-linux-gnu-gcc" names a triplet; a lone word does only for the
    // targets that are known by one ("avr-gcc", "msp430-gcc").
    if (prefix.contains(QLatin1Char('-')))
        return prefix;
    static const QStringList singleWordTargets = {QStringLiteral("avr"), QStringLiteral("msp430"),
                                                  QStringLiteral("pru"), QStringLiteral("rl78")};
    // A wrapper such as "ccache-gcc" leaves the lone word "ccache", which must not pass for a
    // target.
    return singleWordTargets.contains(prefix) ? prefix : QString();
}

QString compilerTriplet(const QString &compiler)
{
    if (compiler.isEmpty())
        return QString();
    const QString program =
        compiler.contains(QLatin1Char('/')) ? compiler : QStandardPaths::findExecutable(compiler);
    if (program.isEmpty())
        return tripletFromCompilerName(compiler);
    // Every generation asks, and a compiler answers in milliseconds: it is
    // asked again only when its file changed.
    static QMutex mutex;
    static QHash<QString, AskedCompiler> asked;
    // Taken before the compiler runs: if the file is replaced meanwhile, the answer is stored
    // under the old stamp and the next call asks again.
    const FileStamp stamp = FileStamp::of(program);
    {
        QMutexLocker lock(&mutex);
        const auto found = asked.constFind(program);
        if (found != asked.cend() && found->stamp == stamp)
            return found->triplet;
    }
    // Runs without the lock, so a slow compiler does not hold up other threads. Two threads may
    // ask the same one at once; the later insert replaces the earlier.
    QString triplet = askCompiler(program);
    if (triplet.isEmpty())
        triplet = tripletFromCompilerName(compiler);
    QMutexLocker lock(&mutex);
    asked.insert(program, {stamp, triplet});
    return triplet;
}

QString targetOption(const QStringList &options)
{
    QString found;
    for (const QString &entry : options) {
        const QStringList arguments = separatedArguments(entry);
        for (int i = 0; i < arguments.size(); ++i) {
            const QString &argument = arguments.at(i);
            // No early return: the last option that names a target wins.
            if (argument.startsWith(QLatin1String("--target=")))
                found = argument.mid(int(qstrlen("--target=")));
            else if (argument == QLatin1String("-target") && i + 1 < arguments.size())
                found = arguments.at(++i);
        }
    }
    return found;
}

BuildTarget projectTarget(const ProjectConfig &config)
{
    if (!config.getTarget().isEmpty()) {
        BuildTarget target = targetFromTriplet(config.getTarget());
        target.overridden = true;
        return target;
    }
    // Comes before the compiler, which is asked with -dumpmachine alone and so knows nothing of
    // the project's options.
    const QString option = targetOption(config.getCompilerOptions());
    if (!option.isEmpty())
        return targetFromTriplet(option);
    const QString compiler = config.getCompilerPath();
    // The default compiler is not run at all; the empty triplet stands for this machine.
    if (compiler.isEmpty() || compiler == QLatin1String("gcc"))
        return targetFromTriplet(QString());
    return targetFromTriplet(compilerTriplet(compiler));
}
