#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The running program's standard input: a line that Enter sends, and a
// button (or Ctrl+D, as in a terminal) that closes the input, after which
// the program reads end-of-file.
class RunInputBar : public QWidget
{
    Q_OBJECT

public:
    explicit RunInputBar(QWidget *parent = nullptr);

    // The input is closed, or the program has ended: nothing more is sent.
    void setClosed();
    bool isClosed() const;
    QLineEdit *line() const { return input; }

signals:
    void lineEntered(const QString &line);
    void inputClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close();

    QLineEdit *input;
    QPushButton *closeButton;
};
