#include "core/cmake/cmakegenerator.h"

#include "core/cmake/cmakesyntax.h"
#include "core/cmake/generatedfile.h"
#include "core/cmake/generationchain.h"
#include "core/cmake/linkoptions.h"
#include "core/cmake/programname.h"
#include "core/cmake/target.h"
#include "core/cmake/toolchaincheck.h"
#include "core/model/projectconfig.h"
#include "core/model/projectpaths.h"
#include "core/platform/safewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPair>
#include <QVector>

#include <algorithm>

namespace {

const QString &separatorLine = generatedSeparatorLine();

// The prefix of pkg_check_modules' variables and of its imported target.
const QString packagesVariable = QStringLiteral("SYSTEM_PACKAGES");

QString targetName(const ProjectConfig *config)
{
    return targetName(config->getProjectName());
}

// How one of the target-settings sections differs from the others: one row
// per list of the project, in file order.
struct TargetSection
{
    QStringList (ProjectConfig::*list)() const;
    QString title;
    QString emptyLine;
    QString opener;
    bool separatesOnSpaces; // one define or option entry may hold several
};

// clang-format off
const TargetSection targetSections[] = {
    {&ProjectConfig::getIncludeDirs, QStringLiteral("# 包含目录\n"), QStringLiteral("# 无额外包含目录\n"),
     QStringLiteral("target_include_directories("), false},
    {&ProjectConfig::getLibraries, QStringLiteral("# 链接库\n"), QStringLiteral("# 无外部库文件\n"),
     QStringLiteral("target_link_libraries("), false},
    {&ProjectConfig::getDefines, QStringLiteral("# 预编译宏定义\n"), QStringLiteral("# 无额外宏定义\n"),
     QStringLiteral("target_compile_definitions("), true},
    {&ProjectConfig::getCompilerOptions, QStringLiteral("# 自定义编译选项\n"), QStringLiteral("# 无自定义编译选项\n"),
     QStringLiteral("target_compile_options("), true},
};
// clang-format on

// The row of the section that writes this list.
const TargetSection &sectionOf(QStringList (ProjectConfig::*list)() const)
{
    for (const TargetSection &section : targetSections) {
        if (section.list == list)
            return section;
    }
    qFatal("no target section for this list");
}

QString targetSectionText(const ProjectConfig *config, const TargetSection &section,
                          const QString &folder = QString())
{
    const ProjectPaths::EntryKind kind =
        section.list == &ProjectConfig::getIncludeDirs ? ProjectPaths::EntryKind::Path
        : section.list == &ProjectConfig::getLibraries ? ProjectPaths::EntryKind::Library
                                                       : ProjectPaths::EntryKind::Text;
    // A -T among the compiler options names a linker script: the link alone
    // takes it.
    const QStringList items =
        section.list == &ProjectConfig::getCompilerOptions
            ? splitCompilerOptions(config->getCompilerOptions()).compileEntries
            : (config->*section.list)();
    if (items.isEmpty())
        return section.title + section.emptyLine;
    QString text = section.title;
    text += section.opener;
    text += targetName(config);
    text += QLatin1String(" PRIVATE\n");
    for (const QString &item : items) {
        text += QLatin1String("    ");
        if (section.separatesOnSpaces)
            appendSeparatedArguments(text, item);
        else
            appendArgument(text, generatedPathForm(item, kind, folder));
        text += QLatin1Char('\n');
    }
    text += QLatin1String(")\n");
    return text;
}

// The last compiler option that sets the C standard, the one the compiler
// goes by, or "" when none does.
QString standardOption(const QStringList &options)
{
    QString found;
    for (const QString &entry : options) {
        for (const QString &argument : separatedArguments(entry)) {
            if (argument.startsWith(QLatin1String("-std=")))
                found = argument;
        }
    }
    return found;
}

// CMake builds only the languages the project enables: without ASM it
// skips a .s or .S file and the link misses its symbols.
bool hasAssemblySources(const QMap<QString, VirtualDir> &dirs)
{
    for (const VirtualDir &dir : dirs) {
        for (const QString &file : dir.files) {
            if (file.endsWith(QLatin1String(".s")) || file.endsWith(QLatin1String(".S")))
                return true;
        }
    }
    return false;
}

// A specific tool is named; plain "gcc" is what CMake would pick anyway.
bool namesOwnTool(const QString &path)
{
    return !path.isEmpty() && path != QLatin1String("gcc");
}

// The compiler of the assembly sources: the assembler field when it names a
// driver of its own, otherwise, on a cross target, the C compiler, which
// preprocesses .S files as it compiles C.
QString assemblyCompiler(const ProjectConfig *config, const BuildTarget &target)
{
    const QString assembler = config->getAssemblerPath();
    if (namesOwnTool(assembler))
        return assembler;
    return target.cross && namesOwnTool(config->getCompilerPath()) ? config->getCompilerPath()
                                                                   : QString();
}

// The lines that tell CMake of a cross target before project(), which is
// where it picks the compiler and decides how to check it: a bare-metal
// compiler cannot link a test program without the firmware's start-up code.
QString crossTargetLines(const ProjectConfig *config, const BuildTarget &target, bool assembly)
{
    QString text = QStringLiteral("# 目标平台：") + commentText(target.triplet) +
                   QStringLiteral("（交叉编译）\n");
    text += QStringLiteral("set(CMAKE_SYSTEM_NAME ") + target.systemName + QStringLiteral(")\n");
    text += QStringLiteral("set(CMAKE_SYSTEM_PROCESSOR ") +
            CMakeGenerator::cmakeArgument(target.processor) + QStringLiteral(")\n");
    if (namesOwnTool(config->getCompilerPath()))
        text += QStringLiteral("set(CMAKE_C_COMPILER ") +
                CMakeGenerator::quotedArgument(config->getCompilerPath()) + QStringLiteral(")\n");
    const QString assembler = assemblyCompiler(config, target);
    if (assembly && !assembler.isEmpty())
        text += QStringLiteral("set(CMAKE_ASM_COMPILER ") +
                CMakeGenerator::quotedArgument(assembler) + QStringLiteral(")\n");
    if (target.isBareMetal())
        text += QStringLiteral("set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)\n");
    text += QLatin1Char('\n');
    return text;
}

// What the link gets beside the sources and libraries, or "" when nothing:
// the compiler options the driver reads at the link too, the project's link
// options, the linker of the linker field and the linker scripts, each of
// which relinks the program when it changes.
QString linkSection(const ProjectConfig *config)
{
    const CompilerOptionSplit split = splitCompilerOptions(config->getCompilerOptions());
    const QStringList linkOptions = config->getLinkOptions();
    const LinkerChoice linker = linkerChoice(config->getLinkerPath(), config->getCompilerPath());
    const QStringList scripts = linkerScripts(*config);
    if (split.linkArguments.isEmpty() && linkOptions.isEmpty() && linker.arguments.isEmpty() &&
        scripts.isEmpty())
        return QString();
    const QString target = targetName(config);
    QString text = QStringLiteral("# 链接选项\n");
    text += QStringLiteral("target_link_options(") + target + QStringLiteral(" PRIVATE\n");
    const auto line = [&text](const QString &argument) {
        text += QLatin1String("    ");
        appendArgument(text, argument);
        text += QLatin1Char('\n');
    };
    for (const QString &argument : split.linkArguments)
        line(argument);
    for (const QString &entry : linkOptions) {
        text += QLatin1String("    ");
        appendSeparatedArguments(text, entry);
        text += QLatin1Char('\n');
    }
    for (const QString &argument : linker.arguments)
        line(argument);
    for (const QString &script : scripts) {
        text += QLatin1String("    ");
        text += CMakeGenerator::cmakeArgument(QStringLiteral("-T") + linkerScriptPath(script));
        text += QLatin1Char('\n');
    }
    text += QLatin1String(")\n");
    if (!scripts.isEmpty()) {
        text += QStringLiteral("set_property(TARGET ") + target +
                QStringLiteral(" APPEND PROPERTY LINK_DEPENDS\n");
        for (const QString &script : scripts)
            text += QLatin1String("    ") +
                    CMakeGenerator::cmakeArgument(linkerScriptPath(script)) + QLatin1Char('\n');
        text += QLatin1String(")\n");
    }
    return text;
}

// A bare-metal program is an ELF file, and what a flasher takes is made from
// it after every link: the raw image, the Intel hex file and the map.
QString firmwareSection(const ProjectConfig *config)
{
    const QString t = targetName(config);
    const QString dir = QStringLiteral("$<TARGET_FILE_DIR:") + t + QStringLiteral(">/");
    const QString base = QStringLiteral("$<TARGET_FILE_BASE_NAME:") + t + QLatin1Char('>');
    QString text = QStringLiteral("# 固件输出：.elf、.bin、.hex 与 .map\n");
    // clang-format off
    text += QStringLiteral("set_target_properties(") + t + QStringLiteral(" PROPERTIES SUFFIX \".elf\")\n");
    text += QStringLiteral("target_link_options(") + t + QStringLiteral(" PRIVATE \"-Wl,-Map=") + dir + base + QStringLiteral(".map\")\n");
    text += QStringLiteral("add_custom_command(TARGET ") + t + QStringLiteral(" POST_BUILD\n");
    text += QStringLiteral("    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:") + t + QStringLiteral("> ") + dir + base + QStringLiteral(".bin\n");
    text += QStringLiteral("    COMMAND ${CMAKE_OBJCOPY} -O ihex $<TARGET_FILE:") + t + QStringLiteral("> ") + dir + base + QStringLiteral(".hex\n");
    text += QStringLiteral("    VERBATIM\n");
    text += QStringLiteral(")\n");
    // clang-format on
    return text;
}

// The variable of a source group: nothing reads it, so the characters that
// would end or change its name become "_" rather than being quoted.
void appendGroupVariableSuffix(QString &text, const QString &key)
{
    for (const QChar c : key)
        text += c == QLatin1Char('/') || isCMakeSyntax(c) ? QChar(QLatin1Char('_')) : c;
}

// The words that set() and add_executable() read as keywords wherever a
// source list may put them: quoting does not keep a word from being one.
// clang-format off
const char *const sourceListKeywords[] = {
    "ALIAS", "CACHE", "EXCLUDE_FROM_ALL", "FORCE", "GLOBAL", "IMPORTED", "MACOSX_BUNDLE",
    "PARENT_SCOPE", "WIN32",
};
// clang-format on

// A source path as one argument that no command reads as a keyword: a
// relative path spelt as a keyword is written as the same file under "./".
void appendSourceEntry(QString &text, const QString &file)
{
    for (const char *keyword : sourceListKeywords)
        if (file == QLatin1String(keyword)) {
            appendArgument(text, QString(QStringLiteral("./") + file));
            return;
        }
    appendArgument(text, file);
}

// Appends the source section to the text it is building, so that the largest
// section of a big project is written once, straight into the file's text.
void appendSourceSection(QString &text, const ProjectConfig *config,
                         const QString &folder = QString())
{
    const auto dirs = config->getVirtualDirs();

    // Every path line is written twice, once in its group and once in SOURCES.
    qsizetype pathChars = 0;
    qsizetype keyChars = 0;
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        keyChars += it.key().size();
        for (const QString &file : it->files)
            pathChars += file.size() + 8;
    }
    text.reserve(text.size() + 512 + 2 * pathChars + 2 * keyChars + 32 * dirs.size());

