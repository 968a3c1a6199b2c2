#include "cli/cli.h"

#include "cli/console.h"
#include "cli/runprogram.h"
#include "cli/sariflog.h"

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/generatedfile.h"
#include "core/cmake/generationchain.h"
#include "core/cmake/programname.h"
#include "core/cmake/target.h"
#include "core/model/projectconfig.h"
#include "core/model/projectfile.h"
#include "core/pipeline/buildfolder.h"
#include "core/pipeline/buildpipeline.h"
#include "core/pipeline/buildverdict.h"
#include "core/pipeline/preparationguards.h"
#include "core/pipeline/problemmodel.h"
#include "core/platform/filehandle.h"
#include "core/platform/outputfile.h"
#include "core/platform/qttranslation.h"
#include "core/platform/terminationsignals.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {

// What every command returns; check's 1 means "differs", as diff's does.
enum ExitCode
{
    ExitSuccess = 0,
    ExitFailure = 1,
    ExitUsage = 2,
    ExitTrouble = 2,
};

// A build that a signal ended exits as a shell reports a program that the
// signal killed.
int signalExitCode(int signalNumber)
{
    return 128 + signalNumber;
}

enum class Command
{
    Generate,
    Check,
    Build,
    Run
};

struct CommandName
{
    const char *name;
    Command command;
};

const CommandName commandNames[] = {
    {"generate", Command::Generate},
    {"check", Command::Check},
    {"build", Command::Build},
    {"run", Command::Run},
};

// The placeholders are ASCII: Qt lines up the help's columns by characters,
// and a Chinese character takes two columns of a terminal.
// clang-format off
const char description[] =
    "在没有窗口的地方（CI、ssh、没有显示器的机器）生成、检查、编译和运行 Tarnwick 工程。\n"
    "\n"
    "命令：\n"
    "  generate <project>  在工程文件旁写出 CMakeLists.txt，与窗口写出的相同\n"
    "  check <project>     检查 CMakeLists.txt 是否正是 generate 会写出的内容（生成时间一行除外）：\n"
    "                      一致时退出码为 0，不一致或没有该文件为 1，出错为 2\n"
    "  build <project>     写出 CMakeLists.txt，再用 cmake 和 make 编译（--type 选 Debug 或 Release）\n"
    "  run <project> [-- <参数>...]\n"
    "                      运行编译出的程序，程序比源文件、工程文件或 CMakeLists.txt 旧时先编译\n"
    "                      （默认 Debug）；-- 之后的参数代替工程中保存的运行参数。标准输入、输出\n"
    "                      和错误直接交给程序；退出码为程序的退出码，被信号结束时为 128 + 信号";
// clang-format on

std::optional<Command> commandNamed(const QString &name)
{
    for (const CommandName &entry : commandNames)
        if (name == QLatin1String(entry.name))
            return entry.command;
    return std::nullopt;
}

QString cmakeFileBeside(const QString &project)
{
    return QFileInfo(project).absolutePath() + QStringLiteral("/CMakeLists.txt");
}

// The model from the project file, or the text that says why it did not load.
QString loadFailure(ProjectConfig &config, const QString &project)
{
    const ProjectFileResult loaded = ProjectFile::load(config, project);
    if (loaded.ok)
        return QString();
    return QStringLiteral("无法加载工程文件：") + QFileInfo(project).absoluteFilePath() +
           QLatin1Char('\n') + loaded.reason;
}

bool loadProject(ProjectConfig &config, const QString &project, Console &console)
{
    const QString failure = loadFailure(config, project);
    if (failure.isEmpty())
        return true;
    console.line(Console::Err, failure);
    return false;
}

// A refusal as the terminal shows it: a name that no program can carry is
// shown with its control characters, line feeds included, as escapes: they
// are often the very reason.
QString shownRefusal(const QString &text, bool ofTheName)
{
    return ofTheName ? visibleControlCharacters(text) : text;
}

// A refusal of the source tree's own CMakeLists.txt or build folder, with the
// advice that the window's box gives beside its Save As.
QString withOwnFolderAdvice(const QString &refusal)
{
    return refusal + QLatin1Char('\n') + ownFolderAdvice();
}

