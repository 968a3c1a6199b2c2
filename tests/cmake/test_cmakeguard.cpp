// The guard that keeps a user's own CMakeLists.txt, at its last moment: the
// file is judged, and then, just before the generated one takes its place,
// another program renames the user's file in. It survives, byte for byte, on
// a file system with the exchanging rename (ext4, tmpfs), on one without it
// (the writer made to take that path), and on a real FUSE mount (bindfs),
// whose renames refuse the flags as NFS and CIFS do.

#include "files.h"
#include "toolrun.h"

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/generatedfile.h"
#include "core/model/projectconfig.h"
#include "core/platform/safewrite.h"

#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace testsupport;

namespace {

enum class FileSystem
{
    WithExchange,
    WithoutExchange, // the writer told that the flags are not there
    Fuse,
};

const QByteArray usersFile = "cmake_minimum_required(VERSION 3.16)\nproject(mine C)\n";

// A bindfs view of a folder, unmounted when it goes.
class BindMount
{
public:
    explicit BindMount(const QString &source, const QString &mountPoint) : mountPoint(mountPoint)
    {
        mounted = run(QStringLiteral("bindfs"), {source, mountPoint}) == 0;
    }
    ~BindMount()
    {
        if (mounted && run(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mountPoint}) != 0)
            run(QStringLiteral("fusermount"), {QStringLiteral("-u"), mountPoint});
    }
    bool isMounted() const { return mounted; }
    QString error;

private:
    int run(const QString &program, const QStringList &arguments)
    {
        const ToolRun ran = runTool(program, arguments, QDir::currentPath(), 20000);
        error = ran.output.trimmed();
        return ran.finished ? ran.exitCode : -1;
    }

    QString mountPoint;
    bool mounted = false;
};

const QString bindfsMissing = QStringLiteral("bindfs is not installed (scripts/test installs it)");

// Why FUSE cannot be had here, or an empty text.
QString fuseUnavailable()
{
    if (QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty())
        return bindfsMissing;
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        return QStringLiteral("/dev/fuse cannot be opened here (a container without the FUSE "
                              "device): ") +
               QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

QStringList entriesOf(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

Q_DECLARE_METATYPE(FileSystem)

class CMakeGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void usersFileRenamedInAtTheLastMoment_data();
    void usersFileRenamedInAtTheLastMoment();

private:
    // The folder to generate in on that file system; empty with the reason
    // in skipReason when it cannot be had.
    QString folderOn(FileSystem fileSystem, QString &skipReason);

    std::unique_ptr<QTemporaryDir> backing;
    std::unique_ptr<QTemporaryDir> mountPoint;
    std::unique_ptr<BindMount> mount;
};

void CMakeGuardTest::cleanup()
{
    SafeWriteTesting::setRenameFlagsUnsupported(false);
    SafeWriteTesting::setBeforeReplace({});
    mount.reset();
    mountPoint.reset();
    backing.reset();
}

QString CMakeGuardTest::folderOn(FileSystem fileSystem, QString &skipReason)
{
    backing = std::make_unique<QTemporaryDir>();
    if (!backing->isValid())
        return QString();
    if (fileSystem != FileSystem::Fuse) {
        SafeWriteTesting::setRenameFlagsUnsupported(fileSystem == FileSystem::WithoutExchange);
        return backing->path();
    }
    skipReason = fuseUnavailable();
    if (!skipReason.isEmpty())
        return QString();
    mountPoint = std::make_unique<QTemporaryDir>();
    mount = std::make_unique<BindMount>(backing->path(), mountPoint->path());
    if (!mount->isMounted()) {
        skipReason = QStringLiteral("bindfs could not mount: ") + mount->error;
        return QString();
    }
    return mountPoint->path();
}

void CMakeGuardTest::usersFileRenamedInAtTheLastMoment_data()
{
    QTest::addColumn<FileSystem>("fileSystem");
    QTest::addColumn<bool>("generatedBefore"); // else nothing stood at the path
    const std::pair<FileSystem, const char *> systems[] = {
        {FileSystem::WithExchange, "exchanging rename"},
        {FileSystem::WithoutExchange, "no exchanging rename"},
        {FileSystem::Fuse, "bindfs"}};
    for (const auto &system : systems) {
        QTest::addRow("%s, over a generated file", system.second) << system.first << true;
        QTest::addRow("%s, where nothing was", system.second) << system.first << false;
    }
}

void CMakeGuardTest::usersFileRenamedInAtTheLastMoment()
{
    QFETCH(FileSystem, fileSystem);
    QFETCH(bool, generatedBefore);
    QString skipReason;
    const QString folder = folderOn(fileSystem, skipReason);
    if (folder.isEmpty() && !skipReason.isEmpty()) {
        // CI installs bindfs; only the FUSE device may be out of its reach.
        if (skipReason == bindfsMissing && qEnvironmentVariable("CI") == QStringLiteral("true"))
            QFAIL(qPrintable(skipReason));
        QSKIP(qPrintable(skipReason));
    }
    QVERIFY(!folder.isEmpty());
    const QString path = folder + QStringLiteral("/CMakeLists.txt");
    ProjectConfig config;
    config.setProjectName(QStringLiteral("demo"));
    CMakeGenerator generator;
    if (generatedBefore)
        QVERIFY(generator.generate(&config, path));

    if (fileSystem == FileSystem::Fuse) {
        // The mount really lacks the flags, or it tests nothing new.
        const QByteArray from = QFile::encodeName(folder + QStringLiteral("/a"));
        const QByteArray to = QFile::encodeName(folder + QStringLiteral("/b"));
        QVERIFY(placeFile(QFile::decodeName(from), "a") && placeFile(QFile::decodeName(to), "b"));
        QCOMPARE(::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE),
                 -1);
        QCOMPARE(errno, EINVAL);
        QVERIFY(QFile::remove(QFile::decodeName(from)) && QFile::remove(QFile::decodeName(to)));
    }

    // The user's file, renamed in once, after the writer's last look.
    const QString staged = folder + QStringLiteral("/staged");
    QVERIFY(placeFile(staged, usersFile));
    int renamedIn = 0;
    SafeWriteTesting::setBeforeReplace([&] {
        if (renamedIn++ == 0)
            std::rename(QFile::encodeName(staged).constData(), QFile::encodeName(path).constData());
    });
    QSignalSpy failed(&generator, &CMakeGenerator::errorOccurred);
    const bool generated = generator.generate(&config, path);
    SafeWriteTesting::setBeforeReplace({});

    QVERIFY(renamedIn > 0);
    QVERIFY(!QFileInfo::exists(staged));
    QCOMPARE(readFile(path), usersFile);
    QVERIFY(!generated);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), foreignCMakeFileMessage(path));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("CMakeLists.txt")});

    // With nobody in the way the generated file goes in as ever, where
    // nothing is and over an earlier one.
    QVERIFY(QFile::remove(path));
    for (int generation = 0; generation < 2; ++generation) {
        QVERIFY(generator.generate(&config, path));
        QCOMPARE(inspectCMakeFile(path), CMakeFileState::Generated);
    }
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("CMakeLists.txt")});
}

QTEST_GUILESS_MAIN(CMakeGuardTest)
#include "test_cmakeguard.moc"
