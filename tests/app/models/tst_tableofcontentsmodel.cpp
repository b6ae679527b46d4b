/*
 * Builds small bookmark trees by hand and checks how TableOfContentsModel exposes and searches
 * them. One group of lookups goes between a place on a page and a path of chapter titles. The
 * other matches link targets by chapter file and fragment: the labels of a chapter index are
 * calculated first, and the fragment lookups then work on that stored result.
 */
#include "models/tableofcontentsmodel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

namespace {

using Node = QSharedPointer<PdfBookmarkNode>;

// Appends a child to a parent and returns it, so calls can be nested. The parent must already have
// its final level, as the child's is derived from it. Children are held by strong pointers while
// the child is handed a weak one to its parent, so the caller has to keep the root alive. The x
// coordinate is fixed at 5 and reappears in the expected locations.
Node add(const Node &parent, const QString &title, int page = 0, qreal y = 0, const QString &href = {})
{
    auto node = Node::create(parent.toWeakRef());
    node->title = title;
    node->level = parent->level + 1;
    node->pageIndex = page;
    node->location = QPointF(5, y);
    node->href = href;
    parent->children.append(node);
    return node;
}

Node root()
{
    return Node::create(QWeakPointer<PdfBookmarkNode>());
}

} // namespace

class TestTableOfContentsModel : public QObject
{
    Q_OBJECT

private slots:
    void emptyTree();
    void treeAccess();
    void placeLookups();
    void chapterLookups();
};

void TestTableOfContentsModel::emptyTree()
{
    TableOfContentsModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // A fresh model has no tree, so setting a null one changes nothing and must not reset.
    model.setData(Node());
    QCOMPARE(resets.count(), 0);
    model.setData(root());
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.chapterPath(0, {}).isEmpty());
    // A root without children counts as missing data for this lookup, although a tree has been
    // set.
    QTest::ignoreMessage(QtWarningMsg, "Missing TOC data");
    QVERIFY(model.getLocationOfChapterPath({"a"}).isEmpty());
    QVERIFY(model.calculateNavigationLabelsForChapterPath(0, "a.xhtml").isEmpty());
    QVERIFY(!model.indexForChapterFragment(0, "").isValid());
}

void TestTableOfContentsModel::treeAccess()
{
    const Node tree = root();
    const Node one = add(tree, "One", 1, 100);
    add(one, "One.A", 1, 200);
    add(tree, "Two", 3, 0);
    TableOfContentsModel model;
    QAbstractItemModelTester tester(&model);
    model.setData(tree);
    QCOMPARE(model.rowCount(), 2);
    const QModelIndex first = model.index(0, 0);
    QCOMPARE(model.data(first).toString(), QString("One"));
    QCOMPARE(model.data(first, TableOfContentsModel::PageIndex).toInt(), 1);
    QCOMPARE(model.data(first, TableOfContentsModel::Location).toPointF(), QPointF(5, 100));
    QTest::ignoreMessage(QtWarningMsg, "Unexpected role");
    QVERIFY(!model.data(first, TableOfContentsModel::NRoles).isValid());
    QVERIFY(!model.data(first, 300).isValid());
    // 33 is Qt::ItemIsSelectable (1) plus Qt::ItemIsEnabled (32).
    QCOMPARE(int(model.flags(first)), 33);
    QVERIFY(!model.parent(first).isValid());
    const QModelIndex child = model.index(0, 0, first);
    QCOMPARE(model.parent(child), first);
    QCOMPARE(model.roleNames().value(TableOfContentsModel::PageIndex), QByteArray("pageindex"));
    QCOMPARE(model.roleNames().value(TableOfContentsModel::HRef), QByteArray("href"));
    QCOMPARE(model.roleNames().value(Qt::DisplayRole), QByteArray("display"));

    model.calculateNavigationLabelsForChapterPath(0, "x");
    // Created after the first setData, so it counts just what follows: none for the same tree, one
    // for replacing it with null.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setData(tree);
    QCOMPARE(resets.count(), 0);
    model.setData(Node());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 0);
}

