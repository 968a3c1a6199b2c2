// Imports a tree of 100 000 .c files in 2 000 folders through the window's
// own button and dialogs (offscreen) and sets the import, from the folder
// dialog's answer to the refreshed window with its question box's wait left
// out, against its floor: a bare recursive walk of the same tree that reads
// each source once, plus opening the imported project from its file by the
// open command.
#include "benchsupport.h"
#include "core/platform/sourcetreewalk.h"
#include "files.h"
#include "gui/mainwindow.h"
#include "mainwindowtester.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

using testsupport::MainWindowTester;

namespace {

constexpr int runs = 5;
constexpr int topFolders = 40;
constexpr int subfolders = 50; // 40 x 50 = 2 000 folders
constexpr int filesPerFolder = 50;
constexpr int sourceCount = topFolders * subfolders * filesPerFolder;

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform warns on every dialog about a feature it lacks.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        defaultMessageHandler(type, context, text);
}

// Each top folder also holds a header, so the import has include folders.
void writeTree(const QString &root)
{
    for (int top = 0; top < topFolders; ++top) {
        const QString topPath = root + QStringLiteral("/part_%1").arg(top, 2, 10, QLatin1Char('0'));
        bool ok = testsupport::placeFile(topPath + QStringLiteral("/part.h"), QByteArray());
        for (int sub = 0; sub < subfolders && ok; ++sub) {
            const QString folder =
                topPath + QStringLiteral("/module_%1/").arg(sub, 2, 10, QLatin1Char('0'));
            ok = QDir().mkpath(folder);
            for (int file = 0; file < filesPerFolder && ok; ++file)
                ok = testsupport::writeFile(
                    folder + QStringLiteral("unit_%1.c").arg(file, 3, 10, QLatin1Char('0')),
                    QByteArray());
        }
        if (!ok) {
            std::fprintf(stderr, "cannot write the tree under %s\n", qPrintable(root));
            std::exit(1);
        }
    }
}

// The least any import must read: every folder's entries once, by type, and
// every source's text once.
int bareWalk(int folder)
{
    DIR *dir = ::fdopendir(folder);
    if (!dir)
        return 0;
    int sources = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        if (entry->d_type == DT_DIR && entry->d_name[0] != '.') {
            const int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY);
            if (sub >= 0)
                sources += bareWalk(sub);
        } else if (entry->d_type == DT_REG && length > 2 &&
                   std::strcmp(entry->d_name + length - 2, ".c") == 0) {
            // The import reads each source's #include lines: its text once.
            const int file = ::openat(::dirfd(dir), entry->d_name, O_RDONLY);
            char buffer[4096];
            while (file >= 0 && ::read(file, buffer, sizeof buffer) > 0) {
            }
            if (file >= 0)
                ::close(file);
            ++sources;
        }
    }
    ::closedir(dir);
    return sources;
}

int bareWalk(const QString &root)
{
    return bareWalk(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY));
}

// Answers the command's file dialog with a path, and its question box with
// Yes. The command is timed from the moment the file dialog is gone; the
// time the question box stands on screen waiting for its answer is counted
// apart, so it can be left out.
class Answerer : public QObject
{
public:
    explicit Answerer(QString path) : path(std::move(path)) { qApp->installEventFilter(this); }

    QElapsedTimer sinceDialogGone;
    double boxWaitMs = 0;
    QString boxText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return QObject::eventFilter(watched, event);
        if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
            connect(dialog, &QObject::destroyed, this, [this] { sinceDialogGone.start(); });
            QTimer::singleShot(0, dialog, [this, dialog] {
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(path);
                else
                    dialog->selectFile(path);
                static_cast<QDialog *>(dialog)->accept();
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(watched)) {
            auto shown = std::make_shared<QElapsedTimer>();
            shown->start();
            boxText = box->text();
            connect(box, &QMessageBox::finished, this,
                    [this, shown] { boxWaitMs = double(shown->nsecsElapsed()) / 1e6; });
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Yes)->click(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString path;
};

QPushButton *buttonWithText(QWidget *window, const QString &text)
{
    if (QPushButton *button = MainWindowTester::button(*static_cast<MainWindow *>(window), text))
        return button;
    std::fprintf(stderr, "no button \"%s\"\n", qPrintable(text));
    std::exit(1);
}

int fileCount(MainWindow &window)
{
    const QTreeWidget *tree = MainWindowTester::sourceTree(window);
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        count += tree->topLevelItem(i)->childCount();
    return count;
}

// A window holding the (empty) project whose folder the dialogs start in.
std::unique_ptr<MainWindow> windowWith(const QString &project)
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    QCoreApplication::processEvents();
    if (!window->openProjectFile(project)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(project));
        std::exit(1);
    }
    return window;
}

