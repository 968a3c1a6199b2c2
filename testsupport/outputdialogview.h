/*
 * Looks up the output dialogs directly under a window and gathers the last one's widgets into a
 * struct of plain pointers. The struct owns nothing, so a view holds only while its dialog lives.
 */
#pragma once

// A compile's output dialog as the user sees it: its outcome line, its text
// and its button, and the styles of its three outcomes.

#include "gui/buildoutputdialog.h"
#include "gui/mainwindow.h"

#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace testsupport {

struct OutputDialogView
{
    BuildOutputDialog *dialog = nullptr;
    QLabel *label = nullptr;
    QTextEdit *view = nullptr;
    QPushButton *button = nullptr;

    // Needs a non-null view. Text ending in a line break has an empty last block: "a\nb\n" gives
    // "", not "b".
    QString lastLine() const { return view->document()->lastBlock().text(); }
    QString text() const { return view->toPlainText(); }
};

inline QList<BuildOutputDialog *> outputDialogs(MainWindow &window)
{
    // The empty name matches every object name.
    return window.findChildren<BuildOutputDialog *>(QString(), Qt::FindDirectChildrenOnly);
}

inline OutputDialogView lastOutputDialog(MainWindow &window)
{
    OutputDialogView found;
    const auto dialogs = outputDialogs(window);
    // last() must not be called on an empty list; the caller gets null pointers and checks dialog
    // first.
    if (dialogs.isEmpty())
        return found;
    found.dialog = dialogs.last();
    // findChild searches all depths and gives null when nothing matches.
    found.label = found.dialog->findChild<QLabel *>();
    found.view = found.dialog->findChild<QTextEdit *>();
    found.button = found.dialog->findChild<QPushButton *>();
    return found;
}

// A const at namespace scope has internal linkage, so several sources can include these
// definitions without clashing.
const QString successStyle = QStringLiteral("font-size: 18px; font-weight: bold; color: #4CAF50;");
const QString failureStyle = QStringLiteral("font-size: 18px; font-weight: bold; color: #f44336;");
const QString runningStyle = QStringLiteral("font-size: 18px; font-weight: bold; color: #333;");

} // namespace testsupport
