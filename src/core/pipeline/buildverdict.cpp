/*
 * Sorts the outcome of a pipeline into success, a stop or a failure, with an exit code for each.
 * Success and a stop return early, so only failures carry texts.
 */
#include "core/pipeline/buildverdict.h"

#include "core/pipeline/buildpipeline.h"
#include "core/pipeline/tooloutput.h"

namespace {

// The most of cmake's complaint that a report quotes: a box taller than the
// screen could not be closed.
const int reportLines = 40;

} // namespace

BuildVerdict verdictOf(const BuildPipeline &pipeline)
{
    BuildVerdict verdict;
    switch (pipeline.result()) {
    case BuildPipeline::Result::Succeeded:
        // A fresh BuildVerdict already says success: Succeeded, exit code 0, empty texts.
        return verdict;
    case BuildPipeline::Result::Stopped:
        verdict.kind = BuildVerdict::Stopped;
        verdict.exitCode = 1;
        return verdict;
    case BuildPipeline::Result::MakeFailed:
        // Only a failed make hands on the pipeline's exit code; the other failures exit with 1.
        verdict.exitCode = pipeline.exitCode();
        break;
    case BuildPipeline::Result::ConfigureFailed:
    case BuildPipeline::Result::ToolFailed:
    case BuildPipeline::Result::NoProgram:
        verdict.exitCode = 1;
        break;
    }
    verdict.kind = BuildVerdict::Failed;
    verdict.failure = pipeline.failureText();
    verdict.report = verdict.failure;
    // failure keeps the pipeline's own text; only the report is replaced.
    if (pipeline.result() == BuildPipeline::Result::ConfigureFailed) {
        BoundedText errors(reportLines);
        errors.append(pipeline.configureErrors());
        verdict.report = QStringLiteral("CMake 配置失败：\n") + errors.text();
    }
    return verdict;
}
