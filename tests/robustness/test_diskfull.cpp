// Both writers against a disk that fills up, a file size limit, a read-only
// file and a read-only folder: each must say it failed (false, and for the
// generator exactly one errorOccurred with the cause) and leave the previous
// file as it was. A write that goes through keeps the previous file's
// permission bits. Every case runs in a forked child, because it changes the
// process itself: its mount namespace, its resource limits or its user.

#include "childprocess.h"
#include "files.h"
#include "writers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

enum class Condition
{
    FullDisk,
    FileSizeLimit,
    ReadOnlyFile,
    ReadOnlyFolder
};

const QString skipMark = QStringLiteral("SKIP: ");
const QString openFailurePrefix = QStringLiteral("无法创建 CMakeLists.txt: ");

QString errnoText(const char *call)
{
    return QString::fromUtf8(call) + QStringLiteral(": ") + QString::fromUtf8(strerror(errno));
}

// A tmpfs of 256 KiB mounted over dir, seen by this process only.
QString mountTinyDisk(const QString &dir)
{
    if (unshare(CLONE_NEWNS) != 0)
        return skipMark + QStringLiteral("no private mount namespace (") + errnoText("unshare") +
               QLatin1Char(')');
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return skipMark + errnoText("mount --make-rprivate /");
    if (mount("tarnwick-full", QFile::encodeName(dir).constData(), "tmpfs", 0, "size=256k") != 0)
        return skipMark + errnoText("mount tmpfs");
    return QString();
}

QString limitFileSize()
{
    // The limit makes a write fail with EFBIG; the signal would kill instead.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return errnoText("setrlimit");
    return QString();
}

// Root may write anything, so a read-only target is only one for another
// user. Root drops to "nobody" for the rest of the child's life.
QString becomeUnprivileged()
{
    if (geteuid() != 0)
        return QString();
    const passwd *nobody = getpwnam("nobody");
    if (!nobody)
        return skipMark + QStringLiteral("running as root and there is no user \"nobody\" to "
                                         "drop to, so no target is read-only");
    if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
        return errnoText("dropping to nobody");
    return QString();
}

// Sets the condition up around an existing old file at target in dir. An
// empty result means ready; a text starting with skipMark means the machine
// cannot provide the condition; anything else is a failure.
QString prepare(Condition condition, const QString &dir, const QString &target)
{
    switch (condition) {
    case Condition::FullDisk:
    case Condition::FileSizeLimit:
        return QString();
    case Condition::ReadOnlyFile:
        // The folder is open to everyone; only the file itself is protected.
        if (chmod(QFile::encodeName(dir).constData(), 0777) != 0 ||
            chmod(QFile::encodeName(target).constData(), 0444) != 0)
            return errnoText("chmod");
        return becomeUnprivileged();
    case Condition::ReadOnlyFolder:
        if (chmod(QFile::encodeName(dir).constData(), 0555) != 0 ||
            chmod(QFile::encodeName(target).constData(), 0666) != 0)
            return errnoText("chmod");
        return becomeUnprivileged();
    }
    return QString();
}

QString checkRefusedWrite(Writer writer, Condition condition, const QString &dir)
{
    const QString target = QDir(dir).filePath(writerFileName(writer));
    if (condition == Condition::FullDisk) {
        const QString mounted = mountTinyDisk(dir);
        if (!mounted.isEmpty())
            return mounted;
    }
    ProjectConfig small;
    fillSmallProject(small);
    if (!writeWith(writer, small, target).ok)
        return QStringLiteral("the old file could not be written");
    const QByteArray oldBytes = readFile(target);

    if (condition == Condition::FileSizeLimit) {
        const QString limited = limitFileSize();
        if (!limited.isEmpty())
            return limited;
    }
    const QString prepared = prepare(condition, dir, target);
    if (!prepared.isEmpty())
        return prepared;

    // Well past the 256 KiB disk and the 64 KiB limit.
    ProjectConfig large;
    fillLargeProject(large, 40, 100);
    const WriteOutcome outcome = writeWith(writer, large, target);

    QStringList problems;
    if (outcome.ok)
        problems << QStringLiteral("the writer reported success");
    if (readFile(target) != oldBytes)
        problems << QStringLiteral("the old file changed (%1 bytes now, %2 before)")
                        .arg(readFile(target).size())
                        .arg(oldBytes.size());
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    if (left != QStringList{writerFileName(writer)})
        problems << QStringLiteral("files left behind: ") + left.join(QStringLiteral(", "));
    if (writer == Writer::CMakeFile) {
        if (outcome.successSignals != 0)
            problems << QStringLiteral("cmakeGenerated was emitted");
        if (outcome.errors.size() != 1) {
            problems << QStringLiteral("%1 errorOccurred signals").arg(outcome.errors.size());
        } else {
            const QString error = outcome.errors.first();
            const bool openFails =
                condition == Condition::ReadOnlyFile || condition == Condition::ReadOnlyFolder;
            // A write that fails after the open names the file and the cause.
            const int causeAt = error.indexOf(QStringLiteral("CMakeLists.txt: "));
            if ((openFails && !error.startsWith(openFailurePrefix)) || causeAt < 0 ||
                error.size() <= causeAt + 16)
                problems << QStringLiteral("error text: ") + error;
        }
    }
    return problems.join(QStringLiteral("; "));
}

