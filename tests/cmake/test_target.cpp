// Programs for other machines: the target a triplet names and the lines the
// generated file gives it before project(), what reaches the link, the
// linker field, and the projects refused because their toolchain settings
// cannot build them.

#include "core/cmake/cmakegenerator.h"
#include "core/cmake/linkoptions.h"
#include "core/cmake/target.h"
#include "core/cmake/toolchaincheck.h"
#include "core/model/projectconfig.h"
#include "core/pipeline/pkgconfigcheck.h"
#include "core/pipeline/programfile.h"

#include <QStandardPaths>
#include <QTest>

// Compares the text and values that the generator and toolchain helpers return with literal
// expectations, so a changed space or heading in the generated file fails a row here even if CMake
// would accept it. Qt Test calls each _data method first and then runs the method of the same name
// once per row, which reads its columns by name through QFETCH. The tests share no members: each
// builds its own input, so they can run in any order. Rows for compilers and linkers that have to
// exist are added only where the tool is found, so the number of rows depends on the machine.
class TargetTest : public QObject
{
    Q_OBJECT

private slots:
    void linesBeforeProject_data();
    void linesBeforeProject();
    void targetFollowsTheCompiler_data();
    void targetFollowsTheCompiler();
    void linkSection_data();
    void linkSection();
    void bareMetalOutputs();
    void linkerField_data();
    void linkerField();
    void refusals_data();
    void refusals();
    void packagesAskTheTarget_data();
    void packagesAskTheTarget();
    void berkeleySize();
};

namespace {

// The section before the compiler comment, for a project of one C file and
// one assembly file.
QString projectConfigOf(const QString &compiler, const QString &target)
{
    ProjectConfig config;
    config.setProjectName("fw");
    config.setCompilerPath(compiler);
    config.setTarget(target);
    config.addVirtualDir("src");
    config.addSourceFile("src", "main.c");
    // The assembly file is what makes the expected project() line list ASM besides C, and what
    // calls for a CMAKE_ASM_COMPILER line in the cross rows.
    config.addSourceFile("src", "start.S");
    CMakeGenerator generator;
    // Asks for this one section as a string; no CMakeLists.txt is written, so main.c and start.S
    // need not exist.
    return generator.generateProjectConfig(&config);
}

} // namespace

// The expected system name follows the end of the triplet and the processor its first part:
// riscv64-unknown-elf gives Generic and riscv64, x86_64-w64-mingw32 gives Windows and x86_64.
void TargetTest::linesBeforeProject_data()
{
    QTest::addColumn<QString>("triplet");
    QTest::addColumn<QString>("lines"); // before "# 项目名称"
    // project() looks for the compilers of the languages it enables, so a cross compiler has to be
    // set before it. The same gcc driver serves as the assembler.
    const QString compiler = "set(CMAKE_C_COMPILER \"/opt/x/bin/cross-gcc\")\n"
                             "set(CMAKE_ASM_COMPILER \"/opt/x/bin/cross-gcc\")\n";
    // CMake tests a compiler by linking a small program, which fails on a bare machine without
    // startup code or a linker script. Building a static library instead leaves out that link. The
    // Linux and Windows rows do without this line.
    const QString bare = "set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)\n";
    // clang-format off
    QTest::newRow("Cortex-M") << "arm-none-eabi"
        << "# 目标平台：arm-none-eabi（交叉编译）\nset(CMAKE_SYSTEM_NAME Generic)\nset(CMAKE_SYSTEM_PROCESSOR arm)\n" + compiler + bare + "\n";
    QTest::newRow("AVR") << "avr"
        << "# 目标平台：avr（交叉编译）\nset(CMAKE_SYSTEM_NAME Generic)\nset(CMAKE_SYSTEM_PROCESSOR avr)\n" + compiler + bare + "\n";
    QTest::newRow("RISC-V elf") << "riscv64-unknown-elf"
        << "# 目标平台：riscv64-unknown-elf（交叉编译）\nset(CMAKE_SYSTEM_NAME Generic)\nset(CMAKE_SYSTEM_PROCESSOR riscv64)\n" + compiler + bare + "\n";
    QTest::newRow("aarch64 Linux") << "aarch64-linux-gnu"
        << "# 目标平台：aarch64-linux-gnu（交叉编译）\nset(CMAKE_SYSTEM_NAME Linux)\nset(CMAKE_SYSTEM_PROCESSOR aarch64)\n" + compiler + "\n";
    QTest::newRow("Windows") << "x86_64-w64-mingw32"
        << "# 目标平台：x86_64-w64-mingw32（交叉编译）\nset(CMAKE_SYSTEM_NAME Windows)\nset(CMAKE_SYSTEM_PROCESSOR x86_64)\n" + compiler + "\n";
    // Naming this machine's own triplet is no cross build, so nothing may precede the project name
    // heading.
    QTest::newRow("this machine") << hostTriplet() << QString();
    // clang-format on
}

