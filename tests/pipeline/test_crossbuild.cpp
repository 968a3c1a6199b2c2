// Programs for other machines, built through the real window with Debian's
// cross tools and run in their emulators, each bounded by timeout: a Cortex-M3
// firmware in QEMU, an AVR program in simavr, an aarch64 program in
// qemu-aarch64; and host programs whose options must reach the link.

#include "core/model/projectconfig.h"
#include "files.h"
#include "mainwindowtester.h"
#include "outputdialogview.h"
#include "windowbuildfixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <utime.h>

using namespace testsupport;
using T = MainWindowTester;

namespace {

// clang-format off
const char avrSource[] =
    "#include <avr/interrupt.h>\n"
    "#include <avr/io.h>\n"
    "#include <avr/sleep.h>\n"
    "#include <stdio.h>\n"
    "static int put(char c, FILE *stream)\n"
    "{\n"
    "    (void)stream;\n"
    "    loop_until_bit_is_set(UCSR0A, UDRE0);\n"
    "    UDR0 = c;\n"
    "    return 0;\n"
    "}\n"
    "static FILE uart = FDEV_SETUP_STREAM(put, NULL, _FDEV_SETUP_WRITE);\n"
    "static int counter = 41; /* .data: at the wrong address without -mmcu at the link */\n"
    "int main(void)\n"
    "{\n"
    "    UCSR0B = _BV(TXEN0);\n"
    "    stdout = &uart;\n"
    "    printf(\"hello from avr %d\\n\", counter + 1);\n"
    "    cli();\n"
    "    sleep_cpu(); /* simavr ends a sleep with interrupts off */\n"
    "    return 0;\n"
    "}\n";
// MACHINE has no default here, so this compiles only when the project's define supplies it as a
// quoted string. The refused zlib build uses the same source without the define, since it must
// stop before any compile.
const char helloSource[] =
    "#include <stdio.h>\n"
    "int main(void) { printf(\"hello from %s\\n\", MACHINE); return 0; }\n";
// Run without arguments, argc is 1, so the write goes to a[4] of a four-element array. The index
// is only known at run time, and the program itself returns 0, so a nonzero exit code can only
// come from the sanitizer.
const char overflowSource[] =
    "#include <stdlib.h>\n"
    "int main(int argc, char **argv)\n"
    "{\n"
    "    (void)argv;\n"
    "    int *a = malloc(4 * sizeof *a);\n"
    "    a[argc + 3] = 1; /* one past the end */\n"
    "    free(a);\n"
    "    return 0;\n"
    "}\n";
// The join comes before the read of value, so the printed number is 42 whatever the scheduling.
const char threadSource[] =
    "#include <pthread.h>\n"
    "#include <stdio.h>\n"
    "static void *work(void *arg) { *(int *)arg = 42; return NULL; }\n"
    "int main(void)\n"
    "{\n"
    "    int value = 0;\n"
    "    pthread_t thread;\n"
    "    pthread_create(&thread, NULL, work, &value);\n"
    "    pthread_join(thread, NULL);\n"
    "    printf(\"thread said %d\\n\", value);\n"
    "    return 0;\n"
    "}\n";
// clang-format on

struct Run
{
    // False when timeout could not be started or was still running after the wait. A program that
    // timeout stopped still counts as finished, so callers also look at the output.
    bool finished = false;
    int exitCode = -1;
    QString output; // standard output and error
};

// A program, or an emulator, for at most 30 s.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The command becomes "timeout 30 program arguments...". When the limit strikes, timeout ends
    // the program and exits with 124; what was printed until then can still be read.
    process.start(QStringLiteral("timeout"),
                  QStringList{QStringLiteral("30"), program} + arguments);
    Run result;
    // 40 s is longer than the 30 s given to timeout, so timeout acts first and the emulator is not
    // left to the destructor of QProcess, which kills only its direct child.
    result.finished = process.waitForFinished(40000);
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAll());
    return result;
}

