// The command that opens a problem's file at its line: $VISUAL before
// $EDITOR, split as a shell splits words, each editor family's way of taking
// a line, and terminal editors inside the terminal when there is one.
#include "gui/editorcommand.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt Test runs each private slot as a test and pairs it by name with its "_data" slot, so the two
// must be renamed together. The slots share no members: each builds the environment it needs, and
// none depends on another having run.
class TestEditorCommand : public QObject
{
    Q_OBJECT

private slots:
    void command_data();
    void command();
    void terminalEditorWithoutATerminal_data();
    void terminalEditorWithoutATerminal();
    void programsResolveFromOurOwnFolder_data();
    void programsResolveFromOurOwnFolder();
    void terminalFromTerminalVariable_data();
    void terminalFromTerminalVariable();
    void words_data();
    void words();
    void commandText();
};

// Each row streams its values in the order of the columns, and their types must match both
// addColumn and the QFETCH in command().
void TestEditorCommand::command_data()
{
    QTest::addColumn<QString>("visual");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("terminal");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("expected"); // program first; empty: no editor

    // Only compared as text: rows that need a terminal expect this very path back as the program.
    const QString term = QStringLiteral("/usr/bin/x-terminal-emulator");
    const QString f = QStringLiteral("/p/src/a.c");
    // clang-format off
    QTest::newRow("neither set") << "" << "" << term << 3 << 9 << QStringList();
    // A value of nothing but blanks counts as unset, for VISUAL and EDITOR alike.
    QTest::newRow("only blanks") << "  " << "\t" << term << 3 << 9 << QStringList();
    // The "+3" form has no place for a column, so the 9 is dropped.
    QTest::newRow("VISUAL before EDITOR") << "gedit" << "nano" << term << 3 << 9
        << QStringList{"gedit", "+3", f};
    QTest::newRow("EDITOR when VISUAL is empty") << "" << "gedit" << term << 3 << 9
        << QStringList{"gedit", "+3", f};
    // The position is glued to the file as one argument, "/p/src/a.c:3:9", after -g.
    QTest::newRow("code") << "code" << "" << term << 3 << 9 << QStringList{"code", "-g", f + ":3:9"};
    // The family is told by the last part of the path, while the program is kept as the user wrote
    // it. The user's own options come before the added ones.
    QTest::newRow("code --wait, by path") << "/usr/bin/code --wait" << "" << term << 3 << 9
        << QStringList{"/usr/bin/code", "--wait", "-g", f + ":3:9"};
    // Column 0 means that none is known: its colon goes too, so no ":0" is passed.
    QTest::newRow("codium, no column") << "codium" << "" << term << 3 << 0
        << QStringList{"codium", "-g", f + ":3"};
    QTest::newRow("code-oss") << "code-oss" << "" << term << 3 << 9
        << QStringList{"code-oss", "-g", f + ":3:9"};
    // Takes the same file:line:column suffix, but without -g.
    QTest::newRow("subl") << "subl -w" << "" << term << 3 << 9 << QStringList{"subl", "-w", f + ":3:9"};
    // Here line and column are options of their own, each value a separate argument, and the file
    // comes last.
    QTest::newRow("kate") << "kate" << "" << term << 3 << 9
        << QStringList{"kate", "--line", "3", "--column", "9", f};
    QTest::newRow("kwrite, no column") << "kwrite" << "" << term << 3 << 0
        << QStringList{"kwrite", "--line", "3", f};
    QTest::newRow("gedit") << "gedit" << "" << term << 12 << 1 << QStringList{"gedit", "+12", f};
    // Plain emacs opens a window of its own, so the terminal stays out of it; compare "emacs -nw"
    // below.
    QTest::newRow("emacs with a window") << "emacs" << "" << term << 12 << 1
        << QStringList{"emacs", "+12", f};
    QTest::newRow("no line") << "gedit" << "" << term << 0 << 0 << QStringList{"gedit", f};
    // Without a line -g stays and the file simply has no suffix.
    QTest::newRow("code, no line") << "code" << "" << term << 0 << 0 << QStringList{"code", "-g", f};
    // The editor's words follow -e one by one, not joined into a single string, so a file name
    // with blanks stays one argument.
    QTest::newRow("vim in the terminal") << "vim" << "" << term << 3 << 9
        << QStringList{term, "-e", "vim", "+3", f};
    QTest::newRow("nvim by path") << "/usr/bin/nvim" << "" << term << 3 << 9
        << QStringList{term, "-e", "/usr/bin/nvim", "+3", f};
    QTest::newRow("nano from EDITOR") << "" << "nano -w" << term << 3 << 9
        << QStringList{term, "-e", "nano", "-w", "+3", f};
    // The option decides, not the name: -nw turns emacs into a terminal editor, as -t does for
    // emacsclient.
    QTest::newRow("emacs -nw") << "emacs -nw" << "" << term << 3 << 9
        << QStringList{term, "-e", "emacs", "-nw", "+3", f};
    QTest::newRow("emacsclient -t") << "emacsclient -t" << "" << term << 3 << 9
        << QStringList{term, "-e", "emacsclient", "-t", "+3", f};
    QTest::newRow("micro") << "micro" << "" << term << 3 << 9 << QStringList{term, "-e", "micro", "+3", f};
    QTest::newRow("hx") << "hx" << "" << term << 3 << 9 << QStringList{term, "-e", "hx", "+3", f};
    QTest::newRow("helix") << "helix" << "" << term << 3 << 9 << QStringList{term, "-e", "helix", "+3", f};
    // An empty terminal matters only to editors that need one; a graphical editor gets the same
    // command as before.
    QTest::newRow("gedit without a terminal") << "gedit" << "" << "" << 3 << 9 << QStringList{"gedit", "+3", f};
    // The quotes keep the space inside the program's path. An editor of no known family gets the
    // "+line" form.
    QTest::newRow("a quoted program with a space") << "'/opt/my editor/edit' --new" << "" << term << 3 << 9
        << QStringList{"/opt/my editor/edit", "--new", "+3", f};
    // clang-format on
}

