/*
 * Generates a large project file for benchmarks to open, times repeated steps, reads the memory
 * use of the process and prints results against a goal. Timings flow from measure(), which
 * collects one value per run, into summarize(), which reduces them to three figures; a caller with
 * its own timings can enter at summarize(). The functions share no state, but the order of the
 * collected times matters, since the first one counts as the cold run.
 */
#include "benchsupport.h"

#include "files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace testsupport;

namespace Bench {

// Pads to three digits, so 7 gives "module_007" and the keys sort by text in the same order as by
// number.
QString largeDirKey(int dir)
{
    return QStringLiteral("module_%1").arg(dir, 3, 10, QLatin1Char('0'));
}

// Directory 7 and file 42 give "/home/dev/large/src/module_007/file_0042.c".
QString largeFilePath(int dir, int file)
{
    return QStringLiteral("/home/dev/large/src/%1/file_%2.c")
        .arg(largeDirKey(dir))
        .arg(file, 4, 10, QLatin1Char('0'));
}

qint64 writeLargeProject(const QString &path)
{
    QJsonObject dirs;
    for (int d = 0; d < largeDirCount; ++d) {
        QJsonArray files;
        for (int f = 0; f < largeFilesPerDir; ++f)
            files.append(largeFilePath(d, f));
        dirs.insert(largeDirKey(d), QJsonObject{{QStringLiteral("name"), largeDirKey(d)},
                                                {QStringLiteral("files"), files}});
    }
    QJsonObject project{{QStringLiteral("projectName"), QStringLiteral("large")},
                        {QStringLiteral("projectPath"), QString()},
                        {QStringLiteral("outputDir"), QStringLiteral("./build")},
                        {QStringLiteral("compilerPath"), QStringLiteral("/usr/bin/gcc")},
                        {QStringLiteral("assemblerPath"), QStringLiteral("/usr/bin/gcc")},
                        {QStringLiteral("linkerPath"), QStringLiteral("/usr/bin/gcc")},
                        {QStringLiteral("virtualDirs"), dirs},
                        {QStringLiteral("includeDirs"), QJsonArray{QStringLiteral("/usr/include")}},
                        {QStringLiteral("libraries"), QJsonArray{QStringLiteral("m")}},
                        {QStringLiteral("defines"), QJsonArray{QStringLiteral("NDEBUG")}},
                        {QStringLiteral("compilerOptions"), QJsonArray{QStringLiteral("-O2")}}};
    const QByteArray bytes = QJsonDocument(project).toJson();
    // Without the file there is nothing to measure, so a failed write ends the process.
    if (!writeFile(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return bytes.size();
}

// runs must be at least 1, because summarize() reads the first time. The timer starts after
// prepare has returned, which keeps clean-up between runs out of the figures.
Timing measure(int runs, const std::function<void()> &step, const std::function<void()> &prepare)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return summarize(std::move(times));
}

Timing summarize(std::vector<double> times)
{
    // Taken before sorting, which would lose track of the run that came first.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    // Nine times give the fifth smallest as the median; an even count gives the upper of the two
    // middle values.
    return {first, times.front(), times[times.size() / 2]};
}

// This is a high-water mark: it does not fall when memory is released.
double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // Linux reports kilobytes
}

// Returns 0 when the status file cannot be opened or has no such line. The value is in kilobytes,
// so 153600 becomes 150.
double currentResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void printRatio(const char *what, double ms, const char *floorName, double floorMs, double goal)
{
    const double ratio = ms / floorMs;
    std::printf("%-34s %9.2f ms   %-26s %9.2f ms   ratio %5.2f (goal <= %.1f) %s\n", what, ms,
                floorName, floorMs, ratio, goal, ratio <= goal ? "met" : "NOT MET");
    std::fflush(stdout);
}

} // namespace Bench
