#pragma once

#include <QString>

class ProjectConfig;

// The machine a project's program is built for, told by its GNU target
// triplet ("arm-none-eabi", "aarch64-linux-gnu", "avr"). A build is a cross
// build when that machine is not the one the build runs on: CMake must then
// learn of it before project(), and the program runs only on its target or
// in an emulator.
struct BuildTarget
{
    QString triplet;    // as the compiler or the user names it
    bool cross = false; // the program is not for this machine
    // CMAKE_SYSTEM_NAME of a cross target: "Generic" for bare metal (no
    // operating system: -none-, -elf, avr), "Linux", "Windows"; empty when
    // native.
    QString systemName;
    QString processor;       // the triplet's first field: CMAKE_SYSTEM_PROCESSOR
    bool overridden = false; // the user gave the triplet in the project

    bool isBareMetal() const { return systemName == QLatin1String("Generic"); }
    bool isLinuxCross() const { return cross && systemName == QLatin1String("Linux"); }
    // The program's file suffix: bare-metal programs are ELF files by name.
    QString programSuffix() const;
    // The prefix of the target's binutils ("arm-none-eabi-"); empty when native.
    QString toolPrefix() const { return cross ? triplet + QLatin1Char('-') : QString(); }
    // The window's line beside the compiler: "目标：arm-none-eabi（交叉编译）".
    QString label() const;
};

// What a triplet says of its machine, compared with this one.
BuildTarget targetFromTriplet(const QString &triplet);

// The triplet of the machine the program runs on, Debian's multiarch name
// ("x86_64-linux-gnu").
QString hostTriplet();

// The triplet the compiler reports with -dumpmachine, asked once per compiler
// file and kept while the file stays the same; when the compiler cannot be
// run, the triplet its name begins with ("arm-none-eabi-gcc"), or empty.
QString compilerTriplet(const QString &compiler);

// The triplet a compiler's name begins with, or empty: "arm-none-eabi-gcc",
// "/opt/x/bin/aarch64-linux-gnu-gcc-12", "avr-gcc"; plain "gcc" or "cc"
// names none.
QString tripletFromCompilerName(const QString &compiler);

// The project's target: the user's triplet when the project gives one, else
// clang's --target among the compiler options, else the compiler's. The
// default compiler ("gcc" or none) is the native one and is not asked.
BuildTarget projectTarget(const ProjectConfig &config);

// The --target= (or "-target X") among compiler options, or empty.
QString targetOption(const QStringList &options);
