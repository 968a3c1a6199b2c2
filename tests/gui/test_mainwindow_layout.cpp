// The window as it starts: its widgets, the buttons' wiring, the fields'
// wiring to the model, the title and the generator's announcements.
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "shownwindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <utility>
using namespace testsupport;

using T = MainWindowTester;

namespace {

// Looks only at the layout's direct items. For a spacer or a nested layout widget() is null, and
// qobject_cast turns null or another widget type into null, so such items are skipped. In the main
// layout that leaves out the splitter: four items give three titles.
QStringList groupTitles(QLayout *layout)
{
    QStringList titles;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *group = qobject_cast<QGroupBox *>(layout->itemAt(i)->widget()))
            titles << group->title();
    }
    return titles;
}

// The texts of a row's widgets in layout order; a stretch shows as "|".
QStringList rowTexts(QLayout *row)
{
    // A label or button adds its text, and an edit adds its placeholder in brackets. An item of
    // another kind adds nothing, so the result can be shorter than the row. The project info row
    // thus reads as label, "[输入工程名称]", "|", label.
    QStringList texts;
    for (int i = 0; i < row->count(); ++i) {
        // Null for a stretch or a nested layout. The casts below accept null and give null, so a
        // stretch falls through to the spacerItem() branch.
        QWidget *w = row->itemAt(i)->widget();
        if (auto *button = qobject_cast<QPushButton *>(w))
            texts << button->text();
        else if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            texts << QStringLiteral("[") + edit->placeholderText() + QStringLiteral("]");
        else if (row->itemAt(i)->spacerItem())
            texts << QStringLiteral("|");
    }
    return texts;
}

// Keys reach a window's shortcuts only while it is the active window; a
// closed dialog does not hand the activation back on the offscreen platform.
bool activate(QWidget &window)
{
    // This only requests activation, and the window system grants it later. The wait runs the
    // event loop until the window is active or the default timeout passes; it then returns false,
    // which callers turn into a failure with QVERIFY.
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// Checks the main window from outside: what it shows when built, that buttons and keys reach their
// commands, that edits reach the model, and how results are announced. Each test function builds
// its own window, so none depends on what another left behind. Tests that need events from the
// window system use ShownWindow and wait for exposure, while those that only read state or call
// through the tester mostly use a plain MainWindow. Dialog answers are queued in ModalDialogs
// before the action that opens the dialog, and the test then compares what was seen.
class TestMainWindowLayout : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls a static initMain() before it creates the application object, so this is
    // the place for settings that must be there first. It stays out of the private slots, because
    // Qt Test runs those as test functions.
    static void initMain() { prepareWindowTests(); }

private slots:
    // Qt Test runs the private slots in the order of declaration. A slot whose name ends in _data
    // is not a test itself: it fills the table for the function of the same name, which then runs
    // once per row.
    void freshWindow();
    void groupsAndRows();
    void quickActionButtons_data();
    void quickActionButtons();
    void runButtonWithItsMenu();
    void buttonsReachTheirCommands_data();
    void buttonsReachTheirCommands();
    void slotTable();
    void splitterSharesExtraWidthEqually();
    void smallestWindowKeepsTextsAndRows();
    void shortcutsReachTheirCommands_data();
    void shortcutsReachTheirCommands();
    void saveKeyWritesTheCurrentFile();
    void generateKeyGenerates();
    void typingWritesTheModel_data();
    void typingWritesTheModel();
    void settingTheHeldValueChangesNothing();
    void clearedNameLeavesBareTitle();
    void generationSuccessIsAnnounced();
    void generationErrorIsShown();
    void timedStatusMessagesExpire();
};

void TestMainWindowLayout::freshWindow()
{
    MainWindow w;
    // 1400 × 900 where the screen's free area allows it, otherwise that area:
    // the offscreen screen is 800 × 600. The real program on a larger and a
    // smaller screen is the smoke test's.
    QCOMPARE(w.size(), QSize(1400, 900).boundedTo(w.screen()->availableGeometry().size()));
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick - Untitled"));
    // Qt's windowModified property and the window's own modified state are two separate values.
    // Both must start false, and the typing test below checks that both turn true.
    QVERIFY(!w.isWindowModified());
    QVERIFY(w.acceptDrops());
    QCOMPARE(T::statusText(w), QStringLiteral("就绪"));
    QVERIFY(!T::isModified(w));
    QVERIFY(T::currentFilePath(w).isEmpty());
    // Being children of the window, the model and the generator are deleted together with it.
    // Nothing else may delete them while the window still uses them.
    QCOMPARE(T::config(w)->parent(), &w);
    QCOMPARE(T::cmakeGenerator(w)->parent(), &w);

    // The fields start empty although the model holds its defaults.
    for (QLineEdit *edit : {T::projectNameEdit(w), T::compilerPathEdit(w), T::assemblerPathEdit(w),
                            T::linkerPathEdit(w)})
        QVERIFY(edit->text().isEmpty());
    // The defaults that settingTheHeldValueChangesNothing() relies on: it puts "Untitled" and
    // "gcc" into the empty fields and expects no change. A different default here needs a change
    // there too.
    QCOMPARE(T::config(w)->getProjectName(), QStringLiteral("Untitled"));
    QCOMPARE(T::config(w)->getCompilerPath(), QStringLiteral("gcc"));
    QCOMPARE(T::projectNameEdit(w)->placeholderText(), QStringLiteral("输入工程名称"));
    QCOMPARE(T::linkerPathEdit(w)->placeholderText(), QStringLiteral("/usr/bin/gcc"));
    // The linker field says what it does: the compiler links, with it.
    QVERIFY2(T::linkerPathEdit(w)->toolTip().contains(QStringLiteral("-fuse-ld=")),
             qPrintable(T::linkerPathEdit(w)->toolTip()));
    // The default compiler builds for this machine.
    QVERIFY2(T::targetLabel(w)->text().startsWith(QStringLiteral("目标：")) &&
                 T::targetLabel(w)->text().endsWith(QStringLiteral("（本机）")),
             qPrintable(T::targetLabel(w)->text()));
    QVERIFY(T::targetEdit(w)->text().isEmpty());
    QCOMPARE(T::compilerPathEdit(w)->toolTip(), QString());

    QTreeWidget *tree = T::sourceTree(w);
    QCOMPARE(tree->columnCount(), 1);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("📁 源文件 (虚拟目录)"));
    // Several tree rows can be selected at once, while the six lists below allow one row at a
    // time.
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(tree->topLevelItemCount(), 0);
    for (QListWidget *list : {T::includeDirList(w), T::libraryList(w), T::packageList(w),
                              T::defineList(w), T::compilerOptionList(w), T::linkOptionList(w)}) {
        QCOMPARE(list->count(), 0);
        QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    }
}

