#include "core/cmake/programname.h"

#include "core/cmake/builtprogram.h"
#include "core/cmake/target.h"
#include "core/model/projectconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QVector>

#include <algorithm>

namespace {

// Names CMake keeps for targets of its own (some only on some generators or
// with CTest or CPack), and the two custom targets of the file itself.
// clang-format off
const char *const reservedTargetNames[] = {
    "all", "ALL_BUILD", "clean", "edit_cache", "help", "install", "INSTALL",
    "list_install_components", "package", "PACKAGE", "package_source", "preinstall",
    "rebuild_cache", "RUN_TESTS", "test", "ZERO_CHECK",
    "debug", "release",
};
// clang-format on

// What the build folder holds of cmake's and make's own, by name: the
// Makefile names GNU make reads, in its order, and CMake's files.
// clang-format off
const char *const buildFolderFileNames[] = {
    "GNUmakefile", "makefile", "Makefile",
    "CMakeCache.txt", "CMakeFiles", "cmake_install.cmake", "compile_commands.json",
};
// clang-format on

bool isTargetNameChar(uint c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '+' || c == '-';
}

// The path that relative names, taken from base, as the system finds it:
// each step through a link goes where the link points and ".." goes up from
// there, as it does for the linker; steps below what exists stay as written.
QString resolvedPath(const QString &base, const QString &relative)
{
    QString path = QFileInfo(base).exists() ? QFileInfo(base).canonicalFilePath() : base;
    const QStringList steps = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        if (step == QLatin1String("."))
            continue;
        if (step == QLatin1String(".."))
            path = QFileInfo(path).path();
        else
            path = QDir::cleanPath(path + QLatin1Char('/') + step);
        const QFileInfo here(path);
        if (here.exists())
            path = here.canonicalFilePath();
    }
    return path;
}

} // namespace

// The executable target; also the target of every target_* command and the
// name of project(). The project's name where CMake takes it as a target,
// otherwise a name made from it: one "_" for every other character, a prefix
// before a reserved name.
QString targetName(const QString &projectName)
{
    if (projectName.isEmpty())
        return QStringLiteral("output");
    QString name = projectName;
    if (!std::all_of(name.cbegin(), name.cend(),
                     [](QChar c) { return isTargetNameChar(c.unicode()); })) {
        name.clear();
        const QVector<uint> codePoints = projectName.toUcs4();
        for (const uint c : codePoints)
            name += isTargetNameChar(c) ? QChar(char16_t(c)) : QLatin1Char('_');
    }
    for (const char *reserved : reservedTargetNames)
        if (name == QLatin1String(reserved))
            return QStringLiteral("app_") + name;
    return name;
}

bool isUsableProgramName(const QString &projectName)
{
    if (projectName == QLatin1String(".") || projectName == QLatin1String(".."))
        return false;
    for (const QChar c : projectName)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    // The longest file name Linux file systems take.
    return projectName.toUtf8().size() <= 255;
}

QString unusableProgramNameMessage(const QString &projectName)
{
    return QStringLiteral("工程名称不能用作程序文件名：") + projectName;
}

QString outputDirectory(const ProjectConfig &config)
{
    const QString directory = config.getOutputDir();
    return directory.isEmpty() ? QStringLiteral("./build") : directory;
}

QString programPath(const ProjectConfig &config, const QString &projectDirectory)
{
    const QString name = config.getProjectName();
    return QDir::cleanPath(projectDirectory + QLatin1Char('/') + outputDirectory(config) +
                           QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("output") : name) +
                           projectTarget(config).programSuffix());
}

QString programNameRefusal(const ProjectConfig &config, const QString &shownName)
{
    const QString name = config.getProjectName();
    if (!isUsableProgramName(name))
        return unusableProgramNameMessage(shownName);
    // Any folder stands for the project directory: the output directory is
    // written under it, whatever it says.
    const QString root = QStringLiteral("/project");
    const bool inBuildFolder = QDir::cleanPath(root + QLatin1Char('/') + outputDirectory(config)) ==
                               root + QStringLiteral("/build");
    for (const char *own : buildFolderFileNames)
        if (inBuildFolder && name == QLatin1String(own))
            return unusableProgramNameMessage(shownName) +
                   QStringLiteral("（build 目录中 CMake 或 make 自己的文件也叫这个名字）");
    return QString();
}

QString programPathRefusal(const ProjectConfig &config, const QString &projectDirectory,
                           const QString &shownName)
{
    const QString program = programPath(config, projectDirectory);
    // The build folder is made anew before the link: what stands there now goes.
    if (program.startsWith(QDir::cleanPath(projectDirectory + QStringLiteral("/build")) +
                           QLatin1Char('/')))
        return QString();
    const QFileInfo standing(program);
    // Only the program an earlier build linked there is the build's own;
    // anything else is the user's, an executable too. A folder refuses the
    // link itself.
    const bool usersFile =
        (standing.exists() || standing.isSymLink()) && !standing.isDir() &&
        !isRecordedBuiltProgram(projectDirectory + QStringLiteral("/build"), program);
    if (!usersFile &&
        program != QDir::cleanPath(projectDirectory + QStringLiteral("/CMakeLists.txt")))
        return QString();
    return unusableProgramNameMessage(shownName) +
           QStringLiteral("（编译会覆盖输出目录中的同名文件：") + program + QStringLiteral("）");
}

QString outputDirectoryRefusal(const ProjectConfig &config, const QString &projectDirectory)
{
    const QString project = resolvedPath(QDir::cleanPath(projectDirectory), QString());
    const QString folder = resolvedPath(project, outputDirectory(config));
    if (folder == project || folder.startsWith(project + QLatin1Char('/')))
        return QString();
    return QStringLiteral("输出目录在工程文件夹之外，为避免覆盖那里的文件已停止：") +
           outputDirectory(config) + QStringLiteral("（") + folder + QStringLiteral("）");
}

QString programRefusal(const ProjectConfig &config, const QString &projectDirectory,
                       const QString &shownName)
{
    const QString folderRefusal = outputDirectoryRefusal(config, projectDirectory);
    if (!folderRefusal.isEmpty())
        return folderRefusal;
    const QString nameRefusal = programNameRefusal(config, shownName);
    return nameRefusal.isEmpty() ? programPathRefusal(config, projectDirectory, shownName)
                                 : nameRefusal;
}
