#pragma once

// Small C programs for the tests of the run command, and their compile.

#include "environment.h"
#include "files.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

// clang-format off
// Prints each argument on a line of its own, between brackets.
inline const char printArgsSource[] =
    "#include <stdio.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    for (int i = 1; i < argc; ++i)\n"
    "        printf(\"[%s]\\n\", argv[i]);\n"
    "    return 0;\n"
    "}\n";

// Echoes each line it reads, then tells the end of its input.
inline const char echoLinesSource[] =
    "#include <stdio.h>\n"
    "int main(void)\n"
    "{\n"
    "    char line[256];\n"
    "    setvbuf(stdout, NULL, _IONBF, 0);\n"
    "    puts(\"ready\");\n"
    "    while (fgets(line, sizeof line, stdin))\n"
    "        printf(\"got: %s\", line);\n"
    "    puts(\"eof\");\n"
    "    return 0;\n"
    "}\n";

// Ends with the exit code of its first argument, or by SIGSEGV for "crash".
inline const char endsAsToldSource[] =
    "#include <stdlib.h>\n"
    "#include <string.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    if (argc > 1 && strcmp(argv[1], \"crash\") == 0) {\n"
    "        volatile int *nowhere = 0;\n"
    "        *nowhere = 1;\n"
    "    }\n"
    "    return argc > 1 ? atoi(argv[1]) : 0;\n"
    "}\n";

// Forks a child, writes "parent child" (their ids) to the file named by its
// first argument, and sleeps; both ignore nothing.
inline const char forkAndSleepSource[] =
    "#include <stdio.h>\n"
    "#include <unistd.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    pid_t child = fork();\n"
    "    if (child == 0) { sleep(300); return 0; }\n"
    "    FILE *ids = fopen(argv[1], \"w\");\n"
    "    fprintf(ids, \"%d %d\\n\", (int)getpid(), (int)child);\n"
    "    fclose(ids);\n"
    "    puts(\"sleeping\");\n"
    "    fflush(stdout);\n"
    "    sleep(300);\n"
    "    return 0;\n"
    "}\n";

// A heap overflow on line 6 for -fsanitize=address.
inline const char heapOverflowSource[] =
    "#include <stdlib.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    (void)argv;\n"
    "    char *bytes = malloc(4);\n"
    "    bytes[argc + 3] = 1;\n"
    "    free(bytes);\n"
    "    return 0;\n"
    "}\n";

// A shift too far on line 5 for -fsanitize=undefined; goes on and exits 0.
inline const char shiftTooFarSource[] =
    "#include <stdio.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    (void)argv;\n"
    "    int shifted = 1 << (argc + 40);\n"
    "    printf(\"%d\\n\", shifted);\n"
    "    return 0;\n"
    "}\n";

// An assert() that fails on line 5.
inline const char failedAssertSource[] =
    "#include <assert.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    (void)argv;\n"
    "    assert(argc > 5);\n"
    "    return 0;\n"
    "}\n";
// clang-format on

// Compiles source into the program at output; what went wrong, or "" when
// it compiled.
inline QString compileProgram(const QString &output, const QByteArray &source,
                              const QStringList &flags = {},
                              const QString &compiler = QStringLiteral("gcc"))
{
    const QString sourcePath = output + QStringLiteral(".c");
    if (!writeFile(sourcePath, source))
        return QStringLiteral("cannot write ") + sourcePath;
    QProcess gcc;
    gcc.setProcessChannelMode(QProcess::MergedChannels);
    gcc.start(compiler,
              flags + QStringList{QStringLiteral("-g"), QStringLiteral("-o"), output, sourcePath});
    if (!gcc.waitForFinished(120000) || gcc.exitStatus() != QProcess::NormalExit ||
        gcc.exitCode() != 0)
        return compiler + QStringLiteral(" failed: ") + QString::fromUtf8(gcc.readAll());
    return QString();
}

// The test suite itself may run under the sanitizers: their settings (a log
// file, suppressions for Qt) are the suite's, not a sanitized program's.
inline void clearSanitizerSettings(ScopedEnvironment &environment)
{
    for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        environment.unset(name);
}

} // namespace testsupport
