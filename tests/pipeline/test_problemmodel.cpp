// The problems as the window lists them and the command line counts them:
// identical reports are one row with the other places they came from under
// it, counted once; the item model stays consistent (QAbstractItemModelTester)
// while a build's output arrives in pieces, and ends as if it had all come at
// once.
#include "core/pipeline/problemmodel.h"
#include "core/pipeline/problemparser.h"
#include "files.h"

#include <QAbstractItemModelTester>
#include <QDirIterator>
#include <QTest>

using namespace testsupport;

namespace {

const QString project = QStringLiteral("/p");

// Each row as the user reads it, its children indented under it.
QStringList tree(const QAbstractItemModel &model)
{
    QStringList lines;
    const auto text = [&model](const QModelIndex &index, int column) {
        return model.index(index.row(), column, index.parent()).data().toString();
    };
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex problem = model.index(row, 0);
        lines << (text(problem, 0) + QLatin1Char(' ') + text(problem, 1) + QStringLiteral(" | ") +
                  text(problem, 2))
                     .trimmed();
        for (int child = 0; child < model.rowCount(problem); ++child) {
            const QModelIndex detail = model.index(child, 0, problem);
            lines << QStringLiteral("    ") + text(detail, 1) + QStringLiteral(" | ") +
                         text(detail, 2);
        }
    }
    return lines;
}

QString counts(const ProblemModel &model)
{
    return problemCountsText(model.errorCount(), model.warningCount());
}

void update(ProblemModel &model, ProblemParser &parser)
{
    model.update(parser.problems(), parser.takeChanged(),
                 {parser.errorCount(), parser.warningCount(), parser.droppedCount()});
}

// The output fed in pieces of pieceSize characters, the model updated after
// each as a build updates it, with the tester watching every change.
void feed(ProblemModel &model, const QString &output, int pieceSize, bool failed = false)
{
    ProblemParser parser(project, project + QStringLiteral("/build"));
    for (int at = 0; at < output.size(); at += pieceSize) {
        parser.feed(output.mid(at, pieceSize));
        update(model, parser);
    }
    parser.finish(failed, QStringLiteral("编译失败！错误代码：2"));
    update(model, parser);
}

QByteArray headerWarning(const char *includer)
{
    return QByteArray("In file included from /p/src/") + includer +
           ".c:1:\n"
           "/p/src/common.h:3:12: warning: ‘x’ defined but not used [-Wunused-variable]\n"
           "    3 | static int x;\n"
           "      |            ^\n";
}

} // namespace

class TestProblemModel : public QObject
{
    Q_OBJECT

private slots:
    void identicalProblemsAreOneRow_data();
    void identicalProblemsAreOneRow();
    void recordingsListTheSameInAnyPieces_data();
    void recordingsListTheSameInAnyPieces();
    void problemsBeyondTheKeptOnesAreCountedAndSaid();
    void anyProducerFillsIt();
};

