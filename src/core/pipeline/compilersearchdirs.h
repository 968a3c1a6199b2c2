#pragma once

#include <QString>
#include <QStringList>

// The folders in which the compiler looks for <...> headers, in its order,
// as its preprocessor lists them with -v. An empty compiler means the
// system's "cc". When the compiler cannot be asked (missing, hanging past
// timeoutMs, an unknown listing), the usual folders of the host.
QStringList compilerSystemIncludeDirs(const QString &compiler, int timeoutMs = 10000);

// The folders between gcc's and clang's "#include <...> search starts here:"
// and "End of search list." lines of its -v output; empty when there are none.
QStringList parseSystemIncludeDirs(const QString &verboseOutput);
