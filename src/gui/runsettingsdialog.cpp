/*
 * Lets the user edit the run settings as plain text and hands them back through settings(),
 * leaving the object it was given unchanged. The constructor fills the fields, and the Ok button
 * leads to accept(), which keeps the dialog open while the arguments or the runner cannot be split
 * into words. The working directory is not checked.
 */
#include "gui/runsettingsdialog.h"

#include "core/pipeline/argumentsplit.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

RunSettingsDialog::RunSettingsDialog(const RunSettings &settings, const QString &proposedRunner,
                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("运行设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);

    arguments = new QLineEdit(settings.arguments);
    arguments->setObjectName(QStringLiteral("runArguments"));
    arguments->setPlaceholderText(QStringLiteral("例如 -n 3 \"带空格的参数\"（不经过 shell）"));
    arguments->setMinimumWidth(420);
    form->addRow(QStringLiteral("运行参数:"), arguments);

    workingDirectory = new QLineEdit(settings.workingDirectory);
    workingDirectory->setObjectName(QStringLiteral("runWorkingDirectory"));
    workingDirectory->setPlaceholderText(QStringLiteral("工程目录"));
    auto *directoryRow = new QHBoxLayout;
    directoryRow->addWidget(workingDirectory, 1);
    auto *browse = new QPushButton(QStringLiteral("浏览"));
    directoryRow->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString chosen = QFileDialog::getExistingDirectory(
            this, QStringLiteral("选择工作目录"), workingDirectory->text());
        // A cancelled folder dialog returns an empty string, which must not wipe the folder
        // already entered.
        if (!chosen.isEmpty())
            workingDirectory->setText(chosen);
    });
    form->addRow(QStringLiteral("工作目录:"), directoryRow);

    runner = new QLineEdit(settings.runner);
    runner->setObjectName(QStringLiteral("runner"));
    // The placeholder is a hint only: a field left empty gives an empty runner, not the proposed
    // one.
    runner->setPlaceholderText(proposedRunner.isEmpty()
                                   ? QStringLiteral("直接运行；别的机器的程序例如 qemu-aarch64 -L "
                                                    "/usr/aarch64-linux-gnu")
                                   : proposedRunner);
    auto *runnerRow = new QHBoxLayout;
    runnerRow->addWidget(runner, 1);
    if (!proposedRunner.isEmpty()) {
        // The compiler builds for another machine: its emulator is one click.
        auto *propose = new QPushButton(QStringLiteral("使用 ") + proposedRunner);
        propose->setObjectName(QStringLiteral("proposedRunner"));
        runnerRow->addWidget(propose);
        // proposedRunner is captured by value, because the reference the constructor received may
        // be gone by the time of the click.
        connect(propose, &QPushButton::clicked, this,
                [this, proposedRunner] { runner->setText(proposedRunner); });
    }
    form->addRow(QStringLiteral("运行方式:"), runnerRow);

    error = new QLabel;
    error->setObjectName(QStringLiteral("runSettingsError"));
    error->setStyleSheet(QStringLiteral("color: #f44336;"));
    error->setWordWrap(true);
    error->hide();
    layout->addWidget(error);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &RunSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RunSettingsDialog::reject);
    layout->addWidget(buttons);
}

RunSettings RunSettingsDialog::settings() const
{
    // The order has to match that of the members of RunSettings: all three values are QString, so
    // a swap would compile unnoticed.
    return {arguments->text(), workingDirectory->text(), runner->text()};
}

// What would not split is said here, where it can still be fixed.
void RunSettingsDialog::accept()
{
    // The words are used for the check alone; settings() returns the text unsplit.
    const SplitWords splitArguments = splitWords(arguments->text());
    const SplitWords splitRunner = splitWords(runner->text());
    if (!splitArguments.ok() || !splitRunner.ok()) {
        // When both fields fail, the arguments are reported first and the runner's error shows at
        // the next try.
        error->setText(splitArguments.ok()
                           ? QStringLiteral("运行方式有误：") + splitRunner.error
                           : QStringLiteral("运行参数有误：") + splitArguments.error);
        error->show();
        return;
    }
    QDialog::accept();
}