void TestProblemModel::identicalProblemsAreOneRow_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("expectedCounts");

    QTest::newRow("a header's warning from three files")
        << headerWarning("a") + headerWarning("b") + headerWarning("c")
        << QStringList{QStringLiteral("警告 src/common.h:3:12 | ‘x’ defined but not used "
                                      "[-Wunused-variable]"),
                       QStringLiteral("    src/a.c:1 | In file included from"),
                       QStringLiteral("    src/b.c:1 | In file included from"),
                       QStringLiteral("    src/c.c:1 | In file included from")}
        << problemCountsText(0, 1);
    // The same file compiled twice says the same twice: nothing new to list.
    QTest::newRow("the same context twice")
        << headerWarning("a") + headerWarning("a")
        << QStringList{QStringLiteral("警告 src/common.h:3:12 | ‘x’ defined but not used "
                                      "[-Wunused-variable]"),
                       QStringLiteral("    src/a.c:1 | In file included from")}
        << problemCountsText(0, 1);
    // Another compile of the file, with no include chain to tell them apart:
    // the other place it was printed.
    QTest::newRow("a repeat with no context")
        << headerWarning("a") +
               "/p/src/common.h:3:12: warning: ‘x’ defined but not used [-Wunused-variable]\n"
        << QStringList{QStringLiteral("警告 src/common.h:3:12 | ‘x’ defined but not used "
                                      "[-Wunused-variable]"),
                       QStringLiteral("    src/a.c:1 | In file included from"),
                       QStringLiteral("    src/common.h:3:12 | ‘x’ defined but not used "
                                      "[-Wunused-variable]")}
        << problemCountsText(0, 1);
    QByteArray places = "/p/src/a.c:3:5: error: ‘n’ undeclared\n"
                        "/p/src/a.c:3:6: error: ‘n’ undeclared\n"
                        "/p/src/a.c:4:5: error: ‘n’ undeclared\n"
                        "/p/src/b.c:3:5: error: ‘n’ undeclared\n"
                        "/p/src/a.c:3:5: warning: ‘n’ undeclared\n"
                        "/p/src/a.c:3:5: error: ‘m’ undeclared\n"
                        "/p/src/a.c:3:5: error: ‘n’ undeclared\n";
    QTest::newRow("any difference is another problem")
        << places
        << QStringList{QStringLiteral("错误 src/a.c:3:5 | ‘n’ undeclared"),
                       QStringLiteral("错误 src/a.c:3:6 | ‘n’ undeclared"),
                       QStringLiteral("错误 src/a.c:4:5 | ‘n’ undeclared"),
                       QStringLiteral("错误 src/b.c:3:5 | ‘n’ undeclared"),
                       QStringLiteral("警告 src/a.c:3:5 | ‘n’ undeclared"),
                       QStringLiteral("错误 src/a.c:3:5 | ‘m’ undeclared")}
        << problemCountsText(5, 1);
    // CMake's message grows line by line: two at one place are told apart
    // only once their text is complete, and the same one twice is one.
    const QByteArray cmakeWarning = "CMake Warning at CMakeLists.txt:4 (message):\n"
                                    "  first line\n"
                                    "  of the warning\n"
                                    "\n\n";
    QTest::newRow("CMake's messages, complete")
        << cmakeWarning + cmakeWarning +
               "CMake Warning at CMakeLists.txt:4 (message):\n"
               "  first line\n"
               "  of another\n"
               "\n\n"
        << QStringList{QStringLiteral("警告 CMakeLists.txt:4 | first line of the warning"),
                       QStringLiteral("警告 CMakeLists.txt:4 | first line of another")}
        << problemCountsText(0, 2);
}

void TestProblemModel::identicalProblemsAreOneRow()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, expected);
    QFETCH(QString, expectedCounts);
    // Whole, line by line as a tool prints it, and a character at a time.
    for (int pieceSize : {int(output.size()), 40, 1}) {
        ProblemModel model;
        model.setProjectDirectory(project);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        feed(model, QString::fromUtf8(output), pieceSize);
        QCOMPARE(tree(model), expected);
        QCOMPARE(counts(model), expectedCounts);
        QCOMPARE(model.problems().size(), model.problemCount());
    }
}

void TestProblemModel::recordingsListTheSameInAnyPieces_data()
{
    QTest::addColumn<QString>("recording");
    QDirIterator recordings(QStringLiteral(TARNWICK_TEST_DATA_DIR "/diagnostics"),
                            {QStringLiteral("*.txt")}, QDir::Files, QDirIterator::Subdirectories);
    while (recordings.hasNext()) {
        const QString path = recordings.next();
        if (!QFileInfo::exists(path.chopped(4) + QStringLiteral(".expected")))
            continue;
        QTest::newRow(qPrintable(path.section(QLatin1Char('/'), -2))) << path;
    }
}

