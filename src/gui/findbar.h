#pragma once

#include <QWidget>

class QLineEdit;
class QTextEdit;

// Ctrl+F over a text view: a field, next and previous (round the end), and
// every match highlighted. Escape closes the bar and nothing else, so it
// cannot reach the dialog it sits in.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QTextEdit *view, QWidget *parent = nullptr);

    void open();
    void findNext();
    void findPrevious();

    // No view slows down for more highlights than this.
    static constexpr int maxHighlights = 1000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void find(bool backwards);
    void highlight();
    void dismiss();

    QTextEdit *view;
    QLineEdit *field;
};
