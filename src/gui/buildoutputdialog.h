#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

// The modeless window of one compile: a status line, the tools' output and one
// button, which stops the compile while it runs and then closes the window.
class BuildOutputDialog : public QDialog
{
    Q_OBJECT

public:
    BuildOutputDialog(const QString &buildType, QWidget *parent);

    // Adds text as a new paragraph. Tool output is shown exactly as written,
    // never read as HTML, even when a line starts with something tag-like.
    void appendPiece(const QString &text);
    // Output that streams in: the first part after a piece starts a paragraph,
    // every further part continues exactly where the last one ended, and the
    // newest line is kept in view.
    void appendStreamed(const QString &text);

    void showSucceeded();
    void showFailed();
    void showStopped();
    // The compile is over: from now on the button reads "close" and hides the
    // dialog.
    void allowClosing();

    // The view keeps about this many lines; older ones give way to one line
    // that counts them, so a flood costs neither memory nor a frozen window.
    static constexpr int maxLines = 20000;

signals:
    // The user asked to stop the running compile.
    void stopRequested();

public slots:
    void reject() override;

private:
    void insertAtEnd(const QString &text, bool newParagraph);
    void dropOldLines();
    void scrollToEnd();
    void showResult(const QString &text, const char *colour);

    QString buildType;
    QLabel *statusLabel;
    QTextEdit *outputView;
    QPushButton *button;
    bool running = true;
    bool streaming = false;
    bool noticeShown = false;
    qint64 droppedLines = 0;
};
