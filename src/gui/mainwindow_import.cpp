// Importing a source folder: one walk of the chosen tree, a question that
// says what will change, and one refresh of the tree and the lists.
#include "gui/mainwindow.h"

#include "core/model/projectconfig.h"
#include "core/model/sourceimport.h"
#include "core/platform/sourcetreewalk.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>

namespace {

// The question's first line: a sync names the changes, a first import what
// it brings.
QString importSummary(const SourceImportPlan &plan)
{
    if (plan.importedBefore)
        return QStringLiteral("新增 %1 个源文件，移除 %2 个已不存在的源文件。")
            .arg(plan.addedCount())
            .arg(plan.removedCount());
    return QStringLiteral("将导入 %1 个源文件，%2 个虚拟目录，%3 个包含目录。")
        .arg(plan.addedCount())
        .arg(plan.newDirs.size())
        .arg(plan.newIncludeDirs.size());
}

// Said beside any outcome: files in those folders were not looked for.
QString unreadableNote(const SourceTreeWalk &walk)
{
    return QStringLiteral("有 %1 个文件夹无法读取，其中的文件未被查找。")
        .arg(walk.unreadable.size());
}

QStringList unreadableLines(const SourceTreeWalk &walk)
{
    QStringList lines;
    for (const SourceTreeWalk::Unreadable &folder : walk.unreadable)
        lines << folder.path + QStringLiteral("：") + folder.reason;
    return lines;
}

// A list of 100 000 paths would take the box longer to lay out than the
// import takes, and nobody reads it: each list shows its first entries and
// how many more there are.
constexpr int shownPerList = 1000;

// The lists behind the counts, each under its heading; empty ones are left out.
QString importDetails(const SourceImportPlan &plan, const SourceTreeWalk &walk)
{
    struct Section
    {
        const char *heading;
        QStringList shown;
        int total;
    };
    const QStringList unreadable = unreadableLines(walk);
    const Section sections[] = {
        {"新增的源文件：", plan.addedFiles(shownPerList), plan.addedCount()},
        {"移除的源文件：", plan.removedFiles(shownPerList), plan.removedCount()},
        {"新建的虚拟目录：", plan.newDirs.mid(0, shownPerList), plan.newDirs.size()},
        {"新增的包含目录：", plan.newIncludeDirs.mid(0, shownPerList), plan.newIncludeDirs.size()},
        {"无法读取的文件夹：", unreadable.mid(0, shownPerList), unreadable.size()},
    };
    QStringList parts;
    for (const Section &section : sections) {
        if (section.total == 0)
            continue;
        QString part = QString::fromUtf8(section.heading) + QLatin1Char('\n') +
                       section.shown.join(QLatin1Char('\n'));
        if (section.total > section.shown.size())
            part += QStringLiteral("\n……另有 %1 个").arg(section.total - section.shown.size());
        parts << part;
    }
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

void MainWindow::importSourceFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("选择要导入的文件夹"), dialogDirectory(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SourceTreeWalk walk = walkSourceTree(folder);
    QApplication::restoreOverrideCursor();
    if (!walk.rootOpened) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("无法读取文件夹：") + folder + QLatin1Char('\n') +
                                  walk.rootError,
                              QMessageBox::Ok);
        return;
    }

    const SourceImportPlan plan = planSourceImport(*config, folder, walk);
    if (plan.foundNothing()) {
        statusBar()->showMessage(QStringLiteral("未找到 .c 文件"), 3000);
        if (!walk.unreadable.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"), unreadableNote(walk),
                            QMessageBox::Ok, this);
            box.setDetailedText(unreadableLines(walk).join(QLatin1Char('\n')));
            box.exec();
        }
        return;
    }

    QString question = importSummary(plan);
    if (!walk.unreadable.isEmpty())
        question += QLatin1Char('\n') + unreadableNote(walk);
    QMessageBox box(QMessageBox::Question, QStringLiteral("导入文件夹"), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDetailedText(importDetails(plan, walk));
    if (box.exec() != QMessageBox::Yes)
        return;

    applySourceImport(*config, plan);
    showSourceTreeFromModel(false);
    showListsFromModel();
    statusBar()->showMessage(QStringLiteral("已导入 %1 个源文件").arg(plan.addedCount()), 3000);
}
