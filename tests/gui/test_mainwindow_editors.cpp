// The list editors, the tool-path browsers and the source tree, driven through
// the real buttons and dialogs of a shown window.
#include "core/pipeline/pkgconfigcheck.h"
#include "files.h"
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "shownwindow.h"
#include "standintools.h"
#include "toolrun.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace testsupport;

using T = MainWindowTester;

namespace {

// The kind decides three things in step: how ListWindow::value() makes a value, how
// ListWindow::answer() replies to the dialog, and which checks addEntry() makes on it. A new kind
// needs a branch in all three places.
enum class Ask
{
    Directory,
    Files,
    Text,
    Package // typed into, or picked from, the installed modules
};

// How an add button asks for its entries, as the user sees it.
struct Question
{
    // The caption is looked up together with the title of the list's group, because "➕ 添加" stands
    // in all five groups.
    QString button;
    Ask ask;
    QString title;
    QString label;  // the input dialog's label (Text, Package)
    QString filter; // the file dialog's filter (Files)
    // For Directory and Files this is only a file name, which value() creates in a temporary
    // folder, so the entry stored is an absolute path. For Text and Package the sample itself is
    // the entry. The package sample must be installed on the machine, as addEntry() looks for it
    // among the modules offered.
    QString sample; // the name of a value of the list's kind
};

// One row per list: everything in which the list editors differ.
struct ListCase
{
    // Serves as the test row's tag and as the key of listCase(), so it has to be unique. The
    // group, key, widget and getter may be shared: "libraries" and "systemLibraries" differ only
    // in name and add button.
    QString name;
    QString group;
    QString key; // the list's key in the project file
    // A plain function pointer, since the tester's accessors take the window as an argument, while
    // the getter below is a member pointer that needs a config object to be called on.
    QListWidget *(*widget)(MainWindow &);
    QStringList (ProjectConfig::*entries)() const;
    Question add; // behind the group's "➕ 添加"
};

// The five lists.
const QList<ListCase> &lists()
{
    // Built once, on the first call, and kept until the program ends. That lets callers hold
    // references to single rows, as ListWindow does.
    static const QList<ListCase> cases = [] {
        const QString add = QStringLiteral("➕ 添加");
        // clang-format off
        const QList<ListCase> five = {
            {QStringLiteral("includeDirs"), QStringLiteral("📚 包含目录 (.h)"), QStringLiteral("includeDirs"), &T::includeDirList, &ProjectConfig::getIncludeDirs,
             {add, Ask::Directory, QStringLiteral("选择包含目录"), QString(), QString(), QStringLiteral("inc")}},
            {QStringLiteral("libraries"), QStringLiteral("📦 库文件 (.a/.so/.lib)"), QStringLiteral("libraries"), &T::libraryList, &ProjectConfig::getLibraries,
             {add, Ask::Files, QStringLiteral("选择库文件"), QString(), QStringLiteral("库文件 (*.a *.so *.lib *.dll);;所有文件 (*)"), QStringLiteral("libz.a")}},
            {QStringLiteral("packages"), QStringLiteral("📦 系统包 (pkg-config)"), QStringLiteral("packages"), &T::packageList, &ProjectConfig::getPackages,
             {add, Ask::Package, QStringLiteral("添加系统包"), QStringLiteral("pkg-config 包名："), QString(), QStringLiteral("zlib")}},
            {QStringLiteral("defines"), QStringLiteral("🏷️ 编译宏定义"), QStringLiteral("defines"), &T::defineList, &ProjectConfig::getDefines,
             {add, Ask::Text, QStringLiteral("添加编译宏"), QStringLiteral("宏定义 (例如 DEBUG):"), QString(), QStringLiteral("VERSION=2")}},
            {QStringLiteral("compilerOptions"), QStringLiteral("⚙️ 自定义编译选项"), QStringLiteral("compilerOptions"), &T::compilerOptionList, &ProjectConfig::getCompilerOptions,
             {add, Ask::Text, QStringLiteral("添加编译选项"), QStringLiteral("编译选项 (例如 -Wall):"), QString(), QStringLiteral("-O2 -g")}},
        };
        // clang-format on
        return five;
    }();
    return cases;
}

// The five lists, then the libraries once more through their second add
// button.
const QList<ListCase> &addCommands()
{
    static const QList<ListCase> cases = [] {
        // A copy, so that the extra row does not show up in lists(), which the removal test runs
        // over.
        QList<ListCase> all = lists();
        // Taken by position: libraries must stay the second row of lists(). After a reordering
        // this would pair the system library button with another list's group, key and getter.
        ListCase systemLibraries = all.at(1); // the libraries
        systemLibraries.name = QStringLiteral("systemLibraries");
        // clang-format off
        systemLibraries.add = {QStringLiteral("➕ 系统库"), Ask::Text, QStringLiteral("添加系统库"), QStringLiteral("库名称（如 m、pthread）："), QString(), QStringLiteral("pthread")};
        // clang-format on
        all.append(systemLibraries);
        return all;
    }();
    return cases;
}

// Searches the six add commands, so both "libraries" and "systemLibraries" are found. The
// reference points into a static table and stays valid for the whole run.
const ListCase &listCase(const QString &name)
{
    for (const ListCase &c : addCommands()) {
        if (c.name == name)
            return c;
    }
    // Ends the test program, which is why no return follows. A misspelt name in a test stops at
    // once instead of running against the wrong list.
    qFatal("no list %s", qPrintable(name));
}

// A shown window, with what a test of one list needs at hand.
class ListWindow
{
public:
    // The window is declared before the list reference and so is built first. Anything that must
    // be in place before a window exists, such as a changed search path, has to be set up before a
    // ListWindow is made.
    explicit ListWindow(const QString &name) : list(listCase(name)) {}

    // A test checks it first: a QVERIFY here would only leave the constructor.
    bool isExposed() const { return window.isExposed(); }

    // Tests queue the answer to the dialog before they call this and check allAnswered() right
    // after it. Without a queued answer nobody would reply to the dialog that the click opens.
    void clickAdd() { window.clickIn(list.group, list.add.button); }
    void clickRemove() { window.clickIn(list.group, QStringLiteral("➖ 移除")); }
    // Reads the project's own data, whereas widget() gives what the user sees. Tests compare both,
    // since an entry could reach one and not the other.
    QStringList model() { return (T::config(window)->*list.entries)(); }
    QListWidget *widget() { return list.widget(window); }

