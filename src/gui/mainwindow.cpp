// The window: its construction, the wiring to the model and the generator,
// the title, the views refreshed from the model, and closing.
#include "gui/mainwindow.h"

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/target.h"
#include "core/model/projectconfig.h"
#include "gui/formwidgets.h"
#include "gui/sourcetreeitem.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), currentFilePath(), isModified(false)
{
    config = new ProjectConfig(this);
    cmakeGenerator = new CMakeGenerator(this);
    setAcceptDrops(true);
    setupUI();
    setupInPlaceEditing();
    setupConnections();
    setupShortcuts();
    updateWindowTitle();
    showTarget();
}

MainWindow::~MainWindow() = default;

void MainWindow::setupUI()
{
    setWindowTitle(QStringLiteral("Tarnwick - C 工程配置器"));
    // As large as the screen's free area allows; the layout's minimum keeps
    // every button text and a few rows of each list.
    resize(QSize(1400, 900).boundedTo(screen()->availableGeometry().size()));

    auto *quickActions = new QGroupBox(QStringLiteral("⚡ 快捷操作"));
    auto *actionRow = groupLayout<QHBoxLayout>(quickActions);
    // clang-format off
    addButton(actionRow, QStringLiteral("📂 打开工程"), this, &MainWindow::openProject, QStringLiteral("#2196F3"));
    addButton(actionRow, QStringLiteral("📄 新建工程"), this, &MainWindow::newProject, QStringLiteral("#4CAF50"));
    saveButton = addButton(actionRow, QStringLiteral("💾 保存工程 (Ctrl+S)"), this, &MainWindow::saveProject, QStringLiteral("#FF9800"));
    addButton(actionRow, QStringLiteral("另存为"), this, &MainWindow::saveProjectAs, QStringLiteral("#FF9800"));
    generateButton = addButton(actionRow, QStringLiteral("🔨 生成 CMake (Ctrl+G)"), this, &MainWindow::generateCMake, QStringLiteral("#9C27B0"));
    addButton(actionRow, QStringLiteral("🐛 编译 Debug"), this, &MainWindow::compileDebug, QStringLiteral("#00BCD4"))
        ->setToolTip(QStringLiteral("编译 Debug 版本 (Ctrl+B)"));
    addButton(actionRow, QStringLiteral("🚀 编译 Release"), this, &MainWindow::compileRelease, QStringLiteral("#E91E63"))
        ->setToolTip(QStringLiteral("编译 Release 版本 (Ctrl+Shift+B)"));
    // clang-format on
    runButton = createRunButton();
    actionRow->addWidget(runButton);
    actionRow->addStretch();

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *mainLayout = new QVBoxLayout(central);
    mainLayout->addWidget(quickActions);

    auto *projectInfo = new QGroupBox(QStringLiteral("📁 工程基本信息"));
    auto *infoRow = groupLayout<QHBoxLayout>(projectInfo);
    infoRow->addWidget(new QLabel(QStringLiteral("📁 工程名:")));
    projectNameEdit = lineEdit(QStringLiteral("输入工程名称"));
    infoRow->addWidget(projectNameEdit);
    infoRow->addStretch();
    projectPathLabel = new QLabel(QStringLiteral("📂 工程路径：同 JSON 配置文件所在目录"));
    infoRow->addWidget(projectPathLabel);
    mainLayout->addWidget(projectInfo);

    auto *toolchain = new QGroupBox(QStringLiteral("🔧 编译工具链"));
    auto *toolRows = groupLayout<QVBoxLayout>(toolchain);
    auto *compilerRow = new QHBoxLayout;
    auto *toolRow = new QHBoxLayout;
    toolRows->addLayout(compilerRow);
    toolRows->addLayout(toolRow);
    const QString browse = QStringLiteral("浏览");
    const QString toolPlaceholder = QStringLiteral("/usr/bin/gcc");
    compilerRow->addWidget(new QLabel(QStringLiteral("编译器:")));
    compilerPathEdit = lineEdit(toolPlaceholder);
    compilerRow->addWidget(compilerPathEdit);
    addButton(compilerRow, browse, this, &MainWindow::browseCompilerPath);
    targetLabel = new QLabel;
    compilerRow->addWidget(targetLabel);
    compilerRow->addWidget(new QLabel(QStringLiteral("指定目标:")));
    targetEdit = lineEdit(QStringLiteral("自动（由编译器决定）"));
    targetEdit->setToolTip(
        QStringLiteral("目标平台由编译器的 -dumpmachine 得出；判断有误时在此填写 GNU "
                       "目标三元组（例如 arm-none-eabi），留空则自动判断"));
    compilerRow->addWidget(targetEdit);
    toolRow->addWidget(new QLabel(QStringLiteral("汇编器:")));
    assemblerPathEdit = lineEdit(toolPlaceholder);
    toolRow->addWidget(assemblerPathEdit);
    addButton(toolRow, browse, this, &MainWindow::browseAssemblerPath);
    toolRow->addWidget(new QLabel(QStringLiteral("链接器:")));
    linkerPathEdit = lineEdit(toolPlaceholder);
    linkerPathEdit->setToolTip(QStringLiteral(
        "链接由编译器完成，它可改用 ld.bfd、ld.gold、ld.lld 或 mold（填名称或路径，经 -fuse-ld= "
        "交给编译器）；gcc、留空或与编译器相同时按默认方式链接，其他链接器会在编译输出中警告并按默"
        "认方式链接"));
    toolRow->addWidget(linkerPathEdit);
    addButton(toolRow, browse, this, &MainWindow::browseLinkerPath);
    mainLayout->addWidget(toolchain);

    auto *splitter = new QSplitter(Qt::Horizontal);

    sourceTree = new QTreeWidget;
    sourceTree->setColumnCount(1);
    sourceTree->setHeaderLabels({QStringLiteral("📁 源文件 (虚拟目录)")});
    sourceTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keepRowsVisible(sourceTree, sourceTree->header()->sizeHint().height());
    const QString remove = QStringLiteral("➖ 移除");
    // clang-format off
    splitter->addWidget(scrolled(pane({
        editorGroup(QStringLiteral("📄 源文件 (.c) - 虚拟目录"), this,
                    {{QStringLiteral("➕ 目录"), &MainWindow::addVirtualDir},
                     {QStringLiteral("➕ 文件"), &MainWindow::addSourceFile},
                     {remove, &MainWindow::removeSourceFile},
                     {QStringLiteral("📂 导入文件夹"), &MainWindow::importSourceFolder}}, sourceTree),
        listGroup(ProjectList::IncludeDirs)})));
    splitter->addWidget(scrolled(pane({listGroup(ProjectList::Libraries), listGroup(ProjectList::Packages),
                                       listGroup(ProjectList::Defines), listGroup(ProjectList::CompilerOptions),
                                       listGroup(ProjectList::LinkOptions)})));
    // clang-format on
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The splitter shares width in proportion to the panes' sizes, which it
    // would take from their size hints: equal sizes, neither below its
    // minimum, make every widening an equal share whichever row is wider.
    const auto smallest = [splitter](int i) {
        return std::max(splitter->widget(i)->minimumWidth(),
                        splitter->widget(i)->minimumSizeHint().width());
    };
    const int paneWidth = std::max(smallest(0), smallest(1));
    splitter->setSizes({paneWidth, paneWidth});
    mainLayout->addWidget(splitter);

    statusBar()->showMessage(QStringLiteral("就绪"));
}

