#include "cmakegenerator.h"

#include "projectconfig.h"
#include "safewrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QVector>

#include <algorithm>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString separatorLine = QStringLiteral("# ========================================\n");
const QString generatedTitleLine = QStringLiteral("# CMakeLists.txt - Tarnwick 自动生成\n");

// A value inside a "# ..." comment line. A line feed would end the comment and
// leave the rest of the value as CMake code, so each further line of the value
// becomes a comment line of its own.
QString commentText(const QString &value)
{
    if (!value.contains(QLatin1Char('\n')))
        return value;
    QString text = value;
    text.replace(QLatin1Char('\n'), QLatin1String("\n# "));
    return text;
}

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

bool isTargetNameChar(uint c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '+' || c == '-';
}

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

QString targetName(const ProjectConfig *config)
{
    return targetName(config->getProjectName());
}

// The characters that end or change an unquoted argument (or begin a bracket
// argument), and the control characters, which have no place in one either.
bool isCMakeSyntax(QChar c)
{
    // clang-format off
    static const struct AsciiTable {
        bool special[128] = {};
        AsciiTable()
        {
            for (int u = 0; u < 0x20; ++u)
                special[u] = true;
            special[0x7f] = true;
            for (const char c : {' ', '(', ')', '#', '"', '\\', ';', '[', ']'})
                special[int(c)] = true;
        }
    } table;
    // clang-format on
    const char16_t u = c.unicode();
    return u < 128 ? table.special[u] : c.isSpace();
}

void appendQuoted(QString &text, QStringView value)
{
    text.reserve(text.size() + int(value.size()) + 8);
    text += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
        case '"':
            text += QLatin1Char('\\');
            text += c;
            break;
        // Escaped so that every argument stays on its line.
        case '\n':
            text += QLatin1String("\\n");
            break;
        case '\r':
            text += QLatin1String("\\r");
            break;
        case '\t':
            text += QLatin1String("\\t");
            break;
        default:
            text += c;
        }
    }
    text += QLatin1Char('"');
}

// The one way a value becomes an argument: as it stands where CMake reads it
// so unquoted, otherwise quoted.
void appendArgument(QString &text, QStringView value)
{
    if (std::any_of(value.cbegin(), value.cend(), isCMakeSyntax))
        appendQuoted(text, value);
    else
        text.append(value.data(), int(value.size()));
}

// A value that must reach CMake as it stands, with no reference expanded: the
// program's name. OUTPUT_NAME also evaluates generator expressions, and a
// "$<1:$>" puts a "$" there that begins none.
QString literalArgument(const QString &value)
{
    QString text = value;
    text.replace(QLatin1String("$<"), QLatin1String("$<1:$><"));
    QString quoted;
    appendQuoted(quoted, text);
    quoted.replace(QLatin1Char('$'), QLatin1String("\\$"));
    return quoted;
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

// A define or option entry splits into arguments where CMake always split it:
// at spaces, tabs and line feeds outside double quotes and not after a
// backslash, so "-Wall -Wextra" is still two options and MSG="a b" still one
// define. Each piece then arrives as one argument holding exactly its
// characters, quotes and backslashes included.
void appendSeparatedArguments(QString &text, const QString &item)
{
    const auto isSeparator = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
    };
    const QStringView view(item);
    const int size = item.size();
    bool inQuotes = false;
    int start = 0; // of the current piece
    int i = 0;
    while (i < size) {
        const QChar c = item.at(i);
        if (!inQuotes && isSeparator(c)) {
            appendArgument(text, view.mid(start, i - start));
            const int run = i;
            while (i < size && isSeparator(item.at(i)))
                ++i;
            // Spaces and tabs stay as typed; a line feed would split the line.
            const QStringView separators = view.mid(run, i - run);
            if (separators.contains(QLatin1Char('\n')))
                text += QLatin1Char(' ');
            else
                text.append(separators.data(), int(separators.size()));
            start = i;
            continue;
        }
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (c == QLatin1Char('\\') && i + 1 < size)
            ++i; // what it escapes neither separates nor quotes
        ++i;
    }
    appendArgument(text, view.mid(start));
}

QString targetSectionText(const ProjectConfig *config, const TargetSection &section)
{
    const QStringList items = (config->*section.list)();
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
            appendArgument(text, item);
        text += QLatin1Char('\n');
    }
    text += QLatin1String(")\n");
    return text;
}

// The variable of a source group: nothing reads it, so the characters that
// would end or change its name become "_" rather than being quoted.
void appendGroupVariableSuffix(QString &text, const QString &key)
{
    for (const QChar c : key)
        text += c == QLatin1Char('/') || isCMakeSyntax(c) ? QChar(QLatin1Char('_')) : c;
}

// Appends the source section to the text it is building, so that the largest
// section of a big project is written once, straight into the file's text.
void appendSourceSection(QString &text, const ProjectConfig *config)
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
                appendArgument(text, file);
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

} // namespace