// Finds widgets by their position in the layouts, not by name. Inserting, removing or moving a
// group, a button or a stretch therefore fails here even when all of them still work, and the
// indexes must be changed along with the expected texts.
void TestMainWindowLayout::groupsAndRows()
{
    MainWindow w;
    QLayout *main = w.centralWidget()->layout();
    // Three group boxes and the splitter below them. The title check that follows fixes the order
    // of the groups. A failed QCOMPARE returns from the function, so the casts further down are
    // not reached when a group is missing.
    QCOMPARE(main->count(), 4);
    QCOMPARE(groupTitles(main),
             (QStringList{QStringLiteral("⚡ 快捷操作"), QStringLiteral("📁 工程基本信息"),
                          QStringLiteral("🔧 编译工具链")}));
    auto *info = qobject_cast<QGroupBox *>(main->itemAt(1)->widget());
    QCOMPARE(
        rowTexts(info->layout()),
        (QStringList{QStringLiteral("📁 工程名:"), QStringLiteral("[输入工程名称]"),
                     QStringLiteral("|"), QStringLiteral("📂 工程路径：同 JSON 配置文件所在目录")}));
    auto *tools = qobject_cast<QGroupBox *>(main->itemAt(2)->widget());
    const QString gcc = QStringLiteral("[/usr/bin/gcc]");
    const QString browse = QStringLiteral("浏览");
    // The compiler with the target it builds for, then the other two tools.
    QCOMPARE(rowTexts(tools->layout()->itemAt(0)->layout()),
             (QStringList{QStringLiteral("编译器:"), gcc, browse, T::targetLabel(w)->text(),
                          QStringLiteral("指定目标:"), QStringLiteral("[自动（由编译器决定）]")}));
    QCOMPARE(rowTexts(tools->layout()->itemAt(1)->layout()),
             (QStringList{QStringLiteral("汇编器:"), gcc, browse, QStringLiteral("链接器:"), gcc,
                          browse}));

    auto *splitter = qobject_cast<QSplitter *>(main->itemAt(3)->widget());
    QVERIFY(splitter);
    QCOMPARE(splitter->orientation(), Qt::Horizontal);
    QCOMPARE(splitter->count(), 2);
    // Each pane scrolls when the window is lower than its groups.
    QWidget *panes[2];
    for (int i = 0; i < 2; ++i) {
        auto *area = qobject_cast<QScrollArea *>(splitter->widget(i));
        QVERIFY(area);
        // With widgetResizable the inner widget follows the viewport's size, so the groups use the
        // pane's full width and scroll bars appear only when the viewport is smaller than the
        // content's minimum.
        QVERIFY(area->widgetResizable());
        panes[i] = area->widget();
    }
    QCOMPARE(groupTitles(panes[0]->layout()),
             (QStringList{QStringLiteral("📄 源文件 (.c) - 虚拟目录"),
                          QStringLiteral("📚 包含目录 (.h)")}));
    // The two titles carry U+FE0F after their first symbol.
    const QStringList right = groupTitles(panes[1]->layout());
    QCOMPARE(right, (QStringList{QStringLiteral("📦 库文件 (.a/.so/.lib)"),
                                 QStringLiteral("📦 系统包 (pkg-config)"),
                                 QString::fromUtf8("\xf0\x9f\x8f\xb7\xef\xb8\x8f 编译宏定义"),
                                 QString::fromUtf8("\xe2\x9a\x99\xef\xb8\x8f 自定义编译选项"),
                                 QStringLiteral("🔗 链接选项")}));
    // A default QMargins is zero on all four sides, so the left pane adds no border of its own
    // around its groups.
    QCOMPARE(panes[0]->layout()->contentsMargins(), QMargins());

    // Each list group: a button row ending in a stretch, then its view.
    auto *sources = qobject_cast<QGroupBox *>(panes[0]->layout()->itemAt(0)->widget());
    QLayout *sourcesLayout = sources->layout();
    QCOMPARE(
        rowTexts(sourcesLayout->itemAt(0)->layout()),
        (QStringList{QStringLiteral("➕ 目录"), QStringLiteral("➕ 文件"), QStringLiteral("➖ 移除"),
                     QStringLiteral("📂 导入文件夹"), QStringLiteral("|")}));
    QCOMPARE(sourcesLayout->itemAt(1)->widget(), T::sourceTree(w));
    // Each pair holds a group's position in the right pane and the view expected in it. Packages
    // at 1 and macros at 2 have the same row of add, remove and stretch, so one loop body serves
    // both.
    for (const auto &group :
         {std::make_pair(1, T::packageList(w)), std::make_pair(2, T::defineList(w))}) {
        auto *box = qobject_cast<QGroupBox *>(panes[1]->layout()->itemAt(group.first)->widget());
        QCOMPARE(
            rowTexts(box->layout()->itemAt(0)->layout()),
            (QStringList{QStringLiteral("➕ 添加"), QStringLiteral("➖ 移除"), QStringLiteral("|")}));
        QCOMPARE(box->layout()->itemAt(1)->widget(), group.second);
    }
    auto *libraries = qobject_cast<QGroupBox *>(panes[1]->layout()->itemAt(0)->widget());
    QLayout *libraryRow = libraries->layout()->itemAt(0)->layout();
    QCOMPARE(rowTexts(libraryRow),
             (QStringList{QStringLiteral("➕ 添加"), QStringLiteral("➕ 系统库"),
                          QStringLiteral("➖ 移除"), QStringLiteral("|")}));
    // Styled as its neighbour: Qt's default look.
    for (int i = 0; i < 3; ++i) {
        // Only items 0 to 2 are buttons; item 3 is the stretch, for which the cast would give
        // null. An empty style sheet and a minimum height of 0 are the widget defaults, unlike the
        // coloured quick actions with their 35 pixels.
        auto *button = qobject_cast<QPushButton *>(libraryRow->itemAt(i)->widget());
        QCOMPARE(button->styleSheet(), QString());
        QCOMPARE(button->minimumHeight(), 0);
    }
}

