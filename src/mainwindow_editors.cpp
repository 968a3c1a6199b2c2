// The editors of the window: the four lists, the tool paths and the source tree.
// Each keeps its widget showing exactly what the model holds.
//
// Duplicate checks: a refused add must leave the modified mark alone, so the
// window asks what the model already holds before it calls the model. It asks
// once per command, through an index, so that adding many files stays linear.
#include "mainwindow.h"

#include "indexedstringlist.h"
#include "projectconfig.h"
#include "sourcetreeitem.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTreeWidget>

// Everything in which the four list editors differ.
struct MainWindow::ListEditor
{
    enum class Ask
    {
        Directory,
        Files,
        Text
    };

    QListWidget *MainWindow::*list;
    Ask ask;
    const char *title;
    const char *labelOrFilter; // input label, file filter, or unused
    QStringList (ProjectConfig::*entries)() const;
    void (ProjectConfig::*add)(const QString &);
    void (ProjectConfig::*remove)(const QString &);

    static const ListEditor includeDirs;
    static const ListEditor libraries;
    static const ListEditor systemLibraries;
    static const ListEditor defines;
    static const ListEditor compilerOptions;
};

// clang-format off
const MainWindow::ListEditor MainWindow::ListEditor::includeDirs{
    &MainWindow::includeDirList, Ask::Directory, "选择包含目录", nullptr,
    &ProjectConfig::getIncludeDirs, &ProjectConfig::addIncludeDir, &ProjectConfig::removeIncludeDir};
const MainWindow::ListEditor MainWindow::ListEditor::libraries{
    &MainWindow::libraryList, Ask::Files, "选择库文件", "库文件 (*.a *.so *.lib *.dll);;所有文件 (*)",
    &ProjectConfig::getLibraries, &ProjectConfig::addLibrary, &ProjectConfig::removeLibrary};
// A library the linker finds by name ("m" for -lm): typed, since there is no
// file to pick.
const MainWindow::ListEditor MainWindow::ListEditor::systemLibraries{
    &MainWindow::libraryList, Ask::Text, "添加系统库", "库名称（如 m、pthread）：",
    &ProjectConfig::getLibraries, &ProjectConfig::addLibrary, &ProjectConfig::removeLibrary};
const MainWindow::ListEditor MainWindow::ListEditor::defines{
    &MainWindow::defineList, Ask::Text, "添加编译宏", "宏定义 (例如 DEBUG):",
    &ProjectConfig::getDefines, &ProjectConfig::addDefine, &ProjectConfig::removeDefine};
const MainWindow::ListEditor MainWindow::ListEditor::compilerOptions{
    &MainWindow::compilerOptionList, Ask::Text, "添加编译选项", "编译选项 (例如 -Wall):",
    &ProjectConfig::getCompilerOptions, &ProjectConfig::addCompilerOption, &ProjectConfig::removeCompilerOption};
// clang-format on

void MainWindow::addListEntries(const ListEditor &editor)
{
    const QString title = QString::fromUtf8(editor.title);
    const QString labelOrFilter = QString::fromUtf8(editor.labelOrFilter);
    QStringList values;
    switch (editor.ask) {
    case ListEditor::Ask::Directory:
        values << QFileDialog::getExistingDirectory(this, title, projectDirectory(),
                                                    QFileDialog::ShowDirsOnly);
        break;
    case ListEditor::Ask::Files:
        values = QFileDialog::getOpenFileNames(this, title, projectDirectory(), labelOrFilter);
        break;
    case ListEditor::Ask::Text: {
        bool ok = false;
        const QString text =
            QInputDialog::getText(this, title, labelOrFilter, QLineEdit::Normal, QString(), &ok);
        if (ok)
            values << text;
        break;
    }
    }
    QListWidget *list = this->*editor.list;
    IndexedStringList held((config->*editor.entries)());
    for (const QString &value : qAsConst(values)) {
        if (value.isEmpty() || !held.appendIfAbsent(value))
            continue;
        (config->*editor.add)(value);
        list->addItem(value);
    }
}

void MainWindow::removeListEntry(const ListEditor &editor)
{
    QListWidget *list = this->*editor.list;
    const int row = list->currentRow();
    if (row < 0)
        return;
    const QString value = list->item(row)->text();
    delete list->takeItem(row);
    (config->*editor.remove)(value);
    // The model dropped every equal entry; a loaded file may have held repeats.
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->item(i)->text() == value)
            delete list->takeItem(i);
    }
}

void MainWindow::addIncludeDir()
{
    addListEntries(ListEditor::includeDirs);
}
void MainWindow::removeIncludeDir()
{
    removeListEntry(ListEditor::includeDirs);
}
void MainWindow::addLibrary()
{
    addListEntries(ListEditor::libraries);
}
void MainWindow::addSystemLibrary()
{
    addListEntries(ListEditor::systemLibraries);
}
void MainWindow::removeLibrary()
{
    removeListEntry(ListEditor::libraries);
}
void MainWindow::addDefine()
{
    addListEntries(ListEditor::defines);
}
void MainWindow::removeDefine()
{
    removeListEntry(ListEditor::defines);
}
void MainWindow::addCompilerOption()
{
    addListEntries(ListEditor::compilerOptions);
}
void MainWindow::removeCompilerOption()
{
    removeListEntry(ListEditor::compilerOptions);
}

// The field's own wiring stores the path in the model.
void MainWindow::browseToolPath(const QString &caption, QLineEdit *field)
{
    const QString path =
        QFileDialog::getOpenFileName(this, caption, QString(), QStringLiteral("可执行文件 (*)"));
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
    if (!ok || name.isEmpty() || config->getVirtualDirs().contains(name))
        return;
    config->addVirtualDir(name);
    sourceTree->addTopLevelItem(new SourceTreeItem(name));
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
        QFileDialog::getOpenFileNames(this, QStringLiteral("选择源文件"), projectDirectory(),
                                      QStringLiteral("C 源文件 (*.c);;所有文件 (*)"));
    addSourceFiles(dirItem, paths);
}

void MainWindow::addSourceFiles(QTreeWidgetItem *dirItem, const QStringList &paths)
{
    const QString dirName = dirItem->text(0);
    IndexedStringList held(config->getVirtualDirs().value(dirName).files);
    QList<QTreeWidgetItem *> added;
    for (const QString &path : paths) {
        if (!held.appendIfAbsent(path))
            continue;
        config->addSourceFile(dirName, path);
        added.append(new SourceTreeItem(path));
    }
    dirItem->addChildren(added);
}

void MainWindow::removeSourceFile()
{
    QTreeWidgetItem *current = sourceTree->currentItem();
    if (!current)
        return;
    QTreeWidgetItem *dirItem = current->parent();
    if (!dirItem) {
        config->removeVirtualDir(current->text(0));
        delete current; // takes its file items with it
        return;
    }
    const QString path = current->text(0);
    config->removeSourceFile(dirItem->text(0), path);
    // The model dropped every equal path of the directory; so does the tree.
    for (int i = dirItem->childCount() - 1; i >= 0; --i) {
        if (dirItem->child(i)->text(0) == path)
            delete dirItem->takeChild(i);
    }
}
