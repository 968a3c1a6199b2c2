// Adds 50 000 source files to one directory through the model and sets the
// time against the same number of bare QSet inserts.
#include "benchsupport.h"
#include "projectconfig.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>

namespace {

constexpr int fileCount = 50000;
constexpr int runs = 7;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList paths;
    paths.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i)
        paths.append(
            Bench::largeFilePath(i / Bench::largeFilesPerDir, i % Bench::largeFilesPerDir));
    const QString dirKey = QStringLiteral("drivers");

    const Bench::Timing bare = Bench::measure(runs, [&] {
        QSet<QString> set;
        for (const QString &path : paths)
            set.insert(path);
        if (set.size() != fileCount)
            std::exit(1);
    });

    int emissions = 0;
    const Bench::Timing model = Bench::measure(runs, [&] {
        ProjectConfig config;
        QObject::connect(&config, &ProjectConfig::configChanged, [&] { ++emissions; });
        config.addVirtualDir(dirKey);
        for (const QString &path : paths)
            config.addSourceFile(dirKey, path);
        if (config.getVirtualDirs().value(dirKey).files.size() != fileCount)
            std::exit(1);
    });
    if (emissions != runs * (fileCount + 1)) {
        std::fprintf(stderr, "unexpected number of change signals: %d\n", emissions);
        return 1;
    }

    std::printf("%d files into one directory\n", fileCount);
    Bench::printRatio("model addSourceFile (median)", model.medianMs, "bare QSet inserts (median)",
                      bare.medianMs, 10.0);
    return 0;
}
