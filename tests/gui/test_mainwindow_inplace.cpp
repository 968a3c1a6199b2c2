// Rows edited where they stand: the five lists and the names of the virtual
// directories, opened by a double click or F2 on the shown window and typed
// into the real editor; include directories and libraries moved with
// Alt+Up and Alt+Down. Every edit goes through the model and reaches the file.
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "shownwindow.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

using T = MainWindowTester;

namespace {

enum class Trigger
{
    F2,
    DoubleClick
};

// The lists by their key in the project file.
struct ListView
{
    const char *key;
    QListWidget *(*widget)(MainWindow &);
    QStringList (ProjectConfig::*entries)() const;
};

const ListView listViews[] = {
    {"includeDirs", &T::includeDirList, &ProjectConfig::getIncludeDirs},
    {"libraries", &T::libraryList, &ProjectConfig::getLibraries},
    {"packages", &T::packageList, &ProjectConfig::getPackages},
    {"defines", &T::defineList, &ProjectConfig::getDefines},
    {"compilerOptions", &T::compilerOptionList, &ProjectConfig::getCompilerOptions},
};

const ListView &listView(const QString &key)
{
    for (const ListView &view : listViews) {
        if (key == QLatin1String(view.key))
            return view;
    }
    qFatal("no list %s", qPrintable(key));
}

// The editor the view has open, if any; one that closed is on its way out.
QLineEdit *openEditor(QAbstractItemView *view)
{
    const auto editors = view->viewport()->findChildren<QLineEdit *>();
    for (QLineEdit *editor : editors) {
        if (editor->isVisible())
            return editor;
    }
    return nullptr;
}

// Opens the row's editor as the user does, replaces its text and presses
// Enter; false when no editor opened.
bool editRow(QAbstractItemView *view, const QModelIndex &row, Trigger trigger, const QString &text)
{
    view->setCurrentIndex(row);
    // The panes scroll on a small screen: the user scrolls to the row first.
    for (QWidget *parent = view->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(parent)) {
            area->ensureWidgetVisible(view);
            QCoreApplication::processEvents();
        }
    }
    if (trigger == Trigger::F2)
        QTest::keyClick(view, Qt::Key_F2);
    else // through the window system, which makes the second press a double click
        QTest::mouseDClick(view->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           view->viewport()->mapTo(view->window(), view->visualRect(row).center()));
    QLineEdit *editor = openEditor(view);
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call, then the editor goes.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !openEditor(view);
}

// Keys reach a view's own shortcuts only while its window is active and the
// view has the focus.
bool focus(QWidget &window, QWidget *view)
{
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    view->setFocus();
    return view->hasFocus();
}

QModelIndex rowOf(QTreeWidget *tree, QTreeWidgetItem *topLevelItem)
{
    return tree->model()->index(tree->indexOfTopLevelItem(topLevelItem), 0);
}

} // namespace

Q_DECLARE_METATYPE(Trigger)

class TestMainWindowInPlace : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareWindowTests(); }

private slots:
    void editListEntry_data();
    void editListEntry();
    void moveEntry_data();
    void moveEntry();
    void renameDirectory_data();
    void renameDirectory();
    void fileRowOpensNoEditor_data();
    void fileRowOpensNoEditor();
};

// Row 1 of a list loaded as [first, second] is edited.
void TestMainWindowInPlace::editListEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("refusal"); // what the status bar says of a refused edit
    const QString longEntry = QStringLiteral("-D") + QString(40000, QLatin1Char('x'));
    for (const ListView &view : listViews) {
        const QString key = QLatin1String(view.key);
        // clang-format off
        QTest::addRow("%s, F2", view.key) << key << Trigger::F2 << QStringLiteral("/opt/new value") << true << QString();
        QTest::addRow("%s, double click", view.key) << key << Trigger::DoubleClick << QStringLiteral(" 值 ") << true << QString();
        QTest::addRow("%s, held value refused", view.key) << key << Trigger::F2 << QStringLiteral("/first") << false << QStringLiteral("❌ 未修改：列表中已有：/first");
        QTest::addRow("%s, empty refused", view.key) << key << Trigger::DoubleClick << QString() << false << QStringLiteral("❌ 未修改：条目不能为空");
        // clang-format on
    }
    QTest::newRow("an entry longer than a line edit's default")
        << QStringLiteral("compilerOptions") << Trigger::F2 << longEntry << true << QString();
}