void TestEditorCommand::command()
{
    QFETCH(QString, visual);
    QFETCH(QString, editor);
    QFETCH(QString, terminal);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QStringList, expected);
    // Starts empty rather than as a copy of the system's, so the VISUAL and EDITOR of whoever runs
    // the test have no influence. Rows for an unset variable insert it as an empty string.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VISUAL"), visual);
    environment.insert(QStringLiteral("EDITOR"), editor);
    const EditorCommand command =
        editorCommand(environment, terminal, QStringLiteral("/p/src/a.c"), line, column);
    if (expected.isEmpty()) {
        QVERIFY(command.isEmpty());
        return;
    }
    // Joined into one list, so a single comparison covers the program, the arguments and their
    // order.
    QCOMPARE(QStringList{command.program} + command.arguments, expected);
    QCOMPARE(command.failure, QString());
}

// The name column is what the message must show: the program without its folder and options, so
// "/usr/bin/vim" gives "vim".
void TestEditorCommand::terminalEditorWithoutATerminal_data()
{
    QTest::addColumn<QString>("visual");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("name");
    QTest::newRow("vi") << ""
                        << "vi"
                        << "vi";
    QTest::newRow("vim by path") << "/usr/bin/vim"
                                 << ""
                                 << "vim";
    QTest::newRow("emacs -nw") << "emacs -nw"
                               << ""
                               << "emacs";
}

