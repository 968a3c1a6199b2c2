// "📂 导入文件夹" in the window, clicked as the user clicks it, with its real
// folder dialog and question box answered: what the box says, what Yes and
// No leave in the model and the widgets, and importing the folder again.
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "projectdescription.h"
#include "shownwindow.h"
#include "sourcetrees.h"
#include "whilerunning.h"
#include "widgetviews.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;
using T = MainWindowTester;

namespace {

const QString sourcesGroup = QStringLiteral("📄 源文件 (.c) - 虚拟目录");

// A window holding a saved project in a temporary folder, beside which the
// folder to import is made.
struct ImportFixture
{
    ImportFixture()
        : project(writeJson(dir.filePath(QStringLiteral("p.json")),
                            {{QStringLiteral("projectName"), QStringLiteral("p")}})),
          root(dir.filePath(QStringLiteral("demo")))
    {
        opened = window.isExposed() && openThroughDialog(window, project);
    }

    QString path(const QString &relative) const { return dir.filePath(relative); }

    // Clicks the button; the dialogs answer as queued.
    void clickImport() { window.clickIn(sourcesGroup, QStringLiteral("📂 导入文件夹")); }

    QStringList children(const QString &dirKey)
    {
        const QTreeWidgetItem *item = topLevel(T::sourceTree(window), dirKey);
        return item ? childTexts(item) : QStringList{QStringLiteral("(no directory)")};
    }

    QTemporaryDir dir;
    const QString project;
    const QString root;
    ShownWindow window;
    bool opened = false;
};

// Puts the folder into the folder dialog's name field and leaves the accept
// to accept, which does what must happen just then around it.
ModalDialogs::Answer chooseFolderAnd(const QString &folder,
                                     const std::function<void(QDialog *)> &accept)
{
    return [folder, accept](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        QLineEdit *name =
            dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        name->setText(folder);
        // QFileDialog::accept is protected; through QDialog it runs the same.
        accept(static_cast<QDialog *>(dialog));
    };
}

} // namespace

class TestMainWindowImport : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareWindowTests(); }

private slots:
    void firstImportAsksThenFillsTreeAndLists();
    void outcomes_data();
    void outcomes();
    void importAgainFollowsTheDisk();
    void longListsShowTheirStartAndHowManyMore();
    void foldersThatCannotBeReadAreNamed_data();
    void foldersThatCannotBeReadAreNamed();
    void whatTheWalkLeftOutIsNamed_data();
    void whatTheWalkLeftOutIsNamed();
    void removedFilesStayOutOfTheNextImport();
    void syncKeepsFilesOfAFolderItCannotRead();
    void mountThatDoesNotAnswerIsCancelled();
    void linkerScriptIsOffered_data();
    void linkerScriptIsOffered();
};

