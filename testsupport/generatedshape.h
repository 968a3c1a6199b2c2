#pragma once

// What every generated CMakeLists.txt must look like whatever the project
// holds: the eight section titles in file order and the last usage line at
// the very end; and, read as CMake reads it, exactly the commands that the
// sections stand for, each value of the project arriving as the argument it
// was meant to be.

#include "cmakescript.h"
#include "core/cmake/cmakegenerator.h"
#include "core/cmake/linkoptions.h"
#include "core/model/projectconfig.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// An empty text when the shape holds, otherwise what is wrong with it.
inline QString generatedShapeProblem(const QString &text)
{
    static const QString sectionTitles[] = {
        QStringLiteral("# CMakeLists.txt - Tarnwick 自动生成\n"),
        QStringLiteral("# 项目名称\n"),
        QStringLiteral("# 源文件配置（虚拟目录结构）\n"),
        QStringLiteral("# 包含目录\n"),
        QStringLiteral("# 链接库\n"),
        QStringLiteral("# 预编译宏定义\n"),
        QStringLiteral("# 自定义编译选项\n"),
        QStringLiteral("# 构建类型配置\n"),
    };
    int from = 0;
    for (const QString &line : sectionTitles) {
        from = text.indexOf(line, from);
        if (from < 0)
            return QStringLiteral("missing or out of order: ") + line.trimmed();
        from += line.size();
    }
    if (!text.endsWith(QStringLiteral("#   make release                # 编译 Release 版本\n")))
        return QStringLiteral("does not end with the last usage line");
    return QString();
}

// Walks the commands of a script in order, comparing each with what the
// project stands for. Nothing is built unless something differs: the fuzzer
// runs this once per execution.
class CommandCheck
{
public:
    explicit CommandCheck(const CMakeScript &script) : script(script) {}

    QString problem;

    bool ok() const { return problem.isEmpty(); }

    // The next command, which must be called name.
    const CMakeCommand *next(const char *name)
    {
        if (!ok())
            return nullptr;
        if (at >= script.commands.size()) {
            problem = QStringLiteral("the file ends before ") + QLatin1String(name);
            return nullptr;
        }
        const CMakeCommand &command = script.commands[at++];
        if (command.name != QLatin1String(name)) {
            problem = QStringLiteral("line %1: ").arg(command.line) + command.name.toString() +
                      QStringLiteral(" instead of ") + QLatin1String(name);
            return nullptr;
        }
        return &command;
    }

    // The next command when it is called name; otherwise nothing, and the
    // walk stays where it is.
    const CMakeCommand *optional(const char *name)
    {
        if (!ok() || at >= script.commands.size() ||
            script.commands[at].name != QLatin1String(name))
            return nullptr;
        return &script.commands[at++];
    }

    bool atEnd()
    {
        if (ok() && at < script.commands.size())
            problem =
                QStringLiteral("line %1: a command too many: ").arg(script.commands[at].line) +
                script.commands[at].name.toString();
        return ok();
    }

    // The command's arguments from index from on are exactly want.
    template <typename Values>
    void arguments(const CMakeCommand *command, int from, const Values &want)
    {
        if (!command || !ok())
            return;
        bool same = command->count - from == int(want.size());
        int i = from;
        for (auto it = want.begin(); same && it != want.end(); ++it, ++i)
            same = script.argument(*command, i).is(*it);
        if (!same)
            problem = mismatch(*command, from, want);
    }

    void arguments(const CMakeCommand *command, int from, std::initializer_list<QString> want)
    {
        arguments<std::initializer_list<QString>>(command, from, want);
    }

    // The command's first arguments, and at least one more after them.
    void leadingArguments(const CMakeCommand *command, std::initializer_list<QString> want)
    {
        if (!command || !ok())
            return;
        bool same = command->count > int(want.size());
        int i = 0;
        for (auto it = want.begin(); same && it != want.end(); ++it, ++i)
            same = script.argument(*command, i).is(*it);
        if (!same)
            problem = mismatch(*command, 0, want);
    }

