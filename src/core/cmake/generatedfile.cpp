/*
 * Recognises the CMakeLists.txt this program writes, by its first two lines, and compares such a
 * file with freshly generated text. The writer and the inspector take the separator and title from
 * the same two functions, so a changed title turns files written before into foreign ones.
 * Inspection opens the path once and judges the descriptor, which can be handed on to the caller.
 * The comparison goes line by line and lets two differing time stamps pass as equal.
 */
#include "core/cmake/generatedfile.h"

#include "core/platform/filehandle.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const QString &generatedSeparatorLine()
{
    static const QString line = QStringLiteral("# ========================================\n");
    return line;
}

const QString &generatedTitleLine()
{
    static const QString line = QStringLiteral("# CMakeLists.txt - Tarnwick 自动生成\n");
    return line;
}

QString timeStampLine(const QDateTime &when)
{
    // "yyyy-MM-dd HH:mm:ss" formatted by hand: toString() parses its pattern
    // anew on every call.
    const QDate date = when.date();
    const QTime time = when.time();
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(),
                  date.day(), time.hour(), time.minute(), time.second());
    return QStringLiteral("# 生成时间：") + QLatin1String(stamp) + QLatin1Char('\n');
}

bool isTimeStampLine(const QByteArray &line)
{
    static const QRegularExpression stamp(
        QStringLiteral("^# 生成时间：[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\n\\z"));
    return stamp.match(QString::fromUtf8(line)).hasMatch();
}

namespace {

// The line that begins at position, with its line feed; position moves past it.
std::optional<QByteArray> takeLine(const QByteArray &text, int &position)
{
    // Text that ends in a line feed yields no extra empty line: "a\nb" gives "a\n" and then "b",
    // while "a\n" gives "a\n" and then nothing.
    if (position >= text.size())
        return std::nullopt;
    const int lineFeed = text.indexOf('\n', position);
    const int end = lineFeed < 0 ? text.size() : lineFeed + 1;
    const QByteArray line = text.mid(position, end - position);
    position = end;
    return line;
}

} // namespace

std::optional<LineDifference> firstDifference(const QByteArray &expected, const QByteArray &found)
{
    int inExpected = 0;
    int inFound = 0;
    for (int lineNumber = 1;; ++lineNumber) {
        std::optional<QByteArray> want = takeLine(expected, inExpected);
        std::optional<QByteArray> got = takeLine(found, inFound);
        if (!want && !got)
            return std::nullopt;
        if (want && got && (*want == *got || (isTimeStampLine(*want) && isTimeStampLine(*got))))
            continue;
        return LineDifference{lineNumber, std::move(want), std::move(got)};
    }
}

CMakeFileState inspectCMakeFile(const QString &path, FileHandle *opened)
{
    // Neither a link nor a FIFO is followed or waited on.
    FileHandle file(::open(QFile::encodeName(path).constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // Only a path where nothing stands is Absent. Any other failure, such as a symbolic link
    // refused by O_NOFOLLOW or a denied permission, counts as Foreign, so that nothing unreadable
    // is replaced.
    if (!file.isOpen())
        return errno == ENOENT || errno == ENOTDIR ? CMakeFileState::Absent
                                                   : CMakeFileState::Foreign;
    const CMakeFileState state = inspectOpenCMakeFile(file.get());
    if (opened)
        *opened = std::move(file);
    return state;
}

CMakeFileState inspectOpenCMakeFile(int fd)
{
    struct stat info;
    // A folder can be opened for reading, so it is turned away here and not by open().
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return CMakeFileState::Foreign;
    if (info.st_size == 0)
        return CMakeFileState::Empty;

    const QByteArray header = (generatedSeparatorLine() + generatedTitleLine()).toUtf8();
    QByteArray start(header.size() + 2, Qt::Uninitialized); // room for two carriage returns
    qsizetype got = 0;
    while (got < start.size()) {
        // pread() leaves the file offset alone, so whoever receives the descriptor still reads
        // from the first byte. The loop is needed because one call may return fewer bytes than
        // asked for.
        const ssize_t chunk = ::pread(fd, start.data() + got, size_t(start.size() - got), got);
        if (chunk <= 0)
            break;
        got += chunk;
    }
    start.truncate(got);
    if (start.isEmpty())
        return CMakeFileState::Empty;

    // The first two lines, each without its line ending (a checkout may have
    // turned it into CR LF).
    QList<QByteArray> lines = start.split('\n').mid(0, 2);
    // The header ends in a line feed, so split() adds an empty third piece, which is dropped. In a
    // file with plain line feeds, the two spare bytes read past the header fall into a third piece
    // and are dropped likewise.
    const QList<QByteArray> wanted = header.split('\n').mid(0, 2);
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines == wanted ? CMakeFileState::Generated : CMakeFileState::Foreign;
}

QString ownFolderAdvice()
{
    return QStringLiteral("请用“另存为”把工程文件保存到单独的文件夹（例如源码目录下的 "
                          "tarnwick/），CMakeLists.txt 和 build 目录会生成在那里。");
}

QString foreignCMakeFileMessage(const QString &path)
{
    return QStringLiteral("CMakeLists.txt 不是由 Tarnwick 生成的，为避免覆盖其中的内容已停止：") +
           path;
}