void TestTableOfContentsModel::placeLookups()
{
    const Node tree = root();
    const Node a = add(tree, "A", 0, 100);
    add(a, "A1", 0, 400);
    add(tree, "B", 0, 300);
    add(tree, "B", 5, 0);
    TableOfContentsModel model;
    model.setData(tree);
    // The path leads to the last chapter starting at or above the place. y 200 lies between A at
    // 100 and B at 300; y 300 already belongs to B; y 50 comes before the first chapter and gives
    // an empty path.
    QCOMPARE(model.chapterPath(0, QPointF(0, 200)), QStringList{"A"});
    QCOMPARE(model.chapterPath(0, QPointF(0, 300)), QStringList{"B"});
    QCOMPARE(model.chapterPath(0, QPointF(0, 50)), QStringList());
    // The list holds x, y and page. Two chapters are called "B", and the first in tree order wins,
    // hence page 0 and not 5.
    QCOMPARE(model.getLocationOfChapterPath({"B"}), QList<qreal>({5, 300, 0}));
    QCOMPARE(model.getLocationOfChapterPath({"A", "A1"}), QList<qreal>({5, 400, 0}));
    QTest::ignoreMessage(QtWarningMsg, "Chapter not found in:  \"Z\"");
    QVERIFY(model.getLocationOfChapterPath({"A", "Z"}).isEmpty());
    // An empty path ends at the root, which has no location. The expression matches just the
    // beginning of the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Location on page is null for chapter path: "));
    QVERIFY(model.getLocationOfChapterPath({}).isEmpty());
}

void TestTableOfContentsModel::chapterLookups()
{
    const Node tree = root();
    const Node part = add(tree, "Part", -1, 0, "Text/Ch1.xhtml#intro");
    add(part, "Nested other", -1, 0, "text/ch2.xhtml");
    add(part, "Second", -1, 0, "text/ch1.xhtml#s%202");
    add(tree, "Plain", -1, 0, "text/ch1.xhtml");
    TableOfContentsModel model;
    model.setData(tree);
    // Part, Second and Plain point into this file. File names compare without regard to case, the
    // fragment is percent-decoded ("s%202" becomes "s 2"), and Nested other is passed over without
    // ending the walk.
    const auto labels = model.calculateNavigationLabelsForChapterPath(0, "text/ch1.xhtml");
    QCOMPARE(labels.size(), 3);
    QCOMPARE(labels[0].fragment, QString("intro"));
    QCOMPARE(labels[1].fragment, QString("s 2"));
    QCOMPARE(labels[2].label, QString("Plain"));
    // Labels are kept per chapter index: index 0 is already calculated, so the other path is
    // ignored and the three labels return.
    QCOMPARE(model.calculateNavigationLabelsForChapterPath(0, "other.xhtml").size(), 3);
    // "%32" decodes to "2", so this names ch2.xhtml and finds Nested other.
    QCOMPARE(model.calculateNavigationLabelsForChapterPath(1, "text/ch%32.xhtml").size(), 1);
    model.calculateNavigationLabelsForChapterPath(2, "text/ch3.xhtml");
    // Blanks around the fragment are trimmed, but case counts, and an empty fragment selects the
    // entry whose link has none.
    QCOMPARE(model.pageLabelForFragmentId(0, " intro "), QString("Part"));
    QVERIFY(model.pageLabelForFragmentId(0, "Intro").isEmpty());
    QCOMPARE(model.pageLabelForFragmentId(0, ""), QString("Plain"));
    // An unknown fragment falls back to the chapter's first entry.
    QCOMPARE(model.data(model.indexForChapterFragment(0, "unknown")).toString(), QString("Part"));
    QCOMPARE(model.data(model.indexForChapterFragment(0, "s 2")).toString(), QString("Second"));
    // No entry links to ch3.xhtml, so the lookup falls back to the entry found for the chapter
    // before it.
    QCOMPARE(model.data(model.indexForChapterFragment(2, "x")).toString(), QString("Nested other"));
    QVERIFY(model.navigationLabelsForChapterIndex(9).isEmpty());
}

QTEST_GUILESS_MAIN(TestTableOfContentsModel)
#include "tst_tableofcontentsmodel.moc"