void TargetTest::linesBeforeProject()
{
    QFETCH(QString, triplet);
    QFETCH(QString, lines);
    const QString text = projectConfigOf("/opt/x/bin/cross-gcc", triplet);
    // For the native row the prefix is empty, so the text has to begin directly with the project
    // name heading.
    QVERIFY2(text.startsWith(lines + "# 项目名称\nproject(fw C ASM)\n"), qPrintable(text));
    // The compilers are named once: before project() for a cross target,
    // after it, as ever, for this machine.
    QCOMPARE(text.count("set(CMAKE_C_COMPILER "), 1);
    const QString after =
        lines.isEmpty() ? "set(CMAKE_C_COMPILER \"/opt/x/bin/cross-gcc\")\n" : QString();
    // The compiler section keeps its heading even when nothing is left to put in it. In the native
    // row the C compiler line must be the last one, so no assembler line follows it although the
    // project has start.S.
    QVERIFY2(text.endsWith("# 编译器配置\n" + after + "\n"), qPrintable(text));
}

// Covers the sources of a triplet: the compiler's file name, a --target option and, where the
// compiler is installed, its own answer.
void TargetTest::targetFollowsTheCompiler_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QStringList>("options");
    // Empty where nothing was learned about the target; the label then falls back to the host
    // triplet.
    QTest::addColumn<QString>("triplet");
    QTest::addColumn<bool>("cross");
    QTest::addColumn<QString>("label");
    // clang-format off
    QTest::newRow("default gcc") << "gcc" << QStringList() << "" << false << "目标：" + hostTriplet() + "（本机）";
    QTest::newRow("no compiler") << "" << QStringList() << "" << false << "目标：" + hostTriplet() + "（本机）";
    // The path does not exist, so the name alone has to do: msp430-elf-gcc-12 loses its -gcc-12
    // ending and leaves msp430-elf.
    QTest::newRow("by name, not installed") << "/nowhere/bin/msp430-elf-gcc-12" << QStringList()
        << "msp430-elf" << true << "目标：msp430-elf（交叉编译）";
    // avr is accepted although it is a single word, unlike arm in the next row.
    QTest::newRow("avr by name") << "/nowhere/avr-gcc" << QStringList() << "avr" << true << "目标：avr（交叉编译）";
    QTest::newRow("a lone word is no triplet") << "/nowhere/arm-gcc" << QStringList() << "" << false
        << "目标：" + hostTriplet() + "（本机）";
    // The option shares one entry with -O2, so the entry must be split into words before the
    // target can be found.
    QTest::newRow("clang's --target") << "clang" << QStringList{"-O2 --target=arm-none-eabi"}
        << "arm-none-eabi" << true << "目标：arm-none-eabi（交叉编译）";
    // clang-format on
    if (!QStandardPaths::findExecutable("arm-none-eabi-gcc").isEmpty())
        QTest::newRow("asked: arm-none-eabi-gcc")
            << "arm-none-eabi-gcc" << QStringList() << "arm-none-eabi" << true
            << "目标：arm-none-eabi（交叉编译）";
    if (!QStandardPaths::findExecutable("aarch64-linux-gnu-gcc").isEmpty())
        QTest::newRow("asked: aarch64-linux-gnu-gcc")
            << QStandardPaths::findExecutable("aarch64-linux-gnu-gcc") << QStringList()
            << "aarch64-linux-gnu" << true << "目标：aarch64-linux-gnu（交叉编译）";
    // The triplet cc reports differs between distributions, so the expected value is asked for at
    // run time instead of written down.
    if (!QStandardPaths::findExecutable("cc").isEmpty())
        QTest::newRow("asked: cc is native")
            << "cc" << QStringList() << compilerTriplet("cc") << false
            << "目标：" + compilerTriplet("cc") + "（本机）";
}

