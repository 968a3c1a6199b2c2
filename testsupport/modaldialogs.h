#pragma once

// Answers the modal dialogs a command opens, from inside the command's own
// modal event loop, and records what each dialog showed.
//
//   ModalDialogs dialogs;
//   dialogs.chooseFiles({path});                       // queued answers, in order
//   dialogs.answerMessageBox(QMessageBox::Discard);
//   MainWindowTester::openProject(window);              // blocks until answered
//   QVERIFY(dialogs.allAnswered());
//   QCOMPARE(dialogs.seen().at(0).title, ...);
//
// A poll timer looks for a new QApplication::activeModalWidget(); timers keep
// firing inside a dialog's exec(), so the answer runs while the command waits.
// A modal widget that shows up with no answer queued is recorded as unexpected
// and rejected, so a faulty command fails the test instead of hanging it.
// File dialogs are driven through their API (file name, then accept): keystroke
// driving needs a window manager for focus and hangs under a bare X server.

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace testsupport {

// What a modal dialog showed when it was answered.
struct SeenDialog
{
    QString className;               // "QMessageBox", "QFileDialog", "QInputDialog", ...
    const QWidget *parent = nullptr; // compare only, never dereference
    QString title;

    // QMessageBox
    QString text;
    QString detailedText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QStringList buttonTexts; // every button, standard or not, in the box's order

    // QInputDialog
    QString label;
    QString initialText;
    QLineEdit::EchoMode echoMode = QLineEdit::Normal;
    QStringList items; // offered in the combo box of QInputDialog::getItem
    bool editable = false;

    // QFileDialog
    QString directory; // absolute path the dialog opened at
    QStringList nameFilters;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::Options options;
    QString fileName; // what the name field held as the dialog opened
};

class ModalDialogs : public QObject
{
public:
    using Answer = std::function<void(QWidget *dialog)>;

    explicit ModalDialogs(QObject *parent = nullptr) : QObject(parent)
    {
        answering().append(this);
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, this, &ModalDialogs::check);
        poll.start();
    }

    ~ModalDialogs() override { answering().removeAll(this); }

    // Queues a free-form answer for the next new modal dialog.
    void expect(const Answer &answer) { answers.append(answer); }

    // Clicks the message box's button for this standard button.
    void answerMessageBox(QMessageBox::StandardButton choice)
    {
        expect([choice](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->button(choice))
                box->button(choice)->click();
            else if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject(); // wrong kind or button: the recorded data tells the test
        });
    }

    // Clicks the message box's button that shows this text (one the box's
    // own code added, such as "另存为…").
    void clickButton(const QString &text)
    {
        expect([text](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                const auto buttons = box->buttons();
                for (QAbstractButton *button : buttons) {
                    if (button->text() == text) {
                        button->click();
                        return;
                    }
                }
            }
            rejectDialog(w);
        });
    }

    // Accepts a file dialog with what it holds, as a user who presses Enter.
    void acceptAsProposed()
    {
        expect([](QWidget *w) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->accept();
        });
    }

    // Puts these paths into the file dialog's name field and accepts. Several
    // paths are quoted the way the dialog itself lists a multiple selection.
    // Paths must exist for open dialogs (the dialog checks them).
    void chooseFiles(const QStringList &paths)
    {
        expect([paths](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                rejectDialog(w);
                return;
            }
            QString text;
            if (paths.size() == 1) {
                text = paths.first();
            } else {
                for (const QString &p : paths)
                    text += QLatin1Char('"') + p + QLatin1String("\" ");
            }
            typeNameAndAccept(dialog, text);
        });
    }
    void chooseFile(const QString &path) { chooseFiles({path}); }

    // Goes to dir in the file dialog, types name there (no folder in it, as a
    // user types a name) and accepts.
    void typeFileName(const QString &dir, const QString &name)
    {
        expect([dir, name](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) {
                rejectDialog(w);
                return;
            }
            dialog->setDirectory(dir);
            typeNameAndAccept(dialog, name);
        });
    }

    // Types text into an input dialog and presses OK.
    void enterText(const QString &text)
    {
        expect([text](QWidget *w) {
            auto *dialog = qobject_cast<QInputDialog *>(w);
            if (!dialog) {
                rejectDialog(w);
                return;
            }
            dialog->setTextValue(text);
            dialog->accept();
        });
    }

    // Cancels whatever dialog comes next (Esc / the Cancel button).
    void cancel()
    {
        expect([](QWidget *w) { rejectDialog(w); });
    }

    bool allAnswered() const { return answers.isEmpty(); }
    // The progress dialog showing now, if any.
    static QProgressDialog *progressDialog()
    {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        return progress && progress->isVisible() ? progress : nullptr;
    }
    int pendingCount() const { return answers.size(); }
    const QList<SeenDialog> &seen() const { return seenDialogs; }
    const QList<SeenDialog> &unexpected() const { return unexpectedDialogs; }
    SeenDialog last() const { return seenDialogs.isEmpty() ? SeenDialog() : seenDialogs.last(); }
    void clearRecords()
    {
        seenDialogs.clear();
        unexpectedDialogs.clear();
    }

    // Without a start directory a file dialog opens at the directory the
    // previous file dialog showed; tests that check "no start directory" point
    // that memory at a known place first.
    static void setDefaultDirectory(const QString &dir)
    {
        QFileDialog probe;
        probe.setDirectory(dir);
    }

    static SeenDialog describe(QWidget *w)
    {
        SeenDialog d;
        d.className = QString::fromLatin1(w->metaObject()->className());
        d.parent = w->parentWidget();
        d.title = w->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            d.text = box->text();
            d.detailedText = box->detailedText();
            d.icon = box->icon();
            d.buttons = box->standardButtons();
            d.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton())
                                                   : QMessageBox::NoButton;
            const auto buttons = box->buttons();
            for (const QAbstractButton *button : buttons)
                d.buttonTexts << button->text();
        } else if (auto *input = qobject_cast<QInputDialog *>(w)) {
            d.label = input->labelText();
            d.initialText = input->textValue();
            d.echoMode = input->textEchoMode();
            d.items = input->comboBoxItems();
            d.editable = input->isComboBoxEditable();
        } else if (auto *files = qobject_cast<QFileDialog *>(w)) {
            d.directory = files->directory().absolutePath();
            d.nameFilters = files->nameFilters();
            d.fileMode = files->fileMode();
            d.acceptMode = files->acceptMode();
            d.options = files->options();
            if (auto *nameEdit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                d.fileName = nameEdit->text();
        }
        return d;
    }