// From the folder dialog's answer to the refreshed window, less the box's wait.
double importOnce(MainWindow &window, const QString &root)
{
    Answerer answerer(root);
    buttonWithText(&window, QStringLiteral("📂 导入文件夹"))->click();
    const double ms = double(answerer.sinceDialogGone.nsecsElapsed()) / 1e6 - answerer.boxWaitMs;
    if (fileCount(window) != sourceCount) {
        std::fprintf(stderr, "the import did not show the tree: %d files, box \"%s\"\n",
                     fileCount(window), qPrintable(answerer.boxText));
        std::exit(1);
    }
    return ms;
}

double openOnce(MainWindow &window, const QString &project)
{
    Answerer answerer(project);
    buttonWithText(&window, QStringLiteral("📂 打开工程"))->click();
    const double ms = double(answerer.sinceDialogGone.nsecsElapsed()) / 1e6;
    if (fileCount(window) != sourceCount) {
        std::fprintf(stderr, "the open command did not show the project\n");
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    defaultMessageHandler = qInstallMessageHandler(quietOffscreenWarnings);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("large"));
    writeTree(root);
    const QString empty =
        testsupport::writeJson(dir.filePath(QStringLiteral("empty.json")),
                               {{QStringLiteral("projectName"), QStringLiteral("large")}});
    const QString imported = dir.filePath(QStringLiteral("imported.json"));
    std::printf("%d .c files in %d folders\n", sourceCount, topFolders * subfolders);

    const Bench::Timing walk = Bench::measure(runs, [&] {
        if (bareWalk(root) != sourceCount)
            std::exit(1);
    });
    const Bench::Timing ownWalk = Bench::measure(runs, [&] {
        if (walkSourceTree(root).sourceCount() != sourceCount)
            std::exit(1);
    });

    std::vector<double> importMs;
    std::vector<double> syncMs;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<MainWindow> window = windowWith(empty);
        importMs.push_back(importOnce(*window, root));
        // Nothing changed on disk: the second import is the sync's own cost.
        syncMs.push_back(importOnce(*window, root));
        if (i == 0) {
            MainWindowTester::currentFilePath(*window) = imported;
            if (!MainWindowTester::saveProject(*window))
                return 1;
        }
    }

    std::vector<double> openMs;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<MainWindow> window = windowWith(empty);
        openMs.push_back(openOnce(*window, imported));
    }

    const Bench::Timing import = Bench::summarize(importMs);
    const Bench::Timing sync = Bench::summarize(syncMs);
    const Bench::Timing open = Bench::summarize(openMs);
    std::printf("the program's walk: fastest %.2f ms, median %.2f ms (bare walk %.2f / %.2f ms)\n",
                ownWalk.minMs, ownWalk.medianMs, walk.minMs, walk.medianMs);
    std::printf("opening the imported project: fastest %.2f ms, median %.2f ms\n", open.minMs,
                open.medianMs);
    Bench::printRatio("import, first run", import.firstMs, "walk + open, first runs",
                      walk.firstMs + open.firstMs, 1.5);
    Bench::printRatio("import, fastest", import.minMs, "walk + open, fastest",
                      walk.minMs + open.minMs, 1.5);
    Bench::printRatio("import, median", import.medianMs, "walk + open, median",
                      walk.medianMs + open.medianMs, 1.5);
    Bench::printRatio("import again, nothing new, median", sync.medianMs, "walk + open, median",
                      walk.medianMs + open.medianMs, 1.5);
    return import.medianMs <= 1.5 * (walk.medianMs + open.medianMs) ? 0 : 2;
}
