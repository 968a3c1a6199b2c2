#pragma once

#include <QString>

#include <functional>
#include <vector>

// What the window benchmarks share: the large project they open and the
// figures they take.
namespace Bench {

constexpr int largeDirCount = 100;
constexpr int largeFilesPerDir = 1000;

QString largeDirKey(int dir);
QString largeFilePath(int dir, int file);
// Writes a project file with largeDirCount x largeFilesPerDir source files in
// the indented form the program saves, and returns its size in bytes.
qint64 writeLargeProject(const QString &path);

struct Timing
{
    double firstMs; // the cold run: fresh memory, empty caches
    double minMs;
    double medianMs;
};
// Runs prepare (untimed) then step (timed), `runs` times.
Timing measure(int runs, const std::function<void()> &step,
               const std::function<void()> &prepare = {});
// The same figures of times taken by the caller, in the order they were taken.
Timing summarize(std::vector<double> times);

double peakResidentMb();
// What the process holds in memory now.
double currentResidentMb();
// The ratio line every benchmark prints, so the figures read alike.
void printRatio(const char *what, double ms, const char *floorName, double floorMs, double goal);

} // namespace Bench