bool installed(const char *tool)
{
    return !QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty();
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no test sees
// the project or the window of another. A function ending in _data supplies the rows for the
// function of the same name.
class TestCrossBuild : public QObject, public WindowBuildFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cortexM3FirmwareBoots();
    void bareAssemblerIsRefusedBeforeCmake();
    void avrProgramPrintsInSimavr();
    void aarch64ProgramRunsInQemu();
    void hostOnlyPackageIsRefusedForAarch64();
    void hostOptionsReachTheLink_data();
    void hostOptionsReachTheLink();
    void linkerFieldLinks_data();
    void linkerFieldLinks();

private:
    QString file(const QString &name) const { return project->filePath(name); }
    // The project as the window holds it: name and compiler typed into their
    // fields, sources and lists through the model the editors change.
    void describe(const QString &name, const QString &compiler, const QStringList &sources)
    {
        // The source files should already be in the project folder: the tests place them first,
        // and this only registers their paths. The virtual folder is added before the sources
        // because they are filed under its name.
        T::projectNameEdit(*window)->setText(name);
        T::compilerPathEdit(*window)->setText(compiler);
        ProjectConfig *config = T::config(*window);
        config->addVirtualDir(QStringLiteral("src"));
        for (const QString &source : sources)
            config->addSourceFile(QStringLiteral("src"), file(source));
        // Assigns the window's own path through a reference, so the project counts as having a
        // file, for example fw.json, without a file dialog. Nothing is written to disk here.
        T::currentFilePath(*window) = file(name + QStringLiteral(".json"));
    }
    // Compiles Debug through its button; the dialog as it ended.
    OutputDialogView compile()
    {
        // The button is found by its caption, so a changed caption breaks the tests that use this
        // helper. The dialog is read right after the click without waiting, which relies on the
        // build being over when the click returns.
        QTest::mouseClick(T::button(*window, QStringLiteral("🐛 编译 Debug")), Qt::LeftButton);
        return lastOutputDialog(*window);
    }
    void copyFirmware()
    {
        for (const char *name : {"main.c", "startup.S", "link.ld"}) {
            // The macro is joined to the literal at compile time, so the build must define it as a
            // quoted string.
            const QString from =
                QStringLiteral(TARNWICK_TEST_DATA_DIR "/firmware/") + QLatin1String(name);
            QVERIFY2(placeFile(file(QLatin1String(name)), readFile(from)), name);
        }
    }
};

void TestCrossBuild::init()
{
    // The folder name contains spaces, so every path handed to CMake, make, the compilers and the
    // linker has to be quoted properly for a build to succeed.
    QVERIFY(setUp(QDir::tempPath() + QStringLiteral("/tarnwick cross XXXXXX")));
}

void TestCrossBuild::cleanup()
{
    // The teardown runs before its result is checked, so the window and folder are dealt with even
    // when the check then fails.
    const QString unexpected = tearDown();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected));
}