    QStringList values(const CMakeCommand &command, int from) const
    {
        QStringList list;
        for (int i = from; i < command.count; ++i)
            list << script.argument(command, i).value();
        return list;
    }

    template <typename Values>
    QString mismatch(const CMakeCommand &command, int from, const Values &want) const
    {
        QStringList wanted;
        for (const QString &value : want)
            wanted << value;
        return QStringLiteral("line %1 %2: ").arg(command.line).arg(command.name.toString()) +
               quoted(values(command, from)) + QStringLiteral(" instead of ") + quoted(wanted);
    }

    static QString quoted(const QStringList &list)
    {
        return QLatin1Char('[') + list.join(QStringLiteral("] [")) + QLatin1Char(']');
    }

private:
    const CMakeScript &script;
    size_t at = 0;
};

// The values that arrive as arguments: an empty one is written as none.
struct NonEmpty
{
    const QStringList &list;

    struct iterator
    {
        QStringList::const_iterator it, end;
        void skip()
        {
            while (it != end && it->isEmpty())
                ++it;
        }
        const QString &operator*() const { return *it; }
        iterator &operator++()
        {
            ++it;
            skip();
            return *this;
        }
        bool operator!=(const iterator &other) const { return it != other.it; }
    };
    iterator begin() const
    {
        iterator first{list.cbegin(), list.cend()};
        first.skip();
        return first;
    }
    iterator end() const { return {list.cend(), list.cend()}; }
    int size() const
    {
        int n = 0;
        for (const QString &value : list)
            n += value.isEmpty() ? 0 : 1;
        return n;
    }
};

// Defines and options split at spaces: compared without the separators, no
// character may be lost, added or changed on the way.
inline void appendWithoutSeparators(QString &to, QStringView value)
{
    for (const QChar c : value)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            to += c;
}

// The project's name with every character CMake does not take in a target
// name replaced, as the generator must derive it.
inline QString replacedTargetName(const QString &name)
{
    QString replaced;
    for (const uint c : name.toUcs4())
        replaced += (c < 128 && (QChar(char16_t(c)).isLetterOrNumber() || c == '_' || c == '.' ||
                                 c == '+' || c == '-'))
                        ? QChar(char16_t(c))
                        : QLatin1Char('_');
    return replaced;
}

// A project's packages: PkgConfig found, every module checked as the one
// argument it is, and the modules' imported target linked to the program.
inline void packageCommands(CommandCheck &check, const CMakeScript &script,
                            const QStringList &packages, const QString &target)
{
    if (packages.isEmpty())
        return;
    check.arguments(check.next("find_package"), 0,
                    {QStringLiteral("PkgConfig"), QStringLiteral("REQUIRED")});
    const CMakeCommand *modules = check.next("pkg_check_modules");
    check.arguments(modules, 0,
                    QStringList{QStringLiteral("SYSTEM_PACKAGES"), QStringLiteral("REQUIRED"),
                                QStringLiteral("IMPORTED_TARGET")} +
                        packages);
    // Quoted, so that even an empty entry arrives as an argument.
    for (int i = 3; check.ok() && i < modules->count; ++i)
        if (script.argument(*modules, i).kind != CMakeArgument::Quoted)
            check.problem = QStringLiteral("line %1: a module not quoted").arg(modules->line);
    check.arguments(
        check.next("target_link_libraries"), 0,
        {target, QStringLiteral("PRIVATE"), QStringLiteral("PkgConfig::SYSTEM_PACKAGES")});
}

