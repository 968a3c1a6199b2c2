#pragma once

#include <QString>

// The target a compiler builds for, as it says itself ("aarch64-linux-gnu"
// from "gcc -dumpmachine"); empty when it cannot tell within a few seconds.
QString compilerTargetTriplet(const QString &compilerPath);

// The runner for a Linux program of another machine: the user-mode emulator
// of its architecture with the target's libraries ("qemu-aarch64 -L
// /usr/aarch64-linux-gnu"). Empty for a program this machine runs itself and
// for a target that is no Linux one (a firmware has no such emulator).
QString proposedRunner(const QString &triplet);