void TestCrossBuild::cortexM3FirmwareBoots()
{
    // A missing tool fails the test instead of skipping it, and does so before any file is placed.
    for (const char *tool : {"arm-none-eabi-gcc", "qemu-system-arm"})
        if (!installed(tool))
            QFAIL(tool);
    copyFirmware();
    // The linker script is listed like a source and no -T option is added anywhere in this test,
    // so the build has to recognise link.ld and pass it to the link by itself.
    describe(QStringLiteral("fw"), QStringLiteral("arm-none-eabi-gcc"),
             {QStringLiteral("main.c"), QStringLiteral("startup.S"), QStringLiteral("link.ld")});
    ProjectConfig *config = T::config(*window);
    // The machine options stand among the compiler options alone.
    for (const char *option :
         {"-mcpu=cortex-m3", "-mthumb", "--specs=rdimon.specs", "-nostartfiles"})
        config->addCompilerOption(QLatin1String(option));
    config->addDefine(QStringLiteral("BOOT_MAGIC=42"));
    config->addLinkOption(QStringLiteral("-Wl,--gc-sections"));
    // Checked before the first compile: the label must follow from the compiler field, where
    // arm-none-eabi-gcc gives the target arm-none-eabi.
    QCOMPARE(T::targetLabel(*window)->text(), QStringLiteral("目标：arm-none-eabi（交叉编译）"));

    const OutputDialogView out = compile();
    QVERIFY(out.dialog);
    QVERIFY2(out.label->text() == QStringLiteral("✅ 编译 Debug 成功！"), qPrintable(out.text()));
    const QString elf = file(QStringLiteral("build/fw.elf"));
    const QStringList lines = out.text().split(QLatin1Char('\n'));
    // On a string list, contains() compares whole lines, so the program line must match exactly,
    // with nothing before or after the path.
    QVERIFY2(lines.contains(QStringLiteral("📦 程序：") + elf), qPrintable(out.text()));
    // The sizes in a line of their own, just before the verdict.
    const QRegularExpression sizeLine(
        QStringLiteral("^📏 大小：text [1-9]\\d* B，data \\d+ B，bss \\d+ B$"));
    // size() - 2 is the line before the last: with five lines, index 3. value() gives an empty
    // string for an index out of range, so a very short output fails the match instead of stopping
    // the test program. The text size must not be 0, while data and bss may be.
    QVERIFY2(sizeLine.match(lines.value(lines.size() - 2)).hasMatch(), qPrintable(out.text()));
    // QFileInfo reports size 0 for a file that does not exist, so this one comparison covers both
    // a missing and an empty file.
    for (const char *suffix : {".bin", ".hex", ".map"})
        QVERIFY2(QFileInfo(file(QStringLiteral("build/fw") + QLatin1String(suffix))).size() > 0,
                 suffix);

    // The #define of the start-up file and the project's define both arrived,
    // and the .data the start-up code copies holds its value.
    const QString line = QStringLiteral("hello from cortex-m3, magic 42, counter 42");
    // The ELF file carries its load addresses, the raw .bin does not. Booting both shows that the
    // bytes of the .bin also lie where the processor expects them.
    for (const QString &image : {elf, file(QStringLiteral("build/fw.bin"))}) {
        // The firmware prints through semihosting, as the rdimon specs set up, so without
        // -semihosting its line would not reach this process.
        const Run booted =
            run(QStringLiteral("qemu-system-arm"),
                {QStringLiteral("-M"), QStringLiteral("lm3s6965evb"), QStringLiteral("-nographic"),
                 QStringLiteral("-semihosting"), QStringLiteral("-kernel"), image});
        // The exit code is left out of the check; the expected line in the output is what proves
        // the boot.
        QVERIFY2(booted.finished && booted.output.contains(line), qPrintable(booted.output));
    }

    // A changed linker script relinks the program.
    const QByteArray script = QFile::encodeName(file(QStringLiteral("link.ld")));
    // Make compares modification times. Five seconds ahead makes the script newer than the program
    // just linked, even where file times are coarse.
    struct utimbuf later = {std::time(nullptr) + 5, std::time(nullptr) + 5};
    QCOMPARE(::utime(script.constData(), &later), 0);
    // Make is run directly, not through the window, so the relink must come from a dependency in
    // the generated makefiles. CMake's makefiles print "Linking C executable" only when the link
    // step really runs.
    const Run relinked =
        run(QStringLiteral("make"),
            {QStringLiteral("-C"), file(QStringLiteral("build")), QStringLiteral("fw")});
    QVERIFY2(relinked.output.contains(QStringLiteral("Linking C executable")),
             qPrintable(relinked.output));
}

void TestCrossBuild::bareAssemblerIsRefusedBeforeCmake()
{
    if (!installed("arm-none-eabi-as"))
        QFAIL("arm-none-eabi-as");
    copyFirmware();
    describe(QStringLiteral("fw"), QStringLiteral("arm-none-eabi-gcc"),
             {QStringLiteral("main.c"), QStringLiteral("startup.S"), QStringLiteral("link.ld")});
    T::assemblerPathEdit(*window)->setText(QStringLiteral("arm-none-eabi-as"));
    // The answer is queued before the compile because the message box is modal and blocks inside
    // that call. allAnswered() afterwards proves that the box did appear.
    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::compileDebug(*window);
    QVERIFY(dialogs->allAnswered());
    QCOMPARE(dialogs->last().title, QStringLiteral("错误"));
    QVERIFY2(
        dialogs->last().text.startsWith(QStringLiteral(
            "汇编器 arm-none-eabi-as 只是汇编器：它不预处理 .S 文件（其中的 #define 会丢失）")),
        qPrintable(dialogs->last().text));
    QVERIFY2(dialogs->last().text.contains(QStringLiteral("arm-none-eabi-gcc")),
             qPrintable(dialogs->last().text));
    // Nothing ran: no build folder, no generated file.
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("build"))));
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("CMakeLists.txt"))));
}

