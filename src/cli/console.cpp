#include "cli/console.h"

#include "core/pipeline/tooloutput.h"

#include <QElapsedTimer>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe or a terminal is opened once more through /proc, as a description of
// its own that may be non-blocking: setting O_NONBLOCK on the inherited one
// would change it for the shell and everyone else who shares it. A regular
// file never keeps a writer waiting, and a socket is written without waiting
// call by call.
int ownNonBlockingDescription(int fd, bool &isSocket)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return -1;
    isSocket = S_ISSOCK(status.st_mode);
    if (!S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
        return -1;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

} // namespace

Console::Console(QObject *parent) : QObject(parent)
{
    const int fds[] = {STDOUT_FILENO, STDERR_FILENO};
    for (int stream = Out; stream <= Err; ++stream) {
        Channel &channel = channels[stream];
        channel.fd = fds[stream];
        const int own = ownNonBlockingDescription(channel.fd, channel.isSocket);
        if (own >= 0) {
            channel.fd = own;
            channel.ownFd = true;
        }
    }
}

Console::~Console()
{
    for (Channel &channel : channels)
        if (channel.ownFd)
            ::close(channel.fd);
}

bool Console::write(Stream stream, const QString &text)
{
    if (text.isEmpty())
        return channels[stream].error == 0;
    channels[stream].atLineStart = text.endsWith(QLatin1Char('\n'));
    return queue(stream, text.toUtf8());
}

bool Console::line(Stream stream, const QString &text)
{
    QString piece = visibleControlCharacters(text, true);
    if (!channels[stream].atLineStart)
        piece.prepend(QLatin1Char('\n'));
    if (!piece.endsWith(QLatin1Char('\n')))
        piece += QLatin1Char('\n');
    return write(stream, piece);
}

bool Console::queue(Stream stream, const QByteArray &bytes)
{
    Channel &channel = channels[stream];
    if (channel.error != 0)
        return false;
    const bool waiting = channel.queued.size() > channel.sent;
    channel.queued += bytes;
    if (channel.queued.size() - channel.sent > maxQueuedBytes)
        leaveOutOldest(channel);
    // While the reader has not taken the last piece, the next one only joins
    // the queue: the notifier says when there is room.
    return waiting || flush(channel);
}

// The oldest half goes, from a line's start, and the one line that stands for
// it is put before what is kept; a notice not yet written is merged into it.
void Console::leaveOutOldest(Channel &channel)
{
    const QByteArray unsent = channel.queued.mid(channel.sent + channel.noticeBytes);
    int cut = unsent.indexOf('\n', unsent.size() - maxQueuedBytes / 2) + 1;
    if (cut <= 0)
        cut = unsent.size();
    channel.leftOutLines += unsent.left(cut).count('\n');
    QByteArray notice = droppedLinesText(channel.leftOutLines).toUtf8() + '\n';
    if (!channel.lastWrittenEndsLine)
        notice.prepend('\n');
    channel.queued = notice + unsent.mid(cut);
    channel.sent = 0;
    channel.noticeBytes = notice.size();
}

bool Console::flush(Channel &channel)
{
    while (channel.sent < channel.queued.size()) {
        const char *data = channel.queued.constData() + channel.sent;
        const size_t size = size_t(channel.queued.size() - channel.sent);
        const ssize_t written = channel.isSocket
                                    ? ::send(channel.fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                    : ::write(channel.fd, data, size);
        if (written > 0) {
            channel.lastWrittenEndsLine = data[written - 1] == '\n';
            channel.sent += int(written);
            channel.noticeBytes = 0;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // What is written goes from the front once it is the larger part,
            // so that a slow reader costs no copy per write.
            if (channel.sent > channel.queued.size() / 2) {
                channel.queued.remove(0, channel.sent);
                channel.sent = 0;
            }
            waitForRoom(channel);
            return true;
        }
        // Nobody reads the stream any more, or it takes nothing (a full disk):
        // what waits for it will never arrive.
        channel.error = written < 0 ? errno : EIO;
        break;
    }
    channel.queued.clear();
    channel.sent = 0;
    if (channel.notifier)
        channel.notifier->setEnabled(false);
    return channel.error == 0;
}

void Console::waitForRoom(Channel &channel)
{
    if (!channel.notifier) {
        channel.notifier = new QSocketNotifier(channel.fd, QSocketNotifier::Write, this);
        Channel *waiting = &channel;
        connect(channel.notifier, &QSocketNotifier::activated, this, [this, waiting] {
            if (!flush(*waiting))
                emit failed();
            if (isDrained())
                emit drained();
        });
    }
    channel.notifier->setEnabled(true);
}

bool Console::isDrained() const
{
    return channels[Out].queued.size() == channels[Out].sent &&
           channels[Err].queued.size() == channels[Err].sent;
}

bool Console::drain(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (Channel &channel : channels) {
        while (channel.sent < channel.queued.size()) {
            const int left = timeoutMs < 0 ? -1 : int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
            pollfd ready{channel.fd, POLLOUT, 0};
            const int polled = ::poll(&ready, 1, left);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0)
                return false;
            flush(channel);
        }
    }
    return channels[Out].error == 0 && channels[Err].error == 0;
}

void Console::discard()
{
    for (Channel &channel : channels) {
        channel.queued.clear();
        channel.sent = 0;
        if (channel.notifier)
            channel.notifier->setEnabled(false);
    }
}

QString Console::errorText(Stream stream) const
{
    return QString::fromLocal8Bit(std::strerror(channels[stream].error));
}

QString visibleControlCharacters(const QString &text, bool keepLineFeeds)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const ushort code = c.unicode();
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
        if (!control || (keepLineFeeds && code == '\n')) {
            shown += c;
            continue;
        }
        switch (code) {
        case '\n':
            shown += QLatin1String("\\n");
            break;
        case '\r':
            shown += QLatin1String("\\r");
            break;
        case '\t':
            shown += QLatin1String("\\t");
            break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", unsigned(code));
            shown += QLatin1String(escape);
        }
        }
    }
    return shown;
}
