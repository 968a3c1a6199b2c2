/*
 * Checks that a string list with a membership index gives the same contents, return values and
 * contains() answers as a plain list searched from end to end. Most cases come from a table of
 * short operation sequences; separate tests cover repeated entries, replacing or clearing the
 * whole content, and copies taken before a change. The StringIndex functions are tested on a list
 * and a set that the caller owns and passes in together. Each test builds its own list, so none
 * depends on another having run.
 */
#include "core/model/indexedstringlist.h"

#include <QtTest>

// Each row is a sequence of operations: "+x" appends x if absent, "-x" removes
// every x. The list must come out exactly as a plain QStringList would with
// the same contains()/removeAll() rules, and contains() must agree with it.
class TestIndexedStringList : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void loadedRepeatsAreAllIndexedAndAllRemoved();
    void assignReplacesTheWholeIndex();
    void clearForgetsEveryEntry();
    void copyTakenBeforeAChangeDoesNotSeeIt();
    void externalListStaysInStepWithItsIndex();
    void largeListAnswersLikeALinearScan();
};

void TestIndexedStringList::operations_data()
{
    // A row's results column holds one number per step: 1 or 0 for an append that was taken or
    // refused, the count of removed entries for a removal.
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("appends keep insertion order, not sorted")
        << QStringList{} << QStringList{"+b", "+a", "+c"} << QList<int>{1, 1, 1}
        << QStringList{"b", "a", "c"};
    QTest::newRow("exact duplicate is refused") << QStringList{} << QStringList{"+a", "+b", "+a"}
                                                << QList<int>{1, 1, 0} << QStringList{"a", "b"};
    QTest::newRow("comparison is case-sensitive")
        << QStringList{} << QStringList{"+Include", "+include", "+INCLUDE"} << QList<int>{1, 1, 1}
        << QStringList{"Include", "include", "INCLUDE"};
    // Only the first character of a step is the operation, so "+ DEBUG" appends " DEBUG" with its
    // leading blank.
    QTest::newRow("blanks are part of the entry")
        << QStringList{} << QStringList{"+ DEBUG", "+DEBUG", "+DEBUG "} << QList<int>{1, 1, 1}
        << QStringList{" DEBUG", "DEBUG", "DEBUG "};
    // A bare "+" leaves an empty value. The expected QStringList{""} holds one empty entry, unlike
    // QStringList{}, which holds none.
    QTest::newRow("empty string is an entry, once")
        << QStringList{} << QStringList{"+", "+"} << QList<int>{1, 0} << QStringList{""};
    QTest::newRow("remove of an absent value changes nothing")
        << QStringList{"a", "b"} << QStringList{"-c"} << QList<int>{0} << QStringList{"a", "b"};
    // Traced: [a], [a,b], then removing "a" gives [b], and the last append gives [b,a]. An index
    // that still held "a" would refuse that append.
    QTest::newRow("removed value may be added again, at the end")
        << QStringList{} << QStringList{"+a", "+b", "-a", "+a"} << QList<int>{1, 1, 1, 1}
        << QStringList{"b", "a"};
    QTest::newRow("remove in the middle keeps the others' order")
        << QStringList{"a", "b", "c", "d"} << QStringList{"-b", "+b"} << QList<int>{1, 1}
        << QStringList{"a", "c", "d", "b"};
    QTest::newRow("initial entries are indexed")
        << QStringList{"x", "y"} << QStringList{"+y", "+x", "+z"} << QList<int>{0, 0, 1}
        << QStringList{"x", "y", "z"};
}

void TestIndexedStringList::operations()
{
    QFETCH(QStringList, initial);
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, results);
    QFETCH(QStringList, expected);

    IndexedStringList list(initial);
    for (int i = 0; i < steps.size(); ++i) {
        const QString value = steps.at(i).mid(1);
        // The bool of an append is turned into 0 or 1, so that both kinds of step compare with the
        // same column of numbers.
        const int result = steps.at(i).startsWith(QLatin1Char('+'))
                               ? int(list.appendIfAbsent(value))
                               : list.removeAll(value);
        QCOMPARE(result, results.at(i));
    }
    QCOMPARE(list.list(), expected);
    QCOMPARE(list.list().size(), expected.size());
    for (const QString &entry : expected)
        QVERIFY2(list.contains(entry), qPrintable(entry));
    // Goes over the values named in the steps as well, because a removed one is missing from the
    // expected list and only here would a leftover index entry show.
    for (const QString &step : steps) {
        const QString value = step.mid(1);
        QCOMPARE(list.contains(value), expected.contains(value));
    }
}