void TestMainWindowLayout::quickActionButtons_data()
{
    // The index of the button in the row's layout. The rows cover 0 to 6; position 7 is the run
    // button, which has its own test, and 8 is the stretch.
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("open") << 0 << QStringLiteral("📂 打开工程") << QStringLiteral("#2196F3")
                          << QString();
    QTest::newRow("new") << 1 << QStringLiteral("📄 新建工程") << QStringLiteral("#4CAF50")
                         << QString();
    QTest::newRow("save") << 2 << QStringLiteral("💾 保存工程 (Ctrl+S)") << QStringLiteral("#FF9800")
                          << QString();
    QTest::newRow("save as") << 3 << QStringLiteral("另存为") << QStringLiteral("#FF9800")
                             << QString();
    QTest::newRow("generate") << 4 << QStringLiteral("🔨 生成 CMake (Ctrl+G)")
                              << QStringLiteral("#9C27B0") << QString();
    // The texts stay; the tooltips name the keys.
    QTest::newRow("debug") << 5 << QStringLiteral("🐛 编译 Debug") << QStringLiteral("#00BCD4")
                           << QStringLiteral("编译 Debug 版本 (Ctrl+B)");
    QTest::newRow("release") << 6 << QStringLiteral("🚀 编译 Release") << QStringLiteral("#E91E63")
                             << QStringLiteral("编译 Release 版本 (Ctrl+Shift+B)");
}

void TestMainWindowLayout::quickActionButtons()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QFETCH(QString, toolTip);
    MainWindow w;
    auto *group = qobject_cast<QGroupBox *>(w.centralWidget()->layout()->itemAt(0)->widget());
    QLayout *row = group->layout();
    // Seven push buttons at 0 to 6, the run tool button at 7 and the stretch at 8. A new quick
    // action shifts these indexes, the ones in the table above and the 7 in
    // runButtonWithItsMenu().
    QCOMPARE(row->count(), 9);
    QVERIFY(row->itemAt(8)->spacerItem());
    auto *button = qobject_cast<QPushButton *>(row->itemAt(position)->widget());
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QCOMPARE(button->toolTip(), toolTip);
    QCOMPARE(button->minimumHeight(), 35);
    // The whole string is compared, spaces included. For the row "open" it must be exactly
    // "QPushButton { background: #2196F3; color: white; font-weight: bold; }".
    QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton { background: ") + colour +
                                       QStringLiteral("; color: white; font-weight: bold; }"));
    // The save and generate buttons in the row must be the very objects that the tester hands out,
    // not just buttons with the same text.
    if (position == 2)
        QCOMPARE(button, T::saveButton(w));
    if (position == 4)
        QCOMPARE(button, T::generateButton(w));
}

// One button beside the compiles: a click runs, its menu holds the settings
// and the terminal run; Ctrl+R runs from anywhere in the window.
void TestMainWindowLayout::runButtonWithItsMenu()
{
    MainWindow w;
    auto *group = qobject_cast<QGroupBox *>(w.centralWidget()->layout()->itemAt(0)->widget());
    // QToolButton does not derive from QPushButton. The cast must name the tool button type, and
    // this button is not counted when the smallest-window test collects all push buttons.
    auto *button = qobject_cast<QToolButton *>(group->layout()->itemAt(7)->widget());
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("▶ 运行"));
    QCOMPARE(button->minimumHeight(), 35);
    // In this mode the arrow is a separate part of the button: only the arrow opens the menu, and
    // a click on the rest triggers the button itself. With InstantPopup every click would open the
    // menu.
    QCOMPARE(button->popupMode(), QToolButton::MenuButtonPopup);
    QVERIFY(button->menu());
    QStringList actions;
    for (const QAction *action : button->menu()->actions())
        actions.append(action->text());
    QCOMPARE(actions, (QStringList{QStringLiteral("⚙️ 运行设置…"),
                                   QStringLiteral("🖥️ 在终端中运行")}));
    // Searches the actions attached to the window for the key without pressing it. shortcuts() is
    // asked instead of shortcut() so that the key also counts when it is not the first of an
    // action's keys.
    bool bound = false;
    for (const QAction *action : w.actions())
        bound = bound || action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_R));
    QVERIFY(bound);
}

