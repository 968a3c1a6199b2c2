#pragma once

#include "core/pipeline/buildverdict.h"
#include "core/pipeline/terminalcodes.h"

#include <QDialog>
#include <QString>
#include <QVector>

class FindBar;
class ProblemModel;
class ProblemsPanel;
class QLabel;
class RunInputBar;
class QPushButton;
class QStatusBar;
class QTextEdit;

// The modeless window of one build: a status line, the tools' output over
// the problems found in it, and one button, which stops the build while it
// runs and then closes the window.
class BuildOutputDialog : public QDialog
{
    Q_OBJECT

public:
    // A compile of the build type ("编译 Debug"), or the generate command's
    // configure ("CMake 配置").
    static BuildOutputDialog *forCompile(const QString &buildType, QWidget *parent);
    static BuildOutputDialog *forConfigure(QWidget *parent);
    // A run of the built program ("运行 " + its name): its output with the
    // problems its sanitizers and assertions report, and a line for its
    // input. Closing it ends the program.
    static BuildOutputDialog *forRun(const QString &programName, QWidget *parent);
    // The run's input line; nullptr for a build.
    RunInputBar *runInput() const { return inputBar; }

    // Lists the build's problems, as they arrive; the dialog keeps them
    // after the build is gone.
    void showProblems(ProblemModel *problems);

    // Adds text as a new paragraph. Tool output is shown exactly as written,
    // never read as HTML, even when a line starts with something tag-like.
    void appendPiece(const QString &text);
    // A tool's output that streams in: the first part after a piece starts a
    // paragraph, every further part continues exactly where the last one
    // ended, and the newest line is kept in view. Shown without terminal
    // codes. firstLine is the index of the tool output line the text starts
    // on (or goes on with), as the problems count their lines.
    void appendStreamed(const QString &text, qint64 firstLine);

    // The status line tells the verdict.
    void showVerdict(const BuildVerdict &verdict);
    // The compile is over: from now on the button reads "close", and closing
    // the dialog deletes it.
    void allowClosing();

    // The view keeps about this many lines, and about 256 characters a line
    // of them; older ones give way to one line that counts them, so a flood
    // costs neither memory nor a frozen window.
    static constexpr int maxLines = 20000;
    static constexpr int maxChars = maxLines * 256;
    // A longer line is shown in pieces of this many characters, each a line
    // of the view: one paragraph that grows on every append is laid out anew
    // each time. The problems are found in the line as the tool wrote it.
    static constexpr int maxShownLineChars = 4096;

signals:
    // The user asked to stop the running compile.
    void stopRequested();

public slots:
    void reject() override;

private:
    // What the status line says of the build: running, then its verdict.
    struct Subject
    {
        QString title;
        QString running;
        QString succeeded;
        QString failed;
        QString stopped;
        QString stop = QStringLiteral("⏹️ 停止编译");
        bool takesInput = false; // a run's: the program's standard input
    };
    BuildOutputDialog(const Subject &subject, QWidget *parent);

    void showLine(qint64 outputLine);
    QString withLongLinesBroken(const QString &text, qint64 firstLine);
    void insertAtEnd(const QString &text, bool newParagraph);
    void dropOldLines();
    void scrollToEnd();

    Subject subject;
    QLabel *statusLabel;
    QTextEdit *outputView;
    FindBar *findBar;
    ProblemsPanel *problemsPanel;
    QPushButton *button;
    RunInputBar *inputBar = nullptr;
    QStatusBar *statusBar;

    TerminalCodeFilter terminalCodes;
    // Where the tools' lines stand in the view: from a segment's first line
    // on, line n of the output is block firstBlock + n - firstLine, less the
    // blocks dropped (or added above) since, counted in blockShift.
    struct Segment
    {
        qint64 firstLine;
        qint64 firstBlock;
    };
    QVector<Segment> segments;
    qint64 blockShift = 0;
    bool running = true;
    bool streaming = false;
    bool noticeShown = false;
    qint64 droppedLines = 0;
    int openLineChars = 0; // in the view's last line, while output streams in
};
