#include "core/cmake/linkoptions.h"

#include "core/cmake/cmakesyntax.h"
#include "core/model/projectconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// clang-format off
// Options the driver reads when it links, by their beginning.
const char *const linkTimePrefixes[] = {
    "-m", "--specs=", "-specs=", "-fsanitize", "-fno-sanitize", "-flto", "-fno-lto",
    "-fuse-linker-plugin", "-fopenmp", "-fprofile-arcs", "-fprofile-generate",
    "-fprofile-instr-generate", "-static", "-fuse-ld=", "--ld-path=", "--target=",
    "--sysroot=", "-rtlib=", "--rtlib=", "-unwindlib=", "--unwindlib=", "-stdlib=",
};
// ... and by their whole text.
const char *const linkTimeOptions[] = {
    "-pthread", "--coverage", "-pg", "-nostdlib", "-nostartfiles", "-nodefaultlibs",
    "-nolibc", "-pie", "-no-pie", "-shared-libgcc", "-fopenmp-simd",
};
// clang-format on

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The file a symbolic link names, one link at a time: the names on the way
// matter, since a driver picks a linker by its name.
QStringList linkChain(const QString &path)
{
    QStringList chain{path};
    QString current = path;
    for (int i = 0; i < 8; ++i) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        const QString target = QFile::symLinkTarget(current);
        if (target.isEmpty())
            break;
        current = target;
        chain << current;
    }
    return chain;
}

// The linker a name stands for: "bfd", "gold", "lld", "mold"; empty for none
// the drivers know.
QString linkerKind(const QString &name)
{
    static const QRegularExpression ldName(
        QStringLiteral("^ld(\\.(bfd|gold|lld|mold))?(-[0-9.]+)?$"));
    static const QRegularExpression bareName(QStringLiteral("^(lld|mold)(-[0-9.]+)?$"));
    QRegularExpressionMatch match = ldName.match(name);
    if (match.hasMatch())
        return match.captured(2).isEmpty() ? QStringLiteral("bfd") : match.captured(2);
    match = bareName.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The name under which gcc looks a linker of this kind up.
QString driverName(const QString &kind)
{
    return QStringLiteral("ld.") + kind;
}

} // namespace

bool isLinkTimeOption(const QString &argument)
{
    for (const char *option : linkTimeOptions)
        if (argument == QLatin1String(option))
            return true;
    for (const char *prefix : linkTimePrefixes)
        if (argument.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

CompilerOptionSplit splitCompilerOptions(const QStringList &entries)
{
    CompilerOptionSplit split;
    bool scriptFollows = false;
    for (const QString &entry : entries) {
        const QStringList arguments = separatedArguments(entry);
        QStringList kept;
        bool tookScript = false;
        for (const QString &argument : arguments) {
            if (scriptFollows) {
                split.linkerScripts << argument;
                scriptFollows = false;
                tookScript = true;
            } else if (argument == QLatin1String("-T")) {
                scriptFollows = true;
                tookScript = true;
            } else if (argument.startsWith(QLatin1String("-T"))) {
                split.linkerScripts << argument.mid(2);
                tookScript = true;
            } else {
                kept << argument;
                if (isLinkTimeOption(argument))
                    split.linkArguments << argument;
            }
        }
        // An entry without a script stands as it was typed, every blank kept.
        if (!tookScript)
            split.compileEntries << entry;
        else if (!kept.isEmpty())
            split.compileEntries << kept.join(QLatin1Char(' '));
    }
    return split;
}

bool isLinkerScript(const QString &path)
{
    return path.endsWith(QLatin1String(".ld")) || path.endsWith(QLatin1String(".lds"));
}

QStringList linkerScripts(const ProjectConfig &config)
{
    QStringList scripts;
    const auto dirs = config.getVirtualDirs();
    for (const VirtualDir &dir : dirs)
        for (const QString &file : dir.files)
            if (isLinkerScript(file))
                scripts << file;
    scripts << splitCompilerOptions(config.getCompilerOptions()).linkerScripts;
    scripts.removeDuplicates();
    return scripts;
}

QString linkerScriptPath(const QString &script)
{
    if (QDir::isAbsolutePath(script))
        return script;
    return QStringLiteral("${CMAKE_SOURCE_DIR}/") + script;
}

LinkerChoice linkerChoice(const QString &linker, const QString &compiler)
{
    LinkerChoice choice;
    if (linker.isEmpty() || linker == QLatin1String("gcc") || linker == compiler ||
        (!compiler.isEmpty() && fileName(linker) == fileName(compiler)))
        return choice;
    const QString name = fileName(linker);
    const QString kind = linkerKind(name);
    const QString resolved =
        linker.contains(QLatin1Char('/')) ? linker : QStandardPaths::findExecutable(linker);
    if (kind.isEmpty() || resolved.isEmpty() || !QFileInfo(resolved).isExecutable()) {
        choice.kind = LinkerChoice::Unusable;
        return choice;
    }
    choice.kind = LinkerChoice::Driver;
    const bool byName = !linker.contains(QLatin1Char('/'));
    if (fileName(compiler).contains(QLatin1String("clang"))) {
        // clang takes any linker by its path.
        choice.arguments << (byName && name == driverName(kind)
                                 ? QStringLiteral("-fuse-ld=") + kind
                                 : QStringLiteral("--ld-path=") +
                                       QFileInfo(resolved).absoluteFilePath());
        return choice;
    }
    // gcc looks "ld.KIND" up on its own paths: by name it finds the one on
    // the search path; a path or a versioned name is found through -B in the
    // folder where that very linker has its driver name.
    const QString wanted = driverName(kind);
    if (byName && (name == wanted || name == kind)) {
        const QString onPath = QStandardPaths::findExecutable(wanted);
        if (!onPath.isEmpty() &&
            QFileInfo(onPath).canonicalFilePath() == QFileInfo(resolved).canonicalFilePath()) {
            choice.arguments << QStringLiteral("-fuse-ld=") + kind;
            return choice;
        }
    }
    const QString canonical = QFileInfo(resolved).canonicalFilePath();
    for (const QString &step : linkChain(QFileInfo(resolved).absoluteFilePath())) {
        const QString folder = QFileInfo(step).absolutePath();
        const QFileInfo candidate(folder + QLatin1Char('/') + wanted);
        if (candidate.isExecutable() && candidate.canonicalFilePath() == canonical) {
            choice.arguments << QStringLiteral("-fuse-ld=") + kind
                             << QStringLiteral("-B") + folder + QLatin1Char('/');
            return choice;
        }
    }
    choice.kind = LinkerChoice::Unusable;
    choice.arguments.clear();
    return choice;
}

QString unusableLinkerWarning(const QString &linker)
{
    return QStringLiteral("⚠️ 链接器 ") + linker +
           QStringLiteral(" 无法通过编译器使用，已按默认方式链接");
}
