/*
 * Maps build modes to names and back; the reverse lookup compares against the forward one, so the
 * two cannot disagree, and an empty name matches no mode.
 */
#include "core/build/buildmode.h"

QString buildTypeName(BuildMode mode)
{
    switch (mode) {
    case BuildMode::Debug:
        return QStringLiteral("Debug");
    case BuildMode::Release:
        return QStringLiteral("Release");
    case BuildMode::Configure:
        break;
    }
    return QString();
}

std::optional<BuildMode> compileModeNamed(const QString &buildType)
{
    for (const BuildMode mode : {BuildMode::Debug, BuildMode::Release})
        if (buildType.compare(buildTypeName(mode), Qt::CaseInsensitive) == 0)
            return mode;
    return std::nullopt;
}
