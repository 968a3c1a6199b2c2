#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM, SIGHUP and SIGQUIT as a Qt signal on the event loop, so that a program can
// end its build (and every tool it started) before it goes. A signal handler
// may do next to nothing; it writes the number into a pipe that the loop reads.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // One per program: the handlers are process-wide.
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Ends the program by the signal it was sent, as if it had never been
    // caught, once it has done what it must first: the parent (a shell, a
    // session manager) sees the usual "killed by SIGTERM".
    static void endBy(int signalNumber);

signals:
    void received(int signalNumber);

private:
    QSocketNotifier *notifier = nullptr;
};
