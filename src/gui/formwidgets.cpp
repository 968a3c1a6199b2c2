#include "gui/formwidgets.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include <limits>

QPushButton *commandButton(const QString &text, const QString &colour)
{
    auto *button = new QPushButton(text);
    if (!colour.isEmpty()) {
        button->setMinimumHeight(35);
        button->setStyleSheet(QStringLiteral("QPushButton { background: ") + colour +
                              QStringLiteral("; color: white; font-weight: bold; }"));
    }
    return button;
}

QList<QKeySequence> standardKeys(QKeySequence::StandardKey command, const QKeySequence &common)
{
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    return keys.isEmpty() ? QList<QKeySequence>{common} : keys;
}

void keepRowsVisible(QAbstractScrollArea *view, int headerHeight)
{
    const int rows = 3;
    const int scrollBar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    view->setMinimumHeight(2 * view->frameWidth() + headerHeight +
                           rows * view->fontMetrics().height() + scrollBar);
}

QWidget *pane(std::initializer_list<QWidget *> groups)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2); // the groups' frames keep them apart
    for (QWidget *group : groups)
        layout->addWidget(group);
    return widget;
}

QWidget *scrolled(QWidget *pane)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(pane);
    // As wide as the pane needs: only the height scrolls.
    area->setMinimumWidth(pane->minimumSizeHint().width() +
                          area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area));
    return area;
}

QLineEdit *lineEdit(const QString &placeholder)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(placeholder);
    // The default limit of 32767 characters would cut a longer value from a
    // project file, and the cut text would flow back into the model and be saved.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}
