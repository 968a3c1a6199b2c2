// Ten compiles in one window, each of a stand-in make that prints 20 000
// lines: what the program holds after each, and how many output dialogs are
// alive. One dialog is kept, so the tenth compile holds what the first did.
#include "benchsupport.h"
#include "gui/buildoutputdialog.h"
#include "gui/mainwindow.h"
#include "mainwindowtester.h"
#include "standintools.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace testsupport;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir work;
    StandInTools tools;
    // About 110 bytes a line, as a compiler's command line or warning is.
    const QByteArray make =
        "awk 'BEGIN { for (i = 0; i < 20000; i++) printf \"src/module_%05d.c:%d:5: warning: "
        "unused variable x [-Wunused-variable] in a line as long as a real one\\n\", i % 500, "
        "i }'\n";
    if (!work.isValid() || !tools.isValid() || !tools.write(QStringLiteral("cmake"), "exit 0\n") ||
        !tools.write(QStringLiteral("make"), make))
        return 1;
    tools.putFirstOnPath(StandInTools::After::SystemTools);

    MainWindow window;
    window.show();
    MainWindowTester::projectNameEdit(window)->setText(QStringLiteral("bench"));
    MainWindowTester::currentFilePath(window) = work.filePath(QStringLiteral("bench.json"));
    const int compiles = 10;
    double afterFirst = 0;
    double afterLast = 0;
    int liveDialogs = 0;
    for (int compile = 1; compile <= compiles; ++compile) {
        MainWindowTester::compileDebug(window);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        liveDialogs = window.findChildren<BuildOutputDialog *>().size();
        const double resident = Bench::currentResidentMb();
        std::printf("compile %2d: %6.1f MB resident, %d output dialog(s)\n", compile, resident,
                    liveDialogs);
        std::fflush(stdout);
        if (compile == 1)
            afterFirst = resident;
        afterLast = resident;
    }
    const double goalMb = afterFirst * 1.5;
    const bool met = afterLast <= goalMb && liveDialogs == 1;
    std::printf("after %d compiles of 20 000 lines: %.1f MB resident (after one: %.1f MB; goal <= "
                "%.1f MB, one dialog) %s\n",
                compiles, afterLast, afterFirst, goalMb, met ? "met" : "NOT MET");
    return met ? 0 : 2;
}
