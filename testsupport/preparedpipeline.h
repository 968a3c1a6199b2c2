#pragma once

// A build's preparation, waited for as the front ends wait for it: in an
// event loop, bounded so that a preparation that never ends fails its test.

#include "core/pipeline/buildpipeline.h"

#include <QEventLoop>
#include <QTimer>

namespace testsupport {

// What prepare() ended with; Stopped also when it did not end in time.
inline BuildPipeline::Preparation
prepareAndWait(BuildPipeline &pipeline, const QString &projectDirectory, int timeoutMs = 60000)
{
    BuildPipeline::Preparation outcome = BuildPipeline::Preparation::Stopped;
    QEventLoop loop;
    QObject::connect(&pipeline, &BuildPipeline::prepared, &loop,
                     [&outcome, &loop](BuildPipeline::Preparation ended) {
                         outcome = ended;
                         loop.quit();
                     });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    pipeline.prepare(projectDirectory);
    loop.exec();
    return outcome;
}

} // namespace testsupport