// Clicking each button opens the dialog of its own command: the wiring is
// checked through what the user sees, and the dialog is cancelled.
void TestMainWindowLayout::buttonsReachTheirCommands_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("text");
    // Tells apart buttons with the same text. 0 takes the button found in the named group; a
    // higher number picks from all buttons of that text in the window, so 1 and 2 are the
    // assembler's and the linker's browse buttons.
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("dialogTitle");
    const QString actions = QStringLiteral("⚡ 快捷操作");
    const QString tools = QStringLiteral("🔧 编译工具链");
    const QString sources = QStringLiteral("📄 源文件 (.c) - 虚拟目录");
    const QString add = QStringLiteral("➕ 添加");
    const QString browse = QStringLiteral("浏览");
    const QString save = QStringLiteral("保存工程");
    // clang-format off
    QTest::newRow("open") << actions << QStringLiteral("📂 打开工程") << 0 << QStringLiteral("打开工程");
    // The window has no project file yet, so both save buttons, generate and the two compile
    // buttons all open the save dialog first. That is why five rows expect the same title.
    QTest::newRow("save") << actions << QStringLiteral("💾 保存工程 (Ctrl+S)") << 0 << save;
    QTest::newRow("save as") << actions << QStringLiteral("另存为") << 0 << save;
    QTest::newRow("generate") << actions << QStringLiteral("🔨 生成 CMake (Ctrl+G)") << 0 << save;
    QTest::newRow("debug") << actions << QStringLiteral("🐛 编译 Debug") << 0 << save;
    QTest::newRow("release") << actions << QStringLiteral("🚀 编译 Release") << 0 << save;
    QTest::newRow("compiler") << tools << browse << 0 << QStringLiteral("选择编译器");
    QTest::newRow("assembler") << tools << browse << 1 << QStringLiteral("选择汇编器");
    QTest::newRow("linker") << tools << browse << 2 << QStringLiteral("选择链接器");
    QTest::newRow("dir") << sources << QStringLiteral("➕ 目录") << 0 << QStringLiteral("添加虚拟目录");
    // The tree of a new window has no directory to hold a file, so this button brings up a box
    // titled "警告" and no file dialog.
    QTest::newRow("file") << sources << QStringLiteral("➕ 文件") << 0 << QStringLiteral("警告");
    QTest::newRow("import") << sources << QStringLiteral("📂 导入文件夹") << 0 << QStringLiteral("选择要导入的文件夹");
    QTest::newRow("include") << QStringLiteral("📚 包含目录 (.h)") << add << 0 << QStringLiteral("选择包含目录");
    QTest::newRow("library") << QStringLiteral("📦 库文件 (.a/.so/.lib)") << add << 0 << QStringLiteral("选择库文件");
    QTest::newRow("system library") << QStringLiteral("📦 库文件 (.a/.so/.lib)") << QStringLiteral("➕ 系统库") << 0 << QStringLiteral("添加系统库");
    QTest::newRow("package") << QStringLiteral("📦 系统包 (pkg-config)") << add << 0 << QStringLiteral("添加系统包");
    QTest::newRow("define") << QStringLiteral("🏷️ 编译宏定义") << add << 0 << QStringLiteral("添加编译宏");
    QTest::newRow("option") << QStringLiteral("⚙️ 自定义编译选项") << add << 0 << QStringLiteral("添加编译选项");
    // clang-format on
}

void TestMainWindowLayout::buttonsReachTheirCommands()
{
    QFETCH(QString, group);
    QFETCH(QString, text);
    QFETCH(int, occurrence);
    QFETCH(QString, dialogTitle);
    ShownWindow w;
    QVERIFY(w.isExposed());
    QPushButton *button = groupButton(w, group, text);
    QVERIFY(button);
    // value() gives a null pointer when the index is out of range, where at() would assert. The
    // second QVERIFY(button) then reports a missing button instead of letting the click use a null
    // pointer.
    if (occurrence > 0) // the three "浏览" of one row, left to right
        button = T::buttons(w, text).value(occurrence);
    QVERIFY(button);
    ModalDialogs dialogs;
    // The answer must be queued before the click. A dialog run with exec() inside the click's
    // handler keeps mouseClick() from returning until it is closed, so code after the click would
    // come too late to answer it.
    dialogs.cancel();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(dialogs.allAnswered());
    // Exactly one dialog: cancelling it must end the command. A generate or compile that went on
    // after a cancelled save and showed something more would fail here or at the unexpected()
    // check.
    QCOMPARE(dialogs.seen().size(), 1);
    QCOMPARE(dialogs.last().title, dialogTitle);
    QCOMPARE(dialogs.last().parent, &w);
    QVERIFY(dialogs.unexpected().isEmpty());
}