    // A value of the list's own kind: a real directory or file in dir, or a text.
    static QString value(Ask ask, const QDir &dir, const QString &name)
    {
        // The folder is really created, because a file dialog is going to choose it. For the
        // sample "inc" the result is the temporary folder's absolute path followed by "/inc".
        if (ask == Ask::Directory) {
            dir.mkpath(name);
            return dir.absoluteFilePath(name);
        }
        if (ask == Ask::Files)
            return touch(dir, {name}).first();
        // Text and Package values need nothing on disk, so dir is ignored for them.
        return name;
    }
    // The package dialog is answered once pkg-config's modules have come in,
    // which offered receives.
    static void answer(ModalDialogs &dialogs, Ask ask, const QStringList &values,
                       QStringList *offered = nullptr)
    {
        if (ask == Ask::Package) {
            // The text is captured by value because the handler runs later, during the click.
            // offered is a bare pointer, so the caller's list must still exist at that time.
            dialogs.expect([text = values.first(), offered](QWidget *w) {
                auto *dialog = qobject_cast<QInputDialog *>(w);
                // Some other dialog came up. Closing it lets the click return, and the test then
                // fails on its checks instead of hanging.
                if (!dialog) {
                    w->close();
                    return;
                }
                // Waits with the event loop running, so the modules can come in meanwhile. The
                // full list starts with an empty entry, so one item alone proves nothing: {""} has
                // size 1, {"", "zlib"} has size 2.
                const bool arrived =
                    QTest::qWaitFor([dialog] { return dialog->comboBoxItems().size() > 1; }, 15000);
                // After a timeout the caller gets an empty list, which cannot equal the expected
                // one with its leading empty entry, so a late or missing listing is a failure.
                if (offered)
                    *offered = arrived ? dialog->comboBoxItems() : QStringList();
                // Set after the wait, so that the filling of the list can no longer come between
                // the typed text and OK.
                dialog->setTextValue(text);
                dialog->accept();
            });
        } else if (ask == Ask::Text) {
            // An input dialog takes one text, so only the first value counts here. The file
            // dialogs below get the whole list.
            dialogs.enterText(values.first());
        } else {
            dialogs.chooseFiles(values);
        }
    }