// Started on the window's own streams, a terminal editor would draw nowhere:
// the user learns why nothing opens and what to set.
void TestEditorCommand::terminalEditorWithoutATerminal()
{
    QFETCH(QString, visual);
    QFETCH(QString, editor);
    QFETCH(QString, name);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VISUAL"), visual);
    environment.insert(QStringLiteral("EDITOR"), editor);
    const EditorCommand command =
        editorCommand(environment, QString(), QStringLiteral("/p/src/a.c"), 3, 9);
    // An empty command alone could also mean that no editor is set; the failure text tells the two
    // cases apart.
    QVERIFY(command.isEmpty());
    QCOMPARE(command.failure,
             QStringLiteral("编辑器 ") + name +
                 QStringLiteral(" 需要在终端中运行，但没有找到终端程序：请用 TERMINAL "
                                "指定终端（例如 TERMINAL=gnome-terminal），或将 VISUAL "
                                "设为图形界面的编辑器（例如 VISUAL=gedit）"));
}

void TestEditorCommand::programsResolveFromOurOwnFolder_data()
{
    QTest::addColumn<QString>("path");    // PATH, "BIN" the folder of programs
    QTest::addColumn<QString>("program"); // as VISUAL names it
    QTest::addColumn<QString>("found");   // HERE: this program's folder; empty: none
    // The source folder that a problem names also holds a myed, which must
    // never be the one found: the look-up is made here, not there.
    QTest::newRow(". first") << ".:BIN"
                             << "myed"
                             << "HERE/myed";
    // As in a shell's PATH, nothing before the first colon stands for the current folder.
    QTest::newRow("an empty entry is .") << ":BIN"
                                         << "myed"
                                         << "HERE/myed";
    QTest::newRow("only in the search path") << "BIN"
                                             << "other"
                                             << "BIN/other";
    // Only the sources folder holds tree-only, and it is neither on PATH nor the current folder,
    // so nothing may be found.
    QTest::newRow("only in the source folder") << ".:BIN"
                                               << "tree-only"
                                               << "";
    // A name with a slash skips the search path: the myed in BIN is not taken, although BIN is the
    // only entry.
    QTest::newRow("a relative path") << "BIN"
                                     << "./myed"
                                     << "HERE/myed";
    // The file is in the current folder but lacks the execute permission, so it does not count as
    // a program.
    QTest::newRow("not executable") << ".:BIN"
                                    << "plain"
                                    << "";
}

// Three folders play the current folder, the search path and the problem's source folder. The same
// name, myed, is in all of them, so the resolved path shows which one was used.
void TestEditorCommand::programsResolveFromOurOwnFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, program);
    QFETCH(QString, found);
    QTemporaryDir here;
    QTemporaryDir bin;
    QTemporaryDir sources;
    QVERIFY(here.isValid() && bin.isValid() && sources.isValid());
    // Creates one small script and tells whether every step worked; && stops at the first that
    // fails.
    const auto place = [](const QString &file, bool executable) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write("#!/bin/sh\n") > 0 &&
               out.setPermissions(executable
                                      ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      : QFile::ReadOwner | QFile::WriteOwner);
    };
    QVERIFY(place(here.filePath(QStringLiteral("myed")), true));
    QVERIFY(place(here.filePath(QStringLiteral("plain")), false));
    QVERIFY(place(bin.filePath(QStringLiteral("myed")), true));
    QVERIFY(place(bin.filePath(QStringLiteral("other")), true));
    QVERIFY(place(sources.filePath(QStringLiteral("myed")), true));
    QVERIFY(place(sources.filePath(QStringLiteral("tree-only")), true));
    // The current folder belongs to the whole process, so it is kept to be put back for the tests
    // that follow.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here.path()));
    // Read back instead of using here.path(): if the temporary folder lies behind a symbolic link,
    // the two spellings can differ.
    const QString herePath = QDir::currentPath();
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"),
                       QString(path).replace(QStringLiteral("BIN"), bin.path()));
    const QString resolved = resolvedProgram(program, environment);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the process in a folder about to be deleted.
    QDir::setCurrent(before);
    QCOMPARE(
        resolved,
        found.replace(QStringLiteral("HERE"), herePath).replace(QStringLiteral("BIN"), bin.path()));
}

