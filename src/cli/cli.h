#pragma once

#include <QStringList>

// The command-line program: generate, check and build a project where there is
// no window (CI, ssh, a machine without a display). Needs a QCoreApplication;
// returns the program's exit code.
int runCommandLine(const QStringList &arguments);