    ShownWindow window;
    // Refers to a row of the static table, not to a copy, so it cannot outlive its target.
    const ListCase &list;
};

// Qt returns the title as it was set, with a "[*]" in it left as text. The tests use that: they
// expect the mark in the title of a changed project and none in that of an unchanged one.
QString titleOf(MainWindow &w)
{
    return w.windowTitle();
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds a slot from its namesake ending
// in _data, once per row. Each test shows a window of its own, so no project state carries over
// from one to the next.
class TestMainWindowEditors : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls this before the application object exists, so it suits settings that must be
    // made first, and nothing in it may need a QApplication.
    static void initMain() { prepareWindowTests(); }

private slots:
    void addEntry_data();
    void addEntry();
    void heldEntryIsRefused_data();
    void heldEntryIsRefused();
    void removeTakesEveryEqualRow_data();
    void removeTakesEveryEqualRow();
    void librariesKeepDialogOrder();
    void listDialogsStartInProjectDirectory_data();
    void listDialogsStartInProjectDirectory();
    void textIsTakenAsTyped_data();
    void textIsTakenAsTyped();
    void browseWritesField_data();
    void browseWritesField();
    void systemLibraryLinksByName();
    void untouchedPackageDialogAddsNothing();
    void packageDialogWithoutPkgConfig();
    void packageDialogDoesNotWaitForPkgConfig();

    void addDirectories();
    void addFilesNeedsCurrentItem();
    void addFilesToDirectory();
    void fileItemStandsForItsDirectory();
    void sameFileInTwoDirectories();
    void removeFile_data();
    void removeFile();
    void removeDirectoryKeepsTheOthers();
    void removeDirectoryWithFilesAsksFirst_data();
    void removeDirectoryWithFilesAsksFirst();
};

void TestMainWindowEditors::addEntry_data()
{
    QTest::addColumn<QString>("list");
    // Six rows, so the libraries are tested through both of their add buttons. A row carries only
    // the name, and the test fetches the rest through listCase().
    for (const ListCase &c : addCommands())
        QTest::newRow(qPrintable(c.name)) << c.name;
}

// Adds one value to an empty project through the real dialog, checks how the dialog asked, then
// checks that the value reached model, widget, change flag and title. A second, cancelled dialog
// must leave all entries as they were.
void TestMainWindowEditors::addEntry()
{
    QFETCH(QString, list);
    QTemporaryDir dir;
    ListWindow t(list);
    QVERIFY(t.isExposed());
    const Question &question = t.list.add;
    const QString value = ListWindow::value(question.ask, QDir(dir.path()), question.sample);
    ModalDialogs dialogs;
    QStringList offered;
    ListWindow::answer(dialogs, question.ask, {value}, &offered);
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    // Exactly the one queued dialog may appear; a further message box or question would be listed
    // here.
    QVERIFY(dialogs.unexpected().isEmpty());

    // Copied, because the cancelled dialog further down becomes the new last one.
    const SeenDialog seen = dialogs.last();
    QCOMPARE(seen.title, question.title);
    QCOMPARE(seen.parent, &t.window);
    switch (question.ask) {
    case Ask::Directory:
        // Rules out the three file modes instead of naming the one wanted, so any mode that picks
        // directories passes. ShowDirsOnly then makes sure that no files are listed.
        QVERIFY(seen.fileMode != QFileDialog::ExistingFile &&
                seen.fileMode != QFileDialog::ExistingFiles &&
                seen.fileMode != QFileDialog::AnyFile);
        QVERIFY(seen.options.testFlag(QFileDialog::ShowDirsOnly));
        break;
    case Ask::Files:
        QCOMPARE(seen.fileMode, QFileDialog::ExistingFiles);
        // The dialog reports its filters one by one. Joined with ";;" they take the form in which
        // the table holds them, here two filters in one string.
        QCOMPARE(seen.nameFilters.join(QStringLiteral(";;")), question.filter);
        break;
    case Ask::Text:
        QCOMPARE(seen.className, QStringLiteral("QInputDialog"));
        QCOMPARE(seen.label, question.label);
        QCOMPARE(seen.echoMode, QLineEdit::Normal);
        QCOMPARE(seen.initialText, QString());
        break;
    case Ask::Package:
        QCOMPARE(seen.className, QStringLiteral("QInputDialog"));
        QCOMPARE(seen.label, question.label);
        // Nothing picked beforehand, and any name may be typed.
        QCOMPARE(seen.initialText, QString());
        QVERIFY(seen.editable);
        // Order counts as well: first the empty entry, which stands for nothing picked, then the
        // modules exactly as installedPackages() lists them for this process's environment.
        QCOMPARE(offered, QStringList{QString()} +
                              installedPackages(QProcessEnvironment::systemEnvironment()));
        // Guards against an empty or odd listing on both sides of the comparison above. It also
        // means that this row needs a machine where pkg-config knows zlib.
        QVERIFY2(offered.contains(question.sample), qPrintable(offered.join(' ')));
        break;
    }

    // One choice must give exactly one entry, equal to the value down to the full path, in the
    // data and on screen.
    QCOMPARE(t.model(), QStringList{value});
    QCOMPARE(texts(t.widget()), QStringList{value});
    QVERIFY(t.widget()->item(0)->flags().testFlag(Qt::ItemIsEditable)); // edited in place
    QVERIFY(T::isModified(t.window));
    // The project was never saved, hence "Untitled", and the mark at the end shows the change.
    QCOMPARE(titleOf(t.window), QStringLiteral("Tarnwick - Untitled [*]"));

    // A cancelled dialog adds nothing.
    dialogs.cancel();
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(t.model(), QStringList{value});
    QCOMPARE(t.widget()->count(), 1);
}

void TestMainWindowEditors::heldEntryIsRefused_data()
{
    addEntry_data();
}

// Loads a project that already holds the value, then adds it again through the dialog. The refusal
// has to be silent: no second entry, no change signal and no change mark.
void TestMainWindowEditors::heldEntryIsRefused()
{
    QFETCH(QString, list);
    QTemporaryDir dir;
    ListWindow t(list);
    QVERIFY(t.isExposed());
    const Ask ask = t.list.add.ask;
    const QString value = ListWindow::value(ask, QDir(dir.path()), t.list.add.sample);
    // The key is that of the list, not of the row: for "systemLibraries" the file reads
    // {"libraries": ["pthread"]}.
    const QString project =
        writeJson(dir.filePath(QStringLiteral("p.json")), {{t.list.key, QJsonArray{value}}});
    QVERIFY(openThroughDialog(t.window, project));
    // Created after loading, so that signals sent while the project is read do not count.
    QSignalSpy changes(T::config(t.window), &ProjectConfig::configChanged);

    ModalDialogs dialogs;
    ListWindow::answer(dialogs, ask, {value});
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(changes.count(), 0);
    QCOMPARE(t.model(), QStringList{value});
    QCOMPARE(texts(t.widget()), QStringList{value});
    QVERIFY(!T::isModified(t.window));
    QVERIFY(!titleOf(t.window).contains(QStringLiteral("[*]")));
}

void TestMainWindowEditors::removeTakesEveryEqualRow_data()
{
    QTest::addColumn<QString>("list");
    // Runs over the five lists and not the six add commands, since each list has one remove button
    // and "systemLibraries" would only repeat "libraries".
    for (const ListCase &c : lists())
        QTest::newRow(qPrintable(c.name)) << c.name;
}

// A hand-edited file may hold a value twice; one removal takes both rows.
void TestMainWindowEditors::removeTakesEveryEqualRow()
{
    QFETCH(QString, list);
    QTemporaryDir dir;
    ListWindow t(list);
    QVERIFY(t.isExposed());
    const QString project =
        writeJson(dir.filePath(QStringLiteral("p.json")),
                  {{t.list.key, QJsonArray{QStringLiteral("/twice"), QStringLiteral("/once"),
                                           QStringLiteral("/twice")}}});
    QVERIFY(openThroughDialog(t.window, project));

    // With no current row there is nothing to remove. The click must leave all three rows and must
    // not mark the project as changed.
    t.widget()->setCurrentRow(-1);
    t.clickRemove();
    QCOMPARE(t.widget()->count(), 3);
    QVERIFY(!T::isModified(t.window));

    // Row 2 is the second "/twice". Its removal must also take row 0, so {"/twice", "/once",
    // "/twice"} shrinks to {"/once"}.
    t.widget()->setCurrentRow(2);
    t.clickRemove();
    QCOMPARE(texts(t.widget()), QStringList{QStringLiteral("/once")});
    QCOMPARE(t.model(), QStringList{QStringLiteral("/once")});
    QVERIFY(T::isModified(t.window));
    QVERIFY(titleOf(t.window).contains(QStringLiteral("[*]")));
}

// Chooses three files of which the project already holds one. The held one must keep its place and
// not be added twice, and the new ones must follow in the order of the dialog.
void TestMainWindowEditors::librariesKeepDialogOrder()
{
    QTemporaryDir dir;
    const QStringList files =
        touch(QDir(dir.path()),
              {QStringLiteral("libc.so"), QStringLiteral("liba.a"), QStringLiteral("libb.lib")});
    const QString project = writeJson(dir.filePath(QStringLiteral("p.json")),
                                      {{QStringLiteral("libraries"), QJsonArray{files.at(1)}}});
    ListWindow t(QStringLiteral("libraries"));
    QVERIFY(t.isExposed());
    QVERIFY(openThroughDialog(t.window, project));
    ModalDialogs dialogs;
    dialogs.chooseFiles(files);
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    // The project holds liba.a; the dialog returns libc.so, liba.a, libb.lib. The result is
    // liba.a, libc.so, libb.lib. Sorting would put libb.lib before libc.so, so the names are able
    // to show it.
    const QStringList expected{files.at(1), files.at(0), files.at(2)};
    QCOMPARE(t.model(), expected);
    QCOMPARE(texts(t.widget()), expected);
    QVERIFY(T::isModified(t.window));
}

void TestMainWindowEditors::listDialogsStartInProjectDirectory_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("button");
    const QString add = QStringLiteral("➕ 添加");
    const QString actions = QStringLiteral("⚡ 快捷操作");
    // clang-format off
    QTest::newRow("include") << QStringLiteral("📚 包含目录 (.h)") << add;
    QTest::newRow("library") << QStringLiteral("📦 库文件 (.a/.so/.lib)") << add;
    QTest::newRow("sources") << QStringLiteral("📄 源文件 (.c) - 虚拟目录") << QStringLiteral("➕ 文件");
    QTest::newRow("compiler") << QStringLiteral("🔧 编译工具链") << QStringLiteral("浏览");
    QTest::newRow("open") << actions << QStringLiteral("📂 打开工程");
    QTest::newRow("save as") << actions << QStringLiteral("另存为");
    // clang-format on
}

