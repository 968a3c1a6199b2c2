#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
// lists them; empty when pkg-config is missing or gives no answer.
QStringList installedPackages(const QProcessEnvironment &environment);

// A package entry as the one argument pkg-config reads a module with its
// version condition from: pkg-config wants blanks around the operator
// ("glib-2.0 >= 2.56"), which CMake does not, so an entry written without them
// is given them. Any other entry is passed as it stands.
QString pkgConfigQuery(const QString &package);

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
};

// Asks `pkg-config --exists` about each entry, so that the ones missing can be
// named; no entries ask nothing, and need no pkg-config.
PackageCheck checkPackages(const QStringList &packages, const QProcessEnvironment &environment);

// Why a build cannot use the packages, in the user's words; empty when all
// were found.
QString packageCheckFailureText(const PackageCheck &check);