    text += separatorLine;
    text += QStringLiteral("# 源文件配置（虚拟目录结构）\n");
    text += separatorLine;
    text += QLatin1Char('\n');

    if (dirs.isEmpty()) {
        text += QStringLiteral("# 无源文件\n");
    } else {
        // SOURCES repeats the groups' path lines in the same order, so it is
        // copied from them rather than quoted a second time.
        QVector<QPair<qsizetype, qsizetype>> pathLines;
        pathLines.reserve(dirs.size());
        qsizetype pathLineChars = 0;
        for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
            text += QStringLiteral("# 分组：");
            text += commentText(it.key());
            text += QLatin1String("\nset(SRCS_");
            appendGroupVariableSuffix(text, it.key());
            text += QLatin1Char('\n');
            const qsizetype begin = text.size();
            for (const QString &file : it->files) {
                text += QLatin1String("    ");
                appendSourceEntry(text,
                                  generatedPathForm(file, ProjectPaths::EntryKind::Path, folder));
                text += QLatin1Char('\n');
            }
            pathLines.append({begin, text.size() - begin});
            pathLineChars += text.size() - begin;
            text += QStringLiteral(")\n\n");
        }
        text += QStringLiteral("# 合并所有源文件\n");
        text += QStringLiteral("set(SOURCES\n");
        // The copies read from the text itself: it must not move meanwhile.
        text.reserve(text.size() + pathLineChars + 256);
        for (const auto &range : qAsConst(pathLines))
            text.append(text.constData() + range.first, int(range.second));
        text += QStringLiteral(")\n\n");
    }

    const QString name = config->getProjectName();
    const QString target = targetName(name);
    text += QStringLiteral("# 创建可执行文件\n");
    text += QLatin1String("add_executable(");
    text += target;
    text += QLatin1String(" ${SOURCES})\n");
    // A target made from the name still gives the program the name itself.
    if (!name.isEmpty() && target != name)
        text += QStringLiteral("set_target_properties(") + target +
                QStringLiteral(" PROPERTIES OUTPUT_NAME ") + literalArgument(name) +
                QStringLiteral(")\n");
    text += QLatin1Char('\n');
}

