// Adds 50 000 source files to one directory, through the model and through
// the window's add command, and sets each against the same number of bare
// QSet inserts.
#include "benchsupport.h"
#include "core/model/projectconfig.h"
#include "files.h"
#include "gui/mainwindow.h"
#include "mainwindowtester.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QSet>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <limits>

using namespace testsupport;

namespace {

// At most 100 000 files fit the five-digit names, which run here from file_00000.c to
// file_49999.c.
constexpr int fileCount = 50000;
// Odd, so the element at runs / 2 (index 3 of 7) of the sorted times is the true median.
constexpr int runs = 7;
const QString dirKey = QStringLiteral("drivers");

// Set in main from what qInstallMessageHandler returns; quietOffscreenWarnings calls it for each
// message it lets through.
QtMessageHandler defaultMessageHandler = nullptr;

// Drops only the messages that mention propagateSizeHints, so real warnings still reach the
// handler that was there before.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        defaultMessageHandler(type, context, text);
}

// The file dialog checks that chosen files exist, so they are real (empty).
QStringList createSourceFiles(const QString &dir)
{
    QStringList paths;
    paths.reserve(fileCount);
    for (int i = 0; i < fileCount; ++i) {
        const QString path =
            QStringLiteral("%1/file_%2.c").arg(dir).arg(i, 5, 10, QLatin1Char('0'));
        if (!writeFile(path, QByteArray())) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            std::exit(1);
        }
        paths.append(path);
    }
    return paths;
}

