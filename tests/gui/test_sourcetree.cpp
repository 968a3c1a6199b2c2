// The source tree's rows keep their own text instead of Qt's role table, so
// the text must still travel every way Qt's rows carry it: through the view's
// model, through setText, with change notices only for a real change.

#include "gui/sourcetreeitem.h"

#include <QTest>
#include <QTreeWidget>

class SourceTreeTest : public QObject
{
    Q_OBJECT

private slots:
    void textReachesViewAndItem();
    void setTextNotifiesOnlyRealChanges();
    void otherRolesAreKept();
    void expandDirectoriesOpensOnlyDirectories();
    void clearEmptiesAnExpandedTree();

private:
    // A tree with two directories of two files each, shown.
    static void fill(QTreeWidget &tree);
};

void SourceTreeTest::fill(QTreeWidget &tree)
{
    for (const QString &dir : {QStringLiteral("app"), QStringLiteral("lib")}) {
        auto *dirItem = new SourceTreeItem(dir);
        dirItem->addChildren({new SourceTreeItem(dir + QStringLiteral("/a.c")),
                              new SourceTreeItem(dir + QStringLiteral("/b.c"))});
        tree.addTopLevelItem(dirItem);
    }
    tree.show();
}

void SourceTreeTest::textReachesViewAndItem()
{
    QTreeWidget tree;
    fill(tree);
    QTreeWidgetItem *file = tree.topLevelItem(1)->child(0);
    QCOMPARE(file->text(0), QStringLiteral("lib/a.c"));
    const QModelIndex index = tree.model()->index(0, 0, tree.model()->index(1, 0));
    QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("lib/a.c"));
    QCOMPARE(tree.findItems(QStringLiteral("lib/b.c"), Qt::MatchExactly | Qt::MatchRecursive),
             QList<QTreeWidgetItem *>{tree.topLevelItem(1)->child(1)});
}

void SourceTreeTest::setTextNotifiesOnlyRealChanges()
{
    QTreeWidget tree;
    fill(tree);
    int changed = 0;
    connect(&tree, &QTreeWidget::itemChanged, this, [&changed] { ++changed; });
    QTreeWidgetItem *dir = tree.topLevelItem(0);
    dir->setText(0, QStringLiteral("app"));
    QCOMPARE(changed, 0);
    dir->setText(0, QStringLiteral("core"));
    QCOMPARE(changed, 1);
    QCOMPARE(dir->text(0), QStringLiteral("core"));
    QCOMPARE(tree.model()->index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("core"));
}

void SourceTreeTest::otherRolesAreKept()
{
    QTreeWidget tree;
    fill(tree);
    QTreeWidgetItem *file = tree.topLevelItem(0)->child(1);
    file->setToolTip(0, QStringLiteral("tip"));
    QCOMPARE(file->toolTip(0), QStringLiteral("tip"));
    QCOMPARE(file->text(0), QStringLiteral("app/b.c"));
}

void SourceTreeTest::expandDirectoriesOpensOnlyDirectories()
{
    QTreeWidget tree;
    fill(tree);
    tree.topLevelItem(1)->setExpanded(false);
    expandDirectories(&tree);
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem *dir = tree.topLevelItem(i);
        QVERIFY(dir->isExpanded());
        for (int j = 0; j < dir->childCount(); ++j)
            QVERIFY(!dir->child(j)->isExpanded());
    }
    // Every file has a place on screen: its directory really is open.
    QVERIFY(!tree.visualItemRect(tree.topLevelItem(1)->child(1)).isEmpty());
}

void SourceTreeTest::clearEmptiesAnExpandedTree()
{
    QTreeWidget tree;
    fill(tree);
    expandDirectories(&tree);
    tree.setCurrentItem(tree.topLevelItem(1)->child(0));
    clearSourceTree(&tree);
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(tree.model()->rowCount(), 0);
    QVERIFY(!tree.currentItem());
    // The emptied tree takes new rows and opens them like before.
    fill(tree);
    expandDirectories(&tree);
    QVERIFY(tree.topLevelItem(0)->isExpanded());
    QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("app/a.c"));
}

QTEST_MAIN(SourceTreeTest)
#include "test_sourcetree.moc"
