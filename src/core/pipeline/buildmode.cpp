/*
 * Turns a build type's name into a compile mode.
 */
#include "core/pipeline/buildmode.h"

std::optional<BuildMode> compileModeNamed(const QString &buildType)
{
    // The mode carries the listed spelling, never the caller's: "RELEASE" yields "Release".
    for (const QString &known : {QStringLiteral("Debug"), QStringLiteral("Release")})
        if (buildType.compare(known, Qt::CaseInsensitive) == 0)
            return BuildMode::compile(known);
    return std::nullopt;
}