// Pins the complete set of signals and slots that the window class itself declares. Adding,
// renaming, removing or reordering a slot, or changing its access, must be repeated in the
// expected list.
void TestMainWindowLayout::slotTable()
{
    MainWindow w;
    const QMetaObject *meta = w.metaObject();
    QStringList names;
    QStringList signalNames;
    // Starting at methodOffset() leaves out what is inherited from the Qt base classes. An
    // invokable method that is not a slot is not skipped: it fails the type check below.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal) {
            signalNames << QString::fromLatin1(method.methodSignature());
            continue;
        }
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Private);
        names << QString::fromLatin1(method.methodSignature());
    }
    // The one signal: the program may end once a running build has stopped.
    QCOMPARE(signalNames, QStringList{QStringLiteral("readyToQuit()")});
    // moc lists slots in the order of their declaration, and the comparison depends on that order.
    // Signatures are in normalized form, so a parameter declared as const QString & reads as
    // QString here.
    const QStringList expected =
        QString::fromLatin1("newProject() openProject() saveProject() saveProjectAs() "
                            "generateCMake() compileDebug() compileRelease() "
                            "compileProject(QString) runProgram() runInTerminal() "
                            "editRunSettings() onProjectNameChanged(QString) "
                            "onCompilerPathChanged() onAssemblerPathChanged() "
                            "onLinkerPathChanged() onTargetChanged() addVirtualDir() addSourceFile() "
                            "removeSourceFile() importSourceFolder() "
                            "browseCompilerPath() browseAssemblerPath() browseLinkerPath()")
            .split(QLatin1Char(' '));
    QCOMPARE(names, expected);
    // The total equals the inherited count, so the class declares no property of its own.
    QCOMPARE(meta->propertyCount(), meta->propertyOffset());
}

void TestMainWindowLayout::splitterSharesExtraWidthEqually()
{
    ShownWindow w;
    QVERIFY(w.isExposed());
    auto *splitter = w.findChild<QSplitter *>();
    const QList<int> before = splitter->sizes();
    w.resize(2000, 900);
    // The new sizes arrive with the resize and layout events, so the test waits until they differ
    // from the old ones before it measures.
    QTRY_VERIFY(splitter->sizes() != before);
    const QList<int> after = splitter->sizes();
    // With equal stretch each pane gets half of the extra width: going from 800 to 2000 pixels
    // adds 1200, so 600 each. An odd number of pixels cannot be halved, hence the tolerance of 1,
    // and the lower bound of 200 rules out two panes that hardly grew at all.
    const int leftGain = after.at(0) - before.at(0);
    const int rightGain = after.at(1) - before.at(1);
    QVERIFY2(leftGain > 200 && qAbs(leftGain - rightGain) <= 1,
             qPrintable(QStringLiteral("gains %1 / %2").arg(leftGain).arg(rightGain)));
    // Handle 1 is the one between the two panes. Handle 0 belongs to the first pane's outer edge
    // and is always hidden in Qt.
    QVERIFY(splitter->handle(1)->isEnabled());
}

// Shrunk as far as it goes, the window still shows every button's whole text
// and at least three rows of each list, also with a long entry whose
// horizontal scroll bar takes room.
void TestMainWindowLayout::smallestWindowKeepsTextsAndRows()
{
    MainWindow w;
    // 34 characters of path, 80 of filler and 2 for the suffix make 116, long enough to need
    // sideways scrolling in a list of the smallest window.
    const QString longEntry = QStringLiteral("/opt/toolchains/arm-none-eabi/lib/") +
                              QString(80, QLatin1Char('x')) + QStringLiteral(".a");
    QList<QAbstractItemView *> views;
    for (QListWidget *list : {T::includeDirList(w), T::libraryList(w), T::packageList(w),
                              T::defineList(w), T::compilerOptionList(w), T::linkOptionList(w)}) {
        // The rows go straight into the views, since only their geometry matters here. Every view
        // gets six short rows and the long one, seven in all, so a view that shows fewer than
        // three is short of room and not of rows.
        for (int i = 0; i < 6; ++i)
            list->addItem(QStringLiteral("entry %1").arg(i));
        list->addItem(longEntry);
        views << list;
    }
    // The tree takes ownership of the items added to it and deletes them, so the plain new needs
    // no matching delete.
    for (int i = 0; i < 6; ++i)
        T::sourceTree(w)->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("dir %1").arg(i)}));
    T::sourceTree(w)->addTopLevelItem(new QTreeWidgetItem({longEntry}));
    views << T::sourceTree(w);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Qt bounds a resize by the minimum size, so asking for 1 × 1 gives the smallest window
    // allowed. minimumSize() stays 0 × 0 unless it was set on the window, which is why the check
    // below also demands that it is not empty. The height limit there works out as 768 - 40 - 30 =
    // 698 pixels.
    w.resize(1, 1);
    QTRY_COMPARE(w.size(), w.minimumSize());
    // A minimum of its own that fits a laptop's 1366 × 768 screen below a
    // desktop panel (about 40 px) and the window's title bar (about 30 px).
    QVERIFY2(!w.minimumSize().isEmpty() && w.minimumWidth() <= 1366 &&
                 w.minimumHeight() <= 768 - 40 - 30,
             qPrintable(QStringLiteral("%1 × %2").arg(w.minimumWidth()).arg(w.minimumHeight())));

    const auto buttons = w.findChildren<QPushButton *>();
    // Seven quick actions, three browse buttons, four for the sources, three for the libraries and
    // two each for packages and macros make 21, which leaves 6 for the rest of the window. A new
    // push button anywhere in the window changes this number.
    QCOMPARE(buttons.size(), 27);
    for (QPushButton *button : buttons) {
        // A button's size hint has room for its whole text, so a button at least that large does
        // not cut it off.
        QVERIFY2(button->width() >= button->sizeHint().width() &&
                     button->height() >= button->sizeHint().height(),
                 qPrintable(button->text()));
    }
    // Rows whose whole height is inside the viewport (a long row is wider than
    // the view by design); views lay their items out later.
    const auto shownRows = [](QAbstractItemView *view) {
        const QRect shown = view->viewport()->rect();
        int rows = 0;
        for (int i = 0; i < view->model()->rowCount(); ++i) {
            const QRect row = view->visualRect(view->model()->index(i, 0));
            // A row clipped at the top or bottom does not count. In a viewport 60 pixels high,
            // rows of 20 end at 19, 39 and 59, and bottom() of the viewport is 59, so three fit;
            // at 50 pixels only two would. Left and right edges are deliberately not compared.
            if (row.isValid() && row.top() >= shown.top() && row.bottom() <= shown.bottom())
                ++rows;
        }
        return rows;
    };
    // For the lists the scroll bar must be visible before rows are counted: it takes its height
    // from the viewport, and a count made earlier could include a row that the bar then covers.
    // qAsConst keeps the range loop from detaching the list.
    for (QAbstractItemView *view : qAsConst(views)) {
        // The tree elides a long row; a list scrolls sideways to it.
        if (qobject_cast<QListWidget *>(view))
            QTRY_VERIFY(view->horizontalScrollBar()->isVisible());
        QTRY_VERIFY2(shownRows(view) >= 3, qPrintable(QStringLiteral("%1 rows of %2")
                                                          .arg(shownRows(view))
                                                          .arg(view->metaObject()->className())));
    }
}

