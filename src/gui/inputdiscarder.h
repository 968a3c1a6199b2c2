#pragma once

#include <QObject>

class QEvent;
class QWidget;

// While a tool runs the window keeps painting, but what the user does to it
// is thrown away rather than queued: a click on a build button during a build
// must start nothing, then or later. Only the responsive window (the build's
// own dialog: stop, scroll, select) listens. Lives as long as the build.
class InputDiscarder : public QObject
{
public:
    explicit InputDiscarder(QWidget *responsive);
    ~InputDiscarder() override;

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    bool belongsToResponsive(QObject *receiver) const;

    QWidget *responsive;
};
