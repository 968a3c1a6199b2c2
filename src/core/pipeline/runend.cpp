/*
 * Words the end of a run for the user and maps it to an exit status. The functions switch on the
 * kind of a RunEnd and read the fields that belong to that kind. The signal helpers serve the
 * signalled case: one tells a crash from a signal sent from outside, the others supply the name
 * and the meaning.
 */
#include "core/pipeline/runend.h"

#include <csignal>
#include <cstring>

namespace {

// What the signals that end programs mean, in the user's words.
struct SignalMeaning
{
    int number;
    const char *meaning;
};

const SignalMeaning signalMeanings[] = {
    {SIGSEGV, "段错误"},     {SIGABRT, "程序中止"},      {SIGFPE, "算术异常"},
    {SIGILL, "非法指令"},    {SIGBUS, "总线错误"},       {SIGKILL, "被强制结束"},
    {SIGTERM, "被要求结束"}, {SIGINT, "被中断"},         {SIGPIPE, "管道已断开"},
    {SIGTRAP, "断点陷阱"},   {SIGXCPU, "超出 CPU 时间"}, {SIGHUP, "终端已挂断"},
};

// The signals a program gets for what it did itself; the others were sent
// to it (a stop, Ctrl+C, a kill).
bool isCrash(int signalNumber)
{
    // SIGSYS and SIGXFSZ count as crashes but have no entry in signalMeanings, so their line shows
    // the name and number without a meaning.
    for (int crash : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ})
        if (signalNumber == crash)
            return true;
    return false;
}

QString meaningOf(int signalNumber)
{
    for (const SignalMeaning &entry : signalMeanings)
        if (entry.number == signalNumber)
            return QString::fromUtf8(entry.meaning);
    return QString();
}

} // namespace

QString signalName(int signalNumber)
{
    // sigabbrev_np gives the name without its prefix ("SEGV" for 11) and null for a number it does
    // not know, which then falls through to the numbered form.
    if (const char *abbreviation = sigabbrev_np(signalNumber))
        return QStringLiteral("SIG") + QLatin1String(abbreviation);
    return QStringLiteral("信号 ") + QString::number(signalNumber);
}

QString runEndText(const RunEnd &end)
{
    switch (end.kind) {
    case RunEnd::Exited:
        return (end.exitCode == 0 ? QStringLiteral("✅") : QStringLiteral("❌")) +
               QStringLiteral(" 程序已退出，退出码：") + QString::number(end.exitCode);
    case RunEnd::Signalled: {
        const QString meaning = meaningOf(end.signalNumber);
        return (isCrash(end.signalNumber) ? QStringLiteral("💥 程序崩溃：")
                                          : QStringLiteral("⚠️ 程序被信号结束：")) +
               signalName(end.signalNumber) + QStringLiteral("（信号 ") +
               QString::number(end.signalNumber) +
               (meaning.isEmpty() ? QString() : QStringLiteral("，") + meaning) +
               QStringLiteral("）");
    }
    case RunEnd::NotStarted: {
        QString text =
            QStringLiteral("❌ 无法启动 ") + end.program + QStringLiteral("：") + end.reason;
        if (end.wrongFormat)
            text += QStringLiteral("\n💡 这是别的机器的程序（exec format error）：请在“运行方式”中"
                                   "设置运行它的模拟器，例如 qemu-aarch64 -L "
                                   "/usr/aarch64-linux-gnu");
        return text;
    }
    // Leaves the switch for the return below it, which also serves a kind outside the enum.
    case RunEnd::Stopped:
        break;
    }
    return QStringLiteral("⏹️ 程序已停止");
}

bool isRunFailure(const RunEnd &end)
{
    // Success is a normal exit with code 0 alone; a run the user stopped counts as a failure here
    // as well.
    return !(end.kind == RunEnd::Exited && end.exitCode == 0);
}

int runExitStatus(const RunEnd &end)
{
    switch (end.kind) {
    case RunEnd::Exited:
        return end.exitCode;
    case RunEnd::Signalled:
        // A segmentation fault, signal 11, gives 139.
        return 128 + end.signalNumber;
    case RunEnd::NotStarted:
        return 127;
    case RunEnd::Stopped:
        break;
    }
    // A stopped run reports what a shell shows for a program ended by SIGTERM: 128 + 15 = 143,
    // whichever signal really ended it.
    return 128 + SIGTERM;
}