// Each key, typed into the window through the window system with the focus in
// some field or list, opens the first dialog of its command; the dialog is
// cancelled.
void TestMainWindowLayout::shortcutsReachTheirCommands_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("withFile");
    // Whether a character is typed into the name field first, so that the window holds an unsaved
    // change. The Ctrl+N row needs it: without a change that key starts a new project and opens no
    // dialog to check.
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("dialogTitle");
    QTest::addColumn<QString>("focus");
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const QString save = QStringLiteral("保存工程");
    // clang-format off
    QTest::newRow("new asks first") << int(Qt::Key_N) << ctrl << false << true << QStringLiteral("Tarnwick") << QStringLiteral("name");
    // Nothing is modified in this row, so the first dialog is already the file dialog and no
    // question comes before it.
    QTest::newRow("open") << int(Qt::Key_O) << ctrl << false << false << QStringLiteral("打开工程") << QStringLiteral("tree");
    QTest::newRow("save without file") << int(Qt::Key_S) << ctrl << false << true << save << QStringLiteral("list");
    // A project file is open here, and Ctrl+Shift+S must still ask for a path. Plain Ctrl+S with a
    // file saves without a dialog and is tested in saveKeyWritesTheCurrentFile().
    QTest::newRow("save as with file") << int(Qt::Key_S) << ctrlShift << true << false << save << QStringLiteral("compiler");
    QTest::newRow("generate without file") << int(Qt::Key_G) << ctrl << false << false << save << QStringLiteral("list");
    QTest::newRow("debug without file") << int(Qt::Key_B) << ctrl << false << false << save << QStringLiteral("name");
    QTest::newRow("release without file") << int(Qt::Key_B) << ctrlShift << false << true << save << QStringLiteral("tree");
    // clang-format on
}

void TestMainWindowLayout::shortcutsReachTheirCommands()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, withFile);
    QFETCH(bool, modified);
    QFETCH(QString, dialogTitle);
    QFETCH(QString, focus);
    QTemporaryDir dir;
    ShownWindow w;
    QVERIFY(w.isExposed());
    if (withFile) {
        const QString project = writeJson(dir.filePath(QStringLiteral("p.json")), {});
        QVERIFY(openThroughDialog(w, project));
    }
    QVERIFY(activate(w));
    if (modified)
        QTest::keyClicks(T::projectNameEdit(w), QStringLiteral("p"));
    // Kept for the last check: a shortcut must be consumed by the window and not reach the focused
    // field as text.
    const QString typed = T::projectNameEdit(w)->text();
    // The cast gives the branches a common type: QTreeWidget * and QListWidget * do not convert to
    // each other, so the expression would not compile without it. A focus name other than the
    // three compared, here "list", selects the library list.
    QWidget *focused = focus == QLatin1String("name")       ? T::projectNameEdit(w)
                       : focus == QLatin1String("compiler") ? T::compilerPathEdit(w)
                       : focus == QLatin1String("tree") ? static_cast<QWidget *>(T::sourceTree(w))
                                                        : T::libraryList(w);
    focused->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), focused);
    const QString pathBefore = T::currentFilePath(w);

    ModalDialogs dialogs;
    dialogs.cancel();
    QTest::keyClick(w.windowHandle(), Qt::Key(key), modifiers);
    QTRY_VERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.seen().size(), 1);
    QCOMPARE(dialogs.last().title, dialogTitle);
    QCOMPARE(dialogs.last().parent, &w);
    QVERIFY(dialogs.unexpected().isEmpty());
    // The dialog was cancelled, so the project path must be as before, whether that was empty or
    // the file opened above.
    QCOMPARE(T::currentFilePath(w), pathBefore);
    QCOMPARE(T::projectNameEdit(w)->text(), typed); // the key typed nothing
}

