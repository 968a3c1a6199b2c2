#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

// The modeless window of one compile: a status line, the tools' output and a
// close button. It is filled while the GUI thread is blocked by the tools, so
// it only paints once the compile has returned.
class BuildOutputDialog : public QDialog
{
    Q_OBJECT

public:
    BuildOutputDialog(const QString &buildType, QWidget *parent);

    // Adds text as a new paragraph. Tool output is shown exactly as written,
    // never read as HTML, even when a line starts with something tag-like.
    void appendPiece(const QString &text);
    // The same for output that streams in, keeping its newest line in view.
    void appendStreamed(const QString &text);

    void showSucceeded();
    void showFailed();
    // The compile is over: from now on the close button hides the dialog.
    void allowClosing();

private:
    void scrollToEnd();

    QString buildType;
    QLabel *statusLabel;
    QTextEdit *outputView;
    QPushButton *closeButton;
};
