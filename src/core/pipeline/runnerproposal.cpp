/*
 * Proposes an emulator command for programs built for another machine. compilerTargetTriplet asks
 * the compiler for its target, and proposedRunner compares the architecture of such a triplet with
 * this machine's. Both sides go through the same table of emulator names, so that different
 * spellings of one architecture compare equal.
 */
#include "core/pipeline/runnerproposal.h"

#include <QProcess>
#include <QSysInfo>

namespace {

// The first field of a triplet, as qemu names its user-mode emulators.
struct EmulatorArchitecture
{
    const char *prefix;
    const char *emulator;
};

// Longest prefixes first: "armeb" before "arm", "mips64el" before "mips".
const EmulatorArchitecture emulatorArchitectures[] = {
    {"aarch64_be", "aarch64_be"},
    {"aarch64", "aarch64"},
    {"armeb", "armeb"},
    {"arm", "arm"},
    {"riscv64", "riscv64"},
    {"riscv32", "riscv32"},
    {"mips64el", "mips64el"},
    {"mips64", "mips64"},
    {"mipsel", "mipsel"},
    {"mips", "mips"},
    {"powerpc64le", "ppc64le"},
    {"powerpc64", "ppc64"},
    {"powerpc", "ppc"},
    {"s390x", "s390x"},
    {"sparc64", "sparc64"},
    {"x86_64", "x86_64"},
    {"i686", "i386"},
    {"i586", "i386"},
    {"i486", "i386"},
    {"i386", "i386"},
    {"loongarch64", "loongarch64"},
    {"alpha", "alpha"},
    {"m68k", "m68k"},
    {"sh4", "sh4"},
    {"hppa", "hppa"},
};

QString emulatorOf(const QString &architecture)
{
    // A prefix is enough, so "armv7l" finds "arm". The first match is returned, which is why the
    // order of the table matters.
    for (const EmulatorArchitecture &entry : emulatorArchitectures)
        if (architecture.startsWith(QLatin1String(entry.prefix)))
            return QLatin1String(entry.emulator);
    return QString();
}

// This machine's architecture as a triplet's first field names it.
QString hostEmulator()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    // Qt says "arm64" where a triplet says "aarch64". Left to the table, it would match the prefix
    // "arm" and pass for a 32-bit machine.
    if (cpu == QLatin1String("arm64"))
        return QStringLiteral("aarch64");
    return emulatorOf(cpu);
}

} // namespace

QString compilerTargetTriplet(const QString &compilerPath)
{
    if (compilerPath.isEmpty())
        return QString();
    QProcess compiler;
    compiler.start(compilerPath, {QStringLiteral("-dumpmachine")}, QIODevice::ReadOnly);
    // The wait also fails when the compiler could not be started. After a timeout the process is
    // killed and given a second to end, before the QProcess goes out of scope.
    if (!compiler.waitForFinished(5000)) {
        compiler.kill();
        compiler.waitForFinished(1000);
        return QString();
    }
    if (compiler.exitStatus() != QProcess::NormalExit || compiler.exitCode() != 0)
        return QString();
    return QString::fromUtf8(compiler.readAllStandardOutput()).trimmed();
}

QString proposedRunner(const QString &triplet)
{
    // A bare-metal triplet such as "arm-none-eabi" stops here.
    if (!triplet.contains(QStringLiteral("-linux")))
        return QString();
    const QString emulator = emulatorOf(triplet.section(QLatin1Char('-'), 0, 0));
    const QString host = hostEmulator();
    // A 64-bit PC runs the programs of a 32-bit one itself.
    const bool native =
        emulator == host || (host == QLatin1String("x86_64") && emulator == QLatin1String("i386"));
    // An architecture missing from the table gets no proposal. On an x86_64 host "i686-linux-gnu"
    // maps to "i386" and counts as native.
    if (emulator.isEmpty() || native)
        return QString();
    // The emulator takes its name from the table, the library folder keeps the triplet's spelling:
    // "powerpc64le-linux-gnu" gives "qemu-ppc64le -L /usr/powerpc64le-linux-gnu".
    return QStringLiteral("qemu-") + emulator + QStringLiteral(" -L /usr/") + triplet;
}
