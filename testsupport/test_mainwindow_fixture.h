#pragma once

// Small fixtures shared by the window tests: real files in a temporary
// directory and readable views of the window's lists and tree.

#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "testfiles.h"

#include <QByteArray>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QtGlobal>

namespace fixture {

// Runs before the QApplication exists (QTEST_MAIN calls initMain first): a
// desktop's platform theme would replace Qt's own dialogs by native ones the
// tests cannot answer, and the dialogs' remembered state stays out of $HOME.
inline void prepareWindowTests()
{
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QStandardPaths::setTestModeEnabled(true);
}

// The path, so that a fixture can be written where its path is needed; a
// fixture that cannot be written ends the test program.
inline QString writeFile(const QString &path, const QByteArray &content)
{
    if (!testfiles::writeFile(path, content))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

inline QString writeJson(const QString &path, const QJsonObject &object)
{
    return writeFile(path, QJsonDocument(object).toJson());
}

// Empty files under dir; returns their absolute paths in the order given.
inline QStringList touch(const QDir &dir, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << writeFile(dir.absoluteFilePath(name), QByteArray());
    return paths;
}

// A project file named name whose one directory "src" holds the sources.
inline QString writeSourceProject(const QString &path, const QString &name,
                                  const QStringList &sources)
{
    const QJsonObject src{{QStringLiteral("name"), QStringLiteral("src")},
                          {QStringLiteral("files"), QJsonArray::fromStringList(sources)}};
    return writeJson(path,
                     {{QStringLiteral("projectName"), name},
                      {QStringLiteral("virtualDirs"), QJsonObject{{QStringLiteral("src"), src}}}});
}

inline QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(testfiles::readFile(path)).object();
}

inline QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

inline QStringList topLevelTexts(const QTreeWidget *tree)
{
    QStringList result;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        result << tree->topLevelItem(i)->text(0);
    return result;
}

inline QStringList childTexts(const QTreeWidgetItem *item)
{
    QStringList result;
    for (int i = 0; i < item->childCount(); ++i)
        result << item->child(i)->text(0);
    return result;
}

inline QTreeWidgetItem *topLevel(const QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// The button with this text inside the group with this title, or nullptr:
// several groups share the texts "➕ 添加" and "➖ 移除".
inline QPushButton *groupButton(QWidget &window, const QString &groupTitle, const QString &text)
{
    const auto groups = window.findChildren<QGroupBox *>();
    for (QGroupBox *group : groups) {
        if (group->title() != groupTitle)
            continue;
        const auto buttons = group->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            if (button->text() == text)
                return button;
        }
    }
    return nullptr;
}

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

} // namespace fixture
