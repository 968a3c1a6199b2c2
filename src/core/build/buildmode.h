#pragma once

#include <QString>

#include <optional>

// What a build is for: the generate command's configure alone, or a compile of
// one of the two build types that the generated file has a target for.
enum class BuildMode
{
    Configure,
    Debug,
    Release
};

// "Debug" or "Release", as cmake, the window and the command line say it;
// empty for the configure alone.
QString buildTypeName(BuildMode mode);
// The compile of the build type with this name in any letter case ("release"
// is Release), if the generated file has one.
std::optional<BuildMode> compileModeNamed(const QString &buildType);
