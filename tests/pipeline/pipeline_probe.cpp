// A program that misuses a build pipeline as its first argument says, in the
// project folder of its second, and is ended for it.
#include "core/cmake/cmakegenerator.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/buildpipeline.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>

#include <cstdio>

namespace {

// Prepares and waits for the outcome.
BuildPipeline::Preparation prepareAndWait(BuildPipeline &pipeline, const QString &folder)
{
    // Only a starting value: loop.exec() returns after the handler below has stored the outcome
    // that the signal carried.
    BuildPipeline::Preparation outcome = BuildPipeline::Preparation::Stopped;
    QEventLoop loop;
    // The loop is the connection's context object, so the connection ends with this call and the
    // captured references are not used afterwards. The signal must come once exec() runs, since a
    // quit() before it has no effect.
    QObject::connect(&pipeline, &BuildPipeline::prepared, &loop,
                     [&](BuildPipeline::Preparation ended) {
                         outcome = ended;
                         loop.quit();
                     });
    pipeline.prepare(folder);
    loop.exec();
    return outcome;
}

// A start that has already ended has sent its quit() before exec(), where it is lost; the
// isRunning() check keeps the loop from waiting for a second one.
void runAndWait(BuildPipeline &pipeline)
{
    QEventLoop loop;
    QObject::connect(&pipeline, &BuildPipeline::finished, &loop, &QEventLoop::quit);
    pipeline.start(BuildMode::compile(QStringLiteral("Debug")));
    if (pipeline.isRunning())
        loop.exec();
}

} // namespace

// Exit code 2 means bad arguments or a failed setup, 3 a preparation that ended otherwise than the
// misuse needs. Code 0 is reached when the misuse itself returned. A first argument that no branch
// knows goes straight to start(), with no preparation before it.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString misuse = QString::fromLocal8Bit(argv[1]);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    ProjectConfig config;
    config.setProjectName(QStringLiteral("app"));
    CMakeGenerator generator;
    BuildPipeline pipeline(&config, &generator);
    if (misuse == QLatin1String("refused")) {
        QFile users(folder + QStringLiteral("/CMakeLists.txt"));
        if (!users.open(QIODevice::WriteOnly) || users.write("project(own C)\n") < 0)
            return 2;
        users.close();
        if (prepareAndWait(pipeline, folder) != BuildPipeline::Preparation::Refused)
            return 3;
    } else if (misuse == QLatin1String("twice")) {
        if (prepareAndWait(pipeline, folder) != BuildPipeline::Preparation::Ready)
            return 3;
        runAndWait(pipeline);
    } else if (misuse == QLatin1String("prepare-twice")) {
        // This misuse is the second prepare() and not a start(), so the branch prints its own line
        // and returns before the shared ending.
        if (prepareAndWait(pipeline, folder) != BuildPipeline::Preparation::Ready)
            return 3;
        std::fprintf(stderr, "misuse: %s\n", argv[1]);
        std::fflush(stderr);
        pipeline.prepare(folder);
        return 0;
    }
    std::fprintf(stderr, "misuse: %s\n", argv[1]);
    std::fflush(stderr);
    pipeline.start(BuildMode::compile(QStringLiteral("Debug")));
    return 0;
}
