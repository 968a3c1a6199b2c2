#pragma once

// What every generated CMakeLists.txt must look like whatever the project
// holds: the eight section titles in file order and the last usage line at
// the very end; and, read as CMake reads it, exactly the commands that the
// sections stand for, each value of the project arriving as the argument it
// was meant to be.

#include "cmakescript.h"
#include "projectconfig.h"

#include <QString>
#include <QStringList>

// An empty text when the shape holds, otherwise what is wrong with it.
inline QString generatedShapeProblem(const QString &text)
{
    static const char *const sectionTitles[] = {
        "# CMakeLists.txt - Tarnwick 自动生成\n",
        "# 项目名称\n",
        "# 源文件配置（虚拟目录结构）\n",
        "# 包含目录\n",
        "# 链接库\n",
        "# 预编译宏定义\n",
        "# 自定义编译选项\n",
        "# 构建类型配置\n",
    };
    int from = 0;
    for (const char *title : sectionTitles) {
        const QString line = QString::fromUtf8(title);
        from = text.indexOf(line, from);
        if (from < 0)
            return QStringLiteral("missing or out of order: ") + line.trimmed();
        from += line.size();
    }
    if (!text.endsWith(QStringLiteral("#   make release                # 编译 Release 版本\n")))
        return QStringLiteral("does not end with the last usage line");
    return QString();
}

namespace generatedshape {

inline QStringList values(const cmakescript::Command &command, int from = 0)
{
    QStringList list;
    for (int i = from; i < command.arguments.size(); ++i)
        list << command.arguments.at(i).value;
    return list;
}

// An empty value is written as no argument at all.
inline QStringList nonEmpty(const QStringList &list)
{
    QStringList kept;
    for (const QString &value : list)
        if (!value.isEmpty())
            kept << value;
    return kept;
}

// Defines and options split at spaces: compared without the separators, no
// character may be lost, added or changed on the way.
inline QString withoutSeparators(const QStringList &list)
{
    QString joined = list.join(QString());
    joined.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char('\t'));
    joined.remove(QLatin1Char('\n'));
    return joined;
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

inline QString quoted(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QStringLiteral("] [")) + QLatin1Char(']');
}

} // namespace generatedshape