// With a file, Ctrl+S saves to it at once, and Ctrl+N then starts a new
// project without asking.
void TestMainWindowLayout::saveKeyWritesTheCurrentFile()
{
    // Declared before the window, so it is destroyed after it: the folder with the project file is
    // still there while the window is being torn down.
    QTemporaryDir dir;
    const QString project = writeJson(dir.filePath(QStringLiteral("p.json")), {});
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, project));
    QVERIFY(activate(w));
    QTest::keyClicks(T::projectNameEdit(w), QStringLiteral("Keyed"));
    QVERIFY(T::isModified(w));

    // No answer is queued, since neither key may open a dialog. The two checks at the end prove
    // that none appeared.
    ModalDialogs dialogs;
    QTest::keyClick(w.windowHandle(), Qt::Key_S, Qt::ControlModifier);
    // Clearing the modified state marks the end of the save, so the file is read only after this
    // wait.
    QTRY_VERIFY(!T::isModified(w));
    QCOMPARE(readJson(project).value(QStringLiteral("projectName")).toString(),
             QStringLiteral("Keyed"));
    QCOMPARE(T::statusText(w), QStringLiteral("工程已保存：") + project);

    // The save above left nothing modified, which is why Ctrl+N goes ahead at once. With an
    // unsaved change the same key asks first, as the row "new asks first" shows.
    QTest::keyClick(w.windowHandle(), Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(T::currentFilePath(w).isEmpty());
    QCOMPARE(T::statusText(w), QStringLiteral("已创建新工程"));
    QVERIFY(dialogs.seen().isEmpty());
    QVERIFY(dialogs.unexpected().isEmpty());
}

// With a file, Ctrl+G writes CMakeLists.txt beside it and announces it.
void TestMainWindowLayout::generateKeyGenerates()
{
    QTemporaryDir dir;
    const QString source =
        writeFixture(dir.filePath(QStringLiteral("main.c")), "int main(void) { return 0; }\n");
    const QString project = writeSourceProject(dir.filePath(QStringLiteral("p.json")),
                                               QStringLiteral("keyed"), {source});
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, project));
    QVERIFY(activate(w));
    const QString cmakeFile = dir.filePath(QStringLiteral("CMakeLists.txt"));
    // Makes sure that the file found later was written by the key press and was not there already.
    QVERIFY(!QFileInfo::exists(cmakeFile));

    ModalDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok);
    QTest::keyClick(w.windowHandle(), Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().title, QStringLiteral("✅ CMake 生成成功"));
    // A new QFileInfo is built because an existing one may return cached values. The size of a
    // missing file is 0, so this one check covers both existence and content.
    QVERIFY(QFileInfo(cmakeFile).size() > 0);
    QVERIFY(dialogs.unexpected().isEmpty());
}

void TestMainWindowLayout::typingWritesTheModel_data()
{
    // An index into two parallel arrays in the test, the edits and the model values. The order of
    // name, compiler, assembler and linker must be the same in both and in these rows.
    QTest::addColumn<int>("field");
    QTest::newRow("name") << 0;
    QTest::newRow("compiler") << 1;
    QTest::newRow("assembler") << 2;
    QTest::newRow("linker") << 3;
}

void TestMainWindowLayout::typingWritesTheModel()
{
    QFETCH(int, field);
    ShownWindow w;
    QVERIFY(w.isExposed());
    QLineEdit *edits[] = {T::projectNameEdit(w), T::compilerPathEdit(w), T::assemblerPathEdit(w),
                          T::linkerPathEdit(w)};
    // Reads the model anew on each call, so the same lambda serves after every round of typing.
    const auto modelValue = [&w, field] {
        ProjectConfig *c = T::config(w);
        const QString values[] = {c->getProjectName(), c->getCompilerPath(), c->getAssemblerPath(),
                                  c->getLinkerPath()};
        return values[field];
    };
    QSignalSpy changes(T::config(w), &ProjectConfig::configChanged);

    QTest::keyClicks(edits[field], QStringLiteral("/o"));
    QCOMPARE(modelValue(), QStringLiteral("/o")); // keystroke by keystroke, untrimmed
    // One signal per keystroke: the model first takes "/" and then "/o". A field that wrote only
    // when editing finished would give fewer.
    QCOMPARE(changes.count(), 2);
    QVERIFY(T::isModified(w));
    QVERIFY(w.isWindowModified());
    // Only the name field changes the name in the title. For the three tool paths it stays
    // "Untitled" and just the marker is added.
    const QString name = field == 0 ? QStringLiteral("/o") : QStringLiteral("Untitled");
    // windowTitle() returns the text as it was set, with "[*]" still in it. Qt replaces the
    // placeholder on screen by a star, or by nothing, depending on windowModified.
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick - ") + name + QStringLiteral(" [*]"));

    // Trailing spaces reach the model as typed, so code that reads these values must be ready for
    // them.
    QTest::keyClicks(edits[field], QStringLiteral("  "));
    QCOMPARE(modelValue(), QStringLiteral("/o  "));
}

