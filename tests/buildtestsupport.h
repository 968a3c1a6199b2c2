#pragma once

// What the build-command tests share: whether what the tools started has
// ended, the pieces of a compile's output dialog, and actions run while a
// command is still running. The stand-in tools come from testfiles.h.

#include "buildoutputdialog.h"
#include "coretestsupport.h"
#include "mainwindow.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <functional>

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