void TestMainWindowInPlace::editListEntry()
{
    QFETCH(QString, list);
    QFETCH(Trigger, trigger);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(QString, refusal);
    const ListView &view = listView(list);
    QTemporaryDir dir;
    const QString path =
        writeJson(dir.filePath(QStringLiteral("p.json")),
                  {{list, QJsonArray{QStringLiteral("/first"), QStringLiteral("/second")}}});
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, path));
    QListWidget *widget = view.widget(w);
    QSignalSpy changes(T::config(w), &ProjectConfig::configChanged);

    QVERIFY(editRow(widget, widget->model()->index(1, 0), trigger, typed));

    const QStringList expected{QStringLiteral("/first"), taken ? typed : QStringLiteral("/second")};
    QCOMPARE((T::config(w)->*view.entries)(), expected);
    QCOMPARE(texts(widget), expected);
    QCOMPARE(changes.count(), taken ? 1 : 0);
    QCOMPARE(T::isModified(w), taken);
    if (!taken)
        QCOMPARE(T::statusText(w), refusal);
    QVERIFY(T::saveProject(w));
    QCOMPARE(readJson(path).value(list).toArray(), QJsonArray::fromStringList(expected));
}

void TestMainWindowInPlace::moveEntry_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("currentAfter");
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // clang-format off
    for (const char *list : {"includeDirs", "libraries"}) {
        QTest::addRow("%s, up", list) << list << int(Qt::Key_Up) << 1 << QStringList{"b", "a", "c"} << 0;
        QTest::addRow("%s, down", list) << list << int(Qt::Key_Down) << 1 << QStringList{"a", "c", "b"} << 2;
        QTest::addRow("%s, up from the top", list) << list << int(Qt::Key_Up) << 0 << abc << 0;
        QTest::addRow("%s, down from the bottom", list) << list << int(Qt::Key_Down) << 2 << abc << 2;
    }
    // Defines and options are not moved: the key only moves the current row,
    // as the arrow alone does.
    QTest::newRow("defines stay") << "defines" << int(Qt::Key_Up) << 1 << abc << 0;
    QTest::newRow("options stay") << "compilerOptions" << int(Qt::Key_Down) << 1 << abc << 2;
    QTest::newRow("packages stay") << "packages" << int(Qt::Key_Up) << 2 << abc << 1;
    // clang-format on
}

void TestMainWindowInPlace::moveEntry()
{
    QFETCH(QString, list);
    QFETCH(int, key);
    QFETCH(int, current);
    QFETCH(QStringList, after);
    QFETCH(int, currentAfter);
    const ListView &view = listView(list);
    // Absolute, so that an include directory stays as written.
    const auto rooted = [](QStringList entries) {
        for (QString &entry : entries)
            entry.prepend(QLatin1Char('/'));
        return entries;
    };
    after = rooted(after);
    QTemporaryDir dir;
    const QString path = writeJson(
        dir.filePath(QStringLiteral("p.json")),
        {{list, QJsonArray{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}}});
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, path));
    QListWidget *widget = view.widget(w);
    QVERIFY(focus(w, widget));
    widget->setCurrentRow(current);

    QTest::keyClick(widget, Qt::Key(key), Qt::AltModifier);

    QCOMPARE((T::config(w)->*view.entries)(), after);
    QCOMPARE(texts(widget), after);
    QCOMPARE(widget->currentRow(), currentAfter);
    const bool moved =
        after != rooted({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QCOMPARE(T::isModified(w), moved);
    QVERIFY(T::saveProject(w));
    QCOMPARE(readJson(path).value(list).toArray(), QJsonArray::fromStringList(after));
}

// The directories "lib" and "src" (key and name "src"); the row of src, or
// of its first file, is edited.
void TestMainWindowInPlace::renameDirectory_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("refusal");
    // clang-format off
    QTest::newRow("F2") << Trigger::F2 << QStringLiteral("app") << true << QString();
    QTest::newRow("double click, Chinese with a space") << Trigger::DoubleClick << QStringLiteral("模块 1") << true << QString();
    QTest::newRow("other letter case") << Trigger::F2 << QStringLiteral("Src") << true << QString();
    QTest::newRow("held name refused") << Trigger::F2 << QStringLiteral("lib") << false << QStringLiteral("❌ 未修改：已有同名虚拟目录：lib");
    QTest::newRow("empty refused") << Trigger::DoubleClick << QString() << false << QStringLiteral("❌ 未修改：虚拟目录名不能为空");
    // clang-format on
}

