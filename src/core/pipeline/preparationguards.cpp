#include "core/pipeline/preparationguards.h"

PackagesGuard::PackagesGuard(const QStringList &packages, const QProcessEnvironment &environment)
    : packages(packages), environment(environment)
{
}

void PackagesGuard::begin(GenerationChain &chain)
{
    if (packages.isEmpty()) {
        chain.pass();
        return;
    }
    QObject::connect(&run, &PackageCheckRun::finished, &chain, [this, &chain] {
        const QString failure = packageCheckFailureText(run.result());
        if (failure.isEmpty())
            chain.pass();
        else
            chain.refuse(failure);
    });
    run.start(packages, environment);
}

void BuildFolderGuard::begin(GenerationChain &chain)
{
    struct Reset
    {
        BuildFolderReset outcome;
        QStringList kept;
    };
    const QString path = folder;
    task.start<Reset>(
        &chain,
        [path] {
            Reset reset;
            reset.outcome = resetBuildFolder(path, &reset.kept);
            return reset;
        },
        [this, &chain](const Reset &reset) {
            task.wait();
            outcome = reset.outcome;
            const QString failure = buildFolderFailureText(reset.outcome, folder);
            if (!failure.isEmpty()) {
                chain.refuse(failure);
                return;
            }
            if (onReady)
                onReady(reset.outcome, reset.kept);
            chain.pass();
        });
}
