// The reference for start-up: a bare window with the same widgets, texts and
// style sheets as the program's, built without any of the program's code, so
// the difference between the two is what the program adds on top of Qt.
#include "firstframe.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The text is UTF-8 and goes through text(), while the colour is plain ASCII and is read as
// Latin-1 where the style sheet is put together.
struct QuickAction
{
    const char *text;
    const char *colour;
};

// clang-format off
const QuickAction quickActions[] = {
    {"📂 打开工程", "#2196F3"}, {"📄 新建工程", "#4CAF50"}, {"💾 保存工程 (Ctrl+S)", "#FF9800"},
    {"🔨 生成 CMake (Ctrl+G)", "#9C27B0"}, {"🐛 编译 Debug", "#00BCD4"}, {"🚀 编译 Release", "#E91E63"},
};
// clang-format on

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Lays the items out from left to right. The layout is set on the group, so each widget added
// becomes the group's child and the caller has nothing to free. With stretchAt2 the free space
// goes in front of the third item, as in label, field, stretch, path label; with fewer than three
// items no stretch is added.
QGroupBox *rowGroup(const char *title, const QList<QWidget *> &items, bool stretchAt2)
{
    auto *group = new QGroupBox(text(title));
    auto *row = new QHBoxLayout(group);
    for (int i = 0; i < items.size(); ++i) {
        if (stretchAt2 && i == 2)
            row->addStretch();
        row->addWidget(items.at(i));
    }
    return group;
}

// Puts a row of buttons above the view. The row starts without a parent, and its buttons become
// children of the group only once addLayout hands the row to the column.
QGroupBox *listGroup(const char *title, const QStringList &buttons, QWidget *view)
{
    auto *group = new QGroupBox(text(title));
    auto *column = new QVBoxLayout(group);
    auto *row = new QHBoxLayout;
    for (const QString &button : buttons)
        row->addWidget(new QPushButton(button));
    // The trailing stretch takes the spare width, which keeps the buttons together on the left.
    row->addStretch();
    column->addLayout(row);
    column->addWidget(view);
    return group;
}

// Stacks the groups in one widget, because each section of a splitter holds a single widget.
QWidget *pane(const QList<QGroupBox *> &groups)
{
    auto *widget = new QWidget;
    auto *column = new QVBoxLayout(widget);
    // Default margins would inset the groups a second time inside the main layout's own margins.
    column->setContentsMargins(0, 0, 0, 0);
    for (QGroupBox *group : groups)
        column->addWidget(group);
    return widget;
}

QLineEdit *field(const char *placeholder)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(text(placeholder));
    return edit;
}

// The order in which widgets are added to the main layout is their order on screen from top to
// bottom. Widgets created here without a parent are adopted when they enter a layout or the
// splitter.
void build(QMainWindow &window)
{
    window.setWindowTitle(QStringLiteral("Tarnwick - Untitled"));
    window.resize(1400, 900);
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    auto *main = new QVBoxLayout(central);

    auto *actions = new QGroupBox(text("⚡ 快捷操作"));
    auto *actionRow = new QHBoxLayout(actions);
    for (const QuickAction &action : quickActions) {
        auto *button = new QPushButton(text(action.text));
        button->setMinimumHeight(35);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                             "font-weight: bold; }")
                                  .arg(QLatin1String(action.colour)));
        actionRow->addWidget(button);
    }
    actionRow->addStretch();
    main->addWidget(actions);

    main->addWidget(rowGroup("📁 工程基本信息",
                             {new QLabel(text("📁 工程名:")), field("输入工程名称"),
                              new QLabel(text("📂 工程路径：同 JSON 配置文件所在目录"))},
                             true));
    // Each tool adds a label, a field and a button, so the three tools give nine widgets in a
    // single row.
    QList<QWidget *> tools;
    for (const char *label : {"编译器:", "汇编器:", "链接器:"})
        tools << new QLabel(text(label)) << field("/usr/bin/gcc") << new QPushButton(text("浏览"));
    main->addWidget(rowGroup("🔧 编译工具链", tools, false));

    auto *tree = new QTreeWidget;
    tree->setColumnCount(1);
    tree->setHeaderLabels({text("📁 源文件 (虚拟目录)")});
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QStringList addRemove{text("➕ 添加"), text("➖ 移除")};
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(pane({listGroup("📄 源文件 (.c) - 虚拟目录",
                                        {text("➕ 目录"), text("➕ 文件"), text("➖ 移除")}, tree),
                              listGroup("📚 包含目录 (.h)", addRemove, new QListWidget)}));
    splitter->addWidget(
        pane({listGroup("📦 库文件 (.a/.so/.lib)", addRemove, new QListWidget),
              listGroup("🏷️ 编译宏定义", addRemove, new QListWidget),
              listGroup("⚙️ 自定义编译选项", addRemove, new QListWidget)}));
    // Equal factors share extra width evenly between the two panes when the window grows.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    main->addWidget(splitter);
    // The first call of statusBar() creates the bar, so this line adds a widget as well as a
    // message.
    window.statusBar()->showMessage(text("就绪"));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The style is set before the first widget exists, so nothing has to be restyled afterwards.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QMainWindow window;
    build(window);
    // The watcher has to be in place before show(), or the first paint could pass unseen. It also
    // ends exec() below, by quitting the event loop.
    reportFirstFrame(&window);
    window.show();
    return app.exec();
}
