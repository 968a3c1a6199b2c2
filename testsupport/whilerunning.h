#pragma once

// Steps a test takes while a command that blocks its caller is running.

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

// Calls step from the event loop every 20 ms until step returns true; gives up
// after timeoutMs so that a command that never reaches the awaited state
// fails its test, not hangs it.
inline void whileRunning(std::function<bool()> step, int timeoutMs = 20000)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, clock, timeoutMs] {
        if (step() || clock->elapsed() > timeoutMs)
            timer->deleteLater();
    });
    timer->start(20);
}

} // namespace testsupport