// Every file dialog opens in the folder of the project shown, or the home
// folder for a project without a file, never where the last dialog was (the
// previous project's folder): the test points that memory elsewhere first.
void TestMainWindowEditors::listDialogsStartInProjectDirectory()
{
    QFETCH(QString, group);
    QFETCH(QString, button);
    QTemporaryDir projectDir;
    QTemporaryDir elsewhere;
    // The directory needs no files, only to exist: it becomes the tree's first item, which the
    // helper below makes current.
    const QString project =
        writeJson(projectDir.filePath(QStringLiteral("p.json")),
                  {{QStringLiteral("virtualDirs"),
                    QJsonObject{{QStringLiteral("src"),
                                 QJsonObject{{QStringLiteral("name"), QStringLiteral("src")}}}}}});
    // Where the dialog behind the button opens; the tree gets a current
    // directory first, or "➕ 文件" would only warn.
    const auto openedAt = [&](MainWindow &w) {
        ModalDialogs dialogs;
        T::sourceTree(w)->setCurrentItem(T::sourceTree(w)->topLevelItem(0));
        // Must come after the project was opened, since that went through a file dialog too and
        // may have left the project's folder as the remembered one. The test would then pass by
        // accident.
        ModalDialogs::setDefaultDirectory(elsewhere.path());
        dialogs.cancel();
        QPushButton *target = groupButton(w, group, button);
        // If no button is found, the queued cancel stays unanswered, and the helper returns "(no
        // dialog)", which the comparison prints as the cause.
        if (target)
            QTest::mouseClick(target, Qt::LeftButton);
        return dialogs.allAnswered() ? dialogs.last().directory : QStringLiteral("(no dialog)");
    };

    ShownWindow unsaved;
    QVERIFY(unsaved.isExposed());
    // A directory without a file to its project, so that "➕ 文件" asks.
    T::sourceTree(unsaved)->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("src")}));
    // The directory goes into the tree and into the project separately, because nothing here
    // passes through the add button, which does both.
    T::config(unsaved)->addVirtualDir(QStringLiteral("src"));
    // The tester hands out a reference to the window's flag. Clearing it makes the project count
    // as unchanged, so that the button's own dialog is the one expected.
    T::isModified(unsaved) = false;
    QCOMPARE(openedAt(unsaved), QDir::homePath());

    ShownWindow loaded;
    QVERIFY(loaded.isExposed());
    QVERIFY(openThroughDialog(loaded, project));
    // The same button now has to lead to the project's folder. Run on both windows, the test shows
    // that the folder follows the project and is not a fixed one.
    QCOMPARE(openedAt(loaded), QDir(projectDir.path()).absolutePath());
}

void TestMainWindowEditors::textIsTakenAsTyped_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("stored");
    const QString defines = QStringLiteral("defines");
    const QString options = QStringLiteral("compilerOptions");
    const QString libraries = QStringLiteral("systemLibraries");
    const QString packages = QStringLiteral("packages");
    // clang-format off
    QTest::newRow("blanks kept") << defines << QStringList{QStringLiteral(" DEBUG "), QStringLiteral("DEBUG")} << QStringList{QStringLiteral(" DEBUG "), QStringLiteral("DEBUG")};
    // Blanks are text like any other: only a truly empty string is refused, as the next row shows.
    QTest::newRow("only blanks") << defines << QStringList{QStringLiteral("  ")} << QStringList{QStringLiteral("  ")};
    QTest::newRow("empty ok") << defines << QStringList{QString()} << QStringList();
    // One input is one entry. The text is not split at the blank, so "-Wall -Wextra" is a single
    // row in the list.
    QTest::newRow("two options one entry") << options << QStringList{QStringLiteral("-Wall -Wextra")} << QStringList{QStringLiteral("-Wall -Wextra")};
    QTest::newRow("empty option") << options << QStringList{QString()} << QStringList();
    // Duplicates are told by exact comparison, so "m" and " m" are two entries.
    QTest::newRow("library names as typed") << libraries << QStringList{QStringLiteral("m"), QStringLiteral(" m"), QStringLiteral("pthread")} << QStringList{QStringLiteral("m"), QStringLiteral(" m"), QStringLiteral("pthread")};
    QTest::newRow("empty library name") << libraries << QStringList{QString()} << QStringList();
    // The condition belongs to the entry, so the bare name "glib-2.0" typed afterwards is not
    // taken for a duplicate.
    QTest::newRow("package with a version condition") << packages << QStringList{QStringLiteral("glib-2.0 >= 2.56"), QStringLiteral("glib-2.0")} << QStringList{QStringLiteral("glib-2.0 >= 2.56"), QStringLiteral("glib-2.0")};
    // Names are not checked against the installed modules; the offered list is a help, not a
    // limit.
    QTest::newRow("package not installed") << packages << QStringList{QStringLiteral("tarnwick-not-installed")} << QStringList{QStringLiteral("tarnwick-not-installed")};
    QTest::newRow("empty package name") << packages << QStringList{QString()} << QStringList();
    // clang-format on
}

void TestMainWindowEditors::textIsTakenAsTyped()
{
    QFETCH(QString, list);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, stored);
    ListWindow t(list);
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    for (const QString &text : typed) {
        // Types at once in every row, packages included, without the wait for pkg-config that
        // ListWindow::answer() makes. A typed name must not depend on the listing.
        dialogs.enterText(text);
        t.clickAdd();
    }
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(t.model(), stored);
    QCOMPARE(texts(t.widget()), stored);
    // Covers the empty inputs: when nothing was stored, an accepted dialog must not mark the
    // project as changed.
    QCOMPARE(T::isModified(t.window), !stored.isEmpty());
}

void TestMainWindowEditors::browseWritesField_data()
{
    // One number picks the browse button, the input field and the model value alike, so all three
    // must list the tools in the order compiler, assembler, linker.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("key");
    QTest::newRow("compiler") << 0 << QStringLiteral("选择编译器")
                              << QStringLiteral("compilerPath");
    QTest::newRow("assembler") << 1 << QStringLiteral("选择汇编器")
                               << QStringLiteral("assemblerPath");
    QTest::newRow("linker") << 2 << QStringLiteral("选择链接器") << QStringLiteral("linkerPath");
}

// Browses three times: for the path already held, for a new path, and with a cancel. Only the
// second may change the field and the project.
void TestMainWindowEditors::browseWritesField()
{
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QStringList tools =
        touch(QDir(dir.path()), {QStringLiteral("held-gcc"), QStringLiteral("new-gcc")});
    const QString project = writeJson(dir.filePath(QStringLiteral("p.json")), {{key, tools.at(0)}});
    ShownWindow w;
    QVERIFY(w.isExposed());
    QVERIFY(openThroughDialog(w, project));
    QLineEdit *fields[] = {T::compilerPathEdit(w), T::assemblerPathEdit(w), T::linkerPathEdit(w)};
    // Asks the window for its config on each call and reads all three paths, then returns the one
    // for this row, so the result is the value at the time of the check.
    const auto modelValue = [&w, index] {
        const ProjectConfig *c = T::config(w);
        const QString values[] = {c->getCompilerPath(), c->getAssemblerPath(), c->getLinkerPath()};
        return values[index];
    };
    // The value() call gives a null pointer when there are fewer buttons than expected, and the
    // check below then fails instead of the click crashing.
    QPushButton *browse = T::buttons(w, QStringLiteral("浏览")).value(index);
    QVERIFY(browse);

    ModalDialogs dialogs;
    // Choosing the same file again is no change, so the flag must stay clear.
    dialogs.chooseFile(tools.at(0)); // what the field already shows
    QTest::mouseClick(browse, Qt::LeftButton);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().title, title);
    QCOMPARE(dialogs.last().nameFilters, QStringList{QStringLiteral("可执行文件 (*)")});
    QCOMPARE(dialogs.last().fileMode, QFileDialog::ExistingFile);
    QVERIFY(!T::isModified(w));

    dialogs.chooseFile(tools.at(1));
    QTest::mouseClick(browse, Qt::LeftButton);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(fields[index]->text(), tools.at(1));
    QCOMPARE(modelValue(), tools.at(1));
    QVERIFY(T::isModified(w));

    // A cancelled file dialog yields no path, and that must not empty the field.
    dialogs.cancel();
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(fields[index]->text(), tools.at(1));
}

