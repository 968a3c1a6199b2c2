// The output view's long lines: however a tool's line is cut into the pieces
// that arrive, the view shows it in lines of at most maxShownLineChars, and
// nothing of it is lost.
#include "gui/buildoutputdialog.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

class TestOutputView : public QObject
{
    Q_OBJECT

private slots:
    void longLineIsShownInPiecesOfTheLimit_data();
    void longLineIsShownInPiecesOfTheLimit();
};

void TestOutputView::longLineIsShownInPiecesOfTheLimit_data()
{
    const int limit = BuildOutputDialog::maxShownLineChars;
    QTest::addColumn<QVector<int>>("pieces");
    QTest::newRow("one piece") << QVector<int>{3 * limit + 5};
    // The second piece arrives with the open line already full.
    QTest::newRow("a piece ends at the limit") << QVector<int>{limit, 576};
    QTest::newRow("pieces end at every limit") << QVector<int>{limit, limit, limit, 1};
    QTest::newRow("one short of the limit") << QVector<int>{limit - 1, 1, 1, limit};
    QTest::newRow("small pieces") << QVector<int>(2 * limit / 97 + 3, 97);
}

void TestOutputView::longLineIsShownInPiecesOfTheLimit()
{
    QFETCH(QVector<int>, pieces);
    BuildOutputDialog *dialog = BuildOutputDialog::forCompile(QStringLiteral("Debug"), nullptr);
    QScopedPointer<BuildOutputDialog> owner(dialog);
    int total = 0;
    for (int size : pieces) {
        dialog->appendStreamed(QString(size, QLatin1Char('x')), 0);
        total += size;
    }
    const QTextDocument *document = dialog->findChild<QTextEdit *>()->document();
    int longest = 0;
    int shown = 0;
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        longest = std::max(longest, int(text.size()));
        shown += int(text.count(QLatin1Char('x')));
    }
    QVERIFY2(longest <= BuildOutputDialog::maxShownLineChars, qPrintable(QString::number(longest)));
    QCOMPARE(shown, total);
}

QTEST_MAIN(TestOutputView)
#include "test_outputview.moc"