void TargetTest::targetFollowsTheCompiler()
{
    QFETCH(QString, compiler);
    QFETCH(QStringList, options);
    QFETCH(QString, triplet);
    QFETCH(bool, cross);
    QFETCH(QString, label);
    ProjectConfig config;
    config.setCompilerPath(compiler);
    for (const QString &option : options)
        config.addCompilerOption(option);
    BuildTarget target = projectTarget(config);
    QCOMPARE(target.triplet, triplet);
    QCOMPARE(target.cross, cross);
    QCOMPARE(target.label(), label);
    // A triplet derived from the compiler or its options must not be marked as the user's choice.
    QVERIFY(!target.overridden);
    // The user's triplet wins over any guess.
    config.setTarget("riscv32-unknown-elf");
    // The first result does not follow later changes to the config, so the target has to be worked
    // out again.
    target = projectTarget(config);
    QCOMPARE(target.triplet, QString("riscv32-unknown-elf"));
    // The elf ending makes it bare metal, whatever compiler the row had set.
    QVERIFY(target.overridden && target.isBareMetal());
}

// Each row gives the exact text of both sections, since one option may belong to the compile step,
// to the link or to both.
void TargetTest::linkSection_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("linkOptions");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("compileSection");
    QTest::addColumn<QString>("linkSection");
    // The compile section keeps its heading and a placeholder comment when there are no options,
    // while the link section becomes an empty string.
    const QString noOptions = "# 自定义编译选项\n# 无自定义编译选项\n";
    // clang-format off
    QTest::newRow("compile-only options stay there") << QStringList{"-Wall -O2"} << QStringList() << QStringList{"a.c"}
        << "# 自定义编译选项\ntarget_compile_options(x PRIVATE\n    -Wall -O2\n)\n" << "";
    // The compile side keeps an entry as it was typed, on one line. The link side picks out single
    // words, so -mcpu and -mthumb get a line each and -Wall is left behind.
    QTest::newRow("machine options reach the link too") << QStringList{"-mcpu=cortex-m3 -mthumb", "-Wall"} << QStringList() << QStringList{"a.c"}
        << "# 自定义编译选项\ntarget_compile_options(x PRIVATE\n    -mcpu=cortex-m3 -mthumb\n    -Wall\n)\n"
        << "# 链接选项\ntarget_link_options(x PRIVATE\n    -mcpu=cortex-m3\n    -mthumb\n)\n";
    // These options need support at link time as well, such as a runtime library. From
    // "-fsanitize=address -g" the link takes the first word and drops -g.
    QTest::newRow("sanitizer, LTO, threads, coverage") << QStringList{"-fsanitize=address -g", "-flto=auto", "-pthread", "--coverage", "-static-libgcc"} << QStringList() << QStringList()
        << "# 自定义编译选项\ntarget_compile_options(x PRIVATE\n    -fsanitize=address -g\n    -flto=auto\n    -pthread\n    --coverage\n    -static-libgcc\n)\n"
        << "# 链接选项\ntarget_link_options(x PRIVATE\n    -fsanitize=address\n    -flto=auto\n    -pthread\n    --coverage\n    -static-libgcc\n)\n";
    // A script given as two words is joined to its -T, and a relative path is anchored at the
    // source folder, because the link runs in the build folder. LINK_DEPENDS makes an edited
    // script cause a new link.
    QTest::newRow("-T FILE goes to the link alone") << QStringList{"-O2 -T link.ld", "-Tboot/other.ld"} << QStringList() << QStringList()
        << "# 自定义编译选项\ntarget_compile_options(x PRIVATE\n    -O2\n)\n"
        << "# 链接选项\ntarget_link_options(x PRIVATE\n    -T${CMAKE_SOURCE_DIR}/link.ld\n    -T${CMAKE_SOURCE_DIR}/boot/other.ld\n)\n"
           "set_property(TARGET x APPEND PROPERTY LINK_DEPENDS\n    ${CMAKE_SOURCE_DIR}/link.ld\n    ${CMAKE_SOURCE_DIR}/boot/other.ld\n)\n";
    // An absolute path stays as it is. The space in it calls for quotes around the whole argument,
    // -T included, or CMake would read two arguments.
    QTest::newRow("a .ld among the sources") << QStringList() << QStringList() << QStringList{"a.c", "/fw/my board.ld"}
        << noOptions
        << "# 链接选项\ntarget_link_options(x PRIVATE\n    \"-T/fw/my board.ld\"\n)\n"
           "set_property(TARGET x APPEND PROPERTY LINK_DEPENDS\n    \"/fw/my board.ld\"\n)\n";
    // Entries the user wrote for the link are passed on whole: the one with two options stays on
    // one line.
    QTest::newRow("the link options list") << QStringList() << QStringList{"-Wl,--gc-sections", "-Wl,-Map=out.map -Wl,--print-memory-usage"} << QStringList()
        << noOptions
        << "# 链接选项\ntarget_link_options(x PRIVATE\n    -Wl,--gc-sections\n    -Wl,-Map=out.map -Wl,--print-memory-usage\n)\n";
    // clang-format on
}