// An empty text when the text, read as CMake reads it, holds the commands of
// the eight sections for this project and nothing else, otherwise what differs.
inline QString generatedCommandsProblem(const QString &text, const ProjectConfig &config)
{
    using namespace generatedshape;
    const cmakescript::Script script = cmakescript::read(text);
    if (!script.error.isEmpty())
        return QStringLiteral("not read as CMake: ") + script.error;

    const auto dirs = config.getVirtualDirs();
    QStringList allFiles;
    for (const VirtualDir &dir : dirs)
        allFiles << nonEmpty(dir.files);
    const QString compiler = config.getCompilerPath();
    QString outputDir = config.getOutputDir();
    if (outputDir.isEmpty())
        outputDir = QStringLiteral("./build");
    struct TargetList
    {
        const char *command;
        QStringList items;
        bool separated;
    };
    const TargetList lists[] = {
        {"target_include_directories", config.getIncludeDirs(), false},
        {"target_link_libraries", config.getLibraries(), false},
        {"target_compile_definitions", config.getDefines(), true},
        {"target_compile_options", config.getCompilerOptions(), true},
    };

    // The target is checked below; whether the program needs a name of its
    // own follows from it.
    const QString name = config.getProjectName();
    QString target;
    for (const cmakescript::Command &command : script.commands)
        if (command.name == QLatin1String("add_executable"))
            target = command.arguments.value(0).value;
    const bool outputName = !name.isEmpty() && target != name;

    QStringList expected{QStringLiteral("cmake_minimum_required"), QStringLiteral("project")};
    for (int i = 0; i < 5; ++i)
        expected << QStringLiteral("set");
    if (!compiler.isEmpty() && compiler != QLatin1String("gcc"))
        expected << QStringLiteral("set");
    for (int i = 0; i < dirs.size(); ++i)
        expected << QStringLiteral("set");
    if (!dirs.isEmpty())
        expected << QStringLiteral("set");
    expected << QStringLiteral("add_executable");
    if (outputName)
        expected << QStringLiteral("set_target_properties");
    for (const TargetList &list : lists)
        if (!list.items.isEmpty())
            expected << QString::fromUtf8(list.command);
    expected << QStringList{QStringLiteral("if"),
                            QStringLiteral("set"),
                            QStringLiteral("endif"),
                            QStringLiteral("set"),
                            QStringLiteral("set"),
                            QStringLiteral("add_custom_target"),
                            QStringLiteral("add_custom_target")};
    QStringList names;
    for (const cmakescript::Command &command : script.commands)
        names << command.name;
    if (names != expected)
        return QStringLiteral("commands ") + names.join(QLatin1Char(' ')) +
               QStringLiteral(" instead of ") + expected.join(QLatin1Char(' '));

    const auto &commands = script.commands;
    const auto mismatch = [](const cmakescript::Command &command, const QStringList &got,
                             const QStringList &want) {
        return QStringLiteral("line %1 %2: ").arg(command.line).arg(command.name) + quoted(got) +
               QStringLiteral(" instead of ") + quoted(want);
    };
    const QString replaced = replacedTargetName(name);
    if (name.isEmpty() ? target != QLatin1String("output")
                       : target != replaced && target != QLatin1String("app_") + replaced)
        return QStringLiteral("the target ") + target + QStringLiteral(" for the name ") + name;
    const QStringList project{name.isEmpty() ? QStringLiteral("UntitledProject") : target,
                              QStringLiteral("C")};
    if (values(commands.at(1)) != project)
        return mismatch(commands.at(1), values(commands.at(1)), project);
    int at = 2;
    for (const char *variable : {"CMAKE_C_STANDARD", "CMAKE_C_STANDARD_REQUIRED"})
        if (commands.at(at++).arguments.value(0).value != QString::fromUtf8(variable))
            return QStringLiteral("the C standard lines changed");
    for (const char *kind : {"RUNTIME", "ARCHIVE", "LIBRARY"}) {
        const QStringList want{
            QStringLiteral("CMAKE_%1_OUTPUT_DIRECTORY").arg(QString::fromUtf8(kind)),
            QStringLiteral("${CMAKE_SOURCE_DIR}/") + outputDir};
        if (values(commands.at(at)) != want)
            return mismatch(commands.at(at), values(commands.at(at)), want);
        ++at;
    }
    if (!compiler.isEmpty() && compiler != QLatin1String("gcc")) {
        const QStringList want{QStringLiteral("CMAKE_C_COMPILER"), compiler};
        if (values(commands.at(at)) != want)
            return mismatch(commands.at(at), values(commands.at(at)), want);
        ++at;
    }
    for (const VirtualDir &dir : dirs) {
        const cmakescript::Command &group = commands.at(at++);
        const cmakescript::Argument variable = group.arguments.value(0);
        if (variable.kind != cmakescript::Argument::Unquoted ||
            !variable.value.startsWith(QLatin1String("SRCS_")))
            return QStringLiteral("line %1: a group variable named ").arg(group.line) +
                   variable.value;
        if (values(group, 1) != nonEmpty(dir.files))
            return mismatch(group, values(group, 1), nonEmpty(dir.files));
    }
    if (!dirs.isEmpty()) {
        const cmakescript::Command &sources = commands.at(at++);
        const QStringList want = QStringList{QStringLiteral("SOURCES")} + allFiles;
        if (values(sources) != want)
            return mismatch(sources, values(sources), want);
    }
    const cmakescript::Command &executable = commands.at(at++);
    if (values(executable) != QStringList{target, QStringLiteral("${SOURCES}")})
        return mismatch(executable, values(executable), {target, QStringLiteral("${SOURCES}")});
    if (outputName) {
        // The name is text: "$<1:$>" is how a "$<" survives OUTPUT_NAME's
        // generator expressions.
        const cmakescript::Command &properties = commands.at(at++);
        QStringList got = values(properties);
        if (got.size() == 4)
            got[3].replace(QLatin1String("$<1:$><"), QLatin1String("$<"));
        const QStringList want{target, QStringLiteral("PROPERTIES"), QStringLiteral("OUTPUT_NAME"),
                               name};
        if (got != want)
            return mismatch(properties, got, want);
    }
    for (const TargetList &list : lists) {
        if (list.items.isEmpty())
            continue;
        const cmakescript::Command &command = commands.at(at++);
        if (values(command).mid(0, 2) != QStringList{target, QStringLiteral("PRIVATE")})
            return mismatch(command, values(command).mid(0, 2),
                            {target, QStringLiteral("PRIVATE")});
        const QStringList got = values(command, 2);
        if (list.separated ? withoutSeparators(got) != withoutSeparators(list.items)
                           : got != nonEmpty(list.items))
            return mismatch(command, got, list.items);
    }
    return QString();
}
