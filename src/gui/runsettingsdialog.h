#pragma once

#include "core/model/runsettings.h"

#include <QDialog>

class QLabel;
class QLineEdit;

// The run settings of the project, from the run button's menu: arguments,
// working folder and runner. Arguments and runner must split as a shell
// splits them before the dialog takes them; for a compiler that builds Linux
// programs of another machine, the matching emulator is proposed.
class RunSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    RunSettingsDialog(const RunSettings &settings, const QString &proposedRunner,
                      QWidget *parent = nullptr);

    RunSettings settings() const;

public slots:
    void accept() override;

private:
    QLineEdit *arguments;
    QLineEdit *workingDirectory;
    QLineEdit *runner;
    QLabel *error;
};
