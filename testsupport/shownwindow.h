#pragma once

// The real window as the user meets it: shown and exposed before a test
// touches it, clicked where the user clicks, and its project opened through
// its own open command.

#include "gui/mainwindow.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "widgetviews.h"

#include <QPushButton>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QtGlobal>

namespace testsupport {

// Runs before the QApplication exists (QTEST_MAIN calls initMain first): a
// desktop's platform theme would replace Qt's own dialogs by native ones the
// tests cannot answer, and the dialogs' remembered state stays out of $HOME.
inline void prepareWindowTests()
{
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QStandardPaths::setTestModeEnabled(true);
}

// Every test that needs the window on screen holds one of these.
class ShownWindow : public MainWindow
{
public:
    ShownWindow()
    {
        show();
        exposed = QTest::qWaitForWindowExposed(this);
    }

    // False when the window did not appear in time; a test checks it first.
    bool isExposed() const { return exposed; }

    // Clicks the push button with this text, the test failing when there is
    // none; in the group with this title when several groups share the text.
    void click(const QString &text) { clickButton(MainWindowTester::button(*this, text)); }
    void clickIn(const QString &groupTitle, const QString &text)
    {
        clickButton(groupButton(*this, groupTitle, text));
    }

private:
    static void clickButton(QPushButton *button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    bool exposed = false;
};

// Opens the project file through the window's own open command, answering its
// file dialog; true when the window now holds that file.
inline bool openThroughDialog(MainWindow &window, const QString &path)
{
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    MainWindowTester::openProject(window);
    return dialogs.allAnswered() && dialogs.unexpected().isEmpty() &&
           MainWindowTester::currentFilePath(window) == path;
}

} // namespace testsupport