// At least the length of the generated text, from the values alone: every
// list entry and source path as long as its argument will be (a path twice,
// in its group and in SOURCES), with its indentation and line feed; a group's
// key in its comment and its variable; a text of the project's own (the name,
// the paths of the tools and the output) may stand in a dozen places, quoted.
// The fixed lines are far fewer than the allowance.
qint64 generatedLengthBound(const ProjectConfig &config)
{
    const int lineChars = 8;
    qint64 chars = 64 * 1024;
    for (const QString &text :
         {config.getProjectName(), config.getOutputDir(), config.getCompilerPath(),
          config.getAssemblerPath(), config.getLinkerPath()})
        chars += 16 * qint64(text.size());
    const auto dirs = config.getVirtualDirs();
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        chars += 4 * qint64(it.key().size()) + 64;
        for (const QString &file : it->files)
            chars += 2 * (argumentLength(file) + lineChars);
    }
    // A library below the project folder is named from the folder variable.
    const int folderVariable = 32;
    for (const QStringList &list : {config.getIncludeDirs(), config.getLibraries()})
        for (const QString &item : list)
            chars += argumentLength(item) + lineChars + folderVariable;
    for (const QStringList &list : {config.getDefines(), config.getCompilerOptions()})
        for (const QString &item : list)
            chars += separatedArgumentsLength(item) + lineChars;
    for (const QString &package : config.getPackages())
        chars += 4 * (argumentLength(package) + 16);
    // Link options, and the compiler options and scripts the link takes too.
    for (const QString &item : config.getLinkOptions())
        chars += separatedArgumentsLength(item) + lineChars;
    for (const QString &item : config.getCompilerOptions())
        chars += separatedArgumentsLength(item) + lineChars;
    return chars;
}

} // namespace