void TestIndexedStringList::loadedRepeatsAreAllIndexedAndAllRemoved()
{
    // A list handed over at construction keeps its repeats, all five entries here; only
    // appendIfAbsent() refuses a value already held.
    IndexedStringList list(QStringList{"lib.a", "m", "lib.a", "z", "lib.a"});
    QVERIFY(list.contains(QStringLiteral("lib.a")));
    QVERIFY(!list.appendIfAbsent(QStringLiteral("lib.a")));
    QCOMPARE(list.list().size(), 5);

    // One call takes out all three copies and the value's membership with them, so the second
    // removal below finds nothing and returns 0.
    QCOMPARE(list.removeAll(QStringLiteral("lib.a")), 3);
    QCOMPARE(list.list(), (QStringList{"m", "z"}));
    QVERIFY(!list.contains(QStringLiteral("lib.a")));
    QCOMPARE(list.removeAll(QStringLiteral("lib.a")), 0);
}

void TestIndexedStringList::assignReplacesTheWholeIndex()
{
    IndexedStringList list;
    list.appendIfAbsent(QStringLiteral("old"));
    // Like the constructor, assign() keeps repeats. The index must be built anew: were "old" still
    // in it, the append below would be refused.
    list.assign(QStringList{"new", "new"});
    QVERIFY(!list.contains(QStringLiteral("old")));
    QVERIFY(list.appendIfAbsent(QStringLiteral("old")));
    QCOMPARE(list.list(), (QStringList{"new", "new", "old"}));
}

void TestIndexedStringList::clearForgetsEveryEntry()
{
    IndexedStringList list(QStringList{"a", "b"});
    list.clear();
    QVERIFY(list.list().isEmpty());
    QVERIFY(!list.contains(QStringLiteral("a")));
    QVERIFY(list.appendIfAbsent(QStringLiteral("b")));
    QCOMPARE(list.list(), QStringList{"b"});
}

void TestIndexedStringList::copyTakenBeforeAChangeDoesNotSeeIt()
{
    IndexedStringList list(QStringList{"a"});
    // QStringList shares its data until one side is changed, so this copy costs little and still
    // keeps [a] while the list goes on to become [b].
    const QStringList before = list.list();
    list.appendIfAbsent(QStringLiteral("b"));
    list.removeAll(QStringLiteral("a"));
    QCOMPARE(before, QStringList{"a"});
    QCOMPARE(list.list(), QStringList{"b"});
}

void TestIndexedStringList::externalListStaysInStepWithItsIndex()
{
    QStringList files{"a.c", "b.c", "a.c"};
    // The set holds each value once, {a.c, b.c} for three entries. From here on the list and the
    // set must be passed together to each change, or they drift apart.
    QSet<QString> index = StringIndex::build(files);
    QVERIFY(!StringIndex::appendIfAbsent(files, index, QStringLiteral("b.c")));
    QVERIFY(StringIndex::appendIfAbsent(files, index, QStringLiteral("c.c")));
    QCOMPARE(StringIndex::removeAll(files, index, QStringLiteral("a.c")), 2);
    QCOMPARE(files, (QStringList{"b.c", "c.c"}));
    QCOMPARE(index, (QSet<QString>{"b.c", "c.c"}));
}

// Many entries with colliding prefixes and a removal pattern: the index must
// agree with a linear scan of the list after every step.
void TestIndexedStringList::largeListAnswersLikeALinearScan()
{
    IndexedStringList list;
    QStringList reference;
    for (int i = 0; i < 3000; ++i) {
        const QString value = QStringLiteral("/src/f%1.c").arg(i % 1000);
        // Each value comes round three times with a different outcome. For f4: added at i = 4,
        // removed at 1004 since 1004 % 7 is 3, added again at the end at 2004. For f3 the removal
        // at i = 3 finds nothing.
        if (i % 7 == 3) {
            list.removeAll(value);
            reference.removeAll(value);
        } else {
            // Asked before the append, and answered by a plain scan of the reference list, so the
            // expected result does not come from the code under test.
            const bool absent = !reference.contains(value);
            QCOMPARE(list.appendIfAbsent(value), absent);
            if (absent)
                reference.append(value);
        }
    }
    QCOMPARE(list.list(), reference);
    // The 1000 names are all that the loop above can produce, so both held and removed values are
    // asked for.
    for (int i = 0; i < 1000; ++i) {
        const QString value = QStringLiteral("/src/f%1.c").arg(i);
        QCOMPARE(list.contains(value), reference.contains(value));
    }
}

QTEST_GUILESS_MAIN(TestIndexedStringList)
#include "test_indexedstringlist.moc"
