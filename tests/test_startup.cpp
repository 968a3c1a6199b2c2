// The program's start-up as main() does it: Qt's own texts in Chinese on a
// desktop of another language.
#include "mainwindowtester.h"
#include "modaldialogs.h"
#include "startup.h"
#include "test_mainwindow_fixture.h"

#include <QLocale>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

using T = MainWindowTester;

namespace {

// The texts of a message box's standard buttons, read while it is open; then
// the box is cancelled.
struct ButtonTexts
{
    // Filled in the order the buttons were asked for. It stays empty if the window was not a
    // message box, which makes the later comparison fail.
    QStringList texts;
    // Registers the answer before the box opens. The callback keeps a pointer to this object, so
    // the object must outlive the dialog. A missing button adds "(none)" to keep the other
    // positions, and any dialog is rejected so that the call that opened it can return.
    void expect(ModalDialogs &dialogs, const QList<QMessageBox::StandardButton> &buttons)
    {
        dialogs.expect([this, buttons](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box) {
                for (QMessageBox::StandardButton b : buttons)
                    texts << (box->button(b) ? box->button(b)->text() : QStringLiteral("(none)"));
            }
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        });
    }
};

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

public:
    // A desktop in English: the Chinese that follows comes from the program.
    static void initMain()
    {
        // QTEST_MAIN calls initMain() before it constructs the QApplication, so the environment is
        // in place when Qt first reads the locale. LC_ALL overrides LANG and the other LC_
        // variables; LANGUAGE is a separate list and has to be cleared on its own.
        fixture::prepareWindowTests();
        qputenv("LC_ALL", "C.UTF-8");
        qunsetenv("LANGUAGE");
    }

private slots:
    void initTestCase();
    void identityAndStyle();
    void messageBoxButtonsAreChinese();
    void fileDialogIsChinese();
};

void TestStartup::initTestCase()
{
    // Guards the premise: on a Chinese locale the later tests could pass without the program's
    // doing.
    QVERIFY(QLocale::system().language() != QLocale::Chinese);
    prepareApplication(*qApp);
}

void TestStartup::identityAndStyle()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Tarnwick"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Kestrane"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("com.kestrane.Tarnwick"));
    QCOMPARE(QApplication::style()->objectName(), QStringLiteral("fusion"));
}

// An error box and the unsaved-changes prompt of the real window.
void TestStartup::messageBoxButtonsAreChinese()
{
    QTemporaryDir dir;
    // A lone brace is incomplete JSON, so opening the file must end in the error box.
    const QString broken = fixture::writeFile(dir.filePath(QStringLiteral("broken.json")), "{");
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    ModalDialogs dialogs;
    ButtonTexts error;
    // The answers are queued in the order the dialogs appear: the file chooser first, then the
    // error box.
    dialogs.chooseFile(broken);
    error.expect(dialogs, {QMessageBox::Ok});
    T::openProject(w);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(dialogs.last().title, QStringLiteral("错误"));
    QCOMPARE(error.texts, QStringList{QStringLiteral("确定")});

    // The keystroke makes the project differ from its saved state; without it a new project would
    // raise no prompt.
    QTest::keyClicks(T::projectNameEdit(w), QStringLiteral("x"));
    ButtonTexts prompt;
    prompt.expect(dialogs, {QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel});
    T::newProject(w);
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(prompt.texts,
             (QStringList{QStringLiteral("保存"), QStringLiteral("丢弃"), QStringLiteral("取消")}));
    QVERIFY(dialogs.unexpected().isEmpty());
}

void TestStartup::fileDialogIsChinese()
{
    MainWindow w;
    ModalDialogs dialogs;
    QString lookIn;
    QString cancel;
    dialogs.expect([&](QWidget *d) {
        // If another kind of dialog appears, both strings stay empty and the comparisons below
        // fail, while the dialog is still closed.
        auto *files = qobject_cast<QFileDialog *>(d);
        if (files) {
            lookIn = files->labelText(QFileDialog::LookIn);
            cancel = files->labelText(QFileDialog::Reject);
        }
        static_cast<QDialog *>(d)->reject();
    });
    // The dialog was rejected, so saving must report false.
    QVERIFY(!T::saveProjectAs(w));
    QVERIFY(dialogs.allAnswered());
    QCOMPARE(lookIn, QStringLiteral("查找范围："));
    QCOMPARE(cancel, QStringLiteral("取消"));
}

// Windows and dialogs need the full QApplication that this macro creates.
QTEST_MAIN(TestStartup)
#include "test_startup.moc"
