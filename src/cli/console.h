#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// Standard output and standard error of the command line. A build's output
// has to reach a terminal or a CI log as it happens, so every piece is
// written at once, but never so that the event loop waits: a reader that
// stops reading (a pager, `| slow-reader`) must not keep a stop signal from
// being acted on. What the reader has not taken yet waits in a bounded queue;
// when a flood fills it, the oldest output gives way to one line that says
// how many lines were left out.
class Console : public QObject
{
    Q_OBJECT

public:
    enum Stream
    {
        Out,
        Err
    };

    explicit Console(QObject *parent = nullptr);
    ~Console() override;

    // A tool's output, byte for byte as the tool wrote it. False once the
    // stream cannot be written any more (nobody reads it, a full disk).
    bool write(Stream stream, const QString &text);
    // One of the program's own pieces, on lines of its own as in the window's
    // output dialog, also after a tool's unfinished line. A control character
    // in it (of a name, a path, a file's line) is shown as an escape, so that
    // none reaches the terminal: only the line feeds between lines stay.
    bool line(Stream stream, const QString &text);

    bool isDrained() const;
    // Waits for the reader until everything queued is written, at most
    // timeoutMs (-1: without a limit); false when something is left.
    bool drain(int timeoutMs = -1);
    // Gives up what a reader has not taken: the program is going.
    void discard();
    // Why the stream could not be written, in the system's words.
    QString errorText(Stream stream) const;

    // The most that waits for a reader on one stream.
    static constexpr int maxQueuedBytes = 4 * 1024 * 1024;

signals:
    // Nothing waits to be written any more.
    void drained();
    // A stream that waited for its reader cannot be written any more.
    void failed();

private:
    struct Channel
    {
        int fd = -1;
        bool ownFd = false; // a non-blocking description of its own
        bool isSocket = false;
        bool atLineStart = true;
        bool lastWrittenEndsLine = true;
        int error = 0;
        QByteArray queued;
        int sent = 0;        // bytes at the front of queued that are written
        int noticeBytes = 0; // an unwritten notice of left-out lines after them
        qint64 leftOutLines = 0;
        QSocketNotifier *notifier = nullptr;
    };

    bool queue(Stream stream, const QByteArray &bytes);
    void leaveOutOldest(Channel &channel);
    bool flush(Channel &channel);
    void waitForRoom(Channel &channel);

    Channel channels[2];
};

// Every control character of a text as a visible escape ("\x1b", "\r", "\t"),
// line feeds as well unless they are kept.
QString visibleControlCharacters(const QString &text, bool keepLineFeeds = false);