CMakeFileState inspectCMakeFile(const QString &path)
{
    // lstat: a link is judged as a link, never by what it points to.
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? CMakeFileState::Absent
                                                   : CMakeFileState::Foreign;
    if (!S_ISREG(info.st_mode))
        return CMakeFileState::Foreign;
    if (info.st_size == 0)
        return CMakeFileState::Empty;

    // Neither a link nor a FIFO swapped in since the lstat is followed or waited on.
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return CMakeFileState::Foreign;
    const QByteArray header = (separatorLine + generatedTitleLine).toUtf8();
    QByteArray start(header.size() + 2, Qt::Uninitialized); // room for two carriage returns
    qsizetype got = 0;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (got < start.size()) {
            const ssize_t chunk = ::read(fd, start.data() + got, size_t(start.size() - got));
            if (chunk <= 0)
                break;
            got += chunk;
        }
    }
    ::close(fd);
    start.truncate(got);
    if (start.isEmpty())
        return CMakeFileState::Empty;

    // The first two lines, each without its line ending (a checkout may have
    // turned it into CR LF).
    QList<QByteArray> lines = start.split('\n').mid(0, 2);
    const QList<QByteArray> wanted = header.split('\n').mid(0, 2);
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines == wanted ? CMakeFileState::Generated : CMakeFileState::Foreign;
}

QString foreignCMakeFileMessage(const QString &path)
{
    return QStringLiteral("CMakeLists.txt 不是由 Tarnwick 生成的，为避免覆盖其中的内容已停止：") +
           path;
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
    if (inspectCMakeFile(path) == CMakeFileState::Foreign) {
        emit errorOccurred(foreignCMakeFileMessage(path));
        return false;
    }
    if (!isUsableProgramName(config->getProjectName())) {
        emit errorOccurred(unusableProgramNameMessage(config->getProjectName()));
        return false;
    }
    const QByteArray bytes = generateContent(config).toUtf8();

    // A failure to create the directory shows up as a failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());

    const SafeWriteResult result = writeFileAtomically(path, bytes, QIODevice::Text);
    if (!result.ok()) {
        const QString prefix = result.status == SafeWriteResult::OpenFailed
                                   ? QStringLiteral("无法创建 CMakeLists.txt: ")
                                   : QStringLiteral("无法写入 CMakeLists.txt: ");
        emit errorOccurred(prefix + result.errorString);
        return false;
    }
    lastGeneratedPath = path;
    emit cmakeGenerated(path);
    return true;
}

QString CMakeGenerator::generateContent(const ProjectConfig *config)
{
    const QLatin1Char separator('\n');
    // The sections after the sources are built first so that their room can be
    // reserved along with the sources'; no builder depends on another.
    const QString head =
        generateHeader(config) + separator + generateProjectConfig(config) + separator;
    QString tail;
    for (const TargetSection &section : targetSections)
        tail += targetSectionText(config, section) + separator;
    tail += generateBuildTargets(config);
    QString text;
    text.reserve(head.size() + tail.size() + 1);
    text += head;
    appendSourceSection(text, config);
    text.reserve(text.size() + tail.size() + 1);
    text += separator;
    text += tail;
    return text;
}

QString CMakeGenerator::generateHeader(const ProjectConfig *config)
{
    // "yyyy-MM-dd HH:mm:ss" of the local time, formatted by hand: toString()
    // parses its pattern anew on every call.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second());
    // clang-format off
    return separatorLine
         + generatedTitleLine
         + QStringLiteral("# 工程名称：") + commentText(config->getProjectName()) + QLatin1Char('\n')
         + QStringLiteral("# 生成时间：") + QLatin1String(stamp) + QLatin1Char('\n')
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
    QString outputDir = config->getOutputDir();
    if (outputDir.isEmpty())
        outputDir = QStringLiteral("./build");
    const QString compiler = config->getCompilerPath();

    // One append per line: a single long builder chain trips a false
    // -Wstringop-overflow in GCC 12 at -O2.
    const QString outputLine =
        cmakeArgument(QStringLiteral("${CMAKE_SOURCE_DIR}/") + outputDir) + QStringLiteral(")\n");
    QString text;
    // clang-format off
    text += QStringLiteral("# 项目名称\n");
    text += QStringLiteral("project(") + name + QStringLiteral(" C)\n\n");
    text += QStringLiteral("# C 标准\n");
    text += QStringLiteral("set(CMAKE_C_STANDARD 11)\n");
    text += QStringLiteral("set(CMAKE_C_STANDARD_REQUIRED ON)\n\n");
    text += QStringLiteral("# 输出目录配置\n");
    text += QStringLiteral("set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ") + outputLine;
    text += QStringLiteral("set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ") + outputLine;
    text += QStringLiteral("set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ") + outputLine + QLatin1Char('\n');
    text += QStringLiteral("# 编译器配置\n");
    // clang-format on
    // Plain "gcc" is what CMake would pick anyway, so only another choice is written.
    if (!compiler.isEmpty() && compiler != QLatin1String("gcc"))
        text += QStringLiteral("set(CMAKE_C_COMPILER ") + quotedArgument(compiler) +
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

QString CMakeGenerator::generateDefines(const ProjectConfig *config)
{
    return targetSectionText(config, sectionOf(&ProjectConfig::getDefines));
}

QString CMakeGenerator::generateCompilerOptions(const ProjectConfig *config)
{
    return targetSectionText(config, sectionOf(&ProjectConfig::getCompilerOptions));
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
