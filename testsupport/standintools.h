#pragma once

// Stand-ins for tools such as cmake and make: shell scripts in a folder of
// their own, found by name because PATH lists that folder first; the scripts
// that watch a test or outlive their tool; and whether what they started has
// ended.

#include "environment.h"
#include "files.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace testsupport {

class StandInTools
{
public:
    // What PATH finds after the stand-ins: nothing, so a real tool of the
    // same name cannot step in, or the system's own tools as well.
    enum class After
    {
        Nothing,
        SystemTools
    };

    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

    // An executable shell script called name; true when it is in place.
    bool write(const QString &name, const QByteArray &body) const
    {
        const QString script = dir.filePath(name);
        return writeFile(script, "#!/bin/sh\n" + body) &&
               QFile::setPermissions(script,
                                     QFile::permissions(script) | QFile::ExeOwner | QFile::ExeUser);
    }

    // The one PATH that puts the stand-ins first.
    QString searchPath(After after) const
    {
        return after == After::Nothing ? dir.path() : dir.path() + QStringLiteral(":/usr/bin:/bin");
    }

    // The environment base with that PATH, for a program the test starts.
    QProcessEnvironment
    environment(After after,
                QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const
    {
        base.insert(QStringLiteral("PATH"), searchPath(after));
        return base;
    }

    // This process's PATH, until the stand-ins go.
    void putFirstOnPath(After after)
    {
        pathOfThisProcess.set("PATH", QFile::encodeName(searchPath(after)));
    }

private:
    QTemporaryDir dir;
    ScopedEnvironment pathOfThisProcess; // declared last: PATH is back before the folder goes
};

// A path as one word of a tool's script.
inline QByteArray shellQuoted(const QString &path)
{
    return '\'' + QFile::encodeName(path) + '\'';
}

// Script lines that wait, for 20 s at most, until the file at path exists.
inline QByteArray waitForFileScript(const QString &path)
{
    return "i=0; while [ ! -e " + shellQuoted(path) +
           " ] && [ $i -lt 200 ]; do sleep 0.1; i=$((i+1)); done\n";
}

// Whether a tool that ignores SIGTERM still ends when its build is stopped.
enum class OnTerm
{
    Ends,
    Ignored
};

// A tool's script that leaves a tree of processes: it starts a grandchild
// that would outlive the tool by minutes, writes "tool grandchild" (their
// process ids) to the file that the script word pidFile names, then runs
// rest, which by default waits for the grandchild. A tool that ignores
// SIGTERM is ended only by a SIGKILL to its whole process group.
inline QByteArray processTreeScript(const QByteArray &pidFile, const QByteArray &rest = "wait\n",
                                    OnTerm onTerm = OnTerm::Ends)
{
    const QByteArray trap = onTerm == OnTerm::Ignored ? "trap '' TERM\n" : "";
    return trap + "sleep 300 &\necho \"$$ $!\" > " + pidFile + "\n" + rest;
}

// The process ids a processTreeScript() wrote; zero until its line is there.
struct ProcessTree
{
    pid_t tool = 0;
    pid_t grandchild = 0;

    bool isWritten() const { return tool > 0 && grandchild > 0; }
};

inline ProcessTree readProcessTree(const QString &pidFile)
{
    const QByteArray line = readFile(pidFile);
    const QList<QByteArray> ids = line.trimmed().split(' ');
    if (!line.endsWith('\n') || ids.size() != 2)
        return {};
    return {pid_t(ids.at(0).toInt()), pid_t(ids.at(1).toInt())};
}

// Whether a process has ended: gone, or dead and waiting only for init to
// collect it, as an orphaned grandchild of a tool may for a while.
inline bool processHasEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int afterName = stat.lastIndexOf(')');
    return afterName > 0 && stat.mid(afterName + 2, 1) == "Z";
}

} // namespace testsupport