CMakeGenerator::CMakeGenerator(QObject *parent) : QObject(parent) {}

CMakeGenerator::~CMakeGenerator() = default;

QString CMakeGenerator::cmakeArgument(const QString &value)
{
    if (std::none_of(value.cbegin(), value.cend(), isCMakeSyntax))
        return value;
    return quotedArgument(value);
}

QString CMakeGenerator::quotedArgument(const QString &value)
{
    QString text;
    appendQuoted(text, value);
    return text;
}

bool CMakeGenerator::generate(const ProjectConfig *config, const QString &path)
{
    if (!config) {
        emit errorOccurred(QStringLiteral("配置对象为空"));
        return false;
    }
    // The chain without the build's guards: nothing in it waits, so it has
    // ended when start() returns.
    GenerationChain chain(this, config, path);
    chain.start();
    if (chain.outcome() != GenerationChain::Outcome::Ready) {
        emit errorOccurred(chain.failureText());
        return false;
    }
    emit cmakeGenerated(path);
    return true;
}

CMakeGenerator::Refusal CMakeGenerator::refusal(const ProjectConfig &config, const QString &path)
{
    if (inspectCMakeFile(path) == CMakeFileState::Foreign)
        return {Refusal::UsersFile, foreignCMakeFileMessage(path)};
    const QString outside = outputDirectoryRefusal(config, QFileInfo(path).absolutePath());
    if (!outside.isEmpty())
        return {Refusal::OutsideProject, outside};
    const QString nameRefusal =
        programRefusal(config, QFileInfo(path).absolutePath(), config.getProjectName());
    if (!nameRefusal.isEmpty())
        return {Refusal::ProgramName, nameRefusal};
    const QString toolchain = toolchainRefusal(config);
    if (!toolchain.isEmpty())
        return {Refusal::Toolchain, toolchain};
    const QString tooLarge = sizeRefusal(config);
    if (!tooLarge.isEmpty())
        return {Refusal::TooLarge, tooLarge};
    return {};
}

