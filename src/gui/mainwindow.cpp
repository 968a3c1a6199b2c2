// The window: its construction, the wiring to the model and the generator,
// the title, the project file commands, drag and drop and closing.
#include "gui/mainwindow.h"

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/programname.h"
#include "core/model/projectconfig.h"
#include "core/platform/filestamp.h"
#include "gui/formwidgets.h"
#include "gui/sourcetreeitem.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString projectFileFilter()
{
    return QStringLiteral("JSON 配置文件 (*.json);;所有文件 (*)");
}

// The local file a drag carries, if it may be a project: only the first URL
// counts, and only its name is judged.
QString projectFileCandidate(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return QString();
    const QString path = mime->urls().first().toLocalFile();
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? path : QString();
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent), currentFilePath(), isModified(false), showGenerateDialog(true)
{
    config = new ProjectConfig(this);
    cmakeGenerator = new CMakeGenerator(this);
    setAcceptDrops(true);
    setupUI();
    setupConnections();
    setupShortcuts();
    updateWindowTitle();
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
    addButton(actionRow, QStringLiteral("🐛 编译 Debug"), this, &MainWindow::compileDebug, QStringLiteral("#00BCD4"));
    addButton(actionRow, QStringLiteral("🚀 编译 Release"), this, &MainWindow::compileRelease, QStringLiteral("#E91E63"));
    // clang-format on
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
    auto *toolRow = groupLayout<QHBoxLayout>(toolchain);
    const QString browse = QStringLiteral("浏览");
    const QString toolPlaceholder = QStringLiteral("/usr/bin/gcc");
    toolRow->addWidget(new QLabel(QStringLiteral("编译器:")));
    compilerPathEdit = lineEdit(toolPlaceholder);
    toolRow->addWidget(compilerPathEdit);
    addButton(toolRow, browse, this, &MainWindow::browseCompilerPath);
    toolRow->addWidget(new QLabel(QStringLiteral("汇编器:")));
    assemblerPathEdit = lineEdit(toolPlaceholder);
    toolRow->addWidget(assemblerPathEdit);
    addButton(toolRow, browse, this, &MainWindow::browseAssemblerPath);
    toolRow->addWidget(new QLabel(QStringLiteral("链接器:")));
    linkerPathEdit = lineEdit(toolPlaceholder);
    // gcc links the program; a field that changes nothing must say so.
    linkerPathEdit->setToolTip(QStringLiteral("链接由编译器完成；此路径仅保存在工程中"));
    toolRow->addWidget(linkerPathEdit);
    addButton(toolRow, browse, this, &MainWindow::browseLinkerPath);
    mainLayout->addWidget(toolchain);

    auto *splitter = new QSplitter(Qt::Horizontal);

    sourceTree = new QTreeWidget;
    sourceTree->setColumnCount(1);
    sourceTree->setHeaderLabels({QStringLiteral("📁 源文件 (虚拟目录)")});
    sourceTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    keepRowsVisible(sourceTree, sourceTree->header()->sizeHint().height());
    includeDirList = new QListWidget;
    libraryList = new QListWidget;
    packageList = new QListWidget;
    defineList = new QListWidget;
    compilerOptionList = new QListWidget;
    for (QListWidget *list :
         {includeDirList, libraryList, packageList, defineList, compilerOptionList})
        keepRowsVisible(list);

    const QString add = QStringLiteral("➕ 添加");
    const QString remove = QStringLiteral("➖ 移除");
    // clang-format off
    splitter->addWidget(pane({
        editorGroup(QStringLiteral("📄 源文件 (.c) - 虚拟目录"), this,
                    {{QStringLiteral("➕ 目录"), &MainWindow::addVirtualDir},
                     {QStringLiteral("➕ 文件"), &MainWindow::addSourceFile},
                     {remove, &MainWindow::removeSourceFile},
                     {QStringLiteral("📂 导入文件夹"), &MainWindow::importSourceFolder}}, sourceTree),
        editorGroup(QStringLiteral("📚 包含目录 (.h)"), this,
                    {{add, &MainWindow::addIncludeDir}, {remove, &MainWindow::removeIncludeDir}},
                    includeDirList)}));
    splitter->addWidget(pane({
        editorGroup(QStringLiteral("📦 库文件 (.a/.so/.lib)"), this,
                    {{add, &MainWindow::addLibrary},
                     {QStringLiteral("➕ 系统库"), &MainWindow::addSystemLibrary},
                     {remove, &MainWindow::removeLibrary}},
                    libraryList),
        editorGroup(QStringLiteral("📦 系统包 (pkg-config)"), this,
                    {{add, &MainWindow::addPackage}, {remove, &MainWindow::removePackage}},
                    packageList),
        editorGroup(QStringLiteral("🏷️ 编译宏定义"), this,
                    {{add, &MainWindow::addDefine}, {remove, &MainWindow::removeDefine}},
                    defineList),
        editorGroup(QStringLiteral("⚙️ 自定义编译选项"), this,
                    {{add, &MainWindow::addCompilerOption}, {remove, &MainWindow::removeCompilerOption}},
                    compilerOptionList)}));
    // clang-format on
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    // The splitter shares width in proportion to the panes' sizes, which it
    // would take from their size hints: equal sizes, neither below its
    // minimum, make every widening an equal share whichever row is wider.
    const int paneWidth = std::max(splitter->widget(0)->minimumSizeHint().width(),
                                   splitter->widget(1)->minimumSizeHint().width());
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
    connectConfig();

    // Both handlers run inside CMakeGenerator::generate, so their boxes delay
    // its return until the user has closed them.
    connect(
        cmakeGenerator, &CMakeGenerator::cmakeGenerated, cmakeGenerator,
        [this](const QString &path) {
            if (showGenerateDialog) {
                statusBar()->showMessage(QStringLiteral("CMake 生成成功：") + path, 3000);
                // clang-format off
                QMessageBox::information(this, QStringLiteral("✅ CMake 生成成功"),
                    QStringLiteral("CMakeLists.txt 已生成！\n\n📁 位置：") + path +
                    QStringLiteral("\n\n🔨 编译方式：\n"
                                   "  cd build\n"
                                   "  make debug      # 编译 Debug 版本\n"
                                   "  make release    # 编译 Release 版本"),
                    QMessageBox::Ok, QMessageBox::NoButton);
                // clang-format on
            }
            showGenerateDialog = true;
        },
        Qt::DirectConnection);
    connect(
        cmakeGenerator, &CMakeGenerator::errorOccurred, cmakeGenerator,
        [this](const QString &error) {
            statusBar()->showMessage(QStringLiteral("错误：") + error, 5000);
            QMessageBox::critical(this, QStringLiteral("错误"), error, QMessageBox::Ok,
                                  QMessageBox::NoButton);
        },
        Qt::DirectConnection);
}

