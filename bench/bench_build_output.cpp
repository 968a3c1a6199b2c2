// Tool output while the window draws: a stand-in make that prints 200 000
// compiler-warning lines (16 MB) through the real window's compile, against
// the floor of putting the same output into a bare, shown QTextEdit as it
// arrives from the same tool; then the peak memory of a compile whose make
// floods 1 GB. Stand-in tools only: the figures are the window's, not cmake's.
#include "benchsupport.h"
#include "core/pipeline/problemparser.h"
#include "gui/buildoutputdialog.h"
#include "mainwindowtester.h"
#include "standintools.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>

using namespace testsupport;

namespace {

const int warningLines = 200000;

// About 80 bytes a line, as a compiler warning is.
QByteArray warningsScript(int lines)
{
    return "awk 'BEGIN { for (i = 0; i < " + QByteArray::number(lines) +
           "; i++) printf \"src/module_%05d.c:%d:5: warning: unused variable x "
           "[-Wunused-var]\\n\", "
           "i % 500, i }'\n";
}

// The floor: the same tool's output appended to a bare view read by read.
double bareViewMs(const QString &tool)
{
    QTextEdit view;
    view.resize(800, 600);
    view.show();
    QProcess process;
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &view, [&] {
        QTextCursor end(view.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QString::fromUtf8(process.readAllStandardOutput()));
    });
    QElapsedTimer clock;
    clock.start();
    process.start(tool, {QStringLiteral("debug")});
    while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return double(clock.elapsed());
}

struct Compile
{
    double ms = 0;
    QString lastLine;
    QString problemCounts;
};

Compile windowCompile(const QString &folder)
{
    MainWindow window;
    window.show();
    MainWindowTester::projectNameEdit(window)->setText(QStringLiteral("bench"));
    MainWindowTester::currentFilePath(window) = folder + QStringLiteral("/bench.json");
    QElapsedTimer clock;
    clock.start();
    MainWindowTester::compileDebug(window);
    Compile result;
    result.ms = double(clock.elapsed());
    const auto dialogs = window.findChildren<BuildOutputDialog *>();
    if (!dialogs.isEmpty()) {
        result.lastLine = dialogs.last()->findChild<QTextEdit *>()->document()->lastBlock().text();
        result.problemCounts =
            dialogs.last()->findChild<QLabel *>(QStringLiteral("problemCounts"))->text();
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir work;
    StandInTools tools;
    // cmake leaves a build tree, which the next compile may replace; make
    // leaves the program there, where a compile looks for it.
    if (!work.isValid() || !tools.isValid() ||
        !tools.write(QStringLiteral("cmake"), ": > CMakeCache.txt\n"))
        return 1;
    const QByteArray linksTheProgram = "[ -e CMakeCache.txt ] && : > bench\n";
    tools.putFirstOnPath(StandInTools::After::SystemTools);

    // 1 GB first, so the peak is the flood's own and not the floor's: what
    // stays in memory is the view's last lines, whatever the tool prints.
    const QByteArray flood =
        "yes 'src/flood.c:1:1: warning: this line repeats until a gigabyte has gone by' | "
        "head -c 1073741824\n";
    if (!tools.write(QStringLiteral("make"), flood + linksTheProgram))
        return 1;
    const Compile flooded = windowCompile(work.path());
    const double floodPeakMb = Bench::peakResidentMb();
    std::printf("1 GB of make output: %.1f s, peak resident memory %.1f MB (goal < 300 MB), %s\n",
                flooded.ms / 1000.0, floodPeakMb, qPrintable(flooded.lastLine));
    if (!tools.write(QStringLiteral("make"), warningsScript(warningLines) + linksTheProgram))
        return 1;

    const double floorMs = bareViewMs(tools.filePath(QStringLiteral("make")));
    const Compile compile = windowCompile(work.path());
    if (compile.lastLine != QStringLiteral("✅ 编译成功！")) {
        std::fprintf(stderr, "the compile failed: %s\n", qPrintable(compile.lastLine));
        return 1;
    }
    // Parsing was on: every warning line was found and counted.
    std::printf("%s\n", qPrintable(compile.problemCounts));
    if (compile.problemCounts != problemCountsText(0, warningLines))
        return 1;
    Bench::printRatio("16 MB of make output through the window", compile.ms,
                      "a bare shown QTextEdit", floorMs, 1.5);

    return compile.ms <= 1.5 * floorMs && floodPeakMb < 300 ? 0 : 2;
}