void TestMainWindowImport::firstImportAsksThenFillsTreeAndLists()
{
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(), demoSourceTree()));
    ModalDialogs dialogs;
    dialogs.chooseFile(f.root);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.seen().size(), 2);

    const SeenDialog folder = dialogs.seen().at(0);
    QCOMPARE(folder.className, QStringLiteral("QFileDialog"));
    QCOMPARE(folder.title, QStringLiteral("选择要导入的文件夹"));
    QCOMPARE(folder.parent, &f.window);
    QCOMPARE(folder.directory, f.dir.path()); // the project directory
    // A folder is asked for: neither files nor a new name.
    QVERIFY(folder.fileMode != QFileDialog::ExistingFile &&
            folder.fileMode != QFileDialog::ExistingFiles &&
            folder.fileMode != QFileDialog::AnyFile);
    QVERIFY(folder.options.testFlag(QFileDialog::ShowDirsOnly));

    const SeenDialog box = dialogs.seen().at(1);
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, QStringLiteral("导入文件夹"));
    QCOMPARE(box.parent, &f.window);
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.text, QStringLiteral("将导入 4 个源文件，3 个虚拟目录，3 个包含目录。"));
    const QString r = f.root;
    QCOMPARE(box.detailedText,
             QStringLiteral("新增的源文件：\n") + r + QStringLiteral("/main.c\n") + r +
                 QStringLiteral("/src/a.c\n") + r + QStringLiteral("/src/b.c\n") + r +
                 QStringLiteral("/src/net/http.c\n\n新建的虚拟目录：\ndemo\ndemo/src\n"
                                "demo/src/net\n\n新增的包含目录：\n") +
                 r + QLatin1Char('\n') + r + QStringLiteral("/include\n") + r +
                 QStringLiteral("/src"));

    QTreeWidget *tree = T::sourceTree(f.window);
    QCOMPARE(topLevelTexts(tree), (QStringList{QStringLiteral("demo"), QStringLiteral("demo/src"),
                                               QStringLiteral("demo/src/net")}));
    QCOMPARE(f.children(QStringLiteral("demo")), QStringList{r + QStringLiteral("/main.c")});
    QCOMPARE(f.children(QStringLiteral("demo/src")),
             (QStringList{r + QStringLiteral("/src/a.c"), r + QStringLiteral("/src/b.c")}));
    QCOMPARE(f.children(QStringLiteral("demo/src/net")),
             QStringList{r + QStringLiteral("/src/net/http.c")});
    QCOMPARE(texts(T::includeDirList(f.window)),
             (QStringList{r, r + QStringLiteral("/include"), r + QStringLiteral("/src")}));
    QCOMPARE(T::config(f.window)->getIncludeDirs(), texts(T::includeDirList(f.window)));
    QVERIFY(T::isModified(f.window));
    QVERIFY(f.window.windowTitle().contains(QStringLiteral(" [*]")));
    QCOMPARE(T::statusText(f.window), QStringLiteral("已导入 4 个源文件"));

    // What the window shows is what a save writes.
    QVERIFY(T::saveProject(f.window));
    const QJsonObject saved = readJson(f.project);
    QCOMPARE(saved.value(QStringLiteral("virtualDirs")).toObject().keys(), topLevelTexts(tree));
}

// What a click leads to, by the folder and the answer: Yes imports, No and
// a folder with no source leave the project as it was.
void TestMainWindowImport::outcomes_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("chooseFolder");
    QTest::addColumn<int>("answer");     // the box's button, or 0: no box may show
    QTest::addColumn<QString>("status"); // "" : the status bar keeps its text
    QTest::addColumn<QStringList>("dirs");
    const QStringList demo = demoSourceTree();
    const QStringList imported{QStringLiteral("demo"), QStringLiteral("demo/src"),
                               QStringLiteral("demo/src/net")};
    const QStringList noSource{QStringLiteral("demo/README"),
                               QStringLiteral("demo/inc/a.h"),
                               QStringLiteral("demo/build/CMakeCache.txt"),
                               QStringLiteral("demo/build/a.c"),
                               QStringLiteral("demo/.git/b.c"),
                               QStringLiteral("fifo demo/x.c"),
                               QStringLiteral("demo/x.c.orig")};
    // clang-format off
    QTest::newRow("yes") << demo << true << int(QMessageBox::Yes) << QStringLiteral("已导入 4 个源文件") << imported;
    QTest::newRow("no") << demo << true << int(QMessageBox::No) << QString() << QStringList();
    QTest::newRow("no source anywhere it looks") << noSource << true << 0 << QStringLiteral("未找到 .c 文件") << QStringList();
    QTest::newRow("folder dialog cancelled") << demo << false << 0 << QString() << QStringList();
    // clang-format on
}

void TestMainWindowImport::outcomes()
{
    QFETCH(QStringList, tree);
    QFETCH(bool, chooseFolder);
    QFETCH(int, answer);
    QFETCH(QString, status);
    QFETCH(QStringList, dirs);
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(), tree));
    const QString before = describe(*T::config(f.window));
    const QString statusBefore = T::statusText(f.window);
    ModalDialogs dialogs;
    if (chooseFolder)
        dialogs.chooseFile(f.root);
    else
        dialogs.cancel();
    if (answer != 0)
        dialogs.answerMessageBox(QMessageBox::StandardButton(answer));
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.seen().size(), answer != 0 ? 2 : 1);

    QCOMPARE(topLevelTexts(T::sourceTree(f.window)), dirs);
    QCOMPARE(T::statusText(f.window), status.isEmpty() ? statusBefore : status);
    const bool changed = !dirs.isEmpty();
    QCOMPARE(T::isModified(f.window), changed);
    QCOMPARE(describe(*T::config(f.window)) == before, !changed);
}