void TestEditorCommand::terminalFromTerminalVariable_data()
{
    QTest::addColumn<QString>("terminal"); // TERMINAL
    QTest::addColumn<QString>("found");    // BIN: the folder of programs
    QTest::newRow("TERMINAL") << "kitty"
                              << "BIN/kitty";
    QTest::newRow("TERMINAL by path") << "BIN/kitty"
                                      << "BIN/kitty";
    // No gone-term exists in the folder, so the look-up falls back to x-terminal-emulator instead
    // of giving up.
    QTest::newRow("TERMINAL names nothing there") << "gone-term"
                                                  << "BIN/x-terminal-emulator";
    // The test inserts TERMINAL as an empty string here, which must count as unset.
    QTest::newRow("unset") << ""
                           << "BIN/x-terminal-emulator";
}

void TestEditorCommand::terminalFromTerminalVariable()
{
    QFETCH(QString, terminal);
    QFETCH(QString, found);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    // Empty files with the execute permission are enough, as the programs are looked up and not
    // started.
    for (const char *name : {"kitty", "x-terminal-emulator"}) {
        QFile out(bin.filePath(QLatin1String(name)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), bin.path());
    environment.insert(QStringLiteral("TERMINAL"),
                       terminal.replace(QStringLiteral("BIN"), bin.path()));
    QCOMPARE(terminalProgram(environment), found.replace(QStringLiteral("BIN"), bin.path()));
    // No terminal at all: none is offered.
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent"));
    // PATH alone would not do: in the "by path" row TERMINAL holds the full path of an existing
    // kitty.
    environment.remove(QStringLiteral("TERMINAL"));
    QCOMPARE(terminalProgram(environment), QString());
}

void TestEditorCommand::words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("blanks") << "  a \t b  " << QStringList{"a", "b"};
    // The doubled backslash is C++ spelling: the text holds 'c\d', and neither the backslash nor
    // the $ means anything between single quotes.
    QTest::newRow("single quotes keep all")
        << "'a b' 'c\\d' '$x'" << QStringList{"a b", "c\\d", "$x"};
    // Between double quotes a backslash escapes a quote, so "c\"d" gives c"d, but before an
    // ordinary letter it is kept: "e\f" stays e\f.
    QTest::newRow("double quotes")
        << "\"a b\" \"c\\\"d\" \"e\\f\"" << QStringList{"a b", "c\"d", "e\\f"};
    // Outside quotes a backslash makes the blank part of the word, and the backslash itself goes.
    QTest::newRow("backslash") << "a\\ b c" << QStringList{"a b", "c"};
    // Quotes do not end a word: x, 'y z' and "w" touch each other and join to "xy zw".
    QTest::newRow("quotes inside a word") << "x'y z'\"w\"" << QStringList{"xy zw"};
    // A pair of quotes makes a word even with nothing in it, unlike a run of blanks.
    QTest::newRow("an empty quoted word") << "a '' b" << QStringList{"a", "", "b"};
    QTest::newRow("nothing") << "" << QStringList();
}

void TestEditorCommand::words()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(shellWords(text), words);
}

// The failure message shows a command that a shell would read back the same.
void TestEditorCommand::commandText()
{
    const EditorCommand command{QStringLiteral("/opt/my editor"),
                                {QStringLiteral("+3"), QStringLiteral("/p/it's here.c")},
                                QString()};
    // Only words that need it are quoted: +3 stays bare. An apostrophe closes the quotes, is
    // written as \' and opens them again.
    QCOMPARE(command.text(), QStringLiteral("'/opt/my editor' +3 '/p/it'\\''s here.c'"));
    // The way back through shellWords ties the two together: a change to the quoting must still be
    // split into the same words.
    QCOMPARE(shellWords(command.text()), QStringList{command.program} + command.arguments);
}

// Makes a main() with a QCoreApplication, so the tests run without a display. The .moc include
// below is needed because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestEditorCommand)
#include "test_editorcommand.moc"