void TargetTest::linkSection()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, linkOptions);
    QFETCH(QStringList, files);
    QFETCH(QString, compileSection);
    QFETCH(QString, linkSection);
    ProjectConfig config;
    // No target or cross compiler is set, so no firmware lines mix with the options under test.
    config.setProjectName("x");
    for (const QString &option : options)
        config.addCompilerOption(option);
    for (const QString &option : linkOptions)
        config.addLinkOption(option);
    config.addVirtualDir("src");
    for (const QString &file : files)
        config.addSourceFile("src", file);
    CMakeGenerator generator;
    // Both sections are generated separately first, so a failure shows which of the two is wrong
    // before their place in the whole file is checked.
    QCOMPARE(generator.generateCompilerOptions(&config), compileSection);
    QCOMPARE(generator.generateLinkOptions(&config), linkSection);
    // The section stands after the compiler options, and only when it has lines.
    const QString text = generator.generateContent(&config);
    QCOMPARE(text.contains("# 链接选项\n"), !linkSection.isEmpty());
    // Ties the order down: the compile section, one blank line, the link section, then the
    // separator of the next part.
    if (!linkSection.isEmpty())
        QVERIFY(text.contains(compileSection + "\n" + linkSection + "\n# ====="));
}

// With no options in the project, all lines of the section come from the target. For fw the files
// are fw.elf, fw.map, fw.bin and fw.hex, side by side in the folder of the program.
void TargetTest::bareMetalOutputs()
{
    ProjectConfig config;
    config.setProjectName("fw");
    // The compiler is not there to be asked, so the bare-metal target comes from its name.
    config.setCompilerPath("/nowhere/arm-none-eabi-gcc");
    CMakeGenerator generator;
    const QString section = generator.generateLinkOptions(&config);
    // clang-format off
    QCOMPARE(section,
        "# 固件输出：.elf、.bin、.hex 与 .map\n"
        "set_target_properties(fw PROPERTIES SUFFIX \".elf\")\n"
        "target_link_options(fw PRIVATE \"-Wl,-Map=$<TARGET_FILE_DIR:fw>/$<TARGET_FILE_BASE_NAME:fw>.map\")\n"
        "add_custom_command(TARGET fw POST_BUILD\n"
        "    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:fw> $<TARGET_FILE_DIR:fw>/$<TARGET_FILE_BASE_NAME:fw>.bin\n"
        "    COMMAND ${CMAKE_OBJCOPY} -O ihex $<TARGET_FILE:fw> $<TARGET_FILE_DIR:fw>/$<TARGET_FILE_BASE_NAME:fw>.hex\n"
        "    VERBATIM\n"
        ")\n");
    // clang-format on
    // A Linux program has no firmware outputs.
    config.setTarget("aarch64-linux-gnu");
    // The compiler path still says arm-none-eabi; the triplet set by hand wins and the section
    // becomes empty.
    QCOMPARE(generator.generateLinkOptions(&config), QString());
}

