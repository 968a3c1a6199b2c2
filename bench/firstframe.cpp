/*
 * Filters the events of the whole application until a widget of the watched window is painted,
 * then reports the time from a zero timer and quits.
 */
#include "firstframe.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

class FirstFrameWatcher : public QObject
{
public:
    // As a child of the window, the watcher is deleted along with it.
    explicit FirstFrameWatcher(QWidget *window) : QObject(window), window(window)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type check must come before the cast, since the filter also sees objects that are
        // not widgets.
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->window() == window) {
            seen = true;
            // The paint of one widget starts the frame; the zero timer fires
            // once the whole frame has been painted and flushed.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report()
    {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long ns = now.tv_sec * 1000000000LL + now.tv_nsec;
        // findChildren searches all levels but leaves out the window itself, hence the added one.
        const int widgets = window->findChildren<QWidget *>().size() + 1;
        std::printf("%lld %d\n", ns, widgets);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QWidget *window;
    bool seen = false;
};

} // namespace

void reportFirstFrame(QWidget *window)
{
    new FirstFrameWatcher(window);
}
