#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct Problem;

// A build's problems as a SARIF 2.1.0 log, the format that code-scanning
// dashboards and CI read: one run of tarnwick-cli whose driver lists the
// rules its results use, each problem a result with its rule, level, message
// and place, its notes and context as related locations. A place inside the
// project folder is relative to "%SRCROOT%", which the run binds to that
// folder, so that a dashboard finds it in its own checkout; a place outside
// stays an absolute file:// URI.
struct SarifRun
{
    QString toolVersion;
    bool succeeded = false;
    QVector<Problem> problems;
    qint64 notListed = 0;     // problems found beyond the kept ones
    QString notRun;           // why the build ended before its tools ran; empty when they ran
    QString projectDirectory; // absolute; empty: every place absolute
};

QByteArray sarifLog(const SarifRun &run);
