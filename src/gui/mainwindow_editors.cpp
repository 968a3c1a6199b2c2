// The editors of the window: the lists, the tool paths and the source tree.
// Each keeps its widget showing exactly what the model holds; a row edited in
// place changes the model first and shows the text only once it was taken.
//
// Duplicate checks are the model's: an add it refuses emits nothing, so the
// modified mark stays as it was, and returns false, so the widget gains
// exactly the entries the model took.
#include "gui/mainwindow.h"

#include "core/model/projectconfig.h"
#include "core/model/sourceimport.h"
#include "gui/formwidgets.h"
#include "gui/inplaceedit.h"
#include "gui/packagequestion.h"
#include "gui/sourcetreeitem.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// How an add command asks for the entries it adds.
struct MainWindow::ListQuestion
{
    enum class Ask
    {
        None, // no such command
        Directory,
        Files,
        Text,
        Package // typed, or picked from the modules pkg-config lists
    };

    Ask ask;
    const char *button;
    const char *title;
    const char *label;  // the input dialog's label (Text, Package)
    const char *filter; // the file dialog's filter (Files)
};

// One row per list: everything in which the list editors differ.
struct MainWindow::ListEditor
{
    ProjectList list;
    const char *group;
    bool ordered; // the order matters, so it can be changed
    ListQuestion question;
    // A second way to add, beside the first: a library the linker finds by
    // name ("m" for -lm) is typed, since there is no file to pick.
    ListQuestion alternative;

    using Ask = ListQuestion::Ask;

    static const ListEditor table[];
    static const ListEditor &of(ProjectList list);
};

// clang-format off
const MainWindow::ListEditor MainWindow::ListEditor::table[] = {
    {ProjectList::IncludeDirs, "📚 包含目录 (.h)", true,
     {Ask::Directory, "➕ 添加", "选择包含目录", nullptr, nullptr}, {}},
    {ProjectList::Libraries, "📦 库文件 (.a/.so/.lib)", true,
     {Ask::Files, "➕ 添加", "选择库文件", nullptr, "库文件 (*.a *.so *.lib *.dll);;所有文件 (*)"},
     {Ask::Text, "➕ 系统库", "添加系统库", "库名称（如 m、pthread）：", nullptr}},
    {ProjectList::Packages, "📦 系统包 (pkg-config)", false,
     {Ask::Package, "➕ 添加", "添加系统包", "pkg-config 包名：", nullptr}, {}},
    {ProjectList::Defines, "🏷️ 编译宏定义", false,
     {Ask::Text, "➕ 添加", "添加编译宏", "宏定义 (例如 DEBUG):", nullptr}, {}},
    {ProjectList::CompilerOptions, "⚙️ 自定义编译选项", false,
     {Ask::Text, "➕ 添加", "添加编译选项", "编译选项 (例如 -Wall):", nullptr}, {}},
    {ProjectList::LinkOptions, "🔗 链接选项", false,
     {Ask::Text, "➕ 添加", "添加链接选项", "链接选项 (例如 -Wl,--gc-sections):", nullptr}, {}},
};
// clang-format on

const MainWindow::ListEditor &MainWindow::ListEditor::of(ProjectList list)
{
    for (const ListEditor &editor : table) {
        if (editor.list == list)
            return editor;
    }
    qFatal("no list editor for this list");
}

namespace {

// The rows of a list are edited in place, the new ones as those loaded.
void appendEditableRows(QListWidget *list, const QStringList &entries)
{
    const int first = list->count();
    list->insertItems(first, entries);
    for (int i = first; i < list->count(); ++i)
        list->item(i)->setFlags(list->item(i)->flags() | Qt::ItemIsEditable);
}

// A key that works while the focus is in the view.
template <typename Handler> void addViewKey(QWidget *view, const QKeySequence &key, Handler handler)
{
    auto *action = new QAction(view);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(action, &QAction::triggered, view, handler);
    view->addAction(action);
}

} // namespace

