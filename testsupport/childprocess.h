#pragma once

// Code run in a forked child, so that what would end or cripple the test
// program (a file-size limit, a kill in the middle of a write) hits only the
// child.

#include <QByteArray>
#include <QString>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs body in a child whose files may not grow beyond limitBytes, as on a
// disk that fills up during the write. SIGXFSZ is ignored so that the write
// fails with EFBIG instead of killing the child. Returns the child's exit
// code, or -1 when it did not exit normally.
inline int runWithFileSizeLimit(rlim_t limitBytes, const std::function<int()> &body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        _exit(body());
    }
    if (pid < 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs body in a forked child and returns what it reported: an empty text for
// success, otherwise what went wrong. A child that dies reports its signal.
inline QString runInChild(const std::function<QString()> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("pipe() failed");
    const pid_t pid = fork();
    if (pid < 0)
        return QStringLiteral("fork() failed");
    if (pid == 0) {
        close(fds[0]);
        const QByteArray report = body().toUtf8();
        qint64 done = 0;
        while (done < report.size()) {
            const ssize_t n = write(fds[1], report.constData() + done, report.size() - done);
            if (n <= 0)
                break;
            done += n;
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return QStringLiteral("child died with signal %1").arg(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("child exited with status %1").arg(WEXITSTATUS(status));
    return QString::fromUtf8(report);
}

} // namespace testsupport
