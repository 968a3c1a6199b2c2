#include "cli/sariflog.h"

#include "core/pipeline/problemparser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

QString levelName(Problem::Severity severity)
{
    switch (severity) {
    case Problem::Severity::Error:
        return QStringLiteral("error");
    case Problem::Severity::Warning:
        return QStringLiteral("warning");
    case Problem::Severity::Note:
        break;
    }
    return QStringLiteral("note");
}

QString originName(Problem::Origin origin)
{
    switch (origin) {
    case Problem::Origin::Compiler:
        return QStringLiteral("compiler");
    case Problem::Origin::Linker:
        return QStringLiteral("linker");
    case Problem::Origin::CMake:
        return QStringLiteral("cmake");
    case Problem::Origin::Make:
        return QStringLiteral("make");
    case Problem::Origin::Build:
        break;
    }
    return QStringLiteral("build");
}

// Every result needs a rule: the compiler's own flag where it named one
// ("[-Wunused-variable]"), else the tool that spoke.
QString ruleId(const Problem &problem)
{
    const QString &message = problem.message;
    const int open = message.lastIndexOf(QStringLiteral(" [-W"));
    if (open >= 0 && message.endsWith(QLatin1Char(']')))
        return message.mid(open + 2, message.size() - open - 3);
    return originName(problem.origin);
}

// Only a place in a file on disk is a physical location; "<command-line>"
// and the like are none.
bool hasFile(const ProblemPlace &place)
{
    return place.file.startsWith(QLatin1Char('/'));
}

QJsonObject physicalLocation(const ProblemPlace &place)
{
    QJsonObject location{
        {QStringLiteral("artifactLocation"),
         QJsonObject{{QStringLiteral("uri"),
                      QUrl::fromLocalFile(place.file).toString(QUrl::FullyEncoded)}}}};
    if (place.line > 0) {
        QJsonObject region{{QStringLiteral("startLine"), place.line}};
        if (place.column > 0)
            region.insert(QStringLiteral("startColumn"), place.column);
        location.insert(QStringLiteral("region"), region);
    }
    return location;
}

QJsonObject message(const QString &text)
{
    return {{QStringLiteral("text"), text}};
}

QJsonObject result(const Problem &problem)
{
    QJsonObject entry{{QStringLiteral("ruleId"), ruleId(problem)},
                      {QStringLiteral("level"), levelName(problem.severity)},
                      {QStringLiteral("message"), message(problem.message)}};
    if (hasFile(problem.place))
        entry.insert(QStringLiteral("locations"),
                     QJsonArray{QJsonObject{
                         {QStringLiteral("physicalLocation"), physicalLocation(problem.place)}}});
    QJsonArray related;
    for (const ProblemDetail &detail : problem.children) {
        QJsonObject location{{QStringLiteral("id"), related.size()},
                             {QStringLiteral("message"), message(detail.message)}};
        if (hasFile(detail.place))
            location.insert(QStringLiteral("physicalLocation"), physicalLocation(detail.place));
        related.append(location);
    }
    if (!related.isEmpty())
        entry.insert(QStringLiteral("relatedLocations"), related);
    return entry;
}

} // namespace

QByteArray sarifLog(const SarifRun &run)
{
    QJsonArray results;
    for (const Problem &problem : run.problems)
        results.append(result(problem));
    QJsonObject log{
        {QStringLiteral("version"), QStringLiteral("2.1.0")},
        {QStringLiteral("$schema"),
         QStringLiteral("https://docs.oasis-open.org/sarif/sarif/v2.1.0/os/schemas/"
                        "sarif-schema-2.1.0.json")},
    };
    QJsonObject driver{{QStringLiteral("name"), QStringLiteral("tarnwick-cli")},
                       {QStringLiteral("version"), run.toolVersion}};
    QJsonObject invocation{{QStringLiteral("executionSuccessful"), run.succeeded}};
    // A build refused before its tools ran has no results; the log still
    // says why, where dashboards show a run that could not be done.
    if (!run.notRun.isEmpty())
        invocation.insert(
            QStringLiteral("toolExecutionNotifications"),
            QJsonArray{QJsonObject{{QStringLiteral("level"), QStringLiteral("error")},
                                   {QStringLiteral("message"), message(run.notRun)}}});
    QJsonObject sarifRun{{QStringLiteral("tool"), QJsonObject{{QStringLiteral("driver"), driver}}},
                         {QStringLiteral("invocations"), QJsonArray{invocation}},
                         {QStringLiteral("results"), results}};
    if (run.notListed > 0)
        sarifRun.insert(QStringLiteral("properties"),
                        QJsonObject{{QStringLiteral("problemsNotListed"), run.notListed}});
    log.insert(QStringLiteral("runs"), QJsonArray{sarifRun});
    return QJsonDocument(log).toJson(QJsonDocument::Indented);
}
