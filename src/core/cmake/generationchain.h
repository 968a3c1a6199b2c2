#pragma once

#include "core/cmake/cmakegenerator.h"
#include "core/platform/backgroundtask.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class ProjectConfig;

// The one way to a written CMakeLists.txt, in the one order that every writer
// keeps: the generator's refusal (a file of the user's at the path, a name
// that cannot name the program, an output folder outside the project, a text
// too large), then the caller's guards (the system packages, then the build
// folder), then the write. A step that refuses ends the chain, and nothing
// after it is done.
//
// Steps that wait do so asynchronously: a guard starts its work and reports
// back later, and the write may run on a thread of its own. A chain whose
// steps all end at once ends inside start(). After stop() nothing more is
// touched: a guard still at work is ended, and a write not yet in place is
// not put there.
class GenerationChain : public QObject
{
    Q_OBJECT

public:
    enum class Step
    {
        Refusal,
        Packages,
        BuildFolder,
        Write
    };
    enum class Outcome
    {
        Running,
        Ready,
        Refused,     // a guard stopped it
        WriteFailed, // CMakeLists.txt could not be written
        Stopped
    };

    // A step of the caller's. begin() starts its work; the guard then calls
    // the chain's pass() to go on or refuse() to end it, at once or later.
    // stop() ends work that still runs; what it reports afterwards is ignored.
    class Guard
    {
    public:
        virtual ~Guard() = default;
        virtual void begin(GenerationChain &chain) = 0;
        virtual void stop() {}
    };

    // The project is read when the chain starts; the generator records the
    // written path.
    GenerationChain(CMakeGenerator *generator, const ProjectConfig *config,
                    const QString &cmakeFilePath, QObject *parent = nullptr);
    // Waits for a write still under way; it puts nothing in place.
    ~GenerationChain() override;

    // The guard of Packages or BuildFolder; a step without one is skipped.
    // The chain does not own it.
    void setGuard(Step step, Guard *guard);
    // The text is built and written on a thread of its own, so that a big
    // project does not hold up the caller's event loop.
    void setBackgroundWrite(bool background) { backgroundWrite = background; }

    void start();
    void stop();

    // Called by the guard of the current step.
    void pass();
    void refuse(const QString &text);

    Outcome outcome() const { return result; }
    // The step that runs, or the one that refused or failed.
    Step step() const { return current; }
    // Why the generator itself refused, for Refused at Step::Refusal.
    CMakeGenerator::Refusal::Reason generatorRefusal() const { return generatorReason; }
    // Why the chain did not get ready, in the user's words.
    QString failureText() const { return failure; }

signals:
    // A step begins; the ones skipped are not announced.
    void stepStarted(GenerationChain::Step step);
    void finished();

private:
    Guard *guardOf(Step step) const;
    void runFrom(Step step);
    void write();
    void onWritten(const QString &error, bool stopped);
    void end(Outcome outcome);

    CMakeGenerator *generator;
    const ProjectConfig *config;
    QString path;
    Guard *packagesGuard = nullptr;
    Guard *buildFolderGuard = nullptr;
    bool backgroundWrite = false;

    Step current = Step::Refusal;
    Outcome result = Outcome::Running;
    CMakeGenerator::Refusal::Reason generatorReason = CMakeGenerator::Refusal::None;
    QString failure;
    bool stopRequested = false;
    std::shared_ptr<std::atomic_bool> writeStopped = std::make_shared<std::atomic_bool>(false);
    BackgroundTask writer;
};