// check refuses a project as generate and build refuse it.
bool refuseUnusableName(const ProjectConfig &config, const QString &project, Console &console)
{
    const QString refusal =
        programRefusal(config, QFileInfo(project).absolutePath(), config.getProjectName());
    if (refusal.isEmpty())
        return false;
    console.line(Console::Err, shownRefusal(refusal, true));
    return true;
}

int generate(const QString &project, Console &console)
{
    ProjectConfig config;
    if (!loadProject(config, project, console))
        return ExitFailure;
    // The build's chain without its build folder: refusal, packages, write.
    CMakeGenerator generator;
    GenerationChain chain(&generator, &config, cmakeFileBeside(project));
    // A cross target's packages are the target's, not this machine's.
    PackagesGuard packages(
        config.getPackages(),
        packageEnvironment(QProcessEnvironment::systemEnvironment(), projectTarget(config)));
    chain.setGuard(GenerationChain::Step::Packages, &packages);
    chain.setBackgroundWrite(true);
    // A stop signal is acted on at once, in pkg-config's wait too, and
    // leaves the file as it was.
    int endingSignal = 0;
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &chain,
                     [&endingSignal, &chain](int signalNumber) {
                         if (endingSignal == 0)
                             endingSignal = signalNumber;
                         chain.stop();
                     });
    QEventLoop loop;
    QObject::connect(&chain, &GenerationChain::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    chain.start();
    loop.exec();
    switch (chain.outcome()) {
    case GenerationChain::Outcome::Ready:
        break;
    case GenerationChain::Outcome::Stopped:
        return signalExitCode(endingSignal);
    case GenerationChain::Outcome::Running:
    case GenerationChain::Outcome::Refused:
    case GenerationChain::Outcome::WriteFailed:
        if (chain.step() == GenerationChain::Step::Refusal &&
            chain.generatorRefusal() == CMakeGenerator::Refusal::UsersFile)
            console.line(Console::Err, withOwnFolderAdvice(chain.failureText()));
        else
            console.line(
                Console::Err,
                shownRefusal(chain.failureText(),
                             chain.step() == GenerationChain::Step::Refusal &&
                                 chain.generatorRefusal() == CMakeGenerator::Refusal::ProgramName));
        return ExitFailure;
    }
    // A script that reads the path must not take silence for success.
    if (!console.line(Console::Out, cmakeFileBeside(project)) || !console.drain()) {
        console.line(Console::Err,
                     QStringLiteral("无法写入标准输出：") + console.errorText(Console::Out));
        return ExitFailure;
    }
    return ExitSuccess;
}

// A line of the file or of the text as the user can tell it apart: its
// carriage return and any other control character as an escape.
QString shownLine(const std::optional<QByteArray> &line)
{
    if (!line)
        return QStringLiteral("（文件结束）");
    if (!line->endsWith('\n'))
        return visibleControlCharacters(QString::fromUtf8(*line)) +
               QStringLiteral("（行尾没有换行符）");
    return visibleControlCharacters(QString::fromUtf8(line->left(line->size() - 1)));
}