// What arrives in pieces ends as what arrives at once, and every step on the
// way is a consistent model.
void TestProblemModel::recordingsListTheSameInAnyPieces()
{
    QFETCH(QString, recording);
    const QString output = QString::fromUtf8(readFile(recording));
    QVERIFY(!output.isEmpty());
    ProblemModel whole;
    whole.setProjectDirectory(project);
    feed(whole, output, int(output.size()), true);
    QVERIFY(whole.problemCount() > 0);
    for (int pieceSize : {97, 7}) {
        ProblemModel pieces;
        pieces.setProjectDirectory(project);
        QAbstractItemModelTester tester(&pieces,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        feed(pieces, output, pieceSize, true);
        QCOMPARE(tree(pieces), tree(whole));
        QCOMPARE(counts(pieces), counts(whole));
    }
}

// A flood beyond what the producer keeps: the counts count every distinct
// problem once, and a last row says how many more there were.
void TestProblemModel::problemsBeyondTheKeptOnesAreCountedAndSaid()
{
    const auto warning = [](int line) {
        return QStringLiteral("/p/src/a.c:%1:1: warning: unused [-Wunused]\n").arg(line);
    };
    QString output;
    for (int line = 1; line <= ProblemParser::maxProblems + 5; ++line)
        output += warning(line);
    // Repeats of a kept one and of one beyond them count no more.
    for (int again = 0; again < 3; ++again)
        output += warning(1) + warning(ProblemParser::maxProblems + 1);
    ProblemModel model;
    model.setProjectDirectory(project);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A few large pieces: the tester walks every row at each change, which
    // over ten thousand rows and a hundred changes takes minutes under the
    // sanitizers' slow unwinder.
    feed(model, output, int(output.size()) / 3 + 1);
    QCOMPARE(model.problemCount(), ProblemParser::maxProblems);
    QCOMPARE(model.rowCount(), ProblemParser::maxProblems + 1);
    QCOMPARE(model.index(model.rowCount() - 1, 0).data().toString(),
             QStringLiteral("还有 5 个问题未列出"));
    QVERIFY(!model.index(model.rowCount() - 1, 0).data(ProblemModel::SeverityRole).isValid());
    QCOMPARE(counts(model), problemCountsText(0, ProblemParser::maxProblems + 5));
    QCOMPARE(model.notListedCount(), 5);
}

// A producer other than the build's parser: a list it grows and changes,
// with the indices that changed.
void TestProblemModel::anyProducerFillsIt()
{
    ProblemModel model;
    model.setProjectDirectory(project);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    Problem leak;
    leak.place = {QStringLiteral("/p/src/main.c"), 7, 0};
    leak.message = QStringLiteral("detected memory leaks");
    leak.outputLine = 3;
    QVector<Problem> reported{leak};
    model.update(reported, {0}, {1, 0, 0});
    QCOMPARE(tree(model), QStringList{QStringLiteral("错误 src/main.c:7 | detected memory leaks")});
    reported[0].children.append(
        {{QStringLiteral("/p/src/list.c"), 12, 0}, QStringLiteral("allocated here"), 4});
    // The same report again, from elsewhere.
    reported.append(leak);
    reported.last().outputLine = 9;
    reported.last().children.append(
        {{QStringLiteral("/p/src/other.c"), 2, 0}, QStringLiteral("In function ‘run’"), 8});
    model.update(reported, {0, 1}, {2, 0, 0});
    QCOMPARE(tree(model), (QStringList{QStringLiteral("错误 src/main.c:7 | detected memory leaks"),
                                       QStringLiteral("    src/list.c:12 | allocated here"),
                                       QStringLiteral("    src/other.c:2 | In function ‘run’")}));
    QCOMPARE(model.index(1, 0, model.index(0, 0)).data(ProblemModel::OutputLineRole).toLongLong(),
             8);
    QCOMPARE(counts(model), problemCountsText(1, 0));
    QCOMPARE(model.problems().first().children.size(), 2);
}

QTEST_GUILESS_MAIN(TestProblemModel)
#include "test_problemmodel.moc"
