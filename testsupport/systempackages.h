#pragma once

// What the system-package tests share: the real development packages that the
// test command installs, a small program that needs two of them, and modules
// of the tests' own in a folder that PKG_CONFIG_PATH can name.

#include "files.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTest>

namespace testsupport {

// The real modules: the test command installs zlib1g-dev, libglib2.0-dev and
// libsqlite3-dev, so on CI a missing one fails the test; a developer without
// them may still run the rest.
#define REQUIRE_PKG_MODULES(...)                                                                   \
    do {                                                                                           \
        const QString missingModule = testsupport::firstMissingModule({__VA_ARGS__});              \
        if (!missingModule.isEmpty()) {                                                            \
            const QByteArray why =                                                                 \
                "pkg-config module " + missingModule.toUtf8() + " is not installed";               \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL(why.constData());                                                            \
            QSKIP(why.constData());                                                                \
        }                                                                                          \
    } while (false)

inline QString firstMissingModule(const QStringList &modules)
{
    for (const QString &module : modules) {
        QProcess process;
        process.start(QStringLiteral("pkg-config"), {QStringLiteral("--exists"), module});
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0)
            return module;
    }
    return QString();
}

// Needs zlib and GLib to compile and to link: without GLib's include folders
// glib.h is not found, without either library the link fails. Prints the
// CRC-32 of its GLib string.
inline const char *programUsingZlibAndGlib()
{
    return "#include <glib.h>\n"
           "#include <stdio.h>\n"
           "#include <zlib.h>\n"
           "\n"
           "int main(void)\n"
           "{\n"
           "    GString *text = g_string_new(\"tarnwick\");\n"
           "    const uLong crc = crc32(0L, (const Bytef *)text->str, (uInt)text->len);\n"
           "    printf(\"%s %08lx\\n\", text->str, crc);\n"
           "    g_string_free(text, TRUE);\n"
           "    return 0;\n"
           "}\n";
}
// What it prints: zlib's CRC-32 of "tarnwick".
inline QByteArray programUsingZlibAndGlibOutput()
{
    return QByteArrayLiteral("tarnwick 254f8a8a\n");
}

// A module of the tests' own, NAME.pc in folder, at the version given, with
// whatever further lines (Cflags:, Libs:) it is to carry.
inline bool writeModule(const QString &folder, const QString &name,
                        const QByteArray &version = "1.2.3", const QByteArray &lines = {})
{
    return QDir().mkpath(folder) &&
           writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".pc"),
                     "Name: " + name.toUtf8() + "\nDescription: a module of the tests\nVersion: " +
                         version + "\n" + lines);
}

} // namespace testsupport
