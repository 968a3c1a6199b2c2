#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

struct Problem;

// A build's problems as a SARIF 2.1.0 log, the format that code-scanning
// dashboards and CI read: one run of tarnwick-cli, each problem a result with
// its level, message and place (a file:// URI of the absolute path), its
// notes and context as related locations.
struct SarifRun
{
    QString toolVersion;
    bool succeeded = false;
    QVector<Problem> problems;
    qint64 notListed = 0; // problems found beyond the kept ones
    QString notRun;       // why the build ended before its tools ran; empty when they ran
};

QByteArray sarifLog(const SarifRun &run);