// An empty text when the text, read as CMake reads it, holds the commands of
// the eight sections for this project and nothing else, otherwise what differs.
// Written for a CMakeLists.txt in projectFolder, its paths below it stand
// relative to it.
inline QString generatedCommandsProblem(const QString &text, const ProjectConfig &config,
                                        const QString &projectFolder = QString())
{
    const auto generated = [&projectFolder](QStringList entries, ProjectPaths::EntryKind kind) {
        for (QString &entry : entries)
            entry = generatedPathForm(entry, kind, projectFolder);
        return entries;
    };
    static CMakeScript script; // keeps its room from one call to the next
    readCMakeScript(text, script);
    if (!script.error.isEmpty())
        return QStringLiteral("not read as CMake: ") + script.error;
    CommandCheck check(script);

    // The C standard is the user's as soon as an option, as CMake reads it,
    // sets one; CMake's own would come after it and win.
    bool ownStandard = false;
    for (const CMakeCommand &command : script.commands)
        if (command.name == QLatin1String("target_compile_options"))
            for (int i = 2; i < command.count; ++i)
                ownStandard =
                    ownStandard ||
                    script.argument(command, i).value().startsWith(QLatin1String("-std="));
    bool assembly = false;
    for (const VirtualDir &dir : config.getVirtualDirs())
        for (const QString &file : dir.files)
            assembly = assembly || file.endsWith(QLatin1String(".s")) ||
                       file.endsWith(QLatin1String(".S"));

    check.next("cmake_minimum_required");
    const CMakeCommand *project = check.next("project");
    if (!ownStandard)
        for (const char *variable : {"CMAKE_C_STANDARD", "CMAKE_C_STANDARD_REQUIRED"})
            if (const CMakeCommand *set = check.next("set"))
                if (set->count != 2 || !script.argument(*set, 0).is(QLatin1String(variable)))
                    return check.mismatch(*set, 0, QStringList{QLatin1String(variable)});
    const QString outputDir =
        QStringLiteral("${CMAKE_SOURCE_DIR}/") +
        (config.getOutputDir().isEmpty() ? QStringLiteral("./build") : config.getOutputDir());
    static const QString outputVariables[] = {QStringLiteral("CMAKE_RUNTIME_OUTPUT_DIRECTORY"),
                                              QStringLiteral("CMAKE_ARCHIVE_OUTPUT_DIRECTORY"),
                                              QStringLiteral("CMAKE_LIBRARY_OUTPUT_DIRECTORY")};
    for (const QString &variable : outputVariables)
        check.arguments(check.next("set"), 0, {variable, outputDir});
    const QString compiler = config.getCompilerPath();
    if (!compiler.isEmpty() && compiler != QLatin1String("gcc"))
        check.arguments(check.next("set"), 0, {QStringLiteral("CMAKE_C_COMPILER"), compiler});
    const QString assembler = config.getAssemblerPath();
    if (assembly && !assembler.isEmpty() && assembler != QLatin1String("gcc"))
        check.arguments(check.next("set"), 0, {QStringLiteral("CMAKE_ASM_COMPILER"), assembler});

    auto dirs = config.getVirtualDirs();
    for (VirtualDir &dir : dirs)
        dir.files = generated(dir.files, ProjectPaths::EntryKind::Path);
    for (const VirtualDir &dir : qAsConst(dirs)) {
        const CMakeCommand *group = check.next("set");
        if (!group)
            break;
        const CMakeArgument variable = script.argument(*group, 0);
        if (group->count == 0 || variable.kind != CMakeArgument::Unquoted ||
            !variable.raw.startsWith(QLatin1String("SRCS_")))
            return QStringLiteral("line %1: a group variable named ").arg(group->line) +
                   variable.value();
        check.arguments(group, 1, NonEmpty{dir.files});
    }
    if (!dirs.isEmpty()) {
        const CMakeCommand *sources = check.next("set");
        if (!sources)
            return check.problem;
        if (sources->count == 0 || !script.argument(*sources, 0).is(u"SOURCES"))
            return check.mismatch(*sources, 0, QStringList{QStringLiteral("SOURCES")});
        // Every group's files again, in group order.
        int i = 1;
        for (const VirtualDir &dir : qAsConst(dirs)) {
            for (const QString &file : NonEmpty{dir.files}) {
                if (i >= sources->count || !script.argument(*sources, i).is(file))
                    return QStringLiteral("line %1: SOURCES lacks ").arg(sources->line) + file;
                ++i;
            }
        }
        if (i != sources->count)
            return QStringLiteral("line %1: SOURCES has more files").arg(sources->line);
    }

    // The target: the name where CMake takes it, otherwise one made from it,
    // and then the program keeps the name.
    const QString name = config.getProjectName();
    const CMakeCommand *executable = check.next("add_executable");
    if (!check.ok())
        return check.problem;
    const QString target =
        executable->count > 0 ? script.argument(*executable, 0).value() : QString();
    check.arguments(executable, 0, {target, QStringLiteral("${SOURCES}")});
    if (name.isEmpty() ? target != QLatin1String("output")
                       : target != name && target != replacedTargetName(name) &&
                             target != QLatin1String("app_") + replacedTargetName(name))
        return QStringLiteral("the target ") + target + QStringLiteral(" for the name ") + name;
    if (!name.isEmpty() && target != name) {
        // "$<1:$>" is how a "$<" survives OUTPUT_NAME's generator expressions.
        const CMakeCommand *properties = check.next("set_target_properties");
        if (!properties)
            return check.problem;
        QString outputName =
            properties->count == 4 ? script.argument(*properties, 3).value() : QString();
        outputName.replace(QLatin1String("$<1:$><"), QLatin1String("$<"));
        check.arguments(properties, 0,
                        {target, QStringLiteral("PROPERTIES"), QStringLiteral("OUTPUT_NAME"),
                         outputName == name ? script.argument(*properties, 3).value() : name});
    }
    const QString projectName = name.isEmpty() ? QStringLiteral("UntitledProject") : target;
    if (assembly)
        check.arguments(project, 0, {projectName, QStringLiteral("C"), QStringLiteral("ASM")});
    else
        check.arguments(project, 0, {projectName, QStringLiteral("C")});

    struct TargetList
    {
        const char *command;
        QStringList items;
        bool separated;
    };
    const TargetList lists[] = {
        {"target_include_directories",
         generated(config.getIncludeDirs(), ProjectPaths::EntryKind::Path), false},
        {"target_link_libraries",
         generated(config.getLibraries(), ProjectPaths::EntryKind::Library), false},
        {"target_compile_definitions", config.getDefines(), true},
        // A -T FILE names a linker script, which goes to the link alone.
        {"target_compile_options", splitCompilerOptions(config.getCompilerOptions()).compileEntries,
         true},
    };
    for (const TargetList &list : lists) {
        // The packages' commands stand right after the link libraries.
        if (&list == &lists[2])
            packageCommands(check, script, config.getPackages(), target);
        if (list.items.isEmpty())
            continue;
        const CMakeCommand *command = check.next(list.command);
        if (!command || command->count < 2 || !script.argument(*command, 0).is(target) ||
            !script.argument(*command, 1).is(u"PRIVATE"))
            return check.ok()
                       ? check.mismatch(*command, 0, QStringList{target, QStringLiteral("PRIVATE")})
                       : check.problem;
        if (!list.separated) {
            check.arguments(command, 2, NonEmpty{list.items});
            continue;
        }
        QString want;
        QString got;
        for (const QString &item : list.items)
            appendWithoutSeparators(want, item);
        for (int i = 2; i < command->count; ++i)
            appendWithoutSeparators(got, script.argument(*command, i).value());
        if (got != want)
            return check.mismatch(*command, 2, list.items);
    }

    // What the link needs of the options and the linker script, when the
    // project has any: the program's own link options, then the scripts the
    // link depends on.
    if (const CMakeCommand *link = check.optional("target_link_options"))
        check.leadingArguments(link, {target, QStringLiteral("PRIVATE")});
    if (const CMakeCommand *depends = check.optional("set_property"))
        check.leadingArguments(depends,
                               {QStringLiteral("TARGET"), target, QStringLiteral("APPEND"),
                                QStringLiteral("PROPERTY"), QStringLiteral("LINK_DEPENDS")});

    for (const char *fixed :
         {"if", "set", "endif", "set", "set", "add_custom_target", "add_custom_target"})
        check.next(fixed);
    check.atEnd();
    return check.problem;
}

} // namespace testsupport
