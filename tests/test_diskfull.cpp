// Both writers against a disk that fills up, a file size limit, a read-only
// file and a read-only folder: each must say it failed (false, and for the
// generator exactly one errorOccurred with the cause) and leave the previous
// file as it was. Every case runs in a forked child, because it changes the
// process itself: its mount namespace, its resource limits or its user.

#include "robustnesswriters.h"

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
    const QByteArray oldBytes = fileBytes(target);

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
    if (fileBytes(target) != oldBytes)
        problems << QStringLiteral("the old file changed (%1 bytes now, %2 before)")
                        .arg(fileBytes(target).size())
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

} // namespace

Q_DECLARE_METATYPE(Condition)

class DiskFullTest : public QObject
{
    Q_OBJECT

private slots:
    void refusedWrite_data();
    void refusedWrite();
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

QTEST_GUILESS_MAIN(DiskFullTest)
#include "test_diskfull.moc"
