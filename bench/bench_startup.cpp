// Times process start to first painted frame, and to exit, of the program's
// start-up (bench_startup_probe) against a bare window with the same widgets
// (bench_startup_minimal), both on the offscreen platform, runs interleaved.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Odd, so the median is a measured run, index 7 of 15.
constexpr int runs = 15;

// The monotonic clock is shared by all processes of the machine, so a stamp taken in the started
// program can be set against one taken here. The LL suffix keeps the multiplication in 64 bits.
long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The two lists grow by one entry a run, while widgets keeps the latest run's count.
struct Program
{
    QString name;
    std::vector<double> firstFrameMs;
    std::vector<double> wholeMs;
    int widgets = 0;
};

// The started program must print two numbers separated by one space: the clock reading at its
// first frame and its widget count. With a start at 5 000 000 000 ns and a reported 5 120 000 000,
// the first frame took 120 ms.
void runOnce(Program &program)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Both programs are expected in the same directory as this one.
    process.setProgram(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program.name);
    const long long start = monotonicNs();
    process.start();
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s did not run: %s\n", qPrintable(program.name),
                     qPrintable(process.errorString()));
        std::exit(1);
    }
    // Taken before the output is parsed, so the parsing is not counted.
    const long long end = monotonicNs();
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    // Empty output splits into one empty field and ends here too.
    if (fields.size() != 2) {
        std::fprintf(stderr, "%s reported no frame\n", qPrintable(program.name));
        std::exit(1);
    }
    program.firstFrameMs.push_back(double(fields.at(0).toLongLong() - start) / 1e6);
    program.wholeMs.push_back(double(end - start) / 1e6);
    program.widgets = fields.at(1).toInt();
}

// Sorts its own copy; the list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Program product{QStringLiteral("bench_startup_probe"), {}, {}, 0};
    Program minimal{QStringLiteral("bench_startup_minimal"), {}, {}, 0};
    // One untimed run each warms the page cache and the font cache.
    runOnce(product);
    runOnce(minimal);
    // Drops the warm-up times, which would otherwise count as a sixteenth run.
    product.firstFrameMs.clear();
    product.wholeMs.clear();
    minimal.firstFrameMs.clear();
    minimal.wholeMs.clear();
    for (int i = 0; i < runs; ++i) {
        runOnce(product);
        runOnce(minimal);
    }

    std::printf("medians of %d runs, offscreen platform\n", runs);
    for (const Program *program : {&product, &minimal})
        std::printf("%-22s first frame %7.1f ms   whole process %7.1f ms   widgets %d\n",
                    qPrintable(program->name), median(program->firstFrameMs),
                    median(program->wholeMs), program->widgets);
    // Only the first frame has a goal; the whole-process times are printed for information.
    const double ratio = median(product.firstFrameMs) / median(minimal.firstFrameMs);
    std::printf("first frame ratio %.2f (goal <= 1.2) %s\n", ratio,
                ratio <= 1.2 ? "met" : "NOT MET");
    // The ratio compares like with like only while both windows hold equally many widgets, so a
    // difference is printed but is no failure.
    if (product.widgets != minimal.widgets)
        std::printf("note: the two windows differ in widget count (%d vs %d)\n", product.widgets,
                    minimal.widgets);
    // A missed goal shows in the printed line, not in the exit code.
    return 0;
}
