/*
 * Decides whether the built program can be run again without compiling. programFreshness checks in
 * turn that the program exists and is executable, that the build folder has the wanted build type,
 * and that each input is older than the program. The first check that fails sets the reason and
 * ends the search; fresh becomes true after all have passed.
 */
#include "core/pipeline/programfreshness.h"

#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/platform/filestamp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The build type that the build folder was configured for, from cmake's cache.
QString configuredBuildType(const QString &buildDirectory)
{
    QFile cache(buildDirectory + QStringLiteral("/CMakeCache.txt"));
    if (!cache.open(QIODevice::ReadOnly))
        return QString();
    // A cache entry reads NAME:TYPE=VALUE. The colon in the key keeps out longer names that begin
    // alike, and "CMAKE_BUILD_TYPE:STRING=Debug" gives "Debug".
    const QByteArray key = "CMAKE_BUILD_TYPE:";
    while (!cache.atEnd()) {
        const QByteArray line = cache.readLine().trimmed();
        if (line.startsWith(key))
            return QString::fromUtf8(line.mid(line.indexOf('=') + 1));
    }
    return QString();
}

} // namespace

ProgramFreshness programFreshness(const ProjectConfig &config, const QString &projectFile,
                                  const QString &buildType)
{
    const QString projectDirectory = QFileInfo(projectFile).absolutePath();
    ProgramFreshness freshness;
    freshness.program = programPath(config, projectDirectory);
    const FileStamp program = FileStamp::of(freshness.program);
    if (!program.exists || !QFileInfo(freshness.program).isExecutable()) {
        freshness.reason = QStringLiteral("还没有编译出程序");
        return freshness;
    }
    // A cache that is missing or has no such entry gives an empty type, which differs from the one
    // asked for, so the program counts as not fresh. Case is ignored: "debug" matches "Debug".
    if (!buildType.isEmpty() && configuredBuildType(projectDirectory + QStringLiteral("/build"))
                                        .compare(buildType, Qt::CaseInsensitive) != 0) {
        freshness.reason = QStringLiteral("程序不是 ") + buildType + QStringLiteral(" 版本");
        return freshness;
    }
    QStringList inputs = {projectFile, projectDirectory + QStringLiteral("/CMakeLists.txt")};
    const QMap<QString, VirtualDir> dirs = config.getVirtualDirs();
    for (const VirtualDir &dir : dirs)
        for (const QString &file : dir.files)
            inputs.append(QDir(projectDirectory).absoluteFilePath(file));
    for (const QString &input : inputs) {
        // Equal times count as newer too: an input saved in the same tick as the link may not be
        // in the program.
        const FileStamp stamp = FileStamp::of(input);
        // A file that is gone cannot be older: the compile says what is missing.
        if (!stamp.exists || stamp.modifiedNs >= program.modifiedNs) {
            freshness.reason =
                QFileInfo(input).fileName() +
                (stamp.exists ? QStringLiteral(" 比程序新") : QStringLiteral(" 不存在"));
            return freshness;
        }
    }
    freshness.fresh = true;
    return freshness;
}