QGroupBox *MainWindow::listGroup(ProjectList list)
{
    const ListEditor &editor = ListEditor::of(list);
    auto *widget = new QListWidget;
    listWidgets[list] = widget;
    keepRowsVisible(widget);
    auto *group = new QGroupBox(QString::fromUtf8(editor.group));
    auto *layout = groupLayout<QVBoxLayout>(group);
    auto *row = new QHBoxLayout;
    for (const ListQuestion *question : {&editor.question, &editor.alternative}) {
        if (question->ask != ListQuestion::Ask::None)
            addButton(row, QString::fromUtf8(question->button), this,
                      [this, &editor, question] { addListEntries(editor, *question); });
    }
    addButton(row, QStringLiteral("➖ 移除"), this, [this, &editor] { removeListEntry(editor); });
    row->addStretch();
    layout->addLayout(row);
    layout->addWidget(widget);
    return group;
}

void MainWindow::setupInPlaceEditing()
{
    for (const ListEditor &editor : ListEditor::table) {
        QListWidget *list = listWidgets[editor.list];
        // An empty text is refused as the add refuses it; the row is in the
        // list, so the model refuses only a value it holds already.
        new InPlaceEdit(list, [this, &editor](const QModelIndex &row, const QString &text) {
            if (text.isEmpty())
                return refuseEdit(QStringLiteral("条目不能为空"));
            return config->renameEntry(editor.list, row.row(), text) ||
                   refuseEdit(QStringLiteral("列表中已有：") + text);
        });
        if (!editor.ordered) {
            list->setToolTip(QStringLiteral("双击或按 F2 编辑"));
            continue;
        }
        // Include directories are searched, and libraries linked, in list order.
        list->setToolTip(QStringLiteral("双击或按 F2 编辑；Alt+↑ / Alt+↓ 调整顺序"));
        addViewKey(list, QKeySequence(Qt::ALT | Qt::Key_Up),
                   [this, &editor] { moveListEntry(editor, -1); });
        addViewKey(list, QKeySequence(Qt::ALT | Qt::Key_Down),
                   [this, &editor] { moveListEntry(editor, 1); });
    }
    // Only directory rows are editable; a file row names a file on disk.
    new InPlaceEdit(sourceTree, [this](const QModelIndex &row, const QString &text) {
        if (row.parent().isValid())
            return false;
        if (text.isEmpty())
            return refuseEdit(QStringLiteral("虚拟目录名不能为空"));
        return config->renameVirtualDir(row.data().toString(), text) ||
               refuseEdit(QStringLiteral("已有同名虚拟目录：") + text);
    });
}

bool MainWindow::refuseEdit(const QString &reason)
{
    statusBar()->showMessage(QStringLiteral("❌ 未修改：") + reason, 3000);
    return false;
}

void MainWindow::moveListEntry(const ListEditor &editor, int step)
{
    QListWidget *list = listWidgets[editor.list];
    const int row = list->currentRow();
    if (row < 0 || !config->moveEntry(editor.list, row, row + step))
        return;
    list->insertItem(row + step, list->takeItem(row));
    list->setCurrentRow(row + step);
}

void MainWindow::addListEntries(const ListEditor &editor, const ListQuestion &question)
{
    const QString title = QString::fromUtf8(question.title);
    QStringList values;
    switch (question.ask) {
    case ListQuestion::Ask::None:
        break;
    case ListQuestion::Ask::Directory:
        values << QFileDialog::getExistingDirectory(this, title, dialogDirectory(),
                                                    QFileDialog::ShowDirsOnly);
        break;
    case ListQuestion::Ask::Files:
        values = QFileDialog::getOpenFileNames(this, title, dialogDirectory(),
                                               QString::fromUtf8(question.filter));
        break;
    case ListQuestion::Ask::Text: {
        bool ok = false;
        const QString text = QInputDialog::getText(this, title, QString::fromUtf8(question.label),
                                                   QLineEdit::Normal, QString(), &ok);
        if (ok)
            values << text;
        break;
    }
    case ListQuestion::Ask::Package: {
        QString text;
        if (askForPackage(this, title, QString::fromUtf8(question.label), text))
            values << text;
        break;
    }
    }
    QStringList added;
    for (const QString &value : qAsConst(values)) {
        if (!value.isEmpty() && config->addEntry(editor.list, value))
            added << value;
    }
    appendEditableRows(listWidgets[editor.list], added);
}

// The model drops every entry equal to the chosen one (a loaded file may
// hold repeats), and the list shows what the model kept.
void MainWindow::removeListEntry(const ListEditor &editor)
{
    QListWidget *list = listWidgets[editor.list];
    const int row = list->currentRow();
    if (row < 0)
        return;
    config->removeEntry(editor.list, list->item(row)->text());
    showListFromModel(editor.list);
    list->setCurrentRow(std::min(row, list->count() - 1));
}

