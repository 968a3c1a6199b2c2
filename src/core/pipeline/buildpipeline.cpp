#include "core/pipeline/buildpipeline.h"

#include "core/cmake/builtprogram.h"
#include "core/cmake/cmakegenerator.h"
#include "core/cmake/linkoptions.h"
#include "core/cmake/programname.h"
#include "core/cmake/target.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/buildfolder.h"
#include "core/pipeline/buildverdict.h"
#include "core/pipeline/ccacheprobe.h"
#include "core/pipeline/pkgconfigcheck.h"
#include "core/pipeline/problemmodel.h"
#include "core/pipeline/problemparser.h"
#include "core/pipeline/programfile.h"
#include "core/platform/filestamp.h"

#include <QFileInfo>
#include <QThread>

namespace {

QString failureLine(const QString &failure)
{
    return QStringLiteral("❌ ") + failure;
}

} // namespace

BuildPipeline::BuildPipeline(const ProjectConfig *config, CMakeGenerator *generator,
                             QObject *parent)
    : QObject(parent), config(config), generator(generator),
      userEnvironment(QProcessEnvironment::systemEnvironment())
{
    // Output is gathered for a little less than a frame: what floods in costs
    // one append a frame instead of one a read, and a view that can only
    // show its last lines gets to drop the rest before laying them out.
    flushTimer.setSingleShot(true);
    flushTimer.setInterval(25);
    connect(&flushTimer, &QTimer::timeout, this, &BuildPipeline::flushOutput);
    problemModel = new ProblemModel(this);
    // Connected first, so it runs before anyone shows the message: what the
    // build says between the tools' lines ends a line they left open.
    connect(this, &BuildPipeline::message, this, [this] {
        if (parser)
            parser->endLine();
    });
}

// A tool that still runs when its pipeline goes is ended with its whole group
// by the process object itself.
BuildPipeline::~BuildPipeline() = default;

ProblemModel *BuildPipeline::problems() const
{
    return problemModel;
}

qint64 BuildPipeline::outputLineCount() const
{
    return parser ? parser->lineCount() : 0;
}

void BuildPipeline::prepare(const QString &projectDirectory)
{
    if (prepareDone || inPreparation)
        qFatal("BuildPipeline::prepare() called twice: a pipeline builds once");
    directory = projectDirectory;
    preparationText.clear();
    refusalKind = Refusal::None;
    inPreparation = true;
    chain = std::make_unique<GenerationChain>(generator, config, cmakeFilePath());
    // A cross target's packages are the target's, not this machine's.
    packagesGuard = std::make_unique<PackagesGuard>(
        config->getPackages(), packageEnvironment(userEnvironment, projectTarget(*config)));
    buildFolderGuard = std::make_unique<BuildFolderGuard>(buildDirectory());
    buildFolderGuard->onReady = [this](BuildFolderReset reset, const QStringList &kept) {
        keptInBuildFolder = kept;
        if (reset == BuildFolderReset::Replaced)
            emit buildFolderReplaced();
        // The folder was made just now, on the clock that stamps the program.
        buildStartNs = FileStamp::of(buildDirectory()).modifiedNs;
    };
    chain->setGuard(GenerationChain::Step::Packages, packagesGuard.get());
    chain->setGuard(GenerationChain::Step::BuildFolder, buildFolderGuard.get());
    chain->setBackgroundWrite(true);
    connect(chain.get(), &GenerationChain::stepStarted, this, &BuildPipeline::onChainStep);
    // Queued: a chain refused at once must not be told from inside prepare().
    connect(chain.get(), &GenerationChain::finished, this, &BuildPipeline::onChainFinished,
            Qt::QueuedConnection);
    chain->start();
}

void BuildPipeline::onChainStep(GenerationChain::Step chainStep)
{
    if (chainStep == GenerationChain::Step::Packages && !config->getPackages().isEmpty())
        emit preparing(QStringLiteral("🔍 检查系统包…"));
}

void BuildPipeline::onChainFinished()
{
    inPreparation = false;
    prepareDone = true;
    preparationText = chain->failureText();
    Preparation preparation = Preparation::Ready;
    switch (chain->outcome()) {
    case GenerationChain::Outcome::Running:
    case GenerationChain::Outcome::Ready:
        break;
    case GenerationChain::Outcome::WriteFailed:
        preparation = Preparation::GenerationFailed;
        break;
    case GenerationChain::Outcome::Stopped:
        preparation = Preparation::Stopped;
        break;
    case GenerationChain::Outcome::Refused:
        preparation = Preparation::Refused;
        switch (chain->step()) {
        case GenerationChain::Step::Refusal:
            refusalKind = chain->generatorRefusal() == CMakeGenerator::Refusal::UsersFile
                              ? Refusal::UsersCMakeFile
                          : chain->generatorRefusal() == CMakeGenerator::Refusal::OutsideProject
                              ? Refusal::OutputOutsideProject
                          : chain->generatorRefusal() == CMakeGenerator::Refusal::Toolchain
                              ? Refusal::Toolchain
                              : Refusal::ProgramName;
            break;
        case GenerationChain::Step::Packages:
            refusalKind = Refusal::SystemPackages;
            break;
        case GenerationChain::Step::BuildFolder:
            refusalKind = buildFolderGuard->reset() == BuildFolderReset::Refused
                              ? Refusal::UsersBuildFolder
                              : Refusal::BuildFolderNotRemoved;
            break;
        case GenerationChain::Step::Write:
            break;
        }
        break;
    }
    if (preparation == Preparation::Ready && stopRequested)
        preparation = Preparation::Stopped;
    ready = preparation == Preparation::Ready;
    if (preparation == Preparation::Stopped) {
        outcome = Result::Stopped;
        failure = QStringLiteral("编译已停止");
        emit message(QStringLiteral("⏹️ 编译已停止"), true);
    }
    emit prepared(preparation);
}

