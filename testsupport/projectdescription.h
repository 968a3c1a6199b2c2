#pragma once

// A model on one line, so that a table row can state the exact state it
// expects.

#include "core/model/projectconfig.h"

#include <QString>
#include <QStringList>

namespace testsupport {

inline QString joined(const QStringList &list)
{
    return QLatin1Char('[') + list.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The whole content of a model: the six texts, then "{key:name[files] ...}",
// then the five lists. Fixtures keep '|', ',' and ' ' out of their values.
inline QString describe(const ProjectConfig &config)
{
    QStringList dirs;
    const auto map = config.getVirtualDirs();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        dirs << it.key() + QLatin1Char(':') + it->name + joined(it->files);
    return QStringList{config.getProjectName(),
                       config.getProjectPath(),
                       config.getCompilerPath(),
                       config.getAssemblerPath(),
                       config.getLinkerPath(),
                       config.getOutputDir(),
                       QLatin1Char('{') + dirs.join(QLatin1Char(' ')) + QLatin1Char('}'),
                       joined(config.getIncludeDirs()),
                       joined(config.getLibraries()),
                       joined(config.getDefines()),
                       joined(config.getCompilerOptions()),
                       joined(config.getPackages())}
        .join(QLatin1Char('|'));
}

// The names of the fields of describe(), in its order.
inline const QStringList &describedFields()
{
    static const QStringList names{
        QStringLiteral("projectName"),     QStringLiteral("projectPath"),
        QStringLiteral("compilerPath"),    QStringLiteral("assemblerPath"),
        QStringLiteral("linkerPath"),      QStringLiteral("outputDir"),
        QStringLiteral("virtualDirs"),     QStringLiteral("includeDirs"),
        QStringLiteral("libraries"),       QStringLiteral("defines"),
        QStringLiteral("compilerOptions"), QStringLiteral("packages")};
    return names;
}

} // namespace testsupport