void TargetTest::linkerField_data()
{
    QTest::addColumn<QString>("linker");
    QTest::addColumn<QString>("compiler");
    // Stored as int because QFETCH needs a type known to Qt's meta-type system, and an enum would
    // have to be declared to it first.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("arguments");
    const int def = LinkerChoice::Default;
    const int driver = LinkerChoice::Driver;
    const int unusable = LinkerChoice::Unusable;
    // clang-format off
    QTest::newRow("gcc") << "gcc" << "/usr/bin/gcc" << def << QStringList();
    QTest::newRow("empty") << "" << "gcc" << def << QStringList();
    // A full path and a bare name count as the same compiler here, so the field asks for nothing
    // special.
    QTest::newRow("the compiler itself") << "/usr/bin/arm-none-eabi-gcc" << "arm-none-eabi-gcc" << def << QStringList();
    // This program exists and exits with success, so neither can be enough to accept it as a
    // linker.
    QTest::newRow("a program that links nothing") << "/bin/true" << "gcc" << unusable << QStringList();
    QTest::newRow("not installed") << "ld.nosuch" << "gcc" << unusable << QStringList();
    QTest::newRow("link.exe") << "link.exe" << "gcc" << unusable << QStringList();
    // clang-format on
    if (!QStandardPaths::findExecutable("ld.mold").isEmpty()) {
        // gcc takes the linker's short name and looks for ld.mold itself, which is why the guard
        // above searches for that name.
        QTest::newRow("mold by name") << "mold"
                                      << "gcc" << driver << QStringList{"-fuse-ld=mold"};
        // clang is given the full path of the linker instead of a short name.
        QTest::newRow("mold for clang")
            << "mold"
            << "clang" << driver
            << QStringList{"--ld-path=" + QStandardPaths::findExecutable("mold")};
    }
    // A linker given by path needs its folder too: /usr/bin/ld.gold becomes -fuse-ld=gold and
    // -B/usr/bin/, so gcc looks there first.
    if (!QStandardPaths::findExecutable("ld.gold").isEmpty())
        QTest::newRow("ld.gold by path")
            << QStandardPaths::findExecutable("ld.gold") << "gcc" << driver
            << QStringList{"-fuse-ld=gold",
                           "-B" +
                               QFileInfo(QStandardPaths::findExecutable("ld.gold")).absolutePath() +
                               "/"};
}

void TargetTest::linkerField()
{
    QFETCH(QString, linker);
    QFETCH(QString, compiler);
    QFETCH(int, kind);
    QFETCH(QStringList, arguments);
    const LinkerChoice choice = linkerChoice(linker, compiler);
    QCOMPARE(int(choice.kind), kind);
    QCOMPARE(choice.arguments, arguments);
}

void TargetTest::refusals_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("assembler");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("libraries");
    QTest::addColumn<QStringList>("packages");
    // A prefix is enough, so advice later in the message can be reworded without touching the
    // rows.
    QTest::addColumn<QString>("refusal"); // its beginning; empty for none
    // clang-format off
    QTest::newRow("a linker script among the libraries") << "gcc" << "gcc" << QStringList{"a.c"} << QStringList{"m", "/fw/link.ld"} << QStringList()
        << "链接脚本 /fw/link.ld 不是库文件，不能放在库文件列表中。\n请把它加入源文件";
    QTest::newRow("packages for bare metal") << "/nowhere/arm-none-eabi-gcc" << "gcc" << QStringList{"a.c"} << QStringList() << QStringList{"zlib"}
        << "目标 arm-none-eabi 没有操作系统，不能使用系统包（pkg-config）：zlib";
    // Unlike bare metal, a Linux target can have packages of its own, so crossing alone is no
    // reason to refuse.
    QTest::newRow("packages for Linux on another machine") << "/nowhere/aarch64-linux-gnu-gcc" << "gcc" << QStringList{"a.c"} << QStringList() << QStringList{"zlib"}
        << "";
    // The compiler suggested at the end of the message is the one from the project's compiler
    // field.
    QTest::newRow("an assembler alone for .S") << "arm-none-eabi-gcc" << "/usr/bin/arm-none-eabi-as" << QStringList{"a.c", "start.S"} << QStringList() << QStringList()
        << "汇编器 /usr/bin/arm-none-eabi-as 只是汇编器：它不预处理 .S 文件（其中的 #define 会丢失），也不接受编译选项。\n请在汇编器一栏填写编译器（例如 arm-none-eabi-gcc）";
    // Plain .s needs no preprocessing, yet the tool is still refused.
    QTest::newRow("plain as for .s") << "gcc" << "as" << QStringList{"start.s"} << QStringList() << QStringList()
        << "汇编器 as 只是汇编器";
    // Without an assembly source the assembler field is not used, so a bad value there must not
    // block the project.
    QTest::newRow("an assembler that has nothing to do") << "gcc" << "as" << QStringList{"a.c"} << QStringList() << QStringList()
        << "";
    QTest::newRow("a driver as assembler") << "gcc" << "/usr/bin/arm-none-eabi-gcc" << QStringList{"start.S"} << QStringList() << QStringList()
        << "";
    // clang-format on
}