QString CMakeGenerator::sizeRefusal(const ProjectConfig &config)
{
    if (generatedLengthBound(config) <= maxGeneratedChars)
        return QString();
    return QStringLiteral("工程过大，无法生成 CMakeLists.txt：生成的文本将超过 ") +
           QString::number(maxGeneratedChars / (1024 * 1024)) + QStringLiteral(" MiB");
}

bool CMakeGenerator::write(const ProjectConfig *config, const QString &path, QString &error)
{
    return writeUnless(config, path, error, {}) == WriteResult::Written;
}

CMakeGenerator::WriteResult CMakeGenerator::writeUnless(const ProjectConfig *config,
                                                        const QString &path, QString &error,
                                                        const std::function<bool()> &cancelled)
{
    const auto givenUp = [&cancelled] { return cancelled && cancelled(); };
    const QByteArray bytes = generateContent(config, QFileInfo(path).absolutePath()).toUtf8();
    if (givenUp())
        return WriteResult::Cancelled;

    // A failure to create the directory shows up as a failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());

    // Judged again on the file the write replaces: anything may have been put
    // at the path since the caller asked for the refusal. A write given up
    // meanwhile leaves what is there.
    bool cancelledLate = false;
    const auto mayReplace = [&](int existing) {
        if (givenUp()) {
            cancelledLate = true;
            return false;
        }
        return existing < 0 || inspectOpenCMakeFile(existing) != CMakeFileState::Foreign;
    };
    const SafeWriteResult result = writeFileAtomically(path, bytes, mayReplace);
    if (cancelledLate)
        return WriteResult::Cancelled;
    if (result.status == SafeWriteResult::Refused) {
        error = foreignCMakeFileMessage(path);
        return WriteResult::Failed;
    }
    if (!result.ok()) {
        const QString prefix = result.status == SafeWriteResult::OpenFailed
                                   ? QStringLiteral("无法创建 CMakeLists.txt: ")
                                   : QStringLiteral("无法写入 CMakeLists.txt: ");
        error = prefix + result.errorString;
        return WriteResult::Failed;
    }
    lastGeneratedPath = path;
    return WriteResult::Written;
}

QString CMakeGenerator::generateContent(const ProjectConfig *config, const QString &projectFolder)
{
    const QLatin1Char separator('\n');
    // The sections after the sources are built first so that their room can be
    // reserved along with the sources'; no builder depends on another.
    const QString head =
        generateHeader(config) + separator + generateProjectConfig(config) + separator;
    QString tail;
    for (const TargetSection &section : targetSections) {
        tail += targetSectionText(config, section, projectFolder) + separator;
        if (section.list == &ProjectConfig::getLibraries) {
            const QString packages = generatePackages(config);
            if (!packages.isEmpty())
                tail += packages + separator;
        }
    }
    const QString link = generateLinkOptions(config);
    if (!link.isEmpty())
        tail += link + separator;
    tail += generateBuildTargets(config);
    QString text;
    text.reserve(head.size() + tail.size() + 1);
    text += head;
    appendSourceSection(text, config, projectFolder);
    text.reserve(text.size() + tail.size() + 1);
    text += separator;
    text += tail;
    return text;
}

QString CMakeGenerator::generateHeader(const ProjectConfig *config)
{
    // clang-format off
    return separatorLine
         + generatedTitleLine()
         + QStringLiteral("# 工程名称：") + commentText(config->getProjectName()) + QLatin1Char('\n')
         + timeStampLine(QDateTime::currentDateTime())
         + QStringLiteral("# 跨平台支持：Windows (MinGW) / Linux (GCC) / macOS (Clang)\n")
         + separatorLine + QLatin1Char('\n')
         + QStringLiteral("cmake_minimum_required(VERSION 3.10)\n\n");
    // clang-format on
}

