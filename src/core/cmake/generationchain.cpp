/*
 * Takes one generation through its steps in order: the generator's own refusal, the guards that
 * are set, then the write. A guard gets control through begin() and gives it back through pass()
 * or refuse(), so the chain can wait for an answer without blocking. The write runs either inside
 * the call or on a worker thread, and both ways meet in onWritten(). Each run finishes in end(),
 * which announces the outcome.
 */
#include "core/cmake/generationchain.h"

#include "core/model/projectconfig.h"

namespace {

// What the worker reports: an empty error with stopped false means the file was written.
struct Written
{
    QString error;
    bool stopped = false;
};

} // namespace

GenerationChain::GenerationChain(CMakeGenerator *generator, const ProjectConfig *config,
                                 const QString &cmakeFilePath, QObject *parent)
    : QObject(parent), generator(generator), config(config), path(cmakeFilePath)
{
}

GenerationChain::~GenerationChain()
{
    // The flag goes up before the wait, so that a write which has not yet put its file in place
    // can give up early.
    writeStopped->store(true);
    writer.wait();
}

void GenerationChain::setGuard(Step step, Guard *guard)
{
    if (step == Step::Packages)
        packagesGuard = guard;
    else if (step == Step::BuildFolder)
        buildFolderGuard = guard;
}

GenerationChain::Guard *GenerationChain::guardOf(Step step) const
{
    switch (step) {
    case Step::Packages:
        return packagesGuard;
    case Step::BuildFolder:
        return buildFolderGuard;
    case Step::Refusal:
    case Step::Write:
        break;
    }
    return nullptr;
}

void GenerationChain::start()
{
    result = Outcome::Running;
    failure.clear();
    generatorReason = CMakeGenerator::Refusal::None;
    current = Step::Refusal;
    emit stepStarted(current);
    const CMakeGenerator::Refusal refused = CMakeGenerator::refusal(*config, path);
    if (refused.reason != CMakeGenerator::Refusal::None) {
        // Set only for the generator's own refusal; when a guard refuses, this stays None and only
        // the text tells why.
        generatorReason = refused.reason;
        failure = refused.text;
        end(Outcome::Refused);
        return;
    }
    runFrom(Step::Packages);
}

void GenerationChain::runFrom(Step step)
{
    if (stopRequested) {
        end(Outcome::Stopped);
        return;
    }
    // Hands over to the first guard at or after step, relying on the enum's order. With only a
    // packages guard set, runFrom(BuildFolder) finds none left and goes on to the write.
    for (const Step guarded : {Step::Packages, Step::BuildFolder}) {
        if (int(guarded) < int(step) || !guardOf(guarded))
            continue;
        // Set before begin(), because a guard may answer from inside it and pass() picks the next
        // step by current.
        current = guarded;
        emit stepStarted(current);
        guardOf(guarded)->begin(*this);
        return;
    }
    write();
}

void GenerationChain::pass()
{
    // An answer that comes after the chain has ended is ignored.
    if (result != Outcome::Running)
        return;
    if (current == Step::Packages)
        runFrom(Step::BuildFolder);
    else if (current == Step::BuildFolder)
        runFrom(Step::Write);
}

void GenerationChain::refuse(const QString &text)
{
    if (result != Outcome::Running)
        return;
    // A stop outranks the refusal, so a guard that reports its interrupted work as a failure still
    // ends the chain as Stopped.
    if (stopRequested) {
        end(Outcome::Stopped);
        return;
    }
    failure = text;
    end(Outcome::Refused);
}

void GenerationChain::stop()
{
    if (result != Outcome::Running || stopRequested)
        return;
    // Both flags are set before the guard is told, since it may answer at once. The chain does not
    // end here but when the guard or the write reports back.
    stopRequested = true;
    writeStopped->store(true);
    // A guard ends its work and reports; the write sees the flag.
    if (Guard *guard = guardOf(current))
        guard->stop();
}

void GenerationChain::write()
{
    current = Step::Write;
    emit stepStarted(current);
    if (!backgroundWrite) {
        QString error;
        const CMakeGenerator::WriteResult written = generator->writeUnless(
            config, path, error, [stopped = writeStopped] { return stopped->load(); });
        onWritten(error, written == CMakeGenerator::WriteResult::Cancelled);
        return;
    }
    // The worker reads a copy of the project, in an object of its own, and
    // writes through a generator of its own: nothing here is shared with it.
    const ProjectContent content = config->content();
    const QString target = path;
    const std::shared_ptr<std::atomic_bool> stopped = writeStopped;
    writer.start<Written>(
        this,
        [content, target, stopped] {
            ProjectConfig copy;
            copy.replaceContent(content);
            CMakeGenerator builder;
            Written written;
            written.stopped = builder.writeUnless(&copy, target, written.error, [stopped] {
                return stopped->load();
            }) == CMakeGenerator::WriteResult::Cancelled;
            return written;
        },
        [this](const Written &written) {
            writer.wait();
            // The worker's generator recorded the path only in itself and is gone by now, so the
            // chain's generator is told here.
            if (written.error.isEmpty() && !written.stopped)
                generator->lastGeneratedPath = path;
            onWritten(written.error, written.stopped);
        });
}

void GenerationChain::onWritten(const QString &error, bool stopped)
{
    // A stop that came too late to prevent the write still ends as Stopped, so this outcome does
    // not prove the file is unchanged.
    if (stopped || stopRequested) {
        end(Outcome::Stopped);
        return;
    }
    if (!error.isEmpty()) {
        failure = error;
        end(Outcome::WriteFailed);
        return;
    }
    end(Outcome::Ready);
}

void GenerationChain::end(Outcome outcome)
{
    // Stored before the signal, so that receivers already see the outcome and later calls to
    // pass(), refuse() or stop() do nothing.
    result = outcome;
    emit finished();
}
