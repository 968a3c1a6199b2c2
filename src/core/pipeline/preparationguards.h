#pragma once

#include "core/cmake/generationchain.h"
#include "core/pipeline/buildfolder.h"
#include "core/pipeline/pkgconfigcheck.h"
#include "core/platform/backgroundtask.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// The build's guards in the generation chain, each a step that waits without
// holding up the event loop.

// pkg-config asked about every package of the project: a module that it
// cannot find would stop cmake anyway, after the old build was gone. No
// packages ask nothing.
class PackagesGuard : public GenerationChain::Guard
{
public:
    PackagesGuard(const QStringList &packages, const QProcessEnvironment &environment);
    void begin(GenerationChain &chain) override;
    void stop() override { run.stop(); }

private:
    QStringList packages;
    QProcessEnvironment environment;
    PackageCheckRun run;
};

// The build folder emptied and made anew on a thread of its own: a big tree
// takes seconds. A removal under way is not broken off (a half-removed tree
// is of no more use than a removed one); what follows it is.
class BuildFolderGuard : public GenerationChain::Guard
{
public:
    explicit BuildFolderGuard(const QString &folder) : folder(folder) {}
    void begin(GenerationChain &chain) override;
    BuildFolderReset reset() const { return outcome; }
    // Called with the outcome of a reset that succeeded and the user's
    // entries it kept, before the chain goes on.
    std::function<void(BuildFolderReset, const QStringList &)> onReady;

private:
    QString folder;
    BuildFolderReset outcome = BuildFolderReset::Created;
    BackgroundTask task;
};