// Imported, saved, then the disk changes: importing the same folder again
// names the changes, No keeps everything, Yes adds the new file and drops
// the deleted one from the import's directory only; the directory the user
// made and its files stay as they were.
void TestMainWindowImport::importAgainFollowsTheDisk()
{
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(), demoSourceTree()));
    const QString r = f.root;
    const QString deleted = r + QStringLiteral("/src/a.c");
    const QString elsewhere = writeFixture(f.path(QStringLiteral("other.c")), {});
    {
        ModalDialogs dialogs;
        dialogs.chooseFile(r);
        dialogs.answerMessageBox(QMessageBox::Yes);
        f.clickImport();
        dialogs.enterText(QStringLiteral("mine"));
        T::addVirtualDir(f.window);
        QVERIFY(dialogs.allAnswered());
    }
    QTreeWidgetItem *mine = topLevel(T::sourceTree(f.window), QStringLiteral("mine"));
    QVERIFY(mine);
    T::addSourceFiles(f.window, mine, {elsewhere, deleted});
    QVERIFY(T::saveProject(f.window));

    QVERIFY(QFile::remove(deleted));
    const QString added = writeFixture(r + QStringLiteral("/src/c.c"), {});
    const QString saved = describe(*T::config(f.window));
    const QString syncText = QStringLiteral("新增 1 个源文件，移除 1 个已不存在的源文件。");
    const QString syncDetails = QStringLiteral("新增的源文件：\n") + added +
                                QStringLiteral("\n\n移除的源文件：\n") + deleted;

    ModalDialogs dialogs;
    dialogs.chooseFile(r);
    dialogs.answerMessageBox(QMessageBox::No);
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().title, QStringLiteral("导入文件夹"));
    QCOMPARE(dialogs.last().text, syncText);
    QCOMPARE(dialogs.last().detailedText, syncDetails);
    QCOMPARE(describe(*T::config(f.window)), saved);
    QVERIFY(!T::isModified(f.window));
    QCOMPARE(f.children(QStringLiteral("demo/src")),
             (QStringList{deleted, r + QStringLiteral("/src/b.c")}));

    dialogs.chooseFile(r);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.last().text, syncText);
    QCOMPARE(f.children(QStringLiteral("demo/src")),
             (QStringList{r + QStringLiteral("/src/b.c"), added}));
    QCOMPARE(f.children(QStringLiteral("mine")), (QStringList{elsewhere, deleted}));
    QCOMPARE(f.children(QStringLiteral("demo")), QStringList{r + QStringLiteral("/main.c")});
    QCOMPARE(topLevelTexts(T::sourceTree(f.window)),
             (QStringList{QStringLiteral("demo"), QStringLiteral("demo/src"),
                          QStringLiteral("demo/src/net"), QStringLiteral("mine")}));
    QCOMPARE(texts(T::includeDirList(f.window)),
             (QStringList{r, r + QStringLiteral("/include"), r + QStringLiteral("/src")}));
    QVERIFY(T::isModified(f.window));
    QCOMPARE(T::statusText(f.window), QStringLiteral("已导入 1 个源文件"));

    // In step with the disk, a further import has nothing to add or remove.
    dialogs.chooseFile(r);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QCOMPARE(dialogs.last().text, QStringLiteral("新增 0 个源文件，移除 0 个已不存在的源文件。"));
    QCOMPARE(dialogs.last().detailedText, QString());
}

