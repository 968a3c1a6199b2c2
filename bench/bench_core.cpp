// Times the project file and the generator on a large project and sets each
// figure against the cost of the I/O it cannot avoid, so a regression shows
// as a ratio that does not depend on the machine.
#include "core/cmake/cmakegenerator.h"
#include "core/model/projectconfig.h"
#include "files.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace testsupport;

namespace {

// 100 directories of 1 000 files make 100 000 source entries.
constexpr int dirCount = 100;
constexpr int filesPerDir = 1000;
// Odd, so that median() finds a true middle value, index 7 of 15.
constexpr int runs = 15;

// The paths are only strings, and no such files are created. Directory 7, file 42 becomes
// /home/dev/large/src/module_007/file_0042.c. The names are the same in each run, so the sizes of
// the written files can be compared between runs.
void buildProject(ProjectConfig &config)
{
    config.setProjectName(QStringLiteral("large"));
    config.setCompilerPath(QStringLiteral("/usr/bin/gcc"));
    for (int d = 0; d < dirCount; ++d) {
        const QString key = QStringLiteral("module_%1").arg(d, 3, 10, QLatin1Char('0'));
        config.addVirtualDir(key);
        for (int f = 0; f < filesPerDir; ++f)
            config.addSourceFile(key, QStringLiteral("/home/dev/large/src/%1/file_%2.c")
                                          .arg(key)
                                          .arg(f, 4, 10, QLatin1Char('0')));
    }
    for (int i = 0; i < 20; ++i) {
        config.addIncludeDir(QStringLiteral("/home/dev/large/include/%1").arg(i));
        config.addDefine(QStringLiteral("FEATURE_%1=1").arg(i));
    }
    config.addLibrary(QStringLiteral("m"));
    config.addCompilerOption(QStringLiteral("-Wall"));
}

// Both values are medians over the same runs: the step's own and that of its floor.
struct Timing
{
    double ms;
    double floorMs;
};

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Ends the whole benchmark, since the time of a failed step would look like a good result.
void mustSucceed(bool ok)
{
    if (!ok) {
        std::fprintf(stderr, "a benchmark step failed\n");
        std::exit(1);
    }
}

// Medians of several runs in milliseconds. The step and its floor take turns,
// so a machine that is busy for a moment slows both and the ratio holds.
Timing measure(const std::function<bool()> &step, const std::function<bool()> &floorStep)
{
    std::vector<double> times;
    std::vector<double> floorTimes;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        mustSucceed(step());
        times.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        mustSucceed(floorStep());
        floorTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    return {median(times), median(floorTimes)};
}

// QSaveFile writes to a temporary file and puts it in place on commit. An early return therefore
// leaves the old target untouched. The extra flags are added to WriteOnly; NotOpen is zero and
// adds nothing.
bool writeOnce(const QString &path, const QByteArray &bytes, QIODevice::OpenMode extra)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | extra))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

// The goal is a multiple of the floor: 50 ms against a floor of 20 ms is 2.5x and still meets a
// goal of 2.5.
bool report(const char *what, const Timing &timing, double goal)
{
    const double ratio = timing.ms / timing.floorMs;
    const bool met = ratio <= goal;
    std::printf("%-9s %8.2f ms   floor %8.2f ms   ratio %5.2fx   goal <= %.1fx  %s\n", what,
                timing.ms, timing.floorMs, ratio, goal, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const QString projectPath = dir.filePath(QStringLiteral("large.json"));
    const QString floorPath = dir.filePath(QStringLiteral("floor.bin"));
    const QString cmakePath = dir.filePath(QStringLiteral("CMakeLists.txt"));

    ProjectConfig config;
    buildProject(config);
    CMakeGenerator generator;

    // The floors write and read exactly the bytes the product writes.
    mustSucceed(config.saveConfig(projectPath));
    const QByteArray projectBytes = readFile(projectPath);
    mustSucceed(generator.generate(&config, cmakePath));
    const QByteArray cmakeBytes = readFile(cmakePath);

    const Timing save =
        measure([&] { return config.saveConfig(projectPath); },
                [&] { return writeOnce(floorPath, projectBytes, QIODevice::NotOpen); });
    // One object takes all the loads, so each load after the first has to replace what the
    // previous one left.
    ProjectConfig loaded;
    // The floor reads the file and parses it as JSON, so the ratio shows what filling the
    // configuration adds.
    const Timing load =
        measure([&] { return loaded.loadConfig(projectPath); },
                [&] { return !QJsonDocument::fromJson(readFile(projectPath)).isNull(); });
    const Timing generate =
        measure([&] { return generator.generate(&config, cmakePath); },
                [&] { return writeOnce(floorPath, cmakeBytes, QIODevice::Text); });
    // Checked outside the timing: a load that lost entries, or piled them up over the 15 runs,
    // would differ from the saved project.
    mustSucceed(loaded.getVirtualDirs() == config.getVirtualDirs());

    std::printf("project: %d virtual directories x %d files, file %.1f MB, CMakeLists.txt %.1f MB, "
                "median of %d runs\n",
                dirCount, filesPerDir, projectBytes.size() / 1e6, cmakeBytes.size() / 1e6, runs);
    bool met = report("save", save, 2.5);
    // report() stands before && so that it runs even after a miss. With met first, one missed goal
    // would suppress the lines that follow.
    met = report("load", load, 2.5) && met;
    met = report("generate", generate, 3.0) && met;
    // 2 means that a goal was missed, 1 that a step failed.
    return met ? 0 : 2;
}