// A library typed by name reaches the linker as -l<name>: a program that
// needs libm fails to link without "m" and builds and runs once "➕ 系统库"
// added it. sqrt takes a value known only at run time, so the compiler cannot
// work it out beforehand.
// The dialog offers the installed modules but picks none: OK right away
// must not add the first one.
void TestMainWindowEditors::untouchedPackageDialogAddsNothing()
{
    ListWindow t(QStringLiteral("packages"));
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    QStringList offered;
    // Written out here instead of using ListWindow::answer(), because that helper sets a text, and
    // this test is about pressing OK without one.
    dialogs.expect([&offered](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (QTest::qWaitFor([dialog] { return dialog->comboBoxItems().size() > 1; }, 15000))
            offered = dialog->comboBoxItems();
        dialog->accept();
    });
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    // Proves that modules were on offer when OK was pressed. If none had come in, the empty result
    // below would say nothing about a preselected first module.
    QVERIFY(offered.size() > 1);
    QCOMPARE(t.model(), QStringList());
    QCOMPARE(t.widget()->count(), 0);
    QVERIFY(!T::isModified(t.window));
}

// Without pkg-config on the search path there is nothing to offer, and the
// dialog says why; a typed name is still taken.
void TestMainWindowEditors::packageDialogWithoutPkgConfig()
{
    StandInTools noTools;
    QVERIFY(noTools.isValid());
    // Leaves this tool folder, into which nothing was written, as the whole search path. It is
    // done before the window is made, so no lookup by the window can find the real pkg-config.
    noTools.putFirstOnPath(StandInTools::After::Nothing);

    ListWindow t(QStringLiteral("packages"));

    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    dialogs.enterText(QStringLiteral("gtk+-3.0"));
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    const SeenDialog seen = dialogs.last();
    QCOMPARE(seen.title, QStringLiteral("添加系统包"));
    // The reason takes a line of its own above the usual label, so the dialog still says what to
    // type.
    QCOMPARE(seen.label,
             QStringLiteral("未找到 pkg-config，无法列出已安装的包。\npkg-config 包名："));
    // Not even the empty first entry is there, which the dialog has when modules are listed.
    QCOMPARE(seen.items, QStringList());
    QVERIFY(seen.editable);
    QCOMPARE(t.model(), QStringList{QStringLiteral("gtk+-3.0")});
    QCOMPARE(texts(t.widget()), QStringList{QStringLiteral("gtk+-3.0")});
}

// A pkg-config that hangs: the dialog is there at once and takes a typed
// name, and closing it ends pkg-config with everything it started.
void TestMainWindowEditors::packageDialogDoesNotWaitForPkgConfig()
{
    StandInTools tools;
    QVERIFY(tools.isValid());
    const QString pids = tools.filePath(QStringLiteral("pids"));
    // The script takes the place of pkg-config and writes the ids of its processes to the pids
    // file. The path is quoted because it becomes part of shell text.
    QVERIFY(tools.write(QStringLiteral("pkg-config"), processTreeScript(shellQuoted(pids))));
    tools.putFirstOnPath(StandInTools::After::SystemTools);

    ListWindow t(QStringLiteral("packages"));
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    // Stays false if the script never wrote its ids. Without this check the test could pass
    // although pkg-config had not been started at all.
    bool listingRan = false;
    // Capturing by reference is fine here, since the handler runs inside clickAdd(), while all
    // these locals still exist.
    dialogs.expect([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        // The dialog is open while pkg-config still runs.
        listingRan = QTest::qWaitFor([&] { return readProcessTree(pids).isWritten(); }, 10000);
        dialog->setTextValue(QStringLiteral("gtk+-3.0"));
        dialog->accept();
    });
    QElapsedTimer clock;
    clock.start();
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(listingRan);
    // Half the timeout is the bound, so a dialog that sat out the whole wait for pkg-config cannot
    // pass. The time includes the wait for the script to start.
    QVERIFY2(clock.elapsed() < pkgConfigTimeoutMs / 2,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(dialogs.last().items, QStringList());
    QCOMPARE(t.model(), QStringList{QStringLiteral("gtk+-3.0")});
    const ProcessTree tree = readProcessTree(pids);
    // Ending takes a moment, so this polls for up to ten seconds. Checking the grandchild too
    // shows that the whole process tree went, not just the process started directly.
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(tree.tool) && processHasEnded(tree.grandchild), 10000);
}