// The box stays quick to show for a tree of 100 000 files: each list gives
// its first thousand entries and the count of the rest; the import takes all.
void TestMainWindowImport::longListsShowTheirStartAndHowManyMore()
{
    ImportFixture f;
    QVERIFY(f.opened);
    QStringList tree;
    for (int i = 0; i < 1003; ++i)
        tree << QStringLiteral("demo/src/f%1.c").arg(i, 4, 10, QLatin1Char('0'));
    QVERIFY(makeSourceTree(f.dir.path(), tree));
    ModalDialogs dialogs;
    dialogs.chooseFile(f.root);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().text,
             QStringLiteral("将导入 1003 个源文件，1 个虚拟目录，0 个包含目录。"));
    const QStringList lines = dialogs.last().detailedText.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1 + 1000 + 1 + 1 + 2);
    QCOMPARE(lines.at(0), QStringLiteral("新增的源文件："));
    QCOMPARE(lines.at(1), f.root + QStringLiteral("/src/f0000.c"));
    QCOMPARE(lines.at(1000), f.root + QStringLiteral("/src/f0999.c"));
    QCOMPARE(lines.at(1001), QStringLiteral("……另有 3 个"));
    QCOMPARE(lines.mid(1002), (QStringList{QString(), QStringLiteral("新建的虚拟目录："),
                                           QStringLiteral("demo/src")}));
    QCOMPARE(f.children(QStringLiteral("demo/src")).size(), 1003);
    QCOMPARE(T::statusText(f.window), QStringLiteral("已导入 1003 个源文件"));
}

// The walk cannot read what was chosen: the folder went away after the
// dialog accepted it, or the program runs out of file descriptors some levels
// down. Either way the user learns which folder and why, and nothing is
// imported from what was not read.
void TestMainWindowImport::foldersThatCannotBeReadAreNamed_data()
{
    QTest::addColumn<bool>("folderGone");
    QTest::newRow("the folder itself, removed meanwhile") << true;
    QTest::newRow("a folder below, out of descriptors") << false;
}

void TestMainWindowImport::foldersThatCannotBeReadAreNamed()
{
    QFETCH(bool, folderGone);
    ImportFixture f;
    QVERIFY(f.opened);
    const QStringList chain = nestedFolders(40);
    QVERIFY(makeSourceTree(f.dir.path(), nestedSourceTree(chain)));
    const QString before = describe(*T::config(f.window));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const auto restore = [saved] { setrlimit(RLIMIT_NOFILE, &saved); };
    ModalDialogs dialogs;
    // Both happen as the folder dialog is accepted, so only the walk meets them.
    dialogs.expect(chooseFolderAnd(f.root, [&f, folderGone, saved](QDialog *dialog) {
        if (folderGone) {
            dialog->accept();
            QDir(f.root).removeRecursively();
            return;
        }
        // Every descriptor below the lowest free one is taken; the dialog's
        // teardown frees a few more, which the deep tree outlasts.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit tight = saved;
        tight.rlim_cur = rlim_t(lowestFree + 2);
        setrlimit(RLIMIT_NOFILE, &tight);
        dialog->accept();
    }));
    dialogs.expect([restore](QWidget *w) {
        restore();
        auto *box = qobject_cast<QMessageBox *>(w);
        if (box && box->button(QMessageBox::No))
            box->button(QMessageBox::No)->click();
        else if (box)
            box->button(QMessageBox::Ok)->click();
    });
    f.clickImport();
    restore();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    const SeenDialog box = dialogs.last();
    if (folderGone) {
        QCOMPARE(box.title, QStringLiteral("错误"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, QStringLiteral("无法读取文件夹：") + f.root +
                               QStringLiteral("\nNo such file or directory"));
    } else {
        QCOMPARE(box.title, QStringLiteral("导入文件夹"));
        QVERIFY2(box.text.endsWith(QStringLiteral("\n有 1 个文件夹无法读取，其中的文件未被查找。")),
                 qPrintable(box.text));
        const QString unreadable =
            box.detailedText.section(QStringLiteral("无法读取的文件夹：\n"), 1);
        QVERIFY2(unreadable.startsWith(f.root + QLatin1Char('/')) &&
                     unreadable.endsWith(QStringLiteral("：Too many open files")) &&
                     !unreadable.contains(QLatin1Char('\n')),
                 qPrintable(box.detailedText));
    }
    QCOMPARE(describe(*T::config(f.window)), before);
    QVERIFY(!T::isModified(f.window));
}

// What the walk did not look at or left out, each in a line of the question
// and a list of the details: the folders past the depth limit, names that
// cannot build and a file system mounted inside the tree.
void TestMainWindowImport::whatTheWalkLeftOutIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("section");
    QTest::newRow("deeper than the limit")
        << "deep"
        << "有 1 个文件夹超过 100 层，未被查找。"
        << "过深未查找的文件夹：\n%1" + QStringLiteral("/d").repeated(101);
    QTest::newRow("names that cannot build")
        << "names"
        << "有 2 个名称无法用于构建（不是 UTF-8，或含 ; \\ ${ 换行、制表符、回车），未导入。"
        << "未导入的名称：\n%1/a;b.c\n%1/bad\\xFF.c";
    QTest::newRow("another file system") << "mount"
                                         << "有 1 个文件夹属于其他文件系统（挂载点），未被查找。"
                                         << "跳过的挂载点：\n%1/mnt";
}