void BuildPipeline::start(BuildMode mode)
{
    if (!ready || started)
        qFatal("BuildPipeline::start() without a prepare() that ended ready: a pipeline builds "
               "once");
    started = true;
    buildMode = mode;
    running = true;
    parser = std::make_unique<ProblemParser>(directory, buildDirectory());
    configureComplaintBegun = false;
    if (problemModel)
        problemModel->setProjectDirectory(directory);
    // The user's files that stay beside the build's own are named once.
    if (mode.isCompile() && !keptInBuildFolder.isEmpty())
        emit message(keptEntriesText(keptInBuildFolder), false);
    // The cache this build adds is left out when it could only fail every
    // compile; one the user set is the user's to judge.
    addsCcache = ccacheInstalled(userEnvironment) &&
                 !userEnvironment.contains(QStringLiteral("CMAKE_C_COMPILER_LAUNCHER"));
    const QString unwritableCache =
        addsCcache ? unwritableCcacheFolder(userEnvironment) : QString();
    if (!unwritableCache.isEmpty()) {
        addsCcache = false;
        if (mode.isCompile())
            emit message(ccacheSkippedText(unwritableCache), false);
    }
    if (mode.isCompile())
        emit message(QStringLiteral("📋 正在配置 CMake...\n"), false);
    // The generated file links with the default linker then; the user must
    // know that the field was not followed.
    const QString linker = config->getLinkerPath();
    if (linkerChoice(linker, config->getCompilerPath()).kind == LinkerChoice::Unusable)
        emit message(unusableLinkerWarning(linker), false);
    runTool(Step::Configure, cmakeTool, cmakeArguments(mode));
}

void BuildPipeline::stop()
{
    if (inPreparation) {
        // A chain that has just got ready counts as stopped all the same: no
        // tool starts after a stop.
        stopRequested = true;
        chain->stop();
        return;
    }
    if (!running || stopRequested)
        return;
    stopRequested = true;
    if (tool)
        tool->stop();
}

QProcessEnvironment BuildPipeline::toolEnvironment(Step forStep) const
{
    const bool ccache = addsCcache;
    const QString compiler = config->getCompilerPath();
    const QProcessEnvironment environment =
        packageEnvironment(userEnvironment, projectTarget(*config));
    if (forStep == Step::Configure)
        return cmakeEnvironment(environment, compiler, ccache);
    return makeEnvironment(environment, compiler, ccache, QThread::idealThreadCount());
}

void BuildPipeline::runTool(Step forStep, const BuildTool &which, const QStringList &arguments)
{
    step = forStep;
    outputDecoder.reset();
    errorDecoder.reset();
    auto *process = new ToolProcess(this);
    tool = process;
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this] { readTool(QProcess::StandardOutput); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this] { readTool(QProcess::StandardError); });
    connect(process, &ToolProcess::ended, this,
            step == Step::Configure ? &BuildPipeline::onConfigureEnded
                                    : &BuildPipeline::onMakeEnded);
    process->startTool(QLatin1String(which.program), arguments, buildDirectory(),
                       toolEnvironment(forStep));
}

void BuildPipeline::readTool(QProcess::ProcessChannel channel)
{
    if (!tool)
        return;
    tool->setReadChannel(channel);
    const QByteArray bytes = tool->readAll();
    if (bytes.isEmpty())
        return;
    ToolTextDecoder &decoder = channel == QProcess::StandardOutput ? outputDecoder : errorDecoder;
    const QString text = decoder.decode(bytes);
    if (text.isEmpty())
        return;
    // The generate command's report quotes the end of cmake's complaint.
    if (step == Step::Configure && channel == QProcess::StandardError)
        cmakeErrors.append(text);
    // Consecutive reads of one channel become one piece, so a flood costs one
    // append to a view per turn of the event loop instead of one per read.
    if (!pending.isEmpty() && pending.last().channel == channel)
        pending.last().text += text;
    else
        pending.append({channel, text});
    if (!flushTimer.isActive())
        flushTimer.start();
}

void BuildPipeline::flushOutput()
{
    flushTimer.stop();
    const QList<Pending> ready = std::exchange(pending, {});
    for (const Pending &piece : ready) {
        // cmake's complaints are shown under a heading of their own.
        if (step == Step::Configure && piece.channel == QProcess::StandardError &&
            !configureComplaintBegun) {
            configureComplaintBegun = true;
            parser->endLine();
        }
        emit toolOutput(step, piece.channel, piece.text);
        parser->feed(piece.text);
    }
    if (!ready.isEmpty())
        publishProblems();
}

