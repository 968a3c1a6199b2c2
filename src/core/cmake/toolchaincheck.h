#pragma once

#include <QString>

class ProjectConfig;

// Projects whose toolchain settings cannot build what they say, refused
// before anything is touched: cmake and make would fail late, or worse,
// succeed with a program that is not what the project describes.

// Whether the program is an assembler alone ("as", "arm-none-eabi-as"),
// which takes neither the compiler's options nor a #define.
bool isBareAssembler(const QString &path);

// Why the project cannot be built as it stands, in the user's words; empty
// when it can: a linker script among the libraries, system packages for a
// target without an operating system, an assembler alone for assembly
// sources.
QString toolchainRefusal(const ProjectConfig &config);
