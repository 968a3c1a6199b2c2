#pragma once

#include "core/cmake/generationchain.h"
#include "core/pipeline/buildmode.h"
#include "core/pipeline/preparationguards.h"
#include "core/pipeline/toolinvocation.h"
#include "core/pipeline/tooloutput.h"
#include "core/pipeline/toolprocess.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTimer>

#include <memory>

class CMakeGenerator;
class ProblemModel;
class ProblemParser;
class ProjectConfig;

// One build of a project: a fresh build folder and CMakeLists.txt, then cmake
// and, for a compile, make. prepare() starts the guards and the generation
// (the generation chain: refusal, packages, build folder, write), and
// prepared() tells how they ended; start() then runs the tools. Nothing of
// it waits on the caller's thread: pkg-config and the tools are child
// processes, the folder's removal and the write run on threads of their own,
// and stop() ends whichever step runs. A pipeline builds once: start()
// follows a prepare() that ended ready. The window and the command line drive
// the same object and learn every outcome from it, never from the generator.
class BuildPipeline : public QObject
{
    Q_OBJECT

public:
    enum class Preparation
    {
        Ready,
        Refused,          // a guard stopped it before anything was touched
        GenerationFailed, // CMakeLists.txt could not be written
        Stopped           // stop() came first; nothing more was touched
    };
    // Why a guard stopped the preparation.
    enum class Refusal
    {
        None,
        ProgramName,          // the project's name cannot name its program
        Toolchain,            // the toolchain settings cannot build the project
        UsersCMakeFile,       // CMakeLists.txt in the project folder is the user's
        OutputOutsideProject, // the program would be linked outside the project folder
        SystemPackages,       // pkg-config is missing or does not know a package
        UsersBuildFolder,     // the build folder holds the user's files
        BuildFolderNotRemoved // the old build folder could not be removed
    };
    enum class Step
    {
        Configure,
        Make
    };
    enum class Result
    {
        Succeeded,
        ToolFailed,      // a tool could not start or crashed
        ConfigureFailed, // cmake ended with a non-zero exit code
        MakeFailed,      // make ended with a non-zero exit code
        NoProgram,       // make succeeded, yet built no program
        Stopped
    };

    BuildPipeline(const ProjectConfig *config, CMakeGenerator *generator,
                  QObject *parent = nullptr);
    ~BuildPipeline() override;

    // The user's environment, on top of which the tools' own settings go.
    void setEnvironment(const QProcessEnvironment &environment) { userEnvironment = environment; }

    // Starts the checks that nothing of the user's would be overwritten and
    // that pkg-config knows every system package of the project (in the
    // user's environment), the emptying of the build folder and the writing of
    // CMakeLists.txt, in that order; a refusal touches nothing. prepared()
    // follows, never from inside this call.
    void prepare(const QString &projectDirectory);
    bool isPreparing() const { return inPreparation; }
    // Why prepare() did not get ready, in the user's words: a guard's refusal
    // or the generator's error.
    QString preparationFailure() const { return preparationText; }
    Refusal refusalReason() const { return refusalKind; }

    // Runs the tools of the mode: cmake alone for the configure, with none of
    // the compile's messages; cmake for the build type, then make with its
    // target, for a compile. Each tool runs as long as it takes: only stop()
    // ends it. Only once, after a prepare() that ended ready: anything else
    // is a fault of the caller's and ends the program.
    void start(BuildMode mode);
    // Ends whatever step runs, a tool with everything it started; no step
    // follows.
    void stop();

    BuildMode mode() const { return buildMode; }
    bool isRunning() const { return running; }
    Result result() const { return outcome; }
    // The failed tool's exit code for ConfigureFailed and MakeFailed.
    int exitCode() const { return failedExitCode; }
    // What went wrong in the user's words, for a result other than success.
    QString failureText() const { return failure; }
    // What cmake printed on its standard error, its last lines at most.
    QString configureErrors() const { return cmakeErrors.text(); }

    // The problems found in what the tools printed, complete once the build
    // has finished: the parser is fed as the output arrives and finished
    // before finished() is emitted. The model is the pipeline's child until a
    // viewer that outlives the build adopts it.
    ProblemModel *problems() const;
    // The tool output lines so far. While toolOutput() is delivered, the
    // lines before its text: the piece starts at that line, on a line of its
    // own after one of the pipeline's messages or as cmake's first complaint.
    qint64 outputLineCount() const;
    // The file the last successful compile linked (NAME, NAME.elf, ...);
    // empty before one.
    QString programPath() const { return programFile; }

    QString projectDirectory() const { return directory; }
    QString buildDirectory() const { return directory + QStringLiteral("/build"); }
    QString cmakeFilePath() const { return directory + QStringLiteral("/CMakeLists.txt"); }

signals:
    // A step of prepare() that may take its time begins, in the user's words
    // ("🔍 检查系统包…").
    void preparing(const QString &text);
    // prepare() removed an old build tree before it made the folder anew.
    void buildFolderReplaced();
    void prepared(BuildPipeline::Preparation preparation);
    // The pipeline's own lines, each one piece of its own, in order; a failure
    // line tells why the build did not succeed.
    void message(const QString &text, bool isFailure);
    // Tool output as it arrives, gathered once per turn of the event loop;
    // the one delivery of everything the tools print.
    void toolOutput(BuildPipeline::Step step, QProcess::ProcessChannel channel,
                    const QString &text);
    void finished();

private:
    void onChainStep(GenerationChain::Step step);
    void onChainFinished();
    void runTool(Step step, const BuildTool &tool, const QStringList &arguments);
    void readTool(QProcess::ProcessChannel channel);
    void flushOutput();
    ToolOutcome takeEndedTool();
    void onConfigureEnded();
    void onMakeEnded();
    void startMake();
    void reportSize();
    void finish(Result result, const QString &lastLine = QString());
    void publishProblems();
    QProcessEnvironment toolEnvironment(Step step) const;

    const ProjectConfig *config;
    CMakeGenerator *generator;
    QProcessEnvironment userEnvironment;
    QString directory;
    QString preparationText;
    Refusal refusalKind = Refusal::None;
    QStringList keptInBuildFolder; // the user's entries that the reset kept
    // Declared before its guards, which report to it: it goes after them.
    std::unique_ptr<GenerationChain> chain;
    std::unique_ptr<PackagesGuard> packagesGuard;
    std::unique_ptr<BuildFolderGuard> buildFolderGuard;
    bool inPreparation = false;
    bool prepareDone = false; // once prepared(): prepare() is not called twice
    bool ready = false;
    bool started = false;
    bool addsCcache = false; // the build runs the compiler through ccache

    BuildMode buildMode;
    Step step = Step::Configure;
    QPointer<ToolProcess> tool;
    ToolTextDecoder outputDecoder;
    ToolTextDecoder errorDecoder;
    struct Pending
    {
        QProcess::ProcessChannel channel;
        QString text;
    };
    QList<Pending> pending;
    QTimer flushTimer;
    BoundedText cmakeErrors;
    std::unique_ptr<ProblemParser> parser;
    QPointer<ProblemModel> problemModel;
    bool configureComplaintBegun = false;

    bool running = false;
    bool stopRequested = false;
    Result outcome = Result::Succeeded;
    int failedExitCode = 0;
    qint64 buildStartNs = 0; // when prepare() made the build folder anew
    QString failure;
    QString programFile;
};
