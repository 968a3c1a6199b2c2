/*
 * Filters the events of the whole application while an instance exists, dropping user input unless
 * it is meant for one window. Painting, timers and close requests are not listed and pass, so
 * windows keep redrawing and must handle closing themselves.
 */
#include "gui/inputdiscarder.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

InputDiscarder::InputDiscarder(QWidget *responsive) : responsive(responsive)
{
    qApp->installEventFilter(this);
}

InputDiscarder::~InputDiscarder()
{
    qApp->removeEventFilter(this);
}

bool InputDiscarder::eventFilter(QObject *receiver, QEvent *event)
{
    return isInput(event->type()) && !belongsToResponsive(receiver);
}

// A shortcut's event goes to the shortcut object itself: it belongs to the
// window of the widget it hangs on.
bool InputDiscarder::belongsToResponsive(QObject *receiver) const
{
    // Without a responsive window, all listed input is dropped.
    if (!responsive)
        return false;
    // Input reaches the native window before any widget, so dropping it here would silence the
    // dialog's widgets too.
    if (auto *window = qobject_cast<QWindow *>(receiver))
        return window == responsive->windowHandle();
    // The nearest widget up the parent chain decides. It is compared through window(), so
    // responsive must itself be a top-level window.
    for (QObject *owner = receiver; owner; owner = owner->parent())
        if (auto *widget = qobject_cast<QWidget *>(owner))
            return widget->window() == responsive;
    return false;
}
