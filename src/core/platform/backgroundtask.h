#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <thread>
#include <utility>

// One piece of file work off the caller's thread: work() runs on a thread of
// its own and done() gets its result on the thread of context, through the
// event loop, as a queued signal would. The task's end waits for work still
// running, so nothing it touches outlives its owner; a result that arrives
// after context is gone is dropped with context's queued events.
class BackgroundTask
{
public:
    BackgroundTask() = default;
    BackgroundTask(const BackgroundTask &) = delete;
    BackgroundTask &operator=(const BackgroundTask &) = delete;
    ~BackgroundTask() { wait(); }

    template <typename Result>
    void start(QObject *context, std::function<Result()> work, std::function<void(Result)> done)
    {
        wait();
        worker = std::thread([context, work = std::move(work), done = std::move(done)] {
            Result result = work();
            QMetaObject::invokeMethod(
                context, [done, result = std::move(result)] { done(result); },
                Qt::QueuedConnection);
        });
    }

    bool isRunning() const { return worker.joinable(); }
    // Blocks until the work is over; done() is still delivered later.
    void wait()
    {
        if (worker.joinable())
            worker.join();
    }

private:
    std::thread worker;
};
