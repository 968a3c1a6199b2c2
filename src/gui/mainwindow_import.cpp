// Importing a source folder: one walk of the chosen tree away from the
// window's thread, a question that says what will change, and one refresh of
// the tree and the lists.
#include "gui/mainwindow.h"

#include "core/cmake/linkoptions.h"
#include "core/model/projectconfig.h"
#include "core/model/sourceimport.h"
#include "core/platform/sourcetreewalk.h"
#include "gui/importjob.h"

#include <QCheckBox>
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

QStringList unreadableLines(const SourceTreeWalk &walk)
{
    QStringList lines;
    for (const SourceTreeWalk::Unreadable &folder : walk.unreadable)
        lines << folder.path + QStringLiteral("：") + folder.reason;
    return lines;
}

// Said beside any outcome, each when it applies: what the walk did not look
// at or left out, and what the plan keeps against the disk or the user.
QStringList importNotes(const SourceTreeWalk &walk, const SourceImportPlan &plan)
{
    QStringList notes;
    if (!walk.unreadable.isEmpty())
        notes << QStringLiteral("有 %1 个文件夹无法读取，其中的文件未被查找。")
                     .arg(walk.unreadable.size());
    if (!walk.skippedMounts.isEmpty())
        notes << QStringLiteral("有 %1 个文件夹属于其他文件系统（挂载点），未被查找。")
                     .arg(walk.skippedMounts.size());
    if (!walk.tooDeep.isEmpty())
        notes << QStringLiteral("有 %1 个文件夹超过 %2 层，未被查找。")
                     .arg(walk.tooDeep.size())
                     .arg(SourceTreeWalk::depthLimit);
    if (!walk.unusableNames.isEmpty())
        notes << QStringLiteral("有 %1 个名称无法用于构建（不是 UTF-8，或含 ; \\ ${ "
                                "换行、制表符、回车），未导入。")
                     .arg(walk.unusableNames.size());
    if (!plan.keptUnconfirmed.isEmpty())
        notes << QStringLiteral("有 %1 个源文件无法确认是否还在（所在文件夹无法读取），已保留。")
                     .arg(plan.keptUnconfirmed.size());
    if (!plan.keptOut.isEmpty())
        notes << QStringLiteral("有 %1 个曾被移除的源文件未再导入。").arg(plan.keptOut.size());
    if (!plan.newQuoteDirs.isEmpty())
        notes << QStringLiteral("有 %1 个文件夹含有与系统头文件同名的头文件，只用于 "
                                "#include \"...\"（-iquote），以免遮住系统头文件。")
                     .arg(plan.newQuoteDirs.size());
    return notes;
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
    const auto first = [](const QStringList &list) { return list.mid(0, shownPerList); };
    const Section sections[] = {
        {"新增的源文件：", plan.addedFiles(shownPerList), plan.addedCount()},
        {"移除的源文件：", plan.removedFiles(shownPerList), plan.removedCount()},
        {"新建的虚拟目录：", first(plan.newDirs), int(plan.newDirs.size())},
        {"新增的包含目录：", first(plan.newIncludeDirs), int(plan.newIncludeDirs.size())},
        {"只用于 #include \"...\" 的文件夹（-iquote）：", first(plan.newQuoteDirs),
         int(plan.newQuoteDirs.size())},
        {"无法读取的文件夹：", first(unreadable), int(unreadable.size())},
        {"跳过的挂载点：", first(walk.skippedMounts), int(walk.skippedMounts.size())},
        {"过深未查找的文件夹：", first(walk.tooDeep), int(walk.tooDeep.size())},
        {"未导入的名称：", first(walk.unusableNames), int(walk.unusableNames.size())},
        {"保留的源文件（无法确认是否还在）：", first(plan.keptUnconfirmed),
         int(plan.keptUnconfirmed.size())},
        {"曾被移除、未再导入的源文件：", first(plan.keptOut), int(plan.keptOut.size())},
        {"找到的链接脚本：", first(plan.linkerScripts), int(plan.linkerScripts.size())},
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

// The linker script the import offers: the first it found, when the project
// has none yet (among its sources or as -T); empty otherwise.
QString offeredLinkerScript(const SourceImportPlan &plan, const ProjectConfig &config)
{
    if (plan.linkerScripts.isEmpty() || !linkerScripts(config).isEmpty())
        return QString();
    return plan.linkerScripts.first();
}

} // namespace

void MainWindow::importSourceFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("选择要导入的文件夹"), dialogDirectory(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;

    const ImportFindings found =
        findImport(this, folder, SourceImportBasis::of(*config), config->getCompilerPath());
    if (found.cancelled) {
        statusBar()->showMessage(QStringLiteral("已取消导入"), 3000);
        return;
    }
    const SourceTreeWalk &walk = found.walk;
    if (!walk.rootOpened) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("无法读取文件夹：") + folder + QLatin1Char('\n') +
                                  walk.rootError,
                              QMessageBox::Ok);
        return;
    }

    const SourceImportPlan &plan = found.plan;
    const QStringList notes = importNotes(walk, plan);
    if (plan.foundNothing()) {
        statusBar()->showMessage(QStringLiteral("未找到 .c 文件"), 3000);
        if (!notes.isEmpty()) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"),
                            notes.join(QLatin1Char('\n')), QMessageBox::Ok, this);
            box.setDetailedText(importDetails(plan, walk));
            box.exec();
        }
        return;
    }

    QStringList question{importSummary(plan)};
    question += notes;
    QMessageBox box(QMessageBox::Question, QStringLiteral("导入文件夹"),
                    question.join(QLatin1Char('\n')), QMessageBox::Yes | QMessageBox::No, this);
    box.setDetailedText(importDetails(plan, walk));
    const QString script = offeredLinkerScript(plan, *config);
    if (!script.isEmpty()) {
        // An offer the user may decline while taking the sources.
        auto *useScript = new QCheckBox(QStringLiteral("用作链接脚本：") + script);
        useScript->setChecked(true);
        box.setCheckBox(useScript);
    }
    if (box.exec() != QMessageBox::Yes)
        return;

    applySourceImport(*config, plan);
    if (box.checkBox() && box.checkBox()->isChecked()) {
        // A linker script goes among the sources, in its folder's directory.
        const QString key = importDirKey(folder, script);
        config->addVirtualDir(key);
        config->addSourceFile(key, script);
    }
    showSourceTreeFromModel(false);
    showListsFromModel();
    statusBar()->showMessage(QStringLiteral("已导入 %1 个源文件").arg(plan.addedCount()), 3000);
}
