#pragma once

// A second party racing the program for a path: the moment the program opens
// or closes what stands at one path, a thread of the test exchanges it with
// what stands at another (renameat2 with RENAME_EXCHANGE, timed by inotify),
// as someone else who can write the folder could.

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
    // event is IN_OPEN or IN_CLOSE_NOWRITE; the swap comes at its
    // occurrence-th happening (from 1) to what stands at watched now.
    PathSwapper(const QString &watched, const QString &other, uint32_t event, int occurrence)
        : watched(QFile::encodeName(watched)), other(QFile::encodeName(other))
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
                // Only what happens to the watched thing itself, not to a
                // file inside a watched folder.
                if (happened->len == 0 && (happened->mask & event) && ++seen == occurrence) {
                    swapped = ::renameat2(AT_FDCWD, watched.constData(), AT_FDCWD,
                                          other.constData(), RENAME_EXCHANGE) == 0;
                    return;
                }
            }
        }
    }

    QByteArray watched;
    QByteArray other;
    int notify = -1;
    std::atomic<bool> stop{false};
    std::atomic<bool> swapped{false};
    std::thread thread;
};

} // namespace testsupport
