/*
 * Tests a project's settings for three combinations that cannot build what they describe and words
 * the first one found as a message to the user. The checks read the config and change nothing, so
 * an empty result means only that none of the three applied. One regular expression both
 * recognises an assembler by its file name and yields the prefix for the compiler the message
 * suggests.
 */
#include "core/cmake/toolchaincheck.h"

#include "core/cmake/linkoptions.h"
#include "core/cmake/target.h"
#include "core/model/projectconfig.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The suffix test is case-sensitive, and names such as "boot.asm" do not count.
bool hasAssemblySources(const ProjectConfig &config)
{
    const auto dirs = config.getVirtualDirs();
    for (const VirtualDir &dir : dirs)
        for (const QString &file : dir.files)
            if (file.endsWith(QLatin1String(".s")) || file.endsWith(QLatin1String(".S")))
                return true;
    return false;
}

const QRegularExpression &assemblerName()
{
    // Group 1 keeps the toolchain prefix with its dash: "arm-none-eabi-as-2.40" gives
    // "arm-none-eabi-", plain "as" gives nothing, and "nasm" does not match.
    static const QRegularExpression name(QStringLiteral("^(.+-)?g?as(-[0-9.]+)?$"));
    return name;
}

// The driver of the same toolchain: "arm-none-eabi-as" has "arm-none-eabi-gcc".
QString driverBeside(const QString &assembler)
{
    return assemblerName().match(QFileInfo(assembler).fileName()).captured(1) +
           QStringLiteral("gcc");
}

} // namespace

bool isBareAssembler(const QString &path)
{
    return assemblerName().match(QFileInfo(path).fileName()).hasMatch();
}

QString toolchainRefusal(const ProjectConfig &config)
{
    for (const QString &library : config.getLibraries()) {
        if (isLinkerScript(library))
            return QStringLiteral("链接脚本 ") + library +
                   QStringLiteral(" 不是库文件，不能放在库文件列表中。\n请把它加入源文件（或在编译"
                                  "选项中写 -T ") +
                   library + QStringLiteral("），它会以 -T 交给链接器。");
    }
    const QStringList packages = config.getPackages();
    if (!packages.isEmpty()) {
        // Finding the target may run the compiler, so it waits until there are packages to judge.
        const BuildTarget target = projectTarget(config);
        if (target.isBareMetal())
            return QStringLiteral("目标 ") + target.triplet +
                   QStringLiteral(" 没有操作系统，不能使用系统包（pkg-config）：") +
                   packages.join(QStringLiteral("、")) +
                   QStringLiteral("\n请移除这些系统包，把目标平台的库文件加入库文件列表。");
    }
    const QString assembler = config.getAssemblerPath();
    if (isBareAssembler(assembler) && hasAssemblySources(config))
        return QStringLiteral("汇编器 ") + assembler +
               QStringLiteral(
                   " 只是汇编器：它不预处理 .S 文件（其中的 #define 会丢失），也不接受编译选项。\n"
                   "请在汇编器一栏填写编译器（例如 ") +
               driverBeside(assembler) + QStringLiteral("），或填 gcc 以使用编译器本身。");
    return QString();
}