// Replaces a file of the given mode (-1: no file yet) in dir, as this process
// or as an unprivileged user who owns the file, and reports what differs from
// what the writer did before the file's bits were kept: a file that this user
// may write is replaced and keeps its bits exactly, one that it may not write
// (0444 for anyone but root) is refused and left alone, and a new file gets
// 0666 less the umask.
QString checkPermissionBits(Writer writer, int mode, bool unprivileged, const QString &dir)
{
    if (unprivileged) {
        const QString dropped = becomeUnprivileged();
        if (!dropped.isEmpty())
            return dropped;
    }
    umask(022);
    const QString target = QDir(dir).filePath(writerFileName(writer));
    const QByteArray name = QFile::encodeName(target);
    ProjectConfig small;
    fillSmallProject(small);
    QByteArray oldBytes;
    if (mode >= 0) {
        if (!writeWith(writer, small, target).ok)
            return QStringLiteral("the old file could not be written");
        oldBytes = readFile(target);
        if (chmod(name.constData(), mode_t(mode)) != 0)
            return errnoText("chmod");
    }
    struct stat before;
    const bool existed = stat(name.constData(), &before) == 0;
    if (mode >= 0 && (!existed || (before.st_mode & 07777) != mode_t(mode)))
        return skipMark + QStringLiteral("the file system does not keep mode %1").arg(mode, 0, 8);
    const bool writable = mode < 0 || access(name.constData(), W_OK) == 0;

    ProjectConfig changed;
    fillSmallProject(changed);
    changed.setProjectName(QStringLiteral("new"));
    const WriteOutcome outcome = writeWith(writer, changed, target);

    QStringList problems;
    struct stat after;
    if (stat(name.constData(), &after) != 0)
        return errnoText("stat after the write");
    const mode_t expectedMode = mode >= 0 ? mode_t(mode) : mode_t(0644);
    if ((after.st_mode & 07777) != expectedMode)
        problems << QStringLiteral("mode %1, expected %2")
                        .arg(after.st_mode & 07777, 4, 8, QLatin1Char('0'))
                        .arg(expectedMode, 4, 8, QLatin1Char('0'));
    if (outcome.ok != writable)
        problems << (writable ? QStringLiteral("the write failed")
                              : QStringLiteral("a file this user may not write was replaced"));
    if (!writable && readFile(target) != oldBytes)
        problems << QStringLiteral("the refused file changed");
    if (writable && !sameWrittenText(writer, readFile(target), bytesOf(writer, changed)))
        problems << QStringLiteral("the new text was not written");
    const QStringList left = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    if (left != QStringList{writerFileName(writer)})
        problems << QStringLiteral("files left behind: ") + left.join(QStringLiteral(", "));
    return problems.join(QStringLiteral("; "));
}

} // namespace

Q_DECLARE_METATYPE(Condition)

class DiskFullTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedWrite_data();
    void refusedWrite();
    void keepsPermissionBits_data();
    void keepsPermissionBits();
};

void DiskFullTest::refusedWrite_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<Condition>("condition");
    const std::pair<Writer, const char *> writers[] = {{Writer::ProjectFile, "saveConfig"},
                                                       {Writer::CMakeFile, "generate"}};
    const std::pair<Condition, const char *> conditions[] = {
        {Condition::FullDisk, "full disk"},
        {Condition::FileSizeLimit, "file size limit"},
        {Condition::ReadOnlyFile, "read-only file"},
        {Condition::ReadOnlyFolder, "read-only folder"},
    };
    for (const auto &writer : writers)
        for (const auto &condition : conditions)
            QTest::addRow("%s, %s", writer.second, condition.second)
                << writer.first << condition.first;
}

void DiskFullTest::refusedWrite()
{
    QFETCH(Writer, writer);
    QFETCH(Condition, condition);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dirPath = dir.path();
    const QString report = runInChild(
        [writer, condition, dirPath] { return checkRefusedWrite(writer, condition, dirPath); });
    // The child may have left the folder read-only for its owner's cleanup.
    chmod(QFile::encodeName(dirPath).constData(), 0700);
    if (report.startsWith(skipMark))
        QSKIP(qPrintable(report.mid(skipMark.size())));
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

void DiskFullTest::keepsPermissionBits_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("mode"); // -1: no file before the write
    QTest::addColumn<bool>("unprivileged");
    const std::pair<Writer, const char *> writers[] = {{Writer::ProjectFile, "saveConfig"},
                                                       {Writer::CMakeFile, "generate"}};
    // clang-format off
    const int modes[] = {0644, 0600, 0640, 0660, 0755, 0777, 0700,
                         02755, 04755, 01755, 06775, 0444, 0400, -1};
    // clang-format on
    for (const auto &writer : writers)
        for (const int mode : modes)
            for (const bool unprivileged : {false, true})
                QTest::addRow(
                    "%s, %s, %s", writer.second,
                    mode < 0 ? "new file"
                             : qPrintable(QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'))),
                    unprivileged ? "as an unprivileged owner" : "as this user")
                    << writer.first << mode << unprivileged;
}

void DiskFullTest::keepsPermissionBits()
{
    QFETCH(Writer, writer);
    QFETCH(int, mode);
    QFETCH(bool, unprivileged);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dirPath = dir.path();
    // Open to the unprivileged user, who then owns what it writes there.
    QVERIFY(chmod(QFile::encodeName(dirPath).constData(), 0777) == 0);
    const QString report = runInChild([writer, mode, unprivileged, dirPath] {
        return checkPermissionBits(writer, mode, unprivileged, dirPath);
    });
    chmod(QFile::encodeName(dirPath).constData(), 0700);
    if (report.startsWith(skipMark))
        QSKIP(qPrintable(report.mid(skipMark.size())));
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

QTEST_GUILESS_MAIN(DiskFullTest)
#include "test_diskfull.moc"
