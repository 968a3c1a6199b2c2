// Arbitrary bytes as a project file. Not only must nothing crash: a refused
// file leaves the open project exactly as it was, and an accepted one reaches
// a fixed point (save, load, save gives the same bytes twice and the same
// model) and turns into a CMakeLists.txt with all eight sections in order.

#include "cmakegenerator.h"
#include "generatedshape.h"
#include "projectconfig.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "projectfile_fuzzer: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly), "a saved file cannot be read back");
    return file.readAll();
}

void fillPrevious(ProjectConfig &config)
{
    config.setProjectName(QStringLiteral("previous"));
    config.setOutputDir(QStringLiteral("out"));
    config.addVirtualDir(QStringLiteral("src"));
    config.addSourceFile(QStringLiteral("src"), QStringLiteral("/p/main.c"));
    config.addLibrary(QStringLiteral("m"));
}

void checkGenerated(const ProjectConfig &config)
{
    CMakeGenerator generator;
    const QString problem = generatedShapeProblem(generator.generateContent(&config));
    if (!problem.isEmpty())
        fail(qPrintable(QStringLiteral("generated text ") + problem));
}

struct Workspace
{
    QTemporaryDir dir;
    QString input = dir.filePath(QStringLiteral("input.json"));
    QString first = dir.filePath(QStringLiteral("first.json"));
    QString second = dir.filePath(QStringLiteral("second.json"));
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace workspace;
    check(workspace.dir.isValid(), "no temporary folder");
    {
        QFile input(workspace.input);
        check(input.open(QIODevice::WriteOnly | QIODevice::Truncate), "input not writable");
        check(input.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
              "input short");
    }

    ProjectConfig config;
    fillPrevious(config);
    const QJsonObject before = config.toJson();
    int changes = 0;
    QObject::connect(&config, &ProjectConfig::configChanged, [&changes] { ++changes; });

    if (!config.loadConfig(workspace.input)) {
        check(changes == 0, "a refused file emitted configChanged");
        check(config.toJson() == before, "a refused file changed the model");
        return 0;
    }
    check(changes == 1, "an accepted file did not emit configChanged exactly once");

    check(config.saveConfig(workspace.first), "saving an accepted file failed");
    ProjectConfig reloaded;
    check(reloaded.loadConfig(workspace.first), "a saved file does not load");
    check(reloaded.toJson() == config.toJson(), "save and load changed the model");
    check(reloaded.saveConfig(workspace.second), "saving the reloaded file failed");
    check(readAll(workspace.first) == readAll(workspace.second),
          "save, load, save is not a fixed point");

    checkGenerated(config);
    return 0;
}
