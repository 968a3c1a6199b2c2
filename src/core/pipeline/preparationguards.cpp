/*
 * Holds the steps that must succeed before generation goes on: one checks the system packages, the
 * other resets the build folder. Each begin() starts its work and answers the chain with pass() or
 * refuse(), usually later from a callback, so the guard has to outlive that work.
 */
#include "core/pipeline/preparationguards.h"

#include "core/cmake/builtprogram.h"
#include "core/platform/safewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    // The work gets its own copy of the path and does not touch the guard.
    const QString path = folder;
    task.start<Reset>(
        &chain,
        [path] {
            // What an earlier build made outside the folder stays known
            // through the folder's reset.
            QFile record(builtProgramRecordPath(path));
            // Read before the reset, which may remove the record; at most 65536 bytes are kept.
            const QByteArray made =
                record.open(QIODevice::ReadOnly) ? record.read(64 * 1024) : QByteArray();
            record.close();
            Reset reset;
            reset.outcome = resetBuildFolder(path, &reset.kept);
            // The record is written back only if it had content, is gone now, and the folder was
            // created or replaced.
            if (!made.isEmpty() && !QFileInfo::exists(record.fileName()) &&
                (reset.outcome == BuildFolderReset::Created ||
                 reset.outcome == BuildFolderReset::Replaced) &&
                QDir().mkpath(QFileInfo(record.fileName()).path()))
                writeFileAtomically(record.fileName(), made);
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
            // onReady hears the outcome and what was kept before the chain moves on.
            if (onReady)
                onReady(reset.outcome, reset.kept);
            chain.pass();
        });
}
