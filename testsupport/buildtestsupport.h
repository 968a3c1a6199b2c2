#pragma once

// What the build-command tests share: whether what the tools started has
// ended, the pieces of a compile's output dialog, and actions run while a
// command is still running. The stand-in tools come from testfiles.h.

#include "gui/buildoutputdialog.h"
#include "coretestsupport.h"
#include "gui/mainwindow.h"
#include "modaldialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

#include <csignal>
#include <sys/types.h>

// Shell lines that wait, for 20 s at most, until the file at path exists.
inline QByteArray waitForFileScript(const QString &path)
{
    return "i=0; while [ ! -e '" + QFile::encodeName(path) +
           "' ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n";
}

// Whether a process has ended: gone, or dead and waiting only for init to
// collect it, as an orphaned grandchild of a tool may for a while.
inline bool processHasEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const QByteArray stat = testfiles::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int afterName = stat.lastIndexOf(')');
    return afterName > 0 && stat.mid(afterName + 2, 1) == "Z";
}

// The pieces of one compile's output dialog, as the user sees them.
struct OutputDialogView
{
    BuildOutputDialog *dialog = nullptr;
    QLabel *label = nullptr;
    QTextEdit *view = nullptr;
    QPushButton *button = nullptr;

    QString lastLine() const { return view->document()->lastBlock().text(); }
    QString text() const { return view->toPlainText(); }
};

inline QList<BuildOutputDialog *> outputDialogs(MainWindow &window)
{
    return window.findChildren<BuildOutputDialog *>(QString(), Qt::FindDirectChildrenOnly);
}

inline OutputDialogView lastOutputDialog(MainWindow &window)
{
    OutputDialogView found;
    const auto dialogs = outputDialogs(window);
    if (dialogs.isEmpty())
        return found;
    found.dialog = dialogs.last();
    found.label = found.dialog->findChild<QLabel *>();
    found.view = found.dialog->findChild<QTextEdit *>();
    found.button = found.dialog->findChild<QPushButton *>();
    return found;
}

const QString successStyle = QStringLiteral("font-size: 18px; font-weight: bold; color: #4CAF50;");
const QString failureStyle = QStringLiteral("font-size: 18px; font-weight: bold; color: #f44336;");
const QString runningStyle = QStringLiteral("font-size: 18px; font-weight: bold; color: #333;");

// Calls step from the event loop every 20 ms, while a command that blocks its
// caller runs, until step returns true; gives up after timeoutMs so that a
// command that never reaches the awaited state fails its test, not hangs it.
inline void whileRunning(std::function<bool()> step, int timeoutMs = 20000)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, clock, timeoutMs] {
        if (step() || clock->elapsed() > timeoutMs)
            timer->deleteLater();
    });
    timer->start(20);
}

// What every test of the window's build commands starts from: a project
// folder, a folder for stand-in tools, the shown window with its modal dialogs
// answered, and the status messages it showed. A test class derives from it
// beside QObject and calls setUp() from init() and tearDown() from cleanup().
struct WindowBuildFixture
{
    QByteArray savedPath;
    std::unique_ptr<QTemporaryDir> project;
    std::unique_ptr<QTemporaryDir> tools;
    std::unique_ptr<ModalDialogs> dialogs;
    std::unique_ptr<MainWindow> window;
    QStringList statusMessages;

    // projectTemplate as QTemporaryDir takes it; empty for the default.
    // False when a folder could not be made.
    bool setUp(const QString &projectTemplate = QString())
    {
        savedPath = qgetenv("PATH");
        project = projectTemplate.isEmpty() ? std::make_unique<QTemporaryDir>()
                                            : std::make_unique<QTemporaryDir>(projectTemplate);
        tools = std::make_unique<QTemporaryDir>();
        dialogs = std::make_unique<ModalDialogs>();
        window = std::make_unique<MainWindow>();
        window->show();
        statusMessages.clear();
        QStringList *messages = &statusMessages;
        QObject::connect(window->statusBar(), &QStatusBar::messageChanged, window.get(),
                         [messages](const QString &message) {
                             if (!message.isEmpty())
                                 messages->append(message);
                         });
        return project->isValid() && tools->isValid();
    }

    // PATH finds the stand-in tools and, after them, the shell's utilities.
    void useStandInToolsAndTheShell() const
    {
        qputenv("PATH", QFile::encodeName(tools->path()) + ":/usr/bin:/bin");
    }

    // What a dialog showed that the test did not expect, or "" when none
    // did; then everything goes and PATH is as before.
    QString tearDown()
    {
        QString unexpected;
        if (dialogs && !dialogs->unexpected().isEmpty())
            unexpected = QStringLiteral("unexpected dialog: ") +
                         dialogs->unexpected().value(0).title + QLatin1Char(' ') +
                         dialogs->unexpected().value(0).text;
        window.reset();
        dialogs.reset();
        project.reset();
        tools.reset();
        qputenv("PATH", savedPath);
        return unexpected;
    }
};
