// Arbitrary bytes as a project file. Not only must nothing crash: a refused
// file leaves the open project exactly as it was, and an accepted one reaches
// a fixed point (what a save writes loads back into the same model, whose
// save writes the same bytes again) and turns into a CMakeLists.txt that,
// read as CMake reads it, holds exactly the commands of its eight sections,
// each value of the project as the one argument it was meant to be.
//
// The files go through the real reader and writer, in a folder in memory
// where there is one. Under the sanitizers' slow unwinder an execution costs
// mostly in allocations (each records its stack frame by frame), so the loop
// makes few of its own: the models live from one execution to the next,
// texts are compared as the writer's bytes rather than as JSON objects, the
// input is written without Qt, and the check of the generated text is built
// without coverage tracing.

#include "core/cmake/cmakegenerator.h"
#include "core/model/projectconfig.h"
#include "core/model/projectfile.h"
#include "generatedcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "projectfile_fuzzer: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

// A folder in memory when the system has one, so that the files cost no disk
// writes. A run that crashes leaves its folder behind; folders of runs whose
// process is gone are removed when the next run starts.
QString workspaceTemplate()
{
    const QString shm = QStringLiteral("/dev/shm");
    const QFileInfo info(shm);
    const QDir base(info.isDir() && info.isWritable() ? shm : QDir::tempPath());
    const QString prefix = QStringLiteral("projectfile_fuzzer-");
    const QStringList earlier = base.entryList({prefix + QLatin1Char('*')}, QDir::Dirs);
    for (const QString &name : earlier) {
        const int pid = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0).toInt();
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QDir(base.filePath(name)).removeRecursively();
    }
    return base.filePath(prefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
}

void writeInput(const QByteArray &path, const uint8_t *data, size_t size)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    check(fd >= 0, "input not writable");
    size_t written = 0;
    while (written < size) {
        const ssize_t chunk = ::write(fd, data + written, size - written);
        check(chunk > 0, "input short");
        written += size_t(chunk);
    }
    ::close(fd);
}

// The bytes of a saved file, read into a buffer that keeps its room.
const QByteArray &readBack(const QByteArray &path)
{
    static QByteArray bytes;
    bytes.clear();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    check(fd >= 0, "a saved file cannot be read back");
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        check(got >= 0, "a saved file cannot be read back");
        if (got == 0)
            break;
        bytes.append(chunk, int(got));
    }
    ::close(fd);
    return bytes;
}

void fillPrevious(ProjectConfig &config)
{
    config.setProjectName(QStringLiteral("previous"));
    config.setOutputDir(QStringLiteral("out"));
    config.addVirtualDir(QStringLiteral("src"));
    config.addSourceFile(QStringLiteral("src"), QStringLiteral("/p/main.c"));
    config.addLibrary(QStringLiteral("m"));
}

void checkGenerated(const ProjectConfig &config)
{
    CMakeGenerator generator;
    const QString problem = generatedTextProblem(generator.generateContent(&config), config);
    if (!problem.isEmpty())
        fail(qPrintable(QStringLiteral("generated text ") + problem));
}

struct Workspace
{
    QTemporaryDir dir{workspaceTemplate()};
    QString input = dir.filePath(QStringLiteral("input.json"));
    QString saved = dir.filePath(QStringLiteral("saved.json"));
    QByteArray inputName = QFile::encodeName(input);
    QByteArray savedName = QFile::encodeName(saved);

    // The project that is open when the input comes, always the same one so
    // that a finding reproduces from its input alone.
    ProjectConfig open;
    QJsonObject previous;
    QByteArray previousText;
    int changes = 0;
    ProjectConfig reloaded;

    Workspace()
    {
        check(dir.isValid(), "no temporary folder");
        fillPrevious(open);
        previous = open.toJson();
        previousText = ProjectFile::toText(open);
        QObject::connect(&open, &ProjectConfig::configChanged, [this] { ++changes; });
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Workspace ws;
    writeInput(ws.inputName, data, size);

    ws.changes = 0;
    if (!ws.open.loadConfig(ws.input)) {
        check(ws.changes == 0, "a refused file emitted configChanged");
        check(ProjectFile::toText(ws.open) == ws.previousText, "a refused file changed the model");
        return 0;
    }
    check(ws.changes == 1, "an accepted file did not emit configChanged exactly once");

    // The writer's text holds every member of the model, so equal texts are
    // equal models; and it is what a save writes, so a second save would
    // write the reloaded model's text. The saved file is loaded again as the
    // window loads it.
    // A save writes the paths below its folder relative to it, and a load
    // reads them back against the folder: both texts are the folder's.
    const QString folder = ws.dir.path();
    const QByteArray text = ProjectFile::toText(ws.open, folder);
    check(ws.open.saveConfig(ws.saved), "saving an accepted file failed");
    const QByteArray &saved = readBack(ws.savedName);
    check(saved == text, "a save did not write the model's text");
    check(ProjectFile::parse(saved).ok, "a saved file does not parse");
    check(ProjectFile::load(ws.reloaded, ws.saved).ok, "a saved file does not load");
    check(ProjectFile::toText(ws.reloaded, folder) == text,
          "save, load, save is not a fixed point");

    checkGenerated(ws.open);

    ws.open.fromJson(ws.previous);
    return 0;
}