int check(const QString &project, Console &console)
{
    ProjectConfig config;
    if (!loadProject(config, project, console))
        return ExitTrouble;
    // What generate would write is nothing at all.
    if (refuseUnusableName(config, project, console))
        return ExitTrouble;
    const QString tooLarge = CMakeGenerator::sizeRefusal(config);
    if (!tooLarge.isEmpty()) {
        console.line(Console::Err, tooLarge);
        return ExitTrouble;
    }
    const QByteArray expected =
        CMakeGenerator().generateContent(&config, QFileInfo(project).absolutePath()).toUtf8();

    // The guard of generate and build, so that what passes here also builds:
    // a link, even to an identical file, a folder or a FIFO is refused alike.
    const QString path = cmakeFileBeside(project);
    FileHandle opened;
    const CMakeFileState state = inspectCMakeFile(path, &opened);
    if (state == CMakeFileState::Foreign) {
        console.line(Console::Err, withOwnFolderAdvice(foreignCMakeFileMessage(path)));
        return ExitTrouble;
    }
    // A build folder that build would refuse, with or without the file.
    const QString buildFolder = QFileInfo(project).absolutePath() + QStringLiteral("/build");
    if (inspectBuildFolder(buildFolder) == BuildFolderState::Foreign) {
        console.line(Console::Err, withOwnFolderAdvice(buildFolderFailureText(
                                       BuildFolderReset::Refused, buildFolder)));
        return ExitTrouble;
    }
    if (state == CMakeFileState::Absent) {
        console.line(Console::Out, QStringLiteral("没有 CMakeLists.txt：") + path);
        return ExitFailure;
    }
    // The very file that was judged is read.
    QFile file;
    // A file longer than the text already differs by the line after it; the
    // rest of a huge file need not be in memory to say so.
    const int shownLineBytes = 64 * 1024;
    QByteArray found;
    if (file.open(opened.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        found = file.read(qint64(expected.size()) + shownLineBytes);
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        console.line(Console::Err, QStringLiteral("无法读取 CMakeLists.txt：") + path);
        return ExitTrouble;
    }

    const std::optional<LineDifference> difference = firstDifference(expected, found);
    if (!difference)
        return ExitSuccess;
    // clang-format off
    console.line(Console::Out,
        path + QLatin1Char(':') + QString::number(difference->lineNumber) +
            QStringLiteral(": CMakeLists.txt 与工程不一致\n") +
        QStringLiteral("  应为：") + shownLine(difference->expected) + QLatin1Char('\n') +
        QStringLiteral("  实为：") + shownLine(difference->found));
    // clang-format on
    return ExitFailure;
}

extern "C" void noticeSignal(int) {}

// A write to a pipe that nobody reads then fails instead of killing the
// program with its tools still running. A handler rather than SIG_IGN: an
// ignored signal would stay ignored in every tool the build starts.
void failWritesToClosedPipes()
{
    struct sigaction action = {};
    action.sa_handler = noticeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

// The SARIF log goes where the user asked, if anywhere. False when it could
// not be written.
bool writeSarif(const QString &sarifPath, const SarifRun &run, Console &console)
{
    if (sarifPath.isEmpty())
        return true;
    const SafeWriteResult written = writeOutputFile(sarifPath, sarifLog(run));
    if (!written.ok())
        console.line(Console::Err, QStringLiteral("无法写入 SARIF 文件：") + sarifPath +
                                       QStringLiteral("（") + written.errorString +
                                       QStringLiteral("）"));
    return written.ok();
}

// The problems the build found: the summary line closes its output, and the
// SARIF log holds them. False when the log could not be written.
bool reportProblems(const ProblemModel &problems, const BuildVerdict &verdict,
                    const QString &sarifPath, const QString &projectDirectory, Console &console)
{
    const bool succeeded = verdict.kind == BuildVerdict::Succeeded;
    console.line(Console::Err, problemCountsText(problems.errorCount(), problems.warningCount()));
    return writeSarif(sarifPath,
                      {QCoreApplication::applicationVersion(), succeeded, problems.problems(),
                       problems.notListedCount(), QString(), projectDirectory},
                      console);
}

// A build that ends before its tools run says why; CI that uploads the
// SARIF log after every build still finds one, with the reason in it.
int refuseBuild(const QString &reason, const QString &sarifPath, Console &console)
{
    console.line(Console::Err, reason);
    writeSarif(sarifPath, {QCoreApplication::applicationVersion(), false, {}, 0, reason, QString()},
               console);
    return ExitFailure;
}

// allToStandardError: the build before a run leaves standard output to the
// program.
int build(const QString &project, BuildMode mode, const QString &sarifPath, Console &console,
          bool allToStandardError = false)
{
    ProjectConfig config;
    if (const QString failure = loadFailure(config, project); !failure.isEmpty())
        return refuseBuild(failure, sarifPath, console);
    CMakeGenerator generator;
    BuildPipeline pipeline(&config, &generator);

    // Ends the build and everything it started; the program exits once the
    // pipeline has finished.
    int endingSignal = 0;
    const auto end = [&endingSignal, &pipeline](int signalNumber) {
        if (endingSignal == 0)
            endingSignal = signalNumber;
        pipeline.stop();
    };
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::received, &pipeline, end);
    // An output that nobody reads any more ends the build as it ends make.
    failWritesToClosedPipes();
    QObject::connect(&pipeline, &BuildPipeline::message, &pipeline,
                     [&console, end, allToStandardError](const QString &text, bool isFailure) {
                         const bool toErr = isFailure || allToStandardError;
                         if (!console.line(toErr ? Console::Err : Console::Out, text))
                             end(SIGPIPE);
                     });
    QObject::connect(
        &pipeline, &BuildPipeline::toolOutput, &pipeline,
        [&console, end, allToStandardError](BuildPipeline::Step, QProcess::ProcessChannel channel,
                                            const QString &text) {
            const Console::Stream stream =
                channel == QProcess::StandardOutput && !allToStandardError ? Console::Out
                                                                           : Console::Err;
            if (!console.write(stream, text))
                end(SIGPIPE);
        });
    QObject::connect(&console, &Console::failed, &pipeline, [end] { end(SIGPIPE); });
    // After a stop signal the reader gets what it takes within a grace as
    // long as a stopped tool's; the rest is not waited for.
    const auto letOutputGo = [&console, &endingSignal] {
        const int outputGraceMs = 3000;
        if (endingSignal != 0 && !console.drain(outputGraceMs))
            console.discard();
    };

    // A stop signal during the preparation is acted on at once: pkg-config
    // is ended, and nothing more is touched.
    BuildPipeline::Preparation preparation = BuildPipeline::Preparation::Stopped;
    {
        QEventLoop loop;
        QObject::connect(&pipeline, &BuildPipeline::prepared, &loop,
                         [&loop, &preparation](BuildPipeline::Preparation ended) {
                             preparation = ended;
                             loop.quit();
                         });
        pipeline.prepare(QFileInfo(project).absolutePath());
        loop.exec();
    }
    if (preparation == BuildPipeline::Preparation::Stopped) {
        letOutputGo();
        return signalExitCode(endingSignal != 0 ? endingSignal : SIGTERM);
    }
    if (preparation != BuildPipeline::Preparation::Ready) {
        const BuildPipeline::Refusal reason = pipeline.refusalReason();
        if (reason == BuildPipeline::Refusal::UsersCMakeFile ||
            reason == BuildPipeline::Refusal::UsersBuildFolder)
            return refuseBuild(withOwnFolderAdvice(pipeline.preparationFailure()), sarifPath,
                               console);
        return refuseBuild(shownRefusal(pipeline.preparationFailure(),
                                        reason == BuildPipeline::Refusal::ProgramName),
                           sarifPath, console);
    }

    QEventLoop loop;
    QObject::connect(&pipeline, &BuildPipeline::finished, &loop, &QEventLoop::quit);
    pipeline.start(mode);
    if (pipeline.isRunning())
        loop.exec();

    const BuildVerdict verdict = verdictOf(pipeline);
    const bool reported = reportProblems(*pipeline.problems(), verdict, sarifPath,
                                         pipeline.projectDirectory(), console);
    letOutputGo();
    if (!reported && verdict.kind == BuildVerdict::Succeeded)
        return ExitFailure;
    if (verdict.kind == BuildVerdict::Stopped && endingSignal != 0)
        return signalExitCode(endingSignal);
    return verdict.exitCode;
}

int run(const QString &project, const QString &buildType,
        const std::optional<QStringList> &arguments, Console &console)
{
    ProjectConfig config;
    if (const QString failure = loadFailure(config, project); !failure.isEmpty()) {
        console.line(Console::Err, failure);
        return ExitFailure;
    }
    return runProgram(config, {project, buildType, arguments}, console,
                      [&project, &console](const QString &type) {
                          return build(project, *compileModeNamed(type), QString(), console, true);
                      });
}

int usageError(Console &console, const QCommandLineParser &parser, const QString &reason)
{
    console.line(Console::Err, QCoreApplication::applicationName() + QStringLiteral(": ") + reason +
                                   QLatin1Char('\n'));
    console.write(Console::Err, parser.helpText());
    return ExitUsage;
}

int runCommand(QStringList arguments, Console &console)
{
    // What follows "--" is the program's, never the command line's options.
    std::optional<QStringList> programArguments;
    const int separator = arguments.indexOf(QStringLiteral("--"), 1);
    if (separator > 0) {
        programArguments = arguments.mid(separator + 1);
        arguments = arguments.mid(0, separator);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(description));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption typeOption(
        QStringLiteral("type"), QStringLiteral("build 和 run 的编译类型：Debug（默认）或 Release"),
        QStringLiteral("type"), QStringLiteral("Debug"));
    parser.addOption(typeOption);
    const QCommandLineOption sarifOption(QStringLiteral("sarif"),
                                         QStringLiteral("build 另把问题写成 SARIF 2.1.0 日志"),
                                         QStringLiteral("file"));
    parser.addOption(sarifOption);
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("generate、check、build 或 run"),
                                 QStringLiteral("<command>"));
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("工程文件（JSON）"),
                                 QStringLiteral("<project>"));

    if (!parser.parse(arguments))
        return usageError(console, parser, parser.errorText());
    // --help-all would add Qt's own options, and a QCoreApplication has none.
    if (parser.isSet(helpOption) || parser.isSet(QStringLiteral("help-all"))) {
        console.write(Console::Out, parser.helpText());
        return ExitSuccess;
    }
    if (parser.isSet(versionOption)) {
        console.line(Console::Out, QCoreApplication::applicationName() + QLatin1Char(' ') +
                                       QCoreApplication::applicationVersion());
        return ExitSuccess;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return usageError(console, parser, QStringLiteral("缺少命令"));
    const std::optional<Command> command = commandNamed(positional.first());
    if (!command)
        return usageError(console, parser, QStringLiteral("未知命令：") + positional.first());
    if (positional.size() < 2 || positional.at(1).isEmpty())
        return usageError(console, parser, QStringLiteral("缺少工程文件"));
    if (positional.size() > 2)
        return usageError(console, parser,
                          QStringLiteral("多余的参数：") +
                              positional.mid(2).join(QLatin1Char(' ')));
    const QString project = positional.at(1);
    if (*command != Command::Build && *command != Command::Run && parser.isSet(typeOption))
        return usageError(console, parser, QStringLiteral("--type 只用于 build 和 run"));
    if (*command != Command::Run && programArguments)
        return usageError(console, parser, QStringLiteral("-- 之后的程序参数只用于 run"));
    if (*command != Command::Build && parser.isSet(sarifOption))
        return usageError(console, parser, QStringLiteral("--sarif 只用于 build"));
    if (parser.isSet(sarifOption) && parser.value(sarifOption).isEmpty())
        return usageError(console, parser, QStringLiteral("--sarif 缺少文件名"));
    const std::optional<BuildMode> mode = compileModeNamed(parser.value(typeOption));
    if (!mode)
        return usageError(console, parser,
                          QStringLiteral("编译类型只能是 Debug 或 Release：") +
                              parser.value(typeOption));

    switch (*command) {
    case Command::Generate:
        return generate(project, console);
    case Command::Check:
        return check(project, console);
    case Command::Build:
        return build(project, *mode, parser.value(sarifOption), console);
    case Command::Run:
        return run(project, parser.isSet(typeOption) ? mode->buildType : QString(),
                   programArguments, console);
    }
    return ExitUsage;
}

} // namespace

int runCommandLine(const QStringList &arguments)
{
    QCoreApplication::setApplicationName(QStringLiteral("tarnwick-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    loadQtTranslation();
    Console console;
    const int exitCode = runCommand(arguments, console);
    // What a slow reader has not taken yet is still the command's result.
    if (!console.drain() && exitCode == ExitSuccess)
        return ExitFailure;
    return exitCode;
}
