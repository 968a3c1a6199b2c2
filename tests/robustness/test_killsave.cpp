// A save that is killed halfway must leave the previous file: a child process
// writes a large project while this process watches the bytes arrive in the
// child's temporary file and kills it with SIGKILL at set points of the write.
// Whatever moment the kill hits, the file on disk is the complete old one or
// the complete new one, and the next save works.

#include "files.h"
#include "writers.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace testsupport;

namespace {

enum class KillPoint
{
    Opened,
    Quarter,
    Half,
    ThreeQuarters,
    AllBytes
};

struct KillResult
{
    bool killed = false;
    qint64 seenBytes = -1; // size of the child's temporary file when the kill went out
};

// The size of the file that the child has open in dir, or -1 while it has
// none. The writers may use an unnamed temporary file, so the child's file
// descriptors are looked at, not the directory.
qint64 childFileSize(pid_t pid, const QByteArray &dir)
{
    const QByteArray fdDir = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR *fds = opendir(fdDir.constData());
    if (!fds)
        return -1;
    qint64 size = -1;
    while (const dirent *entry = readdir(fds)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray fdPath = fdDir + '/' + entry->d_name;
        char target[4096];
        const ssize_t length = readlink(fdPath.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        if (!QByteArray(target, int(length)).startsWith(dir + '/'))
            continue;
        struct stat info;
        if (stat(fdPath.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
            size = info.st_size;
            break;
        }
    }
    closedir(fds);
    return size;
}

bool reached(KillPoint point, qint64 size, qint64 total)
{
    switch (point) {
    case KillPoint::Opened:
        return size >= 0;
    case KillPoint::Quarter:
        return size >= total / 4;
    case KillPoint::Half:
        return size >= total / 2;
    case KillPoint::ThreeQuarters:
        return size >= total * 3 / 4;
    case KillPoint::AllBytes:
        return size == total;
    }
    return false;
}

// A kill only tests its point when it went out before the write was over:
// for the fractions with bytes still missing, for AllBytes before the child
// had finished (the commit after the last byte is then still running).
bool landedOnPoint(KillPoint point, const KillResult &result, qint64 total)
{
    if (!result.killed)
        return false;
    if (point == KillPoint::AllBytes)
        return result.seenBytes == total;
    return result.seenBytes < total;
}

KillResult watchAndKill(pid_t pid, const QByteArray &dir, KillPoint point, qint64 total)
{
    KillResult result;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        const qint64 size = childFileSize(pid, dir);
        if (reached(point, size, total)) {
            kill(pid, SIGKILL);
            result.killed = true;
            result.seenBytes = size;
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return result; // finished before the point was seen
    }
    if (!result.killed)
        kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

const char *pointName(KillPoint point)
{
    switch (point) {
    case KillPoint::Opened:
        return "file opened";
    case KillPoint::Quarter:
        return "a quarter written";
    case KillPoint::Half:
        return "half written";
    case KillPoint::ThreeQuarters:
        return "three quarters written";
    case KillPoint::AllBytes:
        return "all bytes written, not yet committed";
    }
    return "";
}

constexpr int attemptsPerPoint = 20;

} // namespace

Q_DECLARE_METATYPE(KillPoint)

class KillSaveTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedWrite_data();
    void killedWrite();

private:
    ProjectConfig large;
};

void KillSaveTest::initTestCase()
{
    fillLargeProject(large, 1000, 200);
}

void KillSaveTest::killedWrite_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<KillPoint>("point");
    const std::pair<Writer, const char *> writers[] = {{Writer::ProjectFile, "saveConfig"},
                                                       {Writer::CMakeFile, "generate"}};
    const KillPoint points[] = {KillPoint::Opened, KillPoint::Quarter, KillPoint::Half,
                                KillPoint::ThreeQuarters, KillPoint::AllBytes};
    for (const auto &writer : writers)
        for (const KillPoint point : points)
            QTest::addRow("%s, %s", writer.second, pointName(point)) << writer.first << point;
}

void KillSaveTest::killedWrite()
{
    QFETCH(Writer, writer);
    QFETCH(KillPoint, point);
    const QByteArray newBytes = bytesOf(writer, large);
    const qint64 total = newBytes.size();

    bool tested = false;
    for (int attempt = 0; attempt < attemptsPerPoint && !tested; ++attempt) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(writerFileName(writer));
        ProjectConfig small;
        fillSmallProject(small);
        QVERIFY(writeWith(writer, small, target).ok);
        const QByteArray oldBytes = readFile(target);
        QVERIFY(!oldBytes.isEmpty());

        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0)
            _exit(writeWith(writer, large, target).ok ? 0 : 1);
        const KillResult result = watchAndKill(pid, QFile::encodeName(dir.path()), point, total);

        const QByteArray onDisk = readFile(target);
        const bool isOld = onDisk == oldBytes;
        const bool isNew = sameWrittenText(writer, onDisk, newBytes);
        QVERIFY2(isOld || isNew, qPrintable(QStringLiteral("%1 bytes on disk, neither old (%2) "
                                                           "nor new (%3)")
                                                .arg(onDisk.size())
                                                .arg(oldBytes.size())
                                                .arg(total)));
        tested = landedOnPoint(point, result, total);
        if (tested)
            qInfo("killed at %lld of %lld bytes (attempt %d): the %s file survived",
                  result.seenBytes, total, attempt + 1, isOld ? "old" : "new");

        // Whatever the killed writer left behind must not stand in the way.
        QVERIFY(writeWith(writer, large, target).ok);
        QVERIFY(sameWrittenText(writer, readFile(target), newBytes));
    }
    QVERIFY2(tested, "no kill reached this point of the write");
}

QTEST_GUILESS_MAIN(KillSaveTest)
#include "test_killsave.moc"
