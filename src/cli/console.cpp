#include "cli/console.h"

#include <QByteArray>

#include <cerrno>
#include <poll.h>

namespace {

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written >= 0) {
            data += written;
            left -= size_t(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // An output that whoever opened it left non-blocking.
            pollfd ready{fd, POLLOUT, 0};
            ::poll(&ready, 1, -1);
        } else if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

bool Console::write(Stream stream, const QString &text)
{
    if (text.isEmpty())
        return true;
    streams[stream].atLineStart = text.endsWith(QLatin1Char('\n'));
    return writeAll(streams[stream].fd, text.toUtf8());
}

bool Console::line(Stream stream, const QString &text)
{
    QString piece = text;
    if (!streams[stream].atLineStart)
        piece.prepend(QLatin1Char('\n'));
    if (!piece.endsWith(QLatin1Char('\n')))
        piece += QLatin1Char('\n');
    return write(stream, piece);
}
