#pragma once

// A second party racing the program for a path: the moment the program opens,
// closes or creates something at a watched path, a thread of the test
// exchanges what stands at two paths (renameat2 with RENAME_EXCHANGE, timed
// by inotify), or moves the one to the other when that is missing, as someone
// else who can write the folder could.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class PathSwapper
{
public:
    // event is an inotify event such as IN_OPEN, IN_CLOSE_NOWRITE or (for a
    // folder) IN_CREATE; the swap comes at its occurrence-th happening (from 1)
    // to what stands at watched now or, for a folder, to anything inside it.
    PathSwapper(const QString &watched, uint32_t event, int occurrence, const QString &from,
                const QString &to)
        : watched(QFile::encodeName(watched)), from(QFile::encodeName(from)),
          to(QFile::encodeName(to))
    {
        notify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // Set up before the program runs, so that not even its first open is missed.
        if (notify >= 0 && ::inotify_add_watch(notify, this->watched.constData(), event) >= 0)
            thread = std::thread([this, event, occurrence] { watch(event, occurrence); });
    }

    ~PathSwapper()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
        if (notify >= 0)
            ::close(notify);
    }

    bool isWatching() const { return thread.joinable(); }
    bool hasSwapped() const { return swapped; }

private:
    void watch(uint32_t event, int occurrence)
    {
        int seen = 0;
        while (!stop) {
            pollfd ready{notify, POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t got = ::read(notify, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto *happened = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + happened->len);
                if ((happened->mask & event) && ++seen == occurrence) {
                    swapped =
                        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                                    RENAME_EXCHANGE) == 0 ||
                        (errno == ENOENT && ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD,
                                                        to.constData(), RENAME_NOREPLACE) == 0);
                    return;
                }
            }
        }
    }

    QByteArray watched;
    QByteArray from;
    QByteArray to;
    int notify = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> swapped{false};
    std::thread thread;
};

} // namespace testsupport