private:
    static void typeNameAndAccept(QFileDialog *dialog, const QString &text)
    {
        // Typing would select the listed files that match, and a selection
        // wins over the typed names (files hidden by the filter are not
        // listed): so no selection, and the names set without that echo.
        if (auto *view = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView")))
            view->clearSelection();
        auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (nameEdit) {
            const QSignalBlocker quiet(nameEdit);
            nameEdit->setText(text);
        } else {
            dialog->selectFile(text);
        }
        // QFileDialog::accept is protected; through QDialog it still runs
        // the file dialog's own checks.
        static_cast<QDialog *>(dialog)->accept();
    }

    static void rejectDialog(QWidget *w)
    {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->reject();
        else
            w->close();
    }

    // Only the newest instance answers, so a helper may bring its own while
    // the test's instance is alive.
    static QList<ModalDialogs *> &answering()
    {
        static QList<ModalDialogs *> instances;
        return instances;
    }

    void check()
    {
        if (answering().isEmpty() || answering().last() != this)
            return;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // A progress dialog closes itself when its work is done: it takes no
        // queued answer; a test that cancels one finds it (progressDialog()).
        if (qobject_cast<QProgressDialog *>(modal))
            return;
        // A dialog already answered can be the active one again: once a box
        // that its answer opened has closed (a file dialog's overwrite
        // question), or when the answer did not close it (a file dialog that
        // refused a name). The first is over at once; the second is given up
        // on rather than left to hang the test.
        for (const Handled &earlier : qAsConst(handled)) {
            if (earlier.dialog.data() != modal)
                continue;
            if (earlier.since.elapsed() > 3000) {
                unexpectedDialogs.append(describe(modal));
                rejectDialog(modal);
            }
            return;
        }
        handled.erase(std::remove_if(handled.begin(), handled.end(),
                                     [](const Handled &h) { return h.dialog.isNull(); }),
                      handled.end());
        Handled now;
        now.dialog = modal;
        now.since.start();
        handled.append(now);
        if (answers.isEmpty()) {
            unexpectedDialogs.append(describe(modal));
            rejectDialog(modal);
            return;
        }
        seenDialogs.append(describe(modal));
        // Answered from its own event: a timer is not re-entered while its
        // handler runs, and an answer may bring up a further modal dialog.
        QTimer::singleShot(0, modal, [modal, answer = answers.takeFirst()] { answer(modal); });
    }

    QTimer poll;
    struct Handled
    {
        QPointer<QWidget> dialog;
        QElapsedTimer since;
    };
    QList<Handled> handled; // the dialogs still open that were answered
    QList<Answer> answers;
    QList<SeenDialog> seenDialogs;
    QList<SeenDialog> unexpectedDialogs;
};

} // namespace testsupport