void MainWindow::setupConnections()
{
    connect(projectNameEdit, &QLineEdit::textChanged, this, &MainWindow::onProjectNameChanged);
    connect(compilerPathEdit, &QLineEdit::textChanged, this, &MainWindow::onCompilerPathChanged);
    connect(assemblerPathEdit, &QLineEdit::textChanged, this, &MainWindow::onAssemblerPathChanged);
    connect(linkerPathEdit, &QLineEdit::textChanged, this, &MainWindow::onLinkerPathChanged);
    connect(targetEdit, &QLineEdit::textChanged, this, &MainWindow::onTargetChanged);
    connectConfig();
}

// The keys that two button texts and two tooltips promise, and the standard
// ones a user tries next.
void MainWindow::setupShortcuts()
{
    // clang-format off
    addShortcut(this, standardKeys(QKeySequence::New, Qt::CTRL | Qt::Key_N), &MainWindow::newProject);
    addShortcut(this, standardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O), &MainWindow::openProject);
    addShortcut(this, standardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S), &MainWindow::saveProject);
    addShortcut(this, standardKeys(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S), &MainWindow::saveProjectAs);
    addShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_G)}, &MainWindow::generateCMake);
    addShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_B)}, &MainWindow::compileDebug);
    addShortcut(this, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}, &MainWindow::compileRelease);
    addShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_R)}, &MainWindow::runProgram);
    // clang-format on
}

