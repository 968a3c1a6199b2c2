#pragma once

#include "core/pipeline/toolprocess.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

// What pkg-config knows of the system packages a project names. Every query
// runs pkg-config from the environment given, the user's own, so its search
// path finds the program and PKG_CONFIG_PATH and PKG_CONFIG_LIBDIR choose the
// modules, as they do for the cmake that reads the same modules later.

// How long one query may take before pkg-config is ended.
constexpr int pkgConfigTimeoutMs = 10000;

// pkg-config on the environment's search path (pkgconf under its own name
// will do); empty when neither is installed.
QString pkgConfigProgram(const QProcessEnvironment &environment);

// The names of the installed modules, sorted regardless of case, as `pkg-config --list-all`
// lists them; empty when pkg-config is missing or gives no answer. Waits for
// the answer: PackageListing asks without waiting.
QStringList installedPackages(const QProcessEnvironment &environment);

// A package entry as the one argument pkg-config reads a module with its
// version condition from: pkg-config wants blanks around the operator
// ("glib-2.0 >= 2.56"), which CMake does not, so an entry written without them
// is given them. Any other entry is passed as it stands.
QString pkgConfigQuery(const QString &package);

struct BuildTarget;

// The environment pkg-config asks in for a target: for a Linux cross target
// the target's own modules (/usr/lib/TRIPLET/pkgconfig and the
// architecture-independent ones), unless the user chose where pkg-config
// looks (PKG_CONFIG_LIBDIR or PKG_CONFIG_SYSROOT_DIR); the user's as it is
// otherwise.
QProcessEnvironment packageEnvironment(QProcessEnvironment environment, const BuildTarget &target);
// The PKG_CONFIG_LIBDIR of a Linux cross target.
QString targetPackageLibDir(const BuildTarget &target);

struct PackageCheck
{
    enum Status
    {
        AllFound,
        Missing,     // pkg-config does not know the entries in missing
        NoPkgConfig, // pkg-config is not installed
        Failed       // pkg-config gave no answer: failure says why
    };
    Status status = AllFound;
    QStringList missing; // in the project's order
    QString failure;
    // What pkg-config knows of each missing entry, in the order of missing
    // (none when it was not asked): the version installed of a module whose
    // condition is not met, or the installed name that differs only in case.
    struct Installed
    {
        QString version;
        QString name;
    };
    QVector<Installed> installed;
};

// Asks `pkg-config --exists` about each entry, so that the ones missing can be
// named; no entries ask nothing, and need no pkg-config. Waits for the
// answers: PackageCheckRun asks without waiting.
PackageCheck checkPackages(const QStringList &packages, const QProcessEnvironment &environment);

// One query of pkg-config, run without waiting: in a process group of its own,
// which is ended whole on stop() and once the query has run for
// pkgConfigTimeoutMs. ended() follows every start exactly once, never from
// inside start().
class PkgConfigQuery : public QObject
{
    Q_OBJECT

public:
    explicit PkgConfigQuery(QObject *parent = nullptr);
    void start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment);
    void stop();
    ToolOutcome outcome() const { return result; }
    // Its standard output; what it says on standard error is dropped.
    QByteArray output() const { return printed; }

signals:
    void ended();

private:
    QPointer<ToolProcess> process;
    QTimer limit;
    ToolOutcome result;
    QByteArray printed;
};

// checkPackages() without the wait: finished() follows start() once every
// entry has been asked about, or at the first query without an answer, or
// after stop() (wasStopped(), and the check says nothing).
class PackageCheckRun : public QObject
{
    Q_OBJECT

public:
    explicit PackageCheckRun(QObject *parent = nullptr);
    void start(const QStringList &packages, const QProcessEnvironment &environment);
    void stop();
    bool wasStopped() const { return stopped; }
    PackageCheck result() const { return check; }

signals:
    void finished();

private:
    // Whether each entry exists, then what is installed of the missing ones:
    // the version of a module whose condition failed, and the names of all
    // modules, for a name in the wrong case.
    enum class Phase
    {
        Exists,
        Versions,
        Names
    };
    void askNext();
    void onAnswer();
    void askAboutMissing();
    void end();

    PkgConfigQuery query;
    QString program;
    QStringList entries;
    QProcessEnvironment environment;
    Phase phase = Phase::Exists;
    int next = 0;
    bool stopped = false;
    bool running = false;
    PackageCheck check;
};

// installedPackages() without the wait.
class PackageListing : public QObject
{
    Q_OBJECT

public:
    explicit PackageListing(QObject *parent = nullptr);
    void start(const QProcessEnvironment &environment);
    void stop() { query.stop(); }
    QStringList modules() const { return names; }

signals:
    void finished();

private:
    PkgConfigQuery query;
    QStringList names;
};

// The module an entry names, without its version condition.
QString packageModuleName(const QString &package);

// Why a build cannot use the packages, in the user's words; empty when all
// were found.
QString packageCheckFailureText(const PackageCheck &check);