void TestMainWindowImport::whatTheWalkLeftOutIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, note);
    QFETCH(QString, section);
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(), {QStringLiteral("demo/main.c")}));
    const QByteArray root = QFile::encodeName(f.root);
    bool mounted = false;
    if (kind == QLatin1String("deep")) {
        QVERIFY(makeDeepChain(f.root, 150));
    } else if (kind == QLatin1String("names")) {
        for (const char *name : {"/bad\xff.c", "/a;b.c"}) {
            const int file = ::open((root + name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(file >= 0);
            ::close(file);
        }
    } else {
        if (geteuid() != 0)
            QSKIP("mounting a file system needs root");
        QVERIFY(QDir().mkpath(f.root + QStringLiteral("/mnt")));
        if (::mount("tmpfs", (root + "/mnt").constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP(qPrintable(QStringLiteral("this system refuses the mount: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        mounted = true;
        QVERIFY(writeFile(f.root + QStringLiteral("/mnt/x.c"), QByteArray()));
    }
    ModalDialogs dialogs;
    dialogs.chooseFile(f.root);
    dialogs.answerMessageBox(QMessageBox::No);
    f.clickImport();
    if (mounted)
        ::umount2((root + "/mnt").constData(), MNT_DETACH);
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.last().text,
             QStringLiteral("将导入 1 个源文件，1 个虚拟目录，0 个包含目录。\n") + note);
    const QStringList parts = dialogs.last().detailedText.split(QStringLiteral("\n\n"));
    QCOMPARE(parts.value(0),
             QStringLiteral("新增的源文件：\n") + f.root + QStringLiteral("/main.c"));
    QCOMPARE(parts.value(2), section.arg(f.root));
}

// A file removed from an imported folder's directory stays out of the next
// import, which says so; the project file keeps the list, and adding the
// file back by hand ends it.
void TestMainWindowImport::removedFilesStayOutOfTheNextImport()
{
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(), demoSourceTree()));
    const QString removed = f.root + QStringLiteral("/src/a.c");
    ModalDialogs dialogs;
    dialogs.chooseFile(f.root);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QTreeWidget *tree = T::sourceTree(f.window);
    QTreeWidgetItem *src = topLevel(tree, QStringLiteral("demo/src"));
    QVERIFY(src && src->childCount() == 2 && src->child(0)->text(0) == removed);
    tree->setCurrentItem(src->child(0));
    T::removeSourceFile(f.window);
    QCOMPARE(f.children(QStringLiteral("demo/src")),
             QStringList{f.root + QStringLiteral("/src/b.c")});
    QVERIFY(T::saveProject(f.window));
    QCOMPARE(readJson(f.project).value(QStringLiteral("excludedSources")).toArray(),
             QJsonArray{removed});

    dialogs.chooseFile(f.root);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().text, QStringLiteral("新增 0 个源文件，移除 0 个已不存在的源文件。\n"
                                                 "有 1 个曾被移除的源文件未再导入。"));
    QCOMPARE(dialogs.last().detailedText,
             QStringLiteral("曾被移除、未再导入的源文件：\n") + removed);
    QCOMPARE(f.children(QStringLiteral("demo/src")),
             QStringList{f.root + QStringLiteral("/src/b.c")});

    T::addSourceFiles(f.window, topLevel(tree, QStringLiteral("demo/src")), {removed});
    QVERIFY(T::config(f.window)->entries(ProjectList::ExcludedSources).isEmpty());
    QVERIFY(T::saveProject(f.window));
    QVERIFY(!readJson(f.project).contains(QStringLiteral("excludedSources")));
}

// A folder that cannot be read now (mode 000; as root, looked at as another
// user, which the walk's thread takes over from the window's) keeps its
// files in a sync, and the box says so beside the folder it could not read.
void TestMainWindowImport::syncKeepsFilesOfAFolderItCannotRead()
{
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(),
                           {QStringLiteral("demo/src/a.c"), QStringLiteral("demo/locked/c.c")}));
    ModalDialogs dialogs;
    dialogs.chooseFile(f.root);
    dialogs.answerMessageBox(QMessageBox::Yes);
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    const QString saved = describe(*T::config(f.window));

    const QByteArray locked = QFile::encodeName(f.root + QStringLiteral("/locked"));
    QCOMPARE(::chmod(QFile::encodeName(f.dir.path()).constData(), 0755), 0);
    QCOMPARE(::chmod(locked.constData(), 0), 0);
    const bool asRoot = geteuid() == 0;
    if (asRoot)
        ::setfsuid(65534);
    const int probe = ::open(locked.constData(), O_RDONLY | O_DIRECTORY);
    if (probe < 0) {
        dialogs.chooseFile(f.root);
        dialogs.answerMessageBox(QMessageBox::Yes);
        f.clickImport();
    }
    if (asRoot)
        ::setfsuid(0);
    ::chmod(locked.constData(), 0755);
    if (probe >= 0) {
        ::close(probe);
        QSKIP("this process reads a folder of mode 000 even as another user");
    }
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.last().text,
             QStringLiteral("新增 0 个源文件，移除 0 个已不存在的源文件。\n"
                            "有 1 个文件夹无法读取，其中的文件未被查找。\n"
                            "有 1 个源文件无法确认是否还在（所在文件夹无法读取），已保留。"));
    QCOMPARE(
        dialogs.last().detailedText,
        QStringLiteral("无法读取的文件夹：\n") + f.root +
            QStringLiteral("/locked：Permission denied\n\n保留的源文件（无法确认是否还在）：\n") +
            f.root + QStringLiteral("/locked/c.c"));
    QCOMPARE(f.children(QStringLiteral("demo/locked")),
             QStringList{f.root + QStringLiteral("/locked/c.c")});
    QCOMPARE(describe(*T::config(f.window)), saved);
}

