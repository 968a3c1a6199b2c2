// Runs the window's Debug compile once on a folder of .c files: the real
// window (offscreen), the slot behind "🐛 编译 Debug", the real cmake and make.
// Prints the milliseconds the compile took; exits 1 if it did not succeed.
#include "gui/buildoutputdialog.h"
#include "mainwindowtester.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTextEdit>

#include <cstdio>

using namespace testsupport;

// Standard output carries nothing but the number, so a script can read it directly; messages go to
// stderr. A wrong call exits with 2, which sets it apart from a failed compile.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_compile_window <folder with .c files>\n");
        return 2;
    }
    // Made absolute because the source paths and the project path are both built from it.
    const QString folder = QDir(args.at(1)).absolutePath();

    MainWindow window;
    window.show();
    MainWindowTester::projectNameEdit(window)->setText(QStringLiteral("bench"));
    MainWindowTester::compilerPathEdit(window)->setText(QStringLiteral("gcc"));
    ProjectConfig *config = MainWindowTester::config(window);
    const QString dirKey = QStringLiteral("src");
    config->addVirtualDir(dirKey);
    // Takes the folder's own .c files, not those in subfolders, sorted by name so that the order
    // is the same on each run.
    const QStringList sources =
        QDir(folder).entryList({QStringLiteral("*.c")}, QDir::Files, QDir::Name);
    for (const QString &name : sources)
        config->addSourceFile(dirKey, folder + QLatin1Char('/') + name);
    // Set directly, so the project has a location without a save dialog.
    MainWindowTester::currentFilePath(window) = folder + QStringLiteral("/bench.json");

    QElapsedTimer timer;
    timer.start();
    MainWindowTester::compileDebug(window);
    // Read before the result is looked up, so searching the dialog is not counted.
    const qint64 elapsedMs = timer.elapsed();

    const auto dialogs = window.findChildren<BuildOutputDialog *>();
    // Null both without a dialog and for a dialog without a label; either counts as a failed
    // compile.
    const QLabel *label = dialogs.isEmpty() ? nullptr : dialogs.last()->findChild<QLabel *>();
    if (!label || label->text() != QStringLiteral("✅ 编译 Debug 成功！")) {
        const QTextEdit *view =
            dialogs.isEmpty() ? nullptr : dialogs.last()->findChild<QTextEdit *>();
        std::fprintf(stderr, "the compile failed:\n%s\n",
                     view ? qPrintable(view->toPlainText()) : "(no output dialog)");
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(elapsedMs));
    return 0;
}