// Every change of the model, whoever made it, counts as unsaved work; the
// file commands clear the mark after their own changes.
void MainWindow::connectConfig()
{
    connect(
        config, &ProjectConfig::configChanged, config,
        [this] {
            isModified = true;
            updateWindowTitle();
            showTarget();
        },
        Qt::DirectConnection);
}

void MainWindow::updateWindowTitle()
{
    QString title = QStringLiteral("Tarnwick - ") + config->getProjectName();
    if (isModified)
        title += QStringLiteral(" [*]");
    if (!currentFilePath.isEmpty())
        title += QStringLiteral(" - ") + currentFilePath;
    setWindowTitle(title);
    // Runs on every change of the model, and Qt redoes the title for each
    // call even when the mark stays the same: only a real change passes.
    if (isWindowModified() != isModified)
        setWindowModified(isModified);
}

void MainWindow::onProjectNameChanged(const QString &text)
{
    config->setProjectName(text);
}
void MainWindow::onCompilerPathChanged()
{
    config->setCompilerPath(compilerPathEdit->text());
}
void MainWindow::onAssemblerPathChanged()
{
    config->setAssemblerPath(assemblerPathEdit->text());
}
void MainWindow::onLinkerPathChanged()
{
    config->setLinkerPath(linkerPathEdit->text());
}
void MainWindow::onTargetChanged()
{
    config->setTarget(targetEdit->text());
}

// The compiler is asked once per file, so a change of any value costs a
// look at the compiler's stamp, not a run.
void MainWindow::showTarget()
{
    const QString label = projectTarget(*config).label();
    if (targetLabel->text() != label)
        targetLabel->setText(label);
}

// Builds all items first and hands them over in one call per view, so a large
// project costs one layout pass per view, not one per entry.
void MainWindow::refreshFromModel(bool expandTree)
{
    // Each setText writes the same value back through the wiring: no change.
    projectNameEdit->setText(config->getProjectName());
    compilerPathEdit->setText(config->getCompilerPath());
    assemblerPathEdit->setText(config->getAssemblerPath());
    linkerPathEdit->setText(config->getLinkerPath());
    targetEdit->setText(config->getTarget());
    showTarget();

    showSourceTreeFromModel(expandTree);
    showListsFromModel();
}

void MainWindow::showSourceTreeFromModel(bool expandTree)
{
    clearSourceTree(sourceTree);
    const QMap<QString, VirtualDir> dirs = config->getVirtualDirs();
    QList<QTreeWidgetItem *> dirItems;
    dirItems.reserve(dirs.size());
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
        auto *dirItem = SourceTreeItem::directory(it.key());
        QList<QTreeWidgetItem *> fileItems;
        fileItems.reserve(it->files.size());
        for (const QString &file : it->files)
            fileItems.append(new SourceTreeItem(file));
        dirItem->addChildren(fileItems);
        dirItems.append(dirItem);
    }
    sourceTree->addTopLevelItems(dirItems);
    if (expandTree)
        expandDirectories(sourceTree);
}

// Closing asks the same question as new, open and drop: work is never thrown
// away silently.
void MainWindow::closeEvent(QCloseEvent *event)
{
    // The build's tools must not outlive the window, and stopping them is
    // the dialog's business: closing does nothing while they run.
    if (isBuilding()) {
        event->ignore();
        return;
    }
    if (maybeSave())
        event->accept();
    else
        event->ignore();
}