void TestMainWindowInPlace::renameDirectory()
{
    QFETCH(Trigger, trigger);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QStringList srcFiles{QStringLiteral("/p/main.c"), QStringLiteral("/p/start.S")};
    const QString path = writeJson(
        dir.filePath(QStringLiteral("p.json")),
        dirsProject(
            {{QStringLiteral("lib"), dirEntry(QStringLiteral("lib"), {QStringLiteral("/p/l.c")})},
             {QStringLiteral("src"), dirEntry(QStringLiteral("src"), srcFiles)}}));
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, path));
    QTreeWidget *tree = T::sourceTree(w);
    QTreeWidgetItem *src = topLevel(tree, QStringLiteral("src"));
    QVERIFY(src);
    QSignalSpy changes(T::config(w), &ProjectConfig::configChanged);

    QVERIFY(editRow(tree, rowOf(tree, src), trigger, typed));

    const QString name = taken ? typed : QStringLiteral("src");
    QStringList keys{QStringLiteral("lib"), name};
    std::sort(keys.begin(), keys.end());
    QCOMPARE(T::config(w)->getVirtualDirs().keys(), keys);
    QCOMPARE(T::config(w)->getVirtualDirs().value(name).files, srcFiles);
    QCOMPARE(topLevelTexts(tree), (QStringList{QStringLiteral("lib"), name}));
    QCOMPARE(childTexts(src), srcFiles);
    QCOMPARE(changes.count(), taken ? 1 : 0);
    QCOMPARE(T::isModified(w), taken);
    if (!taken)
        QCOMPARE(T::statusText(w), refusal);

    // The row and the model name the same directory: files added to the row
    // join it.
    T::addSourceFiles(w, src, {QStringLiteral("/p/new.c")});
    QCOMPARE(T::config(w)->getVirtualDirs().value(name).files,
             srcFiles + QStringList{QStringLiteral("/p/new.c")});
    QVERIFY(T::saveProject(w));
    const QJsonObject saved = readJson(path).value(QStringLiteral("virtualDirs")).toObject();
    QCOMPARE(saved.value(name).toObject(),
             dirEntry(name, srcFiles + QStringList{QStringLiteral("/p/new.c")}));
}

// A file row names a file on disk: neither key opens an editor on it.
void TestMainWindowInPlace::fileRowOpensNoEditor_data()
{
    QTest::addColumn<Trigger>("trigger");
    QTest::newRow("F2") << Trigger::F2;
    QTest::newRow("double click") << Trigger::DoubleClick;
}

void TestMainWindowInPlace::fileRowOpensNoEditor()
{
    QFETCH(Trigger, trigger);
    QTemporaryDir dir;
    const QString path =
        writeJson(dir.filePath(QStringLiteral("p.json")),
                  dirsProject({{QStringLiteral("src"),
                                dirEntry(QStringLiteral("src"), {QStringLiteral("/p/a.c")})}}));
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, path));
    QTreeWidget *tree = T::sourceTree(w);
    QTreeWidgetItem *src = topLevel(tree, QStringLiteral("src"));
    src->setExpanded(true);
    QVERIFY(!editRow(tree, tree->model()->index(0, 0, rowOf(tree, src)), trigger,
                     QStringLiteral("/p/b.c")));
    QCOMPARE(childTexts(src), QStringList{QStringLiteral("/p/a.c")});
    QVERIFY(!T::isModified(w));
}

QTEST_MAIN(TestMainWindowInPlace)
#include "test_mainwindow_inplace.moc"