QString CMakeGenerator::generateProjectConfig(const ProjectConfig *config)
{
    const QString projectName = config->getProjectName();
    const QString name =
        projectName.isEmpty() ? QStringLiteral("UntitledProject") : targetName(projectName);
    const QString outputDir = outputDirectory(*config);
    const QString compiler = config->getCompilerPath();
    const QString standard = standardOption(config->getCompilerOptions());
    const bool assembly = hasAssemblySources(config->getVirtualDirs());
    const BuildTarget target = projectTarget(*config);

    // One append per line: a single long builder chain trips a false
    // -Wstringop-overflow in GCC 12 at -O2.
    const QString outputLine =
        cmakeArgument(QStringLiteral("${CMAKE_SOURCE_DIR}/") + outputDir) + QStringLiteral(")\n");
    QString text;
    if (target.cross)
        text += crossTargetLines(config, target, assembly);
    // clang-format off
    text += QStringLiteral("# 项目名称\n");
    text += QStringLiteral("project(") + name + (assembly ? QStringLiteral(" C ASM)\n\n") : QStringLiteral(" C)\n\n"));
    // A standard of CMake's own would be appended after the user's -std= and win.
    if (standard.isEmpty()) {
        text += QStringLiteral("# C 标准\n");
        text += QStringLiteral("set(CMAKE_C_STANDARD 11)\n");
        text += QStringLiteral("set(CMAKE_C_STANDARD_REQUIRED ON)\n\n");
    } else {
        text += QStringLiteral("# C 标准：由编译选项 ") + commentText(standard) + QStringLiteral(" 指定\n\n");
    }
    text += QStringLiteral("# 输出目录配置\n");
    text += QStringLiteral("set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ") + outputLine;
    text += QStringLiteral("set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ") + outputLine;
    text += QStringLiteral("set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ") + outputLine + QLatin1Char('\n');
    text += QStringLiteral("# 编译器配置\n");
    // clang-format on
    // A cross target's compilers were named before project().
    if (namesOwnTool(compiler) && !target.cross)
        text += QStringLiteral("set(CMAKE_C_COMPILER ") + quotedArgument(compiler) +
                QStringLiteral(")\n");
    const QString assembler = config->getAssemblerPath();
    if (assembly && namesOwnTool(assembler) && !target.cross)
        text += QStringLiteral("set(CMAKE_ASM_COMPILER ") + quotedArgument(assembler) +
                QStringLiteral(")\n");
    text += QLatin1Char('\n');
    return text;
}

QString CMakeGenerator::generateSourceFiles(const ProjectConfig *config)
{
    QString text;
    appendSourceSection(text, config);
    return text;
}

QString CMakeGenerator::generateIncludeDirs(const ProjectConfig *config)
{
    return targetSectionText(config, sectionOf(&ProjectConfig::getIncludeDirs));
}

QString CMakeGenerator::generateLibraries(const ProjectConfig *config)
{
    return targetSectionText(config, sectionOf(&ProjectConfig::getLibraries));
}

QString CMakeGenerator::generatePackages(const ProjectConfig *config)
{
    const QStringList packages = config->getPackages();
    if (packages.isEmpty())
        return QString();
    // Each entry quoted, so that a version condition with its blanks stays one
    // module and nothing in a name can end the command.
    QString text = QStringLiteral("# 系统包 (pkg-config)\n");
    text += QStringLiteral("find_package(PkgConfig REQUIRED)\n");
    text += QStringLiteral("pkg_check_modules(") + packagesVariable +
            QStringLiteral(" REQUIRED IMPORTED_TARGET\n");
    for (const QString &package : packages) {
        text += QLatin1String("    ");
        appendQuoted(text, package);
        text += QLatin1Char('\n');
    }
    text += QLatin1String(")\n");
    // The imported target carries the modules' include folders, compile flags
    // and libraries to the program, and so into compile_commands.json.
    text += QStringLiteral("target_link_libraries(") + targetName(config) +
            QStringLiteral(" PRIVATE PkgConfig::") + packagesVariable + QStringLiteral(")\n");
    return text;
}

QString CMakeGenerator::generateDefines(const ProjectConfig *config)
{
    return targetSectionText(config, sectionOf(&ProjectConfig::getDefines));
}

