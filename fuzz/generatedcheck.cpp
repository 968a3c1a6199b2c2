// Built without the fuzzer's coverage instrumentation (see CMakeLists.txt):
// the check reads every character of the text, and its own branches are not
// what the fuzzer should steer by.

#include "generatedcheck.h"

#include "generatedshape.h"

using namespace testsupport;

QString generatedTextProblem(const QString &text, const ProjectConfig &config)
{
    const QString shape = generatedShapeProblem(text);
    return shape.isEmpty() ? generatedCommandsProblem(text, config) : shape;
}