void TargetTest::refusals()
{
    QFETCH(QString, compiler);
    QFETCH(QString, assembler);
    QFETCH(QStringList, files);
    QFETCH(QStringList, libraries);
    QFETCH(QStringList, packages);
    QFETCH(QString, refusal);
    ProjectConfig config;
    config.setCompilerPath(compiler);
    config.setAssemblerPath(assembler);
    config.addVirtualDir("src");
    for (const QString &file : files)
        config.addSourceFile("src", file);
    for (const QString &library : libraries)
        config.addLibrary(library);
    for (const QString &package : packages)
        config.addPackage(package);
    const QString text = toolchainRefusal(config);
    // Every string starts with the empty string, so rows that expect no refusal need the separate
    // isEmpty() test.
    QVERIFY2(refusal.isEmpty() ? text.isEmpty() : text.startsWith(refusal), qPrintable(text));
    // generate, build and check all ask this refusal first.
    const CMakeGenerator::Refusal refused =
        CMakeGenerator::refusal(config, QDir::tempPath() + "/no-such-dir/CMakeLists.txt");
    // Checked in both directions. Rows without a toolchain refusal may still be refused for
    // another reason, because the files and the output folder do not exist.
    QCOMPARE(refused.reason == CMakeGenerator::Refusal::Toolchain, !refusal.isEmpty());
}

// pkg-config would answer for this machine by default; for a cross target its search path has to
// point to the target's folders, unless the user has already chosen.
void TargetTest::packagesAskTheTarget_data()
{
    QTest::addColumn<QString>("triplet");
    QTest::addColumn<QString>("userVariable");
    QTest::addColumn<QString>("libDir"); // empty: not set
    // clang-format off
    QTest::newRow("Linux cross") << "aarch64-linux-gnu" << "" << "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig";
    QTest::newRow("the user's libdir") << "aarch64-linux-gnu" << "PKG_CONFIG_LIBDIR" << "/mine";
    // A sysroot set by the user counts as their own setup, so no library folder is added beside
    // it.
    QTest::newRow("the user's sysroot") << "aarch64-linux-gnu" << "PKG_CONFIG_SYSROOT_DIR" << "";
    QTest::newRow("native") << "" << "" << "";
    // clang-format on
}

void TargetTest::packagesAskTheTarget()
{
    QFETCH(QString, triplet);
    QFETCH(QString, userVariable);
    QFETCH(QString, libDir);
    // Starts empty instead of from the system environment, so pkg-config variables set on the
    // machine running the test cannot change the result.
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin");
    if (!userVariable.isEmpty())
        environment.insert(userVariable, "/mine");
    const QProcessEnvironment asked = packageEnvironment(environment, targetFromTriplet(triplet));
    // value() gives an empty string for a variable that is not set, which is how the rows with an
    // empty libDir pass.
    QCOMPARE(asked.value("PKG_CONFIG_LIBDIR"), libDir);
}

void TargetTest::berkeleySize()
{
    // The sample is consistent in itself: 8740 + 104 + 80 = 8924, which is 22dc in hexadecimal.
    const ProgramSize size =
        parseBerkeleySize("   text\t   data\t    bss\t    dec\t    hex\tfilename\n"
                          "   8740\t    104\t     80\t   8924\t   22dc\t/p/build/fw.elf\n");
    QVERIFY(size.measured);
    QCOMPARE(sizeLine(size), QString("📏 大小：text 8740 B，data 104 B，bss 80 B"));
    // The columns line up in spaces, whatever reads them.
    QCOMPARE(size.report, QString("   text    data     bss     dec     hex filename\n"
                                  "   8740     104      80    8924    22dc /p/build/fw.elf"));
    // An error message in place of the table has to leave measured false, so that it does not pass
    // for a size of zero.
    QVERIFY(!parseBerkeleySize("size: 'x': No such file\n").measured);
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TargetTest)
#include "test_target.moc"
