// Opens a 100 000-file project in the real window (offscreen), by the open
// command and by a drop, and sets each against the floor: parsing the file
// plus filling a shown tree with the same items in bulk. Also reports the
// peak resident memory with the project open.
#include "benchsupport.h"
#include "core/model/projectconfig.h"
#include "files.h"
#include "gui/mainwindow.h"
#include "mainwindowtester.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>

using namespace testsupport;

namespace {

constexpr int runs = 9;

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform warns on every dialog about a feature it lacks.
void quietOffscreenWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        defaultMessageHandler(type, context, text);
}

// Answers the program's own file dialog with the project file. The open is
// timed from the moment the dialog is gone (its teardown is the dialog's,
// not the open's) to the return of the command.
class DialogAnswerer : public QObject
{
public:
    explicit DialogAnswerer(QString file) : file(std::move(file))
    {
        qApp->installEventFilter(this);
    }
    QElapsedTimer sinceDialogGone;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QFileDialog *>(watched)) {
                connect(dialog, &QObject::destroyed, this, [this] { sinceDialogGone.start(); });
                QTimer::singleShot(0, dialog, [this, dialog] {
                    dialog->selectFile(file);
                    static_cast<QDialog *>(dialog)->accept();
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString file;
};

QPushButton *buttonWithText(QWidget *window, const QString &text)
{
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    std::fprintf(stderr, "no button \"%s\"\n", qPrintable(text));
    std::exit(1);
}

void dropFile(MainWindow &window, const QString &file)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    window.statusBar()->clearMessage();
    MainWindowTester::drop(window, &drop);
    if (!window.statusBar()->currentMessage().endsWith(file)) {
        std::fprintf(stderr, "the drop did not open the project\n");
        std::exit(1);
    }
}

// The least any open must do: parse the file and put the same items into a
// shown tree, built bottom-up so the view learns of them once.
void floorOpen(const QString &file, QTreeWidget *tree)
{
    const QJsonObject dirs = QJsonDocument::fromJson(readFile(file))
                                 .object()
                                 .value(QStringLiteral("virtualDirs"))
                                 .toObject();
    QList<QTreeWidgetItem *> tops;
    tops.reserve(dirs.size());
    for (auto it = dirs.constBegin(); it != dirs.constEnd(); ++it) {
        auto *top = new QTreeWidgetItem(QStringList(it.key()));
        const QJsonArray files = it.value().toObject().value(QStringLiteral("files")).toArray();
        QList<QTreeWidgetItem *> children;
        children.reserve(files.size());
        for (const QJsonValue &path : files)
            children.append(new QTreeWidgetItem(QStringList(path.toString())));
        top->addChildren(children);
        tops.append(top);
    }
    tree->addTopLevelItems(tops);
}

int itemCount(const QTreeWidget *tree)
{
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        count += 1 + tree->topLevelItem(i)->childCount();
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    defaultMessageHandler = qInstallMessageHandler(quietOffscreenWarnings);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const bool memoryOnly = app.arguments().contains(QStringLiteral("--memory"));

    QTemporaryDir dir;
    // The open dialog starts in the working directory; keep it small.
    QDir::setCurrent(dir.path());
    const QString file = dir.filePath(QStringLiteral("large.json"));
    const qint64 size = Bench::writeLargeProject(file);
    const int expectedItems = Bench::largeDirCount * (Bench::largeFilesPerDir + 1);

    MainWindow window;
    window.show();
    QCoreApplication::processEvents();
    QTreeWidget *sourceTree = MainWindowTester::sourceTree(window);

    if (memoryOnly) {
        const double before = Bench::peakResidentMb();
        dropFile(window, file);
        QCoreApplication::processEvents();
        if (itemCount(sourceTree) != expectedItems) {
            std::fprintf(stderr, "the project did not open\n");
            return 1;
        }
        std::printf("project file %.1f MB (%d files); peak resident %.1f MB with it open "
                    "(%.1f MB before opening; goal < 150 MB)\n",
                    double(size) / 1e6, Bench::largeDirCount * Bench::largeFilesPerDir,
                    Bench::peakResidentMb(), before);
        return 0;
    }

    std::printf("project file %.1f MB, %d directories x %d files\n", double(size) / 1e6,
                Bench::largeDirCount, Bench::largeFilesPerDir);

    QTreeWidget floorTree;
    floorTree.show();
    QCoreApplication::processEvents();
    const Bench::Timing floor = Bench::measure(
        runs, [&] { floorOpen(file, &floorTree); },
        [&] { qDeleteAll(floorTree.invisibleRootItem()->takeChildren()); });

    DialogAnswerer answerer(file);
    QPushButton *openButton = buttonWithText(&window, QStringLiteral("📂 打开工程"));
    double firstOpenMs = 0;
    std::vector<double> reopenMs;
    for (int i = 0; i <= runs; ++i) {
        openButton->click();
        const double ms = double(answerer.sinceDialogGone.nsecsElapsed()) / 1e6;
        if (itemCount(sourceTree) != expectedItems) {
            std::fprintf(stderr, "the open command did not show the project\n");
            return 1;
        }
        if (i == 0)
            firstOpenMs = ms;
        else
            reopenMs.push_back(ms);
    }
    std::sort(reopenMs.begin(), reopenMs.end());

    const Bench::Timing drop = Bench::measure(runs, [&] { dropFile(window, file); });
    if (itemCount(sourceTree) != expectedItems) {
        std::fprintf(stderr, "the drop did not show the project\n");
        return 1;
    }
    // Expanding may leave the layout of the 100 000 rows to the first paint,
    // so both sides are also timed to the tree's first painted frame.
    const Bench::Timing dropPainted = Bench::measure(runs, [&] {
        dropFile(window, file);
        sourceTree->viewport()->grab();
    });
    const Bench::Timing floorPainted = Bench::measure(
        runs,
        [&] {
            floorOpen(file, &floorTree);
            floorTree.viewport()->grab();
        },
        [&] { qDeleteAll(floorTree.invisibleRootItem()->takeChildren()); });

    const double reopenMin = reopenMs.front();
    const double reopenMedian = reopenMs[reopenMs.size() / 2];
    Bench::printRatio("open, cold, into an empty window", firstOpenMs, "floor, cold run",
                      floor.firstMs, 2.0);
    Bench::printRatio("reopen, fastest run", reopenMin, "floor, fastest run", floor.minMs, 2.0);
    Bench::printRatio("reopen, median", reopenMedian, "floor, median", floor.medianMs, 2.0);
    Bench::printRatio("drop reopen, fastest", drop.minMs, "floor, fastest run", floor.minMs, 2.0);
    Bench::printRatio("drop reopen, median", drop.medianMs, "floor, median", floor.medianMs, 2.0);
    Bench::printRatio("drop reopen to paint, fastest", dropPainted.minMs, "floor to paint, fastest",
                      floorPainted.minMs, 2.0);
    Bench::printRatio("drop reopen to paint, median", dropPainted.medianMs,
                      "floor to paint, median", floorPainted.medianMs, 2.0);
    return 0;
}