// Builds the same project twice with the real tools, before and after the library is added. The
// failing first build shows that the library entry is what makes the second one work.
void TestMainWindowEditors::systemLibraryLinksByName()
{
    // The test needs a real tool chain, so it is skipped, not failed, where a tool is absent.
    for (const char *tool : {"cmake", "make", "cc"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    QTemporaryDir dir;
    const QString source = writeFixture(dir.filePath(QStringLiteral("main.c")),
                                        "#include <math.h>\n"
                                        "#include <stdio.h>\n"
                                        "#include <stdlib.h>\n"
                                        "int main(int argc, char **argv) {\n"
                                        "    double x = argc > 1 ? strtod(argv[1], NULL) : 2.0;\n"
                                        "    printf(\"%.2f\\n\", sqrt(x));\n"
                                        "    return 0;\n"
                                        "}\n");
    const QString project = writeSourceProject(dir.filePath(QStringLiteral("p.json")),
                                               QStringLiteral("root"), {source});
    ListWindow t(QStringLiteral("systemLibraries"));
    QVERIFY(t.isExposed());
    QVERIFY(openThroughDialog(t.window, project));
    const QString buildDir = dir.filePath(QStringLiteral("build"));
    QVERIFY(QDir().mkpath(buildDir));
    // Runs three steps, generate, configure and make, and returns the result of the first that
    // fails, or else that of make. The caller thus sees the output of the step that matters.
    const auto generateAndBuild = [&] {
        if (!T::cmakeGenerator(t.window)->generate(T::config(t.window),
                                                   dir.filePath(QStringLiteral("CMakeLists.txt"))))
            return ToolRun();
        // Run inside the build folder, so ".." is the temporary folder, where CMakeLists.txt has
        // just been written. Both calls share that build folder, so the second configures it
        // again.
        const ToolRun configure =
            runTool(QStringLiteral("cmake"), {QStringLiteral("..")}, buildDir, 60000);
        if (!configure.finished || configure.exitCode != 0)
            return configure;
        return runTool(QStringLiteral("make"), {}, buildDir, 120000);
    };

    const ToolRun unlinked = generateAndBuild();
    QVERIFY2(unlinked.finished && unlinked.exitCode != 0, qPrintable(unlinked.output));
    // A failed run could have many causes. The function's name in the output ties it to the
    // missing library and not, say, to a configure error.
    QVERIFY2(unlinked.output.contains(QStringLiteral("sqrt")), qPrintable(unlinked.output));

    ModalDialogs dialogs;
    dialogs.enterText(QStringLiteral("m"));
    t.clickAdd();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(t.model(), QStringList{QStringLiteral("m")});
    const ToolRun linked = generateAndBuild();
    QVERIFY2(linked.finished && linked.exitCode == 0, qPrintable(linked.output));
    const ToolRun program = runTool(QDir(buildDir).filePath(QStringLiteral("root")),
                                    {QStringLiteral("2.25")}, buildDir, 30000);
    // The program's own exit code is checked before its text, so a crash is reported with whatever
    // it printed.
    QVERIFY2(program.finished && program.exitCode == 0, qPrintable(program.output));
    // The argument 2.25 has the square root 1.5, printed with two decimals. The program's default
    // of 2.0 would give 1.41, so the result also shows that the argument arrived.
    QCOMPARE(program.output, QStringLiteral("1.50\n"));
}

// ---- source tree ----------------------------------------------------------

namespace {

// Does for the source tree what ListWindow does for the lists: queues an answer, clicks the real
// button, and offers the tree and the project's data for comparison.
class TreeWindow
{
public:
    bool isExposed() const { return window.isExposed(); }
    void click(const QString &text)
    {
        window.clickIn(QStringLiteral("📄 源文件 (.c) - 虚拟目录"), text);
    }
    // Adds a top-level directory. The name may be refused by the window, so callers check the
    // outcome themselves, along with dialogs.allAnswered().
    void addDir(ModalDialogs &dialogs, const QString &name)
    {
        dialogs.enterText(name);
        click(QStringLiteral("➕ 目录"));
    }
    // The target is the tree's current item, which the caller has to set first. Without one the
    // window only warns, and the queued file choice would remain unanswered.
    void addFiles(ModalDialogs &dialogs, const QStringList &paths)
    {
        dialogs.chooseFiles(paths);
        click(QStringLiteral("➕ 文件"));
    }
    void remove() { click(QStringLiteral("➖ 移除")); }
    QTreeWidget *tree() { return T::sourceTree(window); }
    // Looks the item up by its text on every call. Tests fetch it again after loading a project
    // instead of keeping a pointer to an item of the earlier tree.
    QTreeWidgetItem *dir(const QString &name) { return topLevel(tree(), name); }
    QStringList modelFiles(const QString &name)
    {
        // An unknown name gives a default entry and so an empty list. Checks after a removal rely
        // on this; to tell a removed directory from an empty one, use modelDirs().
        return T::config(window)->getVirtualDirs().value(name).files;
    }
    QStringList modelDirs() { return T::config(window)->getVirtualDirs().keys(); }

    ShownWindow window;
};

} // namespace

// Follows the directories from adding through saving to loading. The tree shows them in the order
// added until the project is loaded again; after that they are sorted by name.
void TestMainWindowEditors::addDirectories()
{
    QTemporaryDir dir;
    TreeWindow t;
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    t.addDir(dialogs, QStringLiteral("zeta"));
    QCOMPARE(dialogs.last().title, QStringLiteral("添加虚拟目录"));
    QCOMPARE(dialogs.last().label, QStringLiteral("目录名称:"));
    QCOMPARE(dialogs.last().initialText, QString());
    QCOMPARE(dialogs.last().echoMode, QLineEdit::Normal);
    QVERIFY(T::isModified(t.window));

    const QString file = touch(QDir(dir.path()), {QStringLiteral("m.c")}).first();
    t.tree()->setCurrentItem(t.dir(QStringLiteral("zeta")));
    t.addFiles(dialogs, {file});
    // Collapsed by hand, so that the check below can show that adding another directory expands it
    // again.
    t.dir(QStringLiteral("zeta"))->setExpanded(false);
    t.addDir(dialogs, QStringLiteral("Alpha"));
    t.addDir(dialogs, QStringLiteral(" zeta")); // not trimmed: a name of its own
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(topLevelTexts(t.tree()), (QStringList{QStringLiteral("zeta"), QStringLiteral("Alpha"),
                                                   QStringLiteral(" zeta")}));
    QVERIFY(t.dir(QStringLiteral("zeta"))->isExpanded()); // every directory is expanded again

    // Saved, the directories come back by name: capitals first.
    dialogs.chooseFile(dir.filePath(QStringLiteral("p.json")));
    QVERIFY(T::saveProject(t.window));
    // From here on the project is saved and unchanged, so any signal or change flag must come from
    // the three attempts that follow: a name already held, a cancelled dialog and an empty name.
    QSignalSpy changes(T::config(t.window), &ProjectConfig::configChanged);
    t.addDir(dialogs, QStringLiteral("zeta"));
    dialogs.cancel();
    t.click(QStringLiteral("➕ 目录"));
    t.addDir(dialogs, QString());
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(changes.count(), 0);
    QVERIFY(!T::isModified(t.window));
    QCOMPARE(t.tree()->topLevelItemCount(), 3);

    // Names differ by case, so "ZETA" is a fourth directory next to "zeta".
    t.addDir(dialogs, QStringLiteral("ZETA"));
    QCOMPARE(t.modelDirs().size(), 4);
    // No answer is queued for this save: the project has a file by now, so it is written without a
    // dialog.
    QVERIFY(T::saveProject(t.window));
    QVERIFY(openThroughDialog(t.window, dir.filePath(QStringLiteral("p.json"))));
    // Sorted by character code: the blank comes before "A", "A" before "Z", and capitals before
    // the small "z".
    QCOMPARE(topLevelTexts(t.tree()),
             (QStringList{QStringLiteral(" zeta"), QStringLiteral("Alpha"), QStringLiteral("ZETA"),
                          QStringLiteral("zeta")}));
    QVERIFY(!t.dir(QStringLiteral("zeta"))->isExpanded());
    QCOMPARE(childTexts(t.dir(QStringLiteral("zeta"))), QStringList{file});
}

void TestMainWindowEditors::addFilesNeedsCurrentItem()
{
    TreeWindow t;
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    t.addDir(dialogs, QStringLiteral("src"));
    // Adding the directory may have made it current, so the current item is cleared to be sure
    // that none is left.
    t.tree()->setCurrentItem(nullptr);
    dialogs.answerMessageBox(QMessageBox::Ok);
    t.click(QStringLiteral("➕ 文件"));
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty()); // no file dialog followed
    const SeenDialog box = dialogs.last();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("警告"));
    QCOMPARE(box.text, QStringLiteral("请先选择虚拟目录"));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, &t.window);
    // The directory exists but was not current, so nothing may be added to it by guess.
    QVERIFY(t.modelFiles(QStringLiteral("src")).isEmpty());
}

