/*
 * Turns the problems of one run into a SARIF 2.1.0 log, returned as indented JSON. sarifLog walks
 * the problems once, gives each distinct rule id an index and builds one result per problem, while
 * the helpers above it turn severities, origins and places into JSON. A place passes hasFile
 * before physicalLocation and artifactLocation describe it; files inside the project are written
 * relative to a base that sarifLog declares near its end. The helpers keep no state, so the rule
 * index and the cleaned project folder are handed down to them.
 */
#include "cli/sariflog.h"

#include "core/pipeline/problemparser.h"

#include <QDir>
#include <QHash>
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

// These names also serve as rule ids when a message carries no flag, so changing one changes the
// ids in the log. None may start with '-', by which ruleDescription and ruleHelp recognise a flag.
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
    case Problem::Origin::Program:
        return QStringLiteral("program");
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
    // The last match counts, and the bracket must close the message. For "x [-Wall]" open is 1 and
    // the size 9, so mid(3, 5) yields "-Wall" without the brackets.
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

const QString sourceRoot = QStringLiteral("%SRCROOT%");

QString fileUri(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// Where a file is: relative to the project folder when inside it, else its
// absolute URI.
QJsonObject artifactLocation(const QString &file, const QString &projectDirectory)
{
    // The added slash keeps "/work/app2/x.c" from counting as inside "/work/app". The size check
    // below keeps the folder itself from ending up as an empty relative URI.
    const QString inside = projectDirectory + QLatin1Char('/');
    if (projectDirectory.isEmpty() || !file.startsWith(inside) || file.size() == inside.size())
        return {{QStringLiteral("uri"), fileUri(file)}};
    const QString relative = file.mid(inside.size());
    // Slashes stay as separators and the rest is escaped where needed, even a colon, which could
    // otherwise make the first segment read as a URI scheme.
    return {{QStringLiteral("uri"), QString::fromLatin1(QUrl::toPercentEncoding(relative, "/"))},
            {QStringLiteral("uriBaseId"), sourceRoot}};
}

QJsonObject physicalLocation(const ProblemPlace &place, const QString &projectDirectory)
{
    QJsonObject location{
        {QStringLiteral("artifactLocation"), artifactLocation(place.file, projectDirectory)}};
    // SARIF counts lines and columns from 1, so a line of 0 leaves just the file, and a column is
    // written only together with a line.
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

QJsonObject result(const Problem &problem, int ruleIndex, const QString &projectDirectory)
{
    // ruleId must give the same id here as in sarifLog's loop, because ruleIndex points at the
    // rule registered under it.
    QJsonObject entry{{QStringLiteral("ruleId"), ruleId(problem)},
                      {QStringLiteral("ruleIndex"), ruleIndex},
                      {QStringLiteral("level"), levelName(problem.severity)},
                      {QStringLiteral("message"), message(problem.message)}};
    if (hasFile(problem.place))
        entry.insert(QStringLiteral("locations"),
                     QJsonArray{QJsonObject{{QStringLiteral("physicalLocation"),
                                             physicalLocation(problem.place, projectDirectory)}}});
    QJsonArray related;
    for (const ProblemDetail &detail : problem.children) {
        // The id is the array's size before the append, so details are numbered 0, 1, 2 in order.
        // A detail without a file on disk keeps its id and message.
        QJsonObject location{{QStringLiteral("id"), related.size()},
                             {QStringLiteral("message"), message(detail.message)}};
        if (hasFile(detail.place))
            location.insert(QStringLiteral("physicalLocation"),
                            physicalLocation(detail.place, projectDirectory));
        related.append(location);
    }
    if (!related.isEmpty())
        entry.insert(QStringLiteral("relatedLocations"), related);
    return entry;
}

// What a rule is: a compiler's warning flag names a kind of diagnostic, the
// other rules the tool that reported the problem.
QString ruleDescription(const QString &id)
{
    // An id taken from a message starts with "-W", an origin's name with a letter, so the first
    // character tells them apart.
    if (id.startsWith(QLatin1Char('-')))
        return QStringLiteral("The compiler's diagnostic ") + id;
    return QStringLiteral("An error or warning reported by ") + id;
}

QString ruleHelp(const QString &id)
{
    if (id.startsWith(QLatin1Char('-')))
        return QStringLiteral("The compiler reports it under ") + id +
               QStringLiteral("; see the compiler's manual for that option.");
    return QStringLiteral("See the message and the build output of ") + id +
           QStringLiteral(" for the cause.");
}

QJsonObject rule(const QString &id)
{
    const QString description = ruleDescription(id);
    return {{QStringLiteral("id"), id},
            {QStringLiteral("shortDescription"), message(description)},
            {QStringLiteral("fullDescription"), message(description + QLatin1Char('.'))},
            {QStringLiteral("help"), message(ruleHelp(id))}};
}

} // namespace

QByteArray sarifLog(const SarifRun &run)
{
    // Cleaning drops a trailing slash, so artifactLocation can append exactly one to "/work/app/".
    // An empty folder stays empty, which makes all file URIs absolute and leaves out the base
    // entry below.
    const QString projectDirectory =
        run.projectDirectory.isEmpty() ? QString() : QDir::cleanPath(run.projectDirectory);
    // The driver lists each rule once, in the order the results first use it.
    QJsonArray rules;
    QHash<QString, int> ruleIndices;
    QJsonArray results;
    for (const Problem &problem : run.problems) {
        const QString id = ruleId(problem);
        auto index = ruleIndices.constFind(id);
        if (index == ruleIndices.constEnd()) {
            // The size is read before the append, so the index equals the rule's position in the
            // array. Problems with rules A, B, A get 0, 1, 0.
            index = ruleIndices.insert(id, rules.size());
            rules.append(rule(id));
        }
        results.append(result(problem, *index, projectDirectory));
    }
    QJsonObject log{
        {QStringLiteral("version"), QStringLiteral("2.1.0")},
        {QStringLiteral("$schema"),
         QStringLiteral("https://docs.oasis-open.org/sarif/sarif/v2.1.0/os/schemas/"
                        "sarif-schema-2.1.0.json")},
    };
    // JSON values are copied when nested, so rules has to be complete by now; a rule appended
    // later would not reach the driver.
    QJsonObject driver{{QStringLiteral("name"), QStringLiteral("tarnwick-cli")},
                       {QStringLiteral("version"), run.toolVersion},
                       {QStringLiteral("rules"), rules}};
    // Success is what the caller reports, not derived from the problems: a run with warnings may
    // still have succeeded.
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
    // The closing slash matters: a relative URI replaces whatever follows the base's last slash,
    // so without it "src/a.c" would resolve beside the project folder instead of inside it.
    if (!projectDirectory.isEmpty())
        sarifRun.insert(
            QStringLiteral("originalUriBaseIds"),
            QJsonObject{{sourceRoot, QJsonObject{{QStringLiteral("uri"),
                                                  fileUri(projectDirectory + QLatin1Char('/'))}}}});
    // Written only when some problems were left out, so a reader can tell that the results are not
    // the full list.
    if (run.notListed > 0)
        sarifRun.insert(QStringLiteral("properties"),
                        QJsonObject{{QStringLiteral("problemsNotListed"), run.notListed}});
    log.insert(QStringLiteral("runs"), QJsonArray{sarifRun});
    return QJsonDocument(log).toJson(QJsonDocument::Indented);
}