// The keys that two button texts promise, and the standard ones a user tries
// next.
void MainWindow::setupShortcuts()
{
    // clang-format off
    addShortcut(this, standardKeys(QKeySequence::New, Qt::CTRL | Qt::Key_N), &MainWindow::newProject);
    addShortcut(this, standardKeys(QKeySequence::Open, Qt::CTRL | Qt::Key_O), &MainWindow::openProject);
    addShortcut(this, standardKeys(QKeySequence::Save, Qt::CTRL | Qt::Key_S), &MainWindow::saveProject);
    addShortcut(this, standardKeys(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S), &MainWindow::saveProjectAs);
    addShortcut(this, {QKeySequence(Qt::CTRL | Qt::Key_G)}, &MainWindow::generateCMake);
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

QString MainWindow::dialogDirectory() const
{
    return currentFilePath.isEmpty() ? QDir::homePath() : QFileInfo(currentFilePath).absolutePath();
}

void MainWindow::showProjectDirectory()
{
    projectPathLabel->setToolTip(
        currentFilePath.isEmpty() ? QString() : QFileInfo(currentFilePath).absolutePath());
}

bool MainWindow::maybeSave()
{
    if (!isModified)
        return true;
    const auto answer = QMessageBox::warning(
        this, QStringLiteral("Tarnwick"), QStringLiteral("工程已修改，是否保存？"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer == QMessageBox::Save)
        return saveProject();
    return answer == QMessageBox::Discard;
}

void MainWindow::newProject()
{
    if (!maybeSave())
        return;
    // The previous model stays a child of the window until the window goes.
    config = new ProjectConfig(this);
    currentFilePath.clear();
    isModified = false;
    // Still wired to the fields: every edit that held text writes "" into the
    // new model, before that model is connected to the modified mark.
    projectNameEdit->clear();
    compilerPathEdit->clear();
    assemblerPathEdit->clear();
    linkerPathEdit->clear();
    clearSourceTree(sourceTree);
    showListsFromModel(); // the new model's lists are empty
    showProjectDirectory();
    connectConfig();
    updateWindowTitle();
    statusBar()->showMessage(QStringLiteral("已创建新工程"), 3000);
}

void MainWindow::openProject()
{
    if (!maybeSave())
        return;
    const QString fileName = QFileDialog::getOpenFileName(this, QStringLiteral("打开工程"),
                                                          dialogDirectory(), projectFileFilter());
    if (!fileName.isEmpty())
        openProjectFile(fileName);
}

bool MainWindow::openProjectFile(const QString &path)
{
    if (!loadProject(path, false))
        return false;
    statusBar()->showMessage(QStringLiteral("工程已加载：") + path, 3000);
    return true;
}

bool MainWindow::saveProject()
{
    if (currentFilePath.isEmpty())
        return saveProjectAs();
    config->setProjectName(projectNameEdit->text());
    config->setCompilerPath(compilerPathEdit->text());
    config->setAssemblerPath(assemblerPathEdit->text());
    config->setLinkerPath(linkerPathEdit->text());
    if (!confirmOverwriteOfChangedFile())
        return false;
    const bool ok = config->saveConfig(currentFilePath);
    if (ok) {
        projectFileStamp = FileStamp::of(currentFilePath);
        isModified = false;
        updateWindowTitle();
        showProjectDirectory();
        statusBar()->showMessage(QStringLiteral("工程已保存：") + currentFilePath, 3000);
    } else {
        QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("无法保存工程文件"),
                              QMessageBox::Ok);
    }
    return ok;
}

// Another program has changed the file since the window read or wrote it:
// writing would throw that change away, so the user decides.
bool MainWindow::confirmOverwriteOfChangedFile()
{
    const FileStamp now = FileStamp::of(currentFilePath);
    if (projectFileStamp.path != currentFilePath || !now.exists || now == projectFileStamp)
        return true;
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(this, QStringLiteral("警告"),
                             QStringLiteral("工程文件已被其他程序修改：") + currentFilePath +
                                 QStringLiteral("\n是否用当前内容覆盖？"),
                             QMessageBox::Yes | QMessageBox::No);
    return answer == QMessageBox::Yes;
}

bool MainWindow::saveProjectAs()
{
    QFileDialog dialog(this, QStringLiteral("保存工程"), dialogDirectory(), projectFileFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString proposed = config->getProjectName() + QStringLiteral(".json");
    if (!config->getProjectName().isEmpty() && isUsableProgramName(proposed))
        dialog.selectFile(proposed);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets ".json", or the open dialog's filter
    // would hide the file. Qt's own dialog adds the suffix before it asks about
    // an existing file, so the overwrite question names the file it writes; a
    // native one asks about the typed name and then writes another.
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    currentFilePath = dialog.selectedFiles().constFirst();
    return saveProject();
}

bool MainWindow::loadProject(const QString &path, bool expandTree)
{
    if (!config->loadConfig(path)) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("无法加载工程文件：") + path, QMessageBox::Ok);
        return false;
    }
    currentFilePath = path;
    projectFileStamp = FileStamp::of(path);
    // The load itself emitted configChanged and so marked the window modified.
    isModified = false;
    refreshFromModel(expandTree);
    updateWindowTitle();
    showProjectDirectory();
    return true;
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
        auto *dirItem = new SourceTreeItem(it.key());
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

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QString candidate = projectFileCandidate(event->mimeData());
    if (candidate.isEmpty())
        return;
    event->acceptProposedAction();
    statusBar()->showMessage(QStringLiteral("📂 释放鼠标打开工程：") + candidate, 3000);
}

// The drop is never accepted: the project is opened from the file, nothing is
// taken from the drag source.
void MainWindow::dropEvent(QDropEvent *event)
{
    const QString candidate = projectFileCandidate(event->mimeData());
    if (candidate.isEmpty() || !maybeSave())
        return;
    if (loadProject(candidate, true))
        statusBar()->showMessage(QStringLiteral("✅ 工程已加载：") + candidate, 5000);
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