// Chooses all paths in the next file dialog, typed the way the dialog lists a
// multiple selection. The add is timed from the dialog's end: what the dialog
// itself does with 50 000 names is not the add command's cost.
class FilesAnswerer : public QObject
{
public:
    // The paths become one string of quoted names, "dir/file_00000.c" "dir/file_00001.c" and so
    // on. The filter sits on the application because the command creates its dialog itself, so
    // there is no dialog to attach to beforehand.
    explicit FilesAnswerer(const QStringList &paths)
    {
        for (const QString &path : paths)
            typed += QLatin1Char('"') + path + QLatin1String("\" ");
        qApp->installEventFilter(this);
    }
    // Restarted each time a file dialog is destroyed, which happens while the add command is still
    // running. Read it right after the command returns.
    QElapsedTimer sinceDialogGone;

protected:
    // Only watches: the base class's answer is returned, so the Show event still reaches the
    // dialog.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        if (dialog && event->type() == QEvent::Show) {
            connect(dialog, &QObject::destroyed, this, [this] { sinceDialogGone.start(); });
            // The zero timer puts the answer off until the event loop runs again, when the dialog
            // has finished showing. With the dialog as context, the call is dropped if the dialog
            // is destroyed first.
            QTimer::singleShot(0, dialog, [this, dialog] {
                auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                // A line edit holds 32767 characters by default.
                nameEdit->setMaxLength(std::numeric_limits<int>::max());
                // Unblocked, the dialog would select every typed name in its
                // view as the text changes, which takes minutes for 50 000.
                const QSignalBlocker quiet(nameEdit);
                nameEdit->setText(typed);
                // QFileDialog::accept is protected while QDialog's is public. The call is virtual,
                // so the cast still runs the file dialog's own accept, which reads the typed
                // names.
                static_cast<QDialog *>(dialog)->accept();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString typed;
};

// Puts the window back to one empty directory before each run, by dropping the project file on it
// as a user would. Both timed loops call it before they start their clock, so opening the project
// is not part of their figures.
void openProjectWithOneDirectory(MainWindow &window, const QString &file)
{
    // The previous run's files are not to be saved: no prompt.
    MainWindowTester::isModified(window) = false;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    // The event keeps only a pointer to the mime data, so mime has to outlive the drop.
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    MainWindowTester::drop(window, &drop);
    QTreeWidget *tree = MainWindowTester::sourceTree(window);
    // Files left from the previous run would make the next add work on a filled directory, and its
    // time would mean nothing.
    if (tree->topLevelItemCount() != 1 || tree->topLevelItem(0)->childCount() != 0) {
        std::fprintf(stderr, "the small project did not open\n");
        std::exit(1);
    }
    // The add command takes no directory argument, so the directory is made the current item
    // first.
    tree->setCurrentItem(tree->topLevelItem(0));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    defaultMessageHandler = qInstallMessageHandler(quietOffscreenWarnings);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QTemporaryDir temp;
    QDir(temp.path()).mkdir(QStringLiteral("src"));
    // The same list feeds the floor, the model and the window, so all three handle identical
    // strings.
    const QStringList paths = createSourceFiles(temp.filePath(QStringLiteral("src")));
    const QString projectFile = temp.filePath(QStringLiteral("small.json"));
    if (!writeFile(projectFile,
                   R"({"virtualDirs": {"drivers": {"name": "drivers", "files": []}}})")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(projectFile));
        return 1;
    }

    // The floor: hashing and storing each path once. The size check also proves that the paths are
    // all different.
    const Bench::Timing bare = Bench::measure(runs, [&] {
        QSet<QString> set;
        for (const QString &path : paths)
            set.insert(path);
        if (set.size() != fileCount)
            std::exit(1);
    });

    // Counts over all runs together. Each run signals once for the directory and once for each
    // file, so 7 runs give 7 x 50 001 = 350 007; a skipped or doubled signal shows up as another
    // total.
    int emissions = 0;
    const Bench::Timing model = Bench::measure(runs, [&] {
        ProjectConfig config;
        QObject::connect(&config, &ProjectConfig::configChanged, [&] { ++emissions; });
        config.addVirtualDir(dirKey);
        for (const QString &path : paths)
            config.addSourceFile(dirKey, path);
        // Compares the whole list, so a lost, doubled or reordered file ends the benchmark.
        if (config.getVirtualDirs().value(dirKey).files != paths)
            std::exit(1);
    });
    if (emissions != runs * (fileCount + 1)) {
        std::fprintf(stderr, "unexpected number of change signals: %d\n", emissions);
        return 1;
    }

    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    // Lives to the end of main, so one filter answers the file dialog of every run.
    FilesAnswerer answerer(paths);
    std::vector<double> windowMs;
    for (int i = 0; i < runs; ++i) {
        openProjectWithOneDirectory(window, projectFile);
        MainWindowTester::addSourceFile(window);
        // Covers the span from the dialog's destruction to the command's return.
        windowMs.push_back(double(answerer.sinceDialogGone.nsecsElapsed()) / 1e6);
    }
    // Sorted so that front() is the fastest run and the middle element the median.
    std::sort(windowMs.begin(), windowMs.end());

    // The add loop alone, without what the file dialog's return costs.
    QTreeWidget *tree = MainWindowTester::sourceTree(window);
    // Timed in the same window, but the paths are handed over directly and no file dialog is
    // involved.
    std::vector<double> loopMs;
    for (int i = 0; i < runs; ++i) {
        openProjectWithOneDirectory(window, projectFile);
        QElapsedTimer timer;
        timer.start();
        // The directory item is looked up after the project has been reopened, not kept from an
        // earlier run.
        MainWindowTester::addSourceFiles(window, tree->topLevelItem(0), paths);
        loopMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Checked after the time is stored, so counting is not measured.
        if (tree->topLevelItem(0)->childCount() != fileCount)
            std::exit(1);
    }
    std::sort(loopMs.begin(), loopMs.end());

    std::printf("%d files into one directory\n", fileCount);
    Bench::printRatio("model addSourceFile, fastest", model.minMs, "bare QSet inserts, fastest",
                      bare.minMs, 10.0);
    Bench::printRatio("model addSourceFile, median", model.medianMs, "bare QSet inserts, median",
                      bare.medianMs, 10.0);
    Bench::printRatio("window add loop, fastest", loopMs.front(), "bare QSet inserts, fastest",
                      bare.minMs, 10.0);
    Bench::printRatio("window add loop, median", loopMs[loopMs.size() / 2],
                      "bare QSet inserts, median", bare.medianMs, 10.0);
    // Set beside the loop's figures, these show what the rest of the command adds once the dialog
    // is gone.
    Bench::printRatio("window add command, fastest", windowMs.front(), "bare QSet inserts, fastest",
                      bare.minMs, 10.0);
    Bench::printRatio("window add command, median", windowMs[windowMs.size() / 2],
                      "bare QSet inserts, median", bare.medianMs, 10.0);
    // A missed goal does not change the exit code; only a failed step or check ends with 1.
    return 0;
}