void TestCrossBuild::avrProgramPrintsInSimavr()
{
    for (const char *tool : {"avr-gcc", "simavr"})
        if (!installed(tool))
            QFAIL(tool);
    QVERIFY(placeFile(file(QStringLiteral("main.c")), avrSource));
    describe(QStringLiteral("blink"), QStringLiteral("avr-gcc"), {QStringLiteral("main.c")});
    // The MCU among the compiler options alone: the link needs it too.
    T::config(*window)->addCompilerOption(QStringLiteral("-mmcu=atmega328p"));
    const OutputDialogView out = compile();
    QVERIFY2(out.label->text() == QStringLiteral("✅ 编译 Debug 成功！"), qPrintable(out.text()));
    // The program adds 1 to a counter initialised to 41, so "42" also shows that .data was linked
    // at the right address and copied at start-up. The -f value is the simulated clock in Hz.
    const Run simulated =
        run(QStringLiteral("simavr"),
            {QStringLiteral("-m"), QStringLiteral("atmega328p"), QStringLiteral("-f"),
             QStringLiteral("16000000"), file(QStringLiteral("build/blink.elf"))});
    QVERIFY2(simulated.finished && simulated.output.contains(QStringLiteral("hello from avr 42")),
             qPrintable(simulated.output));
}

void TestCrossBuild::aarch64ProgramRunsInQemu()
{
    for (const char *tool : {"aarch64-linux-gnu-gcc", "qemu-aarch64"})
        if (!installed(tool))
            QFAIL(tool);
    QVERIFY(placeFile(file(QStringLiteral("main.c")), helloSource));
    describe(QStringLiteral("hello"), QStringLiteral("aarch64-linux-gnu-gcc"),
             {QStringLiteral("main.c")});
    // The inner quotes belong to the value: the compiler must see MACHINE as a string literal, so
    // they have to survive both the generated CMake file and the shell that make starts.
    T::config(*window)->addDefine(QStringLiteral("MACHINE=\"aarch64\""));
    const OutputDialogView out = compile();
    QVERIFY2(out.label->text() == QStringLiteral("✅ 编译 Debug 成功！"), qPrintable(out.text()));
    // CMake knows that it cross-compiles.
    QDir cmakeFiles(file(QStringLiteral("build/CMakeFiles")));
    // CMake keeps its system description in a folder named after its own version, so the folder is
    // searched for by pattern instead of being named here.
    const QStringList versions = cmakeFiles.entryList({QStringLiteral("3.*")}, QDir::Dirs);
    QVERIFY(!versions.isEmpty());
    const QByteArray system =
        readFile(cmakeFiles.filePath(versions.first() + QStringLiteral("/CMakeSystem.cmake")));
    QVERIFY2(system.contains("set(CMAKE_CROSSCOMPILING \"TRUE\")"), system.constData());
    // The program is dynamically linked; -L tells the emulator where to find the aarch64 loader
    // and C library in place of this machine's.
    const Run ran = run(QStringLiteral("qemu-aarch64"),
                        {QStringLiteral("-L"), QStringLiteral("/usr/aarch64-linux-gnu"),
                         file(QStringLiteral("build/hello"))});
    QVERIFY2(ran.finished && ran.output.contains(QStringLiteral("hello from aarch64")),
             qPrintable(ran.output));
}

void TestCrossBuild::hostOnlyPackageIsRefusedForAarch64()
{
    // zlib's development files exist for this machine only.
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/pkgconfig/zlib.pc")) ||
        QFileInfo::exists(QStringLiteral("/usr/lib/aarch64-linux-gnu/pkgconfig/zlib.pc")))
        QSKIP("needs zlib's pkg-config file for this machine and none for aarch64");
    QVERIFY(placeFile(file(QStringLiteral("main.c")), helloSource));
    describe(QStringLiteral("hello"), QStringLiteral("aarch64-linux-gnu-gcc"),
             {QStringLiteral("main.c")});
    T::config(*window)->addPackage(QStringLiteral("zlib"));
    dialogs->answerMessageBox(QMessageBox::Ok);
    MainWindowTester::compileDebug(*window);
    QVERIFY(dialogs->allAnswered());
    QVERIFY2(dialogs->last().text.startsWith(QStringLiteral("找不到 pkg-config 包：zlib")),
             qPrintable(dialogs->last().text));
    // The package is refused before generation, so not even the CMake file may exist.
    QVERIFY(!QFileInfo::exists(file(QStringLiteral("CMakeLists.txt"))));
}

void TestCrossBuild::hostOptionsReachTheLink_data()
{
    QTest::addColumn<QByteArray>("source");
    // One entry may hold several options: "-fsanitize=address -g" is a single string with two
    // flags, while the LTO row passes its two flags as separate entries. Both forms must work.
    QTest::addColumn<QStringList>("options");
    // AddressSanitizer ends the program with exit code 1 after its report, hence 1 in the first
    // row.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("programSays");
    // clang-format off
    QTest::newRow("address sanitizer") << QByteArray(overflowSource) << QStringList{"-fsanitize=address -g"}
        << 1 << "ERROR: AddressSanitizer: heap-buffer-overflow";
    QTest::newRow("LTO and threads") << QByteArray(threadSource) << QStringList{"-flto", "-pthread"}
        << 0 << "thread said 42";
    // clang-format on
}

