#pragma once

#include <QString>

class QWidget;

// The question of the add-package command: an editable list of the modules
// pkg-config has installed (in the user's environment), with nothing chosen
// beforehand. The dialog opens at once and the modules come in while it is
// open: a pkg-config that takes its time holds up nothing, and closing the
// dialog ends it with everything it started. True when the user pressed OK;
// text then holds the name as chosen or typed.
bool askForPackage(QWidget *parent, const QString &title, const QString &label, QString &text);