// All items of a list are handed over in one call, so a long list costs one
// layout pass, not one per entry.
void MainWindow::showListFromModel(ProjectList list)
{
    QListWidget *widget = listWidgets[list];
    if (!widget)
        return; // a list the window keeps to itself
    widget->clear();
    appendEditableRows(widget, config->entries(list));
}

void MainWindow::showListsFromModel()
{
    for (const ProjectListInfo &info : projectLists)
        showListFromModel(info.list);
}

// The field's own wiring stores the path in the model.
void MainWindow::browseToolPath(const QString &caption, QLineEdit *field)
{
    const QString path = QFileDialog::getOpenFileName(this, caption, dialogDirectory(),
                                                      QStringLiteral("可执行文件 (*)"));
    if (!path.isEmpty())
        field->setText(path);
}

void MainWindow::browseCompilerPath()
{
    browseToolPath(QStringLiteral("选择编译器"), compilerPathEdit);
}
void MainWindow::browseAssemblerPath()
{
    browseToolPath(QStringLiteral("选择汇编器"), assemblerPathEdit);
}
void MainWindow::browseLinkerPath()
{
    browseToolPath(QStringLiteral("选择链接器"), linkerPathEdit);
}

void MainWindow::addVirtualDir()
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("添加虚拟目录"), QStringLiteral("目录名称:"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok || name.isEmpty() || !config->addVirtualDir(name))
        return;
    sourceTree->addTopLevelItem(SourceTreeItem::directory(name));
    expandDirectories(sourceTree);
}

void MainWindow::addSourceFile()
{
    QTreeWidgetItem *current = sourceTree->currentItem();
    if (!current) {
        QMessageBox::warning(this, QStringLiteral("警告"), QStringLiteral("请先选择虚拟目录"),
                             QMessageBox::Ok, QMessageBox::NoButton);
        return;
    }
    // A file item stands for its directory: the files join the file's siblings.
    QTreeWidgetItem *dirItem = current->parent() ? current->parent() : current;
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QStringLiteral("选择源文件"), dialogDirectory(),
                                      QStringLiteral("C/汇编源文件 (*.c *.s *.S);;所有文件 (*)"));
    addSourceFiles(dirItem, paths);
}

void MainWindow::addSourceFiles(QTreeWidgetItem *dirItem, const QStringList &paths)
{
    const QString dirName = dirItem->text(0);
    QList<QTreeWidgetItem *> added;
    for (const QString &path : paths) {
        if (config->addSourceFile(dirName, path)) {
            added.append(new SourceTreeItem(path));
            // Taken back by hand: a later import no longer leaves it out.
            config->removeEntry(ProjectList::ExcludedSources, path);
        }
    }
    dirItem->addChildren(added);
}

// A file that an import put into its folder's directory, removed by the user,
// stays out of the next import of the folder.
void MainWindow::rememberRemovedImports(const QString &dirKey, const QStringList &paths)
{
    for (const QString &path : paths) {
        if (isImportedPlacement(dirKey, path))
            config->addEntry(ProjectList::ExcludedSources, path);
    }
}

void MainWindow::removeSourceFile()
{
    QTreeWidgetItem *current = sourceTree->currentItem();
    if (!current)
        return;
    QTreeWidgetItem *dirItem = current->parent();
    if (!dirItem) {
        const QString name = current->text(0);
        const int files = config->getVirtualDirs().value(name).files.size();
        if (files > 0 &&
            QMessageBox::warning(
                this, QStringLiteral("警告"),
                QStringLiteral("删除虚拟目录 ") + name + QStringLiteral(" 及其中的 ") +
                    QString::number(files) + QStringLiteral(" 个源文件？"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        rememberRemovedImports(name, config->getVirtualDirs().value(name).files);
        config->removeVirtualDir(name);
        delete current; // takes its file items with it
        return;
    }
    const QString path = current->text(0);
    rememberRemovedImports(dirItem->text(0), {path});
    config->removeSourceFile(dirItem->text(0), path);
    // The model dropped every equal path of the directory; so does the tree.
    for (int i = dirItem->childCount() - 1; i >= 0; --i) {
        if (dirItem->child(i)->text(0) == path)
            delete dirItem->takeChild(i);
    }
}