void TestCrossBuild::hostOptionsReachTheLink()
{
    QFETCH(QByteArray, source);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, programSays);
    QVERIFY(placeFile(file(QStringLiteral("main.c")), source));
    describe(QStringLiteral("host"), QStringLiteral("gcc"), {QStringLiteral("main.c")});
    for (const QString &option : options)
        T::config(*window)->addCompilerOption(option);
    const OutputDialogView out = compile();
    QVERIFY2(out.label->text() == QStringLiteral("✅ 编译 Debug 成功！"), qPrintable(out.text()));
    // The program's own run, without the sanitizer runtime of this test.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    // Replaces any inherited value. Without leak detection, the exit code of the first row depends
    // on the overflow alone.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    program.setProcessEnvironment(environment);
    // The sanitizer reports on standard error and the thread program prints on standard output;
    // merged, one search serves both rows.
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(file(QStringLiteral("build/host")), QStringList());
    QVERIFY(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAll());
    QCOMPARE(program.exitCode(), exitCode);
    QVERIFY2(said.contains(programSays), qPrintable(said));
}

void TestCrossBuild::linkerFieldLinks_data()
{
    QTest::addColumn<QString>("linker");
    QTest::addColumn<QString>("linkArgument");
    QTest::addColumn<QByteArray>("comment"); // what the linker writes into .comment
    QTest::newRow("mold") << "mold"
                          << "-fuse-ld=mold" << QByteArray("mold");
    // The field and the argument differ here: the versioned name ld.lld-14 must become
    // -fuse-ld=lld, while the signature still has to show version 14.
    QTest::newRow("ld.lld-14") << "ld.lld-14"
                               << "-fuse-ld=lld" << QByteArray("LLD 14");
}

void TestCrossBuild::linkerFieldLinks()
{
    QFETCH(QString, linker);
    QFETCH(QString, linkArgument);
    QFETCH(QByteArray, comment);
    if (QStandardPaths::findExecutable(linker).isEmpty())
        QFAIL(qPrintable(linker));
    QVERIFY(placeFile(file(QStringLiteral("main.c")), helloSource));
    describe(QStringLiteral("host"), QStringLiteral("gcc"), {QStringLiteral("main.c")});
    T::config(*window)->addDefine(QStringLiteral("MACHINE=\"host\""));
    T::linkerPathEdit(*window)->setText(linker);
    const OutputDialogView out = compile();
    QVERIFY2(out.label->text() == QStringLiteral("✅ 编译 Debug 成功！"), qPrintable(out.text()));
    // The warning for an unusable linker must be absent, since a successful build alone could also
    // come from the fallback to the default linker.
    QVERIFY(!out.text().contains(QStringLiteral("无法通过编译器使用")));
    // The link command names the linker, and the linker signed the program.
    const QByteArray link = readFile(file(QStringLiteral("build/CMakeFiles/host.dir/link.txt")));
    QVERIFY2(link.contains(linkArgument.toUtf8()), link.constData());
    // The .comment section holds the signatures of the tools that made the program, so this shows
    // which linker really ran, not just which one was asked for.
    const Run comments =
        run(QStringLiteral("readelf"),
            {QStringLiteral("-p"), QStringLiteral(".comment"), file(QStringLiteral("build/host"))});
    QVERIFY2(comments.output.toUtf8().contains(comment), qPrintable(comments.output));

    // Anything else is named in one warning line and the link stays the default.
    T::linkerPathEdit(*window)->setText(QStringLiteral("link.exe"));
    // The same project is compiled again in its existing build folder, so the change of linker has
    // to take effect without a fresh start.
    const OutputDialogView other = compile();
    QVERIFY2(other.label->text() == QStringLiteral("✅ 编译 Debug 成功！"),
             qPrintable(other.text()));
    // Counting, instead of only searching, also catches a warning that is repeated.
    QCOMPARE(
        other.text().count(QStringLiteral(
            "⚠️ 链接器 link.exe 无法通过编译器使用，已按默认方式链接")),
        1);
}

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included here,
// after the class is complete.
QTEST_MAIN(TestCrossBuild)
#include "test_crossbuild.moc"
