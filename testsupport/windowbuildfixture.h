#pragma once

// What every test of the window's build commands starts from: a project
// folder, stand-in tools, the shown window with its modal dialogs answered,
// and the status messages it showed. A test class derives from it beside
// QObject and calls setUp() from init() and tearDown() from cleanup().

#include "modaldialogs.h"
#include "outputdialogview.h"
#include "shownwindow.h"
#include "standintools.h"
#include "whilerunning.h"

#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

struct WindowBuildFixture
{
    std::unique_ptr<QTemporaryDir> project;
    std::unique_ptr<StandInTools> tools;
    std::unique_ptr<ModalDialogs> dialogs;
    std::unique_ptr<ShownWindow> window;
    QStringList statusMessages;

    // projectTemplate as QTemporaryDir takes it; empty for the default.
    // False when a folder could not be made or the window did not appear.
    bool setUp(const QString &projectTemplate = QString())
    {
        project = projectTemplate.isEmpty() ? std::make_unique<QTemporaryDir>()
                                            : std::make_unique<QTemporaryDir>(projectTemplate);
        tools = std::make_unique<StandInTools>();
        dialogs = std::make_unique<ModalDialogs>();
        window = std::make_unique<ShownWindow>();
        statusMessages.clear();
        QStringList *messages = &statusMessages;
        QObject::connect(window->statusBar(), &QStatusBar::messageChanged, window.get(),
                         [messages](const QString &message) {
                             if (!message.isEmpty())
                                 messages->append(message);
                         });
        return project->isValid() && tools->isValid() && window->isExposed();
    }

    // A stand-in tool called name; the test fails when it cannot be written.
    void tool(const char *name, const QByteArray &body) const
    {
        QVERIFY2(tools->write(QLatin1String(name), body), name);
    }

    // What a dialog showed that the test did not expect, or "" when none
    // did; then everything goes, and PATH is as before.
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
        return unexpected;
    }
};

} // namespace testsupport