void TestMainWindowEditors::addFilesToDirectory()
{
    QTemporaryDir dir;
    // c.c comes first and a.c is already held, so the order of the result tells appending from
    // sorting. b.h is outside the source filter and must be taken all the same.
    const QStringList files = touch(
        QDir(dir.path()), {QStringLiteral("c.c"), QStringLiteral("a.c"), QStringLiteral("b.h")});
    const QString project = writeJson(
        dir.filePath(QStringLiteral("p.json")),
        dirsProject({{QStringLiteral("src"), dirEntry(QStringLiteral("src"), {files.at(1)})}}));
    TreeWindow t;
    QVERIFY(t.isExposed());
    QVERIFY(openThroughDialog(t.window, project));
    QTreeWidgetItem *src = t.dir(QStringLiteral("src"));
    QVERIFY(!src->isExpanded());
    t.tree()->setCurrentItem(src);

    ModalDialogs dialogs;
    t.addFiles(dialogs, files);
    QVERIFY(dialogs.allAnswered());
    const SeenDialog seen = dialogs.last();
    QCOMPARE(seen.title, QStringLiteral("选择源文件"));
    QCOMPARE(seen.nameFilters, (QStringList{QStringLiteral("C/汇编源文件 (*.c *.s *.S)"),
                                            QStringLiteral("所有文件 (*)")}));
    QCOMPARE(seen.fileMode, QFileDialog::ExistingFiles);
    QCOMPARE(seen.directory, QDir(dir.path()).absolutePath());

    // The held a.c stays in front and is not repeated; c.c and b.h follow as the dialog returned
    // them.
    const QStringList expected{files.at(1), files.at(0), files.at(2)};
    QCOMPARE(t.modelFiles(QStringLiteral("src")), expected);
    QCOMPARE(childTexts(src), expected);
    QVERIFY(!src->isExpanded()); // the added files wait until the user opens it
    QVERIFY(T::isModified(t.window));
}

void TestMainWindowEditors::fileItemStandsForItsDirectory()
{
    QTemporaryDir dir;
    const QStringList files =
        touch(QDir(dir.path()), {QStringLiteral("a.c"), QStringLiteral("b.c")});
    TreeWindow t;
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    // "lib" is there as a wrong target: files that went to the first directory instead of the
    // current one would show up in it.
    t.addDir(dialogs, QStringLiteral("lib"));
    t.addDir(dialogs, QStringLiteral("src"));
    t.tree()->setCurrentItem(t.dir(QStringLiteral("src")));
    t.addFiles(dialogs, {files.at(0)});
    // Now a file is current, not a directory. The next file must go to the directory that holds
    // it, as its neighbour.
    t.tree()->setCurrentItem(t.dir(QStringLiteral("src"))->child(0));
    t.addFiles(dialogs, {files.at(1)});
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(t.modelFiles(QStringLiteral("src")), files);
    QCOMPARE(childTexts(t.dir(QStringLiteral("src"))), files);
    QCOMPARE(t.dir(QStringLiteral("src"))->child(0)->childCount(), 0); // no third level
    QVERIFY(t.modelFiles(QStringLiteral("lib")).isEmpty());
}

void TestMainWindowEditors::sameFileInTwoDirectories()
{
    QTemporaryDir dir;
    const QString file = touch(QDir(dir.path()), {QStringLiteral("shared.c")}).first();
    TreeWindow t;
    QVERIFY(t.isExposed());
    ModalDialogs dialogs;
    // Duplicates are refused within one directory only, so both directories end up with the same
    // path.
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")}) {
        t.addDir(dialogs, name);
        t.tree()->setCurrentItem(t.dir(name));
        t.addFiles(dialogs, {file});
    }
    QCOMPARE(t.modelFiles(QStringLiteral("A")), QStringList{file});
    QCOMPARE(t.modelFiles(QStringLiteral("B")), QStringList{file});

    // The path alone does not say which entry is meant; the item's parent does. Only A's entry may
    // go, and A itself stays although it is now empty.
    t.tree()->setCurrentItem(t.dir(QStringLiteral("A"))->child(0));
    t.remove();
    QVERIFY(t.modelFiles(QStringLiteral("A")).isEmpty());
    QCOMPARE(t.dir(QStringLiteral("A"))->childCount(), 0);
    QCOMPARE(t.modelDirs(), (QStringList{QStringLiteral("A"), QStringLiteral("B")})); // A stays
    QCOMPARE(t.modelFiles(QStringLiteral("B")), QStringList{file});
    QCOMPARE(childTexts(t.dir(QStringLiteral("B"))), QStringList{file});
}

void TestMainWindowEditors::removeFile_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("current"); // row of the current file item, -1 for none
    QTest::addColumn<QList<int>>("alsoSelected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("modified");
    const QString x = QStringLiteral("/x.c");
    const QString y = QStringLiteral("/y.c");
    // clang-format off
    // A hand-edited file may hold a path twice; one removal takes both rows.
    QTest::newRow("held twice") << QStringList{x, y, x} << 2 << QList<int>() << QStringList{y} << true;
    // Row 1 is current while rows 0 and 2 are selected as well. Only "/2.c" goes: the button
    // follows the current item, not the selection.
    QTest::newRow("only the current item") << QStringList{QStringLiteral("/1.c"), QStringLiteral("/2.c"), QStringLiteral("/3.c")} << 1 << QList<int>{0, 2}
                                           << QStringList{QStringLiteral("/1.c"), QStringLiteral("/3.c")} << true;
    QTest::newRow("no current item") << QStringList{QStringLiteral("/1.c")} << -1 << QList<int>() << QStringList{QStringLiteral("/1.c")} << false;
    // clang-format on
}