void BuildPipeline::publishProblems()
{
    if (problemModel)
        problemModel->update(
            parser->problems(), parser->takeChanged(),
            {parser->errorCount(), parser->warningCount(), parser->droppedCount()});
}

ToolOutcome BuildPipeline::takeEndedTool()
{
    // What the tool printed last is shown before what its end means.
    readTool(QProcess::StandardOutput);
    readTool(QProcess::StandardError);
    flushOutput();
    const ToolOutcome ended = tool->outcome();
    tool->deleteLater();
    return ended;
}

void BuildPipeline::onConfigureEnded()
{
    const ToolOutcome configured = takeEndedTool();
    // A cmake that never started printed nothing worth showing.
    if (configured.status == ToolOutcome::FailedToStart) {
        failure = toolFailureText(cmakeTool, configured);
        finish(Result::ToolFailed, failureLine(failure));
        return;
    }
    if (configured.status == ToolOutcome::Stopped || stopRequested) {
        finish(Result::Stopped);
        return;
    }
    const QString toolFailure = toolFailureText(cmakeTool, configured);
    if (configured.status == ToolOutcome::Finished && configured.exitCode != 0) {
        failedExitCode = configured.exitCode;
        failure = QStringLiteral("CMake 配置失败，错误代码：") + QString::number(failedExitCode);
        finish(Result::ConfigureFailed, failureLine(failure));
        return;
    }
    if (!buildMode.isCompile()) {
        failure = toolFailure;
        finish(toolFailure.isEmpty() ? Result::Succeeded : Result::ToolFailed);
        return;
    }
    // A cmake that crashed has run its course as far as it got: the tree it
    // left may still build, so make runs and its outcome is the verdict.
    if (!toolFailure.isEmpty())
        emit message(failureLine(toolFailure), true);
    startMake();
}

void BuildPipeline::startMake()
{
    emit message(QStringLiteral("\n🔨 正在编译 ") + buildMode.buildType + QStringLiteral("...\n"),
                 false);
    runTool(Step::Make, makeTool, makeArguments(buildMode));
}

void BuildPipeline::onMakeEnded()
{
    const ToolOutcome built = takeEndedTool();
    if (built.status == ToolOutcome::Stopped || stopRequested) {
        finish(Result::Stopped);
        return;
    }
    if (built.status != ToolOutcome::Finished) {
        failure = toolFailureText(makeTool, built);
        finish(Result::ToolFailed, failureLine(failure));
        return;
    }
    if (built.exitCode != 0) {
        failedExitCode = built.exitCode;
        failure = QStringLiteral("编译失败！错误代码：") + QString::number(failedExitCode);
        finish(Result::MakeFailed, QStringLiteral("\n") + failureLine(failure));
        return;
    }
    // make's word alone is not enough: with MAKEFLAGS=-n, or a program that a
    // target of the user's kept from linking, it succeeds with nothing built.
    // The program is the file the link wrote, whatever its suffix.
    QString program = linkedProgram(buildDirectory(), targetName(config->getProjectName()));
    if (program.isEmpty())
        program = ::programPath(*config, directory);
    if (!QFileInfo(program).isFile() || FileStamp::of(program).modifiedNs < buildStartNs) {
        failure = QStringLiteral("编译失败：没有生成程序 ") + program;
        finish(Result::NoProgram, QStringLiteral("\n") + failureLine(failure));
        return;
    }
    // The next build may replace this file, and no other, at the path.
    recordBuiltProgram(buildDirectory(), program);
    programFile = program;
    emit message(QStringLiteral("\n📦 程序：") + program, false);
    reportSize();
    finish(Result::Succeeded, QStringLiteral("✅ 编译成功！"));
}

// What the program takes of the target's memory, as the target's size tool
// tells it; a size tool that is missing costs the line, not the build.
void BuildPipeline::reportSize()
{
    const QProcessEnvironment environment = toolEnvironment(Step::Make);
    const BuildTarget target = projectTarget(*config);
    const ProgramSize size = measureProgram(
        sizeTool(config->getCompilerPath(), target, environment), programFile, environment);
    if (!size.report.isEmpty())
        emit message(size.report, false);
    if (size.measured)
        emit message(sizeLine(size), false);
}

void BuildPipeline::finish(Result result, const QString &lastLine)
{
    outcome = result;
    if (result == Result::Stopped) {
        failure = QStringLiteral("编译已停止");
        emit message(QStringLiteral("⏹️ 编译已停止"), true);
    } else if (!lastLine.isEmpty() && buildMode.isCompile()) {
        emit message(lastLine, result != Result::Succeeded);
    }
    // A failed build always lists why, even when no tool's error was
    // recognised.
    const BuildVerdict verdict = verdictOf(*this);
    parser->finish(verdict.kind == BuildVerdict::Failed, verdict.failure);
    publishProblems();
    running = false;
    emit finished();
}
