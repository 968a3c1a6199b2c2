#pragma once

#include <QString>

#include <optional>

// What a build is for: the generate command's configure alone, or a compile
// of a build type. The type is used as the caller gives it: in the texts, for
// cmake, and in lower case as make's target; the buttons give "Debug" and
// "Release", the two the generated file has targets for.
struct BuildMode
{
    enum Kind
    {
        Configure,
        Compile
    };
    Kind kind = Configure;
    QString buildType; // of a compile

    static BuildMode configure() { return {}; }
    static BuildMode compile(const QString &buildType) { return {Compile, buildType}; }
    bool isCompile() const { return kind == Compile; }
};

// The compile of "Debug" or "Release", named in any letter case ("release" is
// Release), as the command line takes it; nothing for any other name.
std::optional<BuildMode> compileModeNamed(const QString &buildType);