void TestMainWindowEditors::removeFile()
{
    QFETCH(QStringList, files);
    QFETCH(int, current);
    QFETCH(QList<int>, alsoSelected);
    QFETCH(QStringList, left);
    QFETCH(bool, modified);
    QTemporaryDir dir;
    const QString project =
        writeJson(dir.filePath(QStringLiteral("p.json")),
                  dirsProject({{QStringLiteral("src"), dirEntry(QStringLiteral("src"), files)}}));
    TreeWindow t;
    QVERIFY(t.isExposed());
    QVERIFY(openThroughDialog(t.window, project));
    QTreeWidgetItem *src = t.dir(QStringLiteral("src"));
    src->setExpanded(true);
    // Making an item current also selects it, which is why the count below adds one for it.
    t.tree()->setCurrentItem(current < 0 ? nullptr : src->child(current));
    for (int row : alsoSelected)
        src->child(row)->setSelected(true);
    // Checks the setup: current row 1 plus rows 0 and 2 must make three. If the tree allowed just
    // one selected item, the row about extra selections would test nothing.
    QCOMPARE(t.tree()->selectedItems().size(), (current < 0 ? 0 : 1) + alsoSelected.size());
    t.remove();
    QCOMPARE(childTexts(src), left);
    QCOMPARE(t.modelFiles(QStringLiteral("src")), left);
    // Removing files must not take the directory with them.
    QCOMPARE(t.tree()->topLevelItemCount(), 1);
    QCOMPARE(T::isModified(t.window), modified);
}

// A directory whose key and name differ (a hand-edited file) survives the
// removal of its neighbour exactly, name included.
void TestMainWindowEditors::removeDirectoryKeepsTheOthers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.json"));
    // The second directory has the key "b" and the name "other". The tree and modelDirs() are
    // expected to show the key, and the saved file must still hold the name.
    writeJson(
        path,
        dirsProject(
            {{QStringLiteral("a"), dirEntry(QStringLiteral("a"), {QStringLiteral("/a.c")})},
             {QStringLiteral("b"), dirEntry(QStringLiteral("other"), {QStringLiteral("/b.c")})},
             {QStringLiteral("c"), dirEntry(QStringLiteral("c"), {})}}));
    TreeWindow t;
    QVERIFY(t.isExposed());
    QVERIFY(openThroughDialog(t.window, path));
    t.tree()->setCurrentItem(t.dir(QStringLiteral("a")));
    ModalDialogs dialogs;
    // Directory "a" holds a file, so its removal brings up a question, answered here with yes.
    dialogs.answerMessageBox(QMessageBox::Yes);
    t.remove();
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(topLevelTexts(t.tree()), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(t.modelDirs(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    QVERIFY(T::isModified(t.window));

    QVERIFY(T::saveProject(t.window));
    // Read back from disk, since the name inside an entry is not visible through the tree or the
    // keys.
    const QJsonObject dirs = readJson(path).value(QStringLiteral("virtualDirs")).toObject();
    QCOMPARE(dirs.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(dirs.value(QStringLiteral("b")).toObject(),
             dirEntry(QStringLiteral("other"), {QStringLiteral("/b.c")}));
    QCOMPARE(dirs.value(QStringLiteral("c")).toObject(), dirEntry(QStringLiteral("c"), {}));
}

// A directory that still holds files goes only once the user says so; an
// empty one goes without a question.
void TestMainWindowEditors::removeDirectoryWithFilesAsksFirst_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("answer"); // the button pressed; NoButton: no question is asked
    QTest::addColumn<bool>("removed");
    const QStringList two{QStringLiteral("/p/a.c"), QStringLiteral("/p/b.S")};
    // clang-format off
    QTest::newRow("two files, yes") << QStringLiteral("src") << two << int(QMessageBox::Yes) << true;
    QTest::newRow("two files, no") << QStringLiteral("src") << two << int(QMessageBox::No) << false;
    // A name with a blank and characters outside ASCII has to appear unaltered in the question,
    // and the count has to be right for a single file too.
    QTest::newRow("one file, Chinese name, yes") << QStringLiteral("驱动 程序") << QStringList{QStringLiteral("/p/d.c")} << int(QMessageBox::Yes) << true;
    QTest::newRow("empty, no question") << QStringLiteral("empty") << QStringList() << int(QMessageBox::NoButton) << true;
    // clang-format on
}

void TestMainWindowEditors::removeDirectoryWithFilesAsksFirst()
{
    QFETCH(QString, name);
    QFETCH(QStringList, files);
    QFETCH(int, answer);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    // The second directory "zz" must survive in every row, which shows that only the current one
    // is removed.
    const QString path =
        writeJson(dir.filePath(QStringLiteral("p.json")),
                  dirsProject({{name, dirEntry(name, files)},
                               {QStringLiteral("zz"),
                                dirEntry(QStringLiteral("zz"), {QStringLiteral("/z.c")})}}));
    TreeWindow t;
    QVERIFY(t.isExposed());
    QVERIFY(openThroughDialog(t.window, path));
    t.tree()->setCurrentItem(t.dir(name));
    ModalDialogs dialogs;
    // With no answer queued, a question about an empty directory would turn up in
    // dialogs.unexpected() and fail the test.
    if (answer != QMessageBox::NoButton)
        dialogs.answerMessageBox(QMessageBox::StandardButton(answer));
    t.remove();
    QVERIFY(dialogs.allAnswered());
    QVERIFY(dialogs.unexpected().isEmpty());
    if (answer != QMessageBox::NoButton) {
        const SeenDialog box = dialogs.last();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("警告"));
        // For "src" with its two files the question reads "删除虚拟目录 src 及其中的 2 个源文件？".
        QCOMPARE(box.text, QStringLiteral("删除虚拟目录 ") + name + QStringLiteral(" 及其中的 ") +
                               QString::number(files.size()) + QStringLiteral(" 个源文件？"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.parent, &t.window);
    }
    // Both the keys and a freshly loaded tree are sorted, so {name, "zz"} fits only names that
    // sort before "zz". That holds for "src", the one row where the directory is kept.
    const QStringList all =
        removed ? QStringList{QStringLiteral("zz")} : QStringList{name, QStringLiteral("zz")};
    QCOMPARE(t.modelDirs(), all);
    QCOMPARE(topLevelTexts(t.tree()), all);
    // For a removed directory the lookup falls back to an empty list; after a "no" the files must
    // be there unchanged and in order.
    QCOMPARE(t.modelFiles(name), removed ? QStringList() : files);
    if (!removed)
        QCOMPARE(childTexts(t.dir(name)), files);
    QCOMPARE(T::isModified(t.window), removed);
}

// Supplies main(), with the application object the windows need. The generated moc code is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindowEditors)
#include "test_mainwindow_editors.moc"
