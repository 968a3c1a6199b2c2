// What a save keeps of the file it replaces: its owner and group, its mode,
// its access control list and extended attributes, and its other names (hard
// links); and that nobody else reads the new content before it is in place.
// The files are real, their attributes set and read back with the system's
// own tools (stat, setfacl/getfacl, setfattr/getfattr).

#include "childprocess.h"
#include "files.h"
#include "toolrun.h"
#include "writers.h"

#include "core/platform/safewrite.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A shell command with the file as "$1".
ToolRun shell(const QString &command, const QString &file)
{
    return runTool(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), command, QStringLiteral("sh"), file}, QDir::currentPath(),
                   30000);
}

ino_t inodeOf(const QString &path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class SavedFileTest : public QObject
{
    Q_OBJECT

private slots:
    void keepsWhatTheFileHad_data();
    void keepsWhatTheFileHad();
    void nobodyElseReadsTheNewContent_data();
    void nobodyElseReadsTheNewContent();
    void hardLinkedFileIsWrittenInPlace_data();
    void hardLinkedFileIsWrittenInPlace();
    void hardLinkedFileKeepsItsContentWhenTheWriteFails();
};

void SavedFileTest::keepsWhatTheFileHad_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("describe");
    QTest::addColumn<QString>("described"); // what the description must hold
    QTest::addColumn<bool>("asRoot");       // giving a file away takes root

    const QString owner = QStringLiteral("stat -c '%U:%G %a' \"$1\"");
    const QString acl = QStringLiteral("getfacl -cp \"$1\"");
    const QString attributes = QStringLiteral("getfattr -d --absolute-names -m '^user\\.' \"$1\"");
    struct Row
    {
        const char *name;
        QString setUp;
        QString describe;
        QString described;
        bool asRoot;
    };
    const Row rows[] = {
        {"nobody's private file",
         QStringLiteral("chown nobody:nogroup \"$1\" && chmod 0600 \"$1\""), owner,
         QStringLiteral("nobody:nogroup 600"), true},
        {"access control list",
         QStringLiteral("chmod 0640 \"$1\" && setfacl -m u:nobody:rw,g:nogroup:r \"$1\""), acl,
         QStringLiteral("user:nobody:rw-"), false},
        {"user attributes",
         QStringLiteral("setfattr -n user.origin -v imported \"$1\" && "
                        "setfattr -n user.reviewed -v 0x00ff \"$1\""),
         attributes, QStringLiteral("user.origin=\"imported\""), false},
        {"all of them on nobody's file",
         QStringLiteral("chown nobody:nogroup \"$1\" && chmod 0640 \"$1\" && "
                        "setfacl -m u:daemon:r \"$1\" && setfattr -n user.origin -v x \"$1\""),
         owner + QStringLiteral(" && ") + acl + QStringLiteral(" && ") + attributes,
         QStringLiteral("user:daemon:r--"), true},
    };
    for (const Writer writer : {Writer::ProjectFile, Writer::CMakeFile})
        for (const Row &row : rows)
            QTest::addRow("%s, %s", writer == Writer::ProjectFile ? "saveConfig" : "generate",
                          row.name)
                << writer << row.setUp << row.describe << row.described << row.asRoot;
}

// Replaced by a rename, and yet the same to everyone who may read it.
void SavedFileTest::keepsWhatTheFileHad()
{
    QFETCH(Writer, writer);
    QFETCH(QString, setUp);
    QFETCH(QString, describe);
    QFETCH(QString, described);
    QFETCH(bool, asRoot);
    if (asRoot && ::geteuid() != 0)
        QSKIP("only root may give a file to nobody:nogroup");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(writerFileName(writer));
    ProjectConfig small;
    fillSmallProject(small);
    QVERIFY(writeWith(writer, small, target).ok);
    const ToolRun prepared = shell(setUp, target);
    if (!prepared.finished || prepared.exitCode != 0)
        QSKIP(qPrintable(QStringLiteral("this file system or machine cannot set it up: ") +
                         prepared.output.trimmed()));
    const ToolRun before = shell(describe, target);
    QVERIFY(before.finished && before.exitCode == 0);
    QVERIFY2(before.output.contains(described), qPrintable(before.output));
    const ino_t oldInode = inodeOf(target);

    ProjectConfig changed;
    fillSmallProject(changed);
    changed.setProjectName(QStringLiteral("new"));
    QVERIFY(writeWith(writer, changed, target).ok);

    QVERIFY(sameWrittenText(writer, readFile(target), bytesOf(writer, changed)));
    QVERIFY(inodeOf(target) != oldInode);
    QCOMPARE(shell(describe, target).output, before.output);
    QCOMPARE(entriesOf(dir.path()), QStringList{writerFileName(writer)});
}