// The folder lies on a FUSE mount whose process stops answering just after
// the folder dialog closed: the walk hangs in the kernel, the window does
// not. The progress dialog shows, its 取消 returns at once, nothing is
// imported; the walk ends once the mount answers again.
void TestMainWindowImport::mountThatDoesNotAnswerIsCancelled()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        QSKIP("no /dev/fuse here: a FUSE mount cannot be made");
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (bindfs.isEmpty())
        QSKIP("bindfs is not installed");
    ImportFixture f;
    QVERIFY(f.opened);
    QVERIFY(makeSourceTree(f.dir.path(),
                           {QStringLiteral("backing/demo/main.c"), QStringLiteral("mnt/")}));
    const QString mountPoint = f.path(QStringLiteral("mnt"));
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon.start(bindfs, {QStringLiteral("-f"), f.path(QStringLiteral("backing")), mountPoint});
    QVERIFY(daemon.waitForStarted(5000));
    const auto unmount = [&] {
        ::kill(pid_t(daemon.processId()), SIGCONT);
        QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), mountPoint});
        daemon.waitForFinished(5000);
    };
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(mountPoint + QStringLiteral("/demo/main.c")), 10000);
    if (daemon.state() != QProcess::Running) {
        unmount();
        QSKIP("bindfs could not mount here");
    }
    const QString folder = mountPoint + QStringLiteral("/demo");
    const QString before = describe(*T::config(f.window));

    ModalDialogs dialogs;
    dialogs.expect(chooseFolderAnd(folder, [&daemon](QDialog *dialog) {
        dialog->accept();
        ::kill(pid_t(daemon.processId()), SIGSTOP);
    }));
    QString shown;
    whileRunning([&shown] {
        QProgressDialog *progress = ModalDialogs::progressDialog();
        if (!progress)
            return false;
        shown = progress->windowTitle() + QLatin1Char('|') + progress->labelText();
        for (QPushButton *button : progress->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("取消"))
                button->click();
        }
        return true;
    });
    f.clickImport();
    unmount();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(dialogs.seen().size(), 1); // no question after the cancel
    QCOMPARE(shown, QStringLiteral("导入文件夹|正在查找源文件……已读取 0 个文件夹"));
    QCOMPARE(T::statusText(f.window), QStringLiteral("已取消导入"));
    QCOMPARE(describe(*T::config(f.window)), before);
    QVERIFY(!T::isModified(f.window));
}