void TestMainWindowLayout::settingTheHeldValueChangesNothing()
{
    MainWindow w;
    QSignalSpy changes(T::config(w), &ProjectConfig::configChanged);
    // The field starts empty, so setText() really changes its text. That no signal follows shows
    // that a value equal to the held one is dropped on its way through the model.
    T::projectNameEdit(w)->setText(QStringLiteral("Untitled"));
    T::compilerPathEdit(w)->setText(QStringLiteral("gcc"));
    QCOMPARE(changes.count(), 0);
    QVERIFY(!T::isModified(w));
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick - Untitled"));

    // Set by program, a new value runs the same path as typing.
    T::assemblerPathEdit(w)->setText(QStringLiteral("/opt/as"));
    QCOMPARE(T::config(w)->getAssemblerPath(), QStringLiteral("/opt/as"));
    QVERIFY(T::isModified(w));
}

void TestMainWindowLayout::clearedNameLeavesBareTitle()
{
    QTemporaryDir dir;
    const QString path = writeJson(dir.filePath(QStringLiteral("p.json")),
                                   {{QStringLiteral("projectName"), QStringLiteral("Demo")}});
    ShownWindow w;
    QVERIFY(w.isExposed());
    ModalDialogs dialogs;
    dialogs.chooseFile(path);
    T::openProject(w);
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick - Demo - ") + path);
    QVERIFY(!w.isWindowModified());

    // With all text selected, one Backspace empties the field in a single change from "Demo" to an
    // empty name.
    T::projectNameEdit(w)->selectAll();
    QTest::keyClick(T::projectNameEdit(w), Qt::Key_Backspace);
    // An empty name is stored as it is; the default "Untitled" does not come back.
    QCOMPARE(T::config(w)->getProjectName(), QString());
    QVERIFY(T::isModified(w));
    // The two spaces are correct: one follows the first dash, the other comes before the marker,
    // and the empty name stands between them. With a file the path comes after the marker.
    QCOMPARE(w.windowTitle(), QStringLiteral("Tarnwick -  [*] - ") + path);
    QVERIFY(w.isWindowModified());
}

void TestMainWindowLayout::generationSuccessIsAnnounced()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("CMakeLists.txt"));
    MainWindow w;
    ModalDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok);
    // Calls the announcement directly, without generating. The test never creates the file, so
    // only the texts built from its path are checked.
    T::announceGeneration(w, file);
    QVERIFY(dialogs.allAnswered());
    const SeenDialog box = dialogs.last();
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.parent, &w);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("✅ CMake 生成成功"));
    QCOMPARE(box.text, QStringLiteral("CMakeLists.txt 已生成！\n\n📁 位置：") + file +
                           QStringLiteral("\n\n🔨 编译方式：\n  cd build\n"
                                          "  make debug      # 编译 Debug 版本\n"
                                          "  make release    # 编译 Release 版本"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(T::statusText(w), QStringLiteral("CMake 生成成功：") + file);
    // Announcing a result must not count as an edit of the project.
    QVERIFY(!T::isModified(w));
}

void TestMainWindowLayout::generationErrorIsShown()
{
    MainWindow w;
    ModalDialogs dialogs;
    dialogs.answerMessageBox(QMessageBox::Ok);
    const QString error = QStringLiteral("无法写入 CMakeLists.txt: No space left on device");
    T::showGenerationError(w, error);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().icon, QMessageBox::Critical);
    QCOMPARE(dialogs.last().title, QStringLiteral("错误"));
    QCOMPARE(dialogs.last().text, error);
    QCOMPARE(dialogs.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The status bar puts "错误：" before the message, while the box shows the bare message because
    // its title already says so.
    QCOMPARE(T::statusText(w), QStringLiteral("错误：") + error);
}

// One 3000 ms and one 5000 ms message: each stays its time, then the bar is
// empty ("就绪" does not come back).
void TestMainWindowLayout::timedStatusMessagesExpire()
{
    QTemporaryDir dir;
    MainWindow w;
    ModalDialogs dialogs;
    dialogs.chooseFile(dir.filePath(QStringLiteral("p.json")));
    QVERIFY(T::saveProject(w));
    QVERIFY(T::statusText(w).startsWith(QStringLiteral("工程已保存：")));
    // Checked at 2.5 s, before the 3 s are up, and then waited for up to 2 s more. The message
    // must therefore last at least 2.5 s and be gone by about 4.5 s, which leaves slack for a slow
    // machine.
    QTest::qWait(2500);
    QVERIFY(T::statusText(w).startsWith(QStringLiteral("工程已保存：")));
    QTRY_VERIFY_WITH_TIMEOUT(T::statusText(w).isEmpty(), 2000);

    dialogs.answerMessageBox(QMessageBox::Ok);
    T::showGenerationError(w, QStringLiteral("无法创建 CMakeLists.txt: Permission denied"));
    QVERIFY(T::statusText(w).startsWith(QStringLiteral("错误：")));
    // The same bracket around 5 s: still shown after 4.5 s, gone by about 6.5 s. A timeout of 3 s
    // as for the save message would fail the first of the two checks.
    QTest::qWait(4500);
    QVERIFY(T::statusText(w).startsWith(QStringLiteral("错误：")));
    QTRY_VERIFY_WITH_TIMEOUT(T::statusText(w).isEmpty(), 2000);
}

// Supplies main() with the application object and runs the class. The .moc include after it is
// needed because a class with Q_OBJECT is defined in a source file; without it the meta-object
// code would be missing at link time.
QTEST_MAIN(TestMainWindowLayout)
#include "test_mainwindow_layout.moc"