QString CMakeGenerator::generateCompilerOptions(const ProjectConfig *config)
{
    return targetSectionText(config, sectionOf(&ProjectConfig::getCompilerOptions));
}

QString CMakeGenerator::generateLinkOptions(const ProjectConfig *config)
{
    const QString link = linkSection(config);
    if (!projectTarget(*config).isBareMetal())
        return link;
    return link.isEmpty() ? firmwareSection(config)
                          : link + QLatin1Char('\n') + firmwareSection(config);
}

QString CMakeGenerator::generateBuildTargets(const ProjectConfig *)
{
    // clang-format off
    return separatorLine
         + QStringLiteral("# 构建类型配置\n")
         + separatorLine + QLatin1Char('\n')
         + QStringLiteral("# 默认构建类型：Debug\n")
         + QStringLiteral("if(NOT CMAKE_BUILD_TYPE)\n")
         + QStringLiteral("    set(CMAKE_BUILD_TYPE Debug CACHE STRING \"Build type\" FORCE)\n")
         + QStringLiteral("endif()\n\n")
         + QStringLiteral("# Debug 模式配置（自动添加 DEBUG 宏）\n")
         + QStringLiteral("set(CMAKE_C_FLAGS_DEBUG \"-g -O0 -DDEBUG\" CACHE STRING \"Debug flags\" FORCE)\n\n")
         + QStringLiteral("# Release 模式配置\n")
         + QStringLiteral("set(CMAKE_C_FLAGS_RELEASE \"-O2 -DNDEBUG\" CACHE STRING \"Release flags\" FORCE)\n\n")
         + separatorLine
         + QStringLiteral("# 自定义 Make 目标：make debug / make release\n")
         + separatorLine + QLatin1Char('\n')
         + QStringLiteral("# make debug - 编译 Debug 版本（自动添加 DEBUG 宏）\n")
         + QStringLiteral("add_custom_target(debug\n")
         + QStringLiteral("    COMMAND ${CMAKE_COMMAND} -DCMAKE_BUILD_TYPE=Debug ${CMAKE_SOURCE_DIR}\n")
         + QStringLiteral("    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --config Debug\n")
         + QStringLiteral("    COMMENT \"Building Debug version\"\n")
         + QStringLiteral("    VERBATIM\n")
         + QStringLiteral(")\n\n")
         + QStringLiteral("# make release - 编译 Release 版本\n")
         + QStringLiteral("add_custom_target(release\n")
         + QStringLiteral("    COMMAND ${CMAKE_COMMAND} -DCMAKE_BUILD_TYPE=Release ${CMAKE_SOURCE_DIR}\n")
         + QStringLiteral("    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --config Release\n")
         + QStringLiteral("    COMMENT \"Building Release version\"\n")
         + QStringLiteral("    VERBATIM\n")
         + QStringLiteral(")\n\n")
         + QStringLiteral("# 使用说明：\n")
         + QStringLiteral("#   cmake -B build              # 配置（默认 Debug）\n")
         + QStringLiteral("#   cmake --build build         # 编译（使用当前 CMAKE_BUILD_TYPE）\n")
         + QStringLiteral("#   make debug                  # 编译 Debug 版本（自动添加 DEBUG 宏）\n")
         + QStringLiteral("#   make release                # 编译 Release 版本\n");
    // clang-format on
}

QString CMakeGenerator::makeTargetsUsage()
{
    // clang-format off
    return QStringLiteral("🔨 编译方式：\n"
                          "  cd build\n"
                          "  make debug      # 编译 Debug 版本\n"
                          "  make release    # 编译 Release 版本");
    // clang-format on
}

QString generatedPathForm(const QString &entry, ProjectPaths::EntryKind kind, const QString &folder)
{
    if (folder.isEmpty() || kind == ProjectPaths::EntryKind::Text)
        return entry;
    const QString stored = ProjectPaths::storedForm(entry, kind, folder);
    if (kind == ProjectPaths::EntryKind::Library && ProjectPaths::libraryIsPath(stored) &&
        !stored.startsWith(QLatin1Char('/')))
        return QStringLiteral("${CMAKE_CURRENT_SOURCE_DIR}/") + QDir::cleanPath(stored);
    return stored;
}