// A linker script found in the folder is offered, checked, in the question
// box: taken, it joins its folder's directory among the sources; declined, or
// when the project has one, only the sources come.
void TestMainWindowImport::linkerScriptIsOffered_data()
{
    QTest::addColumn<QString>("option"); // a compiler option the project holds
    QTest::addColumn<bool>("take");
    QTest::addColumn<QString>("offer"); // the check box's text, "" for none
    QTest::addColumn<QStringList>("ldDir");
    const QString offer = QStringLiteral("用作链接脚本：%1/ld/alt.ld");
    QTest::newRow("taken") << QString() << true << offer
                           << QStringList{QStringLiteral("%1/ld/alt.ld")};
    QTest::newRow("declined") << QString() << false << offer << QStringList();
    QTest::newRow("the project has one")
        << QStringLiteral("-T/elsewhere/board.ld") << true << QString() << QStringList();
}

void TestMainWindowImport::linkerScriptIsOffered()
{
    QFETCH(QString, option);
    QFETCH(bool, take);
    QFETCH(QString, offer);
    QFETCH(QStringList, ldDir);
    ImportFixture f;
    QVERIFY(f.opened);
    if (!option.isEmpty())
        QVERIFY(T::config(f.window)->addCompilerOption(option));
    QVERIFY(makeSourceTree(f.dir.path(),
                           {QStringLiteral("demo/main.c"), QStringLiteral("demo/ld/link.ld"),
                            QStringLiteral("demo/ld/alt.ld")}));
    QString shownOffer;
    ModalDialogs dialogs;
    dialogs.chooseFile(f.root);
    dialogs.expect([&shownOffer, take](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            static_cast<QDialog *>(w)->reject();
            return;
        }
        if (QCheckBox *check = box->checkBox()) {
            shownOffer = check->isChecked() ? check->text() : QStringLiteral("(unchecked)");
            check->setChecked(take);
        }
        box->button(QMessageBox::Yes)->click();
    });
    f.clickImport();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    QCOMPARE(shownOffer, offer.isEmpty() ? QString() : offer.arg(f.root));
    QVERIFY(dialogs.last().detailedText.endsWith(QStringLiteral("找到的链接脚本：\n") + f.root +
                                                 QStringLiteral("/ld/alt.ld\n") + f.root +
                                                 QStringLiteral("/ld/link.ld")));
    QCOMPARE(f.children(QStringLiteral("demo")), QStringList{f.root + QStringLiteral("/main.c")});
    QStringList expected;
    for (const QString &file : qAsConst(ldDir))
        expected << file.arg(f.root);
    QCOMPARE(T::config(f.window)->getVirtualDirs().value(QStringLiteral("demo/ld")).files,
             expected);
}

QTEST_MAIN(TestMainWindowImport)
#include "test_mainwindow_import.moc"
