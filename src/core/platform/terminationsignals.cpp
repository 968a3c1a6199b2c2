#include "core/platform/terminationsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

// A hangup (a dropped ssh session, a closed terminal) and a quit from the
// keyboard end the program as surely as SIGTERM does: each must take the
// tools down with it, or they run on re-parented to init.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void forwardSignal(int signalNumber)
{
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // Nothing to do about a full pipe: a signal is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &number, 1);
}

void handle(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char number = 0;
        while (::read(signalPipe[0], &number, 1) == 1)
            emit received(number);
    });
    for (const int signalNumber : endingSignals)
        handle(signalNumber, forwardSignal);
}

void TerminationSignals::endBy(int signalNumber)
{
    // A quit asked for is not a crash worth a core file.
    if (signalNumber == SIGQUIT) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    }
    handle(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier)
        return;
    for (const int signalNumber : endingSignals)
        handle(signalNumber, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}