void SavedFileTest::nobodyElseReadsTheNewContent_data()
{
    QTest::addColumn<int>("mode"); // -1: no file yet
    QTest::newRow("a private file") << 0600;
    QTest::newRow("a new file") << -1;
}

// The temporary file is watched from another thread all through a long
// write: it never grants anyone but its owner a look at what it holds.
void SavedFileTest::nobodyElseReadsTheNewContent()
{
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("private.json"));
    if (mode >= 0) {
        QVERIFY(placeFile(target, "secret\n"));
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray content(64 * 1024 * 1024, 'x');
    const qint64 total = content.size();
    std::atomic<bool> done{false};
    std::atomic<int> looks{0};
    std::atomic<unsigned> widest{0};
    std::thread watcher([&] {
        while (!done) {
            DIR *entries = ::opendir(folder.constData());
            if (!entries)
                continue;
            while (const dirent *entry = ::readdir(entries)) {
                const QByteArray name(entry->d_name);
                if (name == "." || name == ".." || name == "private.json")
                    continue;
                struct stat status;
                // Until its last byte is written; then it gets its final mode.
                if (::fstatat(::dirfd(entries), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                    status.st_size < total) {
                    ++looks;
                    widest |= unsigned(status.st_mode & 077);
                }
            }
            ::closedir(entries);
        }
    });
    const SafeWriteResult written = writeFileAtomically(target, content);
    done = true;
    watcher.join();
    QVERIFY2(written.ok(), qPrintable(written.errorString));
    QVERIFY2(looks > 0, "the temporary file was never seen");
    QCOMPARE(widest.load(), 0u);
    QCOMPARE(QFileInfo(target).size(), content.size());
}

void SavedFileTest::hardLinkedFileIsWrittenInPlace_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::newRow("saveConfig") << Writer::ProjectFile;
    QTest::newRow("generate") << Writer::CMakeFile;
}

// A project kept under two names (a hard link into another checkout) has the
// new content under both, and stays one file.
void SavedFileTest::hardLinkedFileIsWrittenInPlace()
{
    QFETCH(Writer, writer);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(writerFileName(writer));
    const QString other = dir.filePath(QStringLiteral("other name"));
    ProjectConfig small;
    fillSmallProject(small);
    QVERIFY(writeWith(writer, small, target).ok);
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()),
             0);
    const ino_t inode = inodeOf(target);

    ProjectConfig changed;
    fillSmallProject(changed);
    changed.setProjectName(QStringLiteral("new"));
    changed.addDefine(QStringLiteral("LONGER_THAN_BEFORE=1"));
    QVERIFY(writeWith(writer, changed, target).ok);

    QVERIFY(sameWrittenText(writer, readFile(target), bytesOf(writer, changed)));
    QCOMPARE(readFile(other), readFile(target));
    QCOMPARE(inodeOf(target), inode);
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0640));
    QStringList names{writerFileName(writer), QStringLiteral("other name")};
    names.sort();
    QCOMPARE(entriesOf(dir.path()), names);

    // Shorter again: nothing of the longer content is left at the end.
    QVERIFY(writeWith(writer, small, target).ok);
    QVERIFY(sameWrittenText(writer, readFile(other), bytesOf(writer, small)));
}

// A write into a hard-linked file that fails halfway (here at a file size
// limit, as on a full disk) leaves the old content, whole, under both names.
void SavedFileTest::hardLinkedFileKeepsItsContentWhenTheWriteFails()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("project.json"));
    const QString other = dir.filePath(QStringLiteral("other name"));
    QByteArray old(32 * 1024, 'o');
    QVERIFY(placeFile(target, old));
    QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()),
             0);

    const int exitCode = runWithFileSizeLimit(64 * 1024, [&] {
        const SafeWriteResult written = writeFileAtomically(target, QByteArray(256 * 1024, 'n'));
        return written.status == SafeWriteResult::WriteFailed && !written.errorString.isEmpty() ? 0
                                                                                                : 1;
    });
    QCOMPARE(exitCode, 0);
    QCOMPARE(readFile(target), old);
    QCOMPARE(readFile(other), old);
    QCOMPARE(entriesOf(dir.path()),
             (QStringList{QStringLiteral("other name"), QStringLiteral("project.json")}));
}

QTEST_GUILESS_MAIN(SavedFileTest)
#include "test_savedfile.moc"
