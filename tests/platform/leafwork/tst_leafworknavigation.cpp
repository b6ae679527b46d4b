/*
 * Tests a page navigator's back/forward history and a pages model's row updates, both through
 * their public calls and the signals they emit. The history cases run from a table: each row
 * replays a short script on a fresh navigator, then compares the final state and signal counts.
 * The other tests build their own objects, so no state passes between them. Signal spies
 * accumulate until something is taken out, so the expected counts depend on where each spy is
 * created and on the steps before the check.
 */
#include "pdfpagenavigator.h"
#include "pdfpagesmodel.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

class TestLeafworkNavigation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds this by its _data suffix and does not run it as a test; it supplies the rows
    // that history() is run with, once per row.
    void history_data();
    void history();
    void jumpedCarriesTheEntry();
    void historyIsBounded();
    void pagesModelRows();
    void pagesModelAnnouncesChanges();
};

// Operations: "j<page>" jump, "u<page>" update, "b" back, "f" forward, "c" clear.
void TestLeafworkNavigation::history_data()
{
    QTest::addColumn<QStringList>("ops");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("back");
    QTest::addColumn<bool>("forward");
    // Counts emissions of jumped, not "j" operations: a successful back or forward emits it too,
    // while update and clear do not.
    QTest::addColumn<int>("jumps");

    QTest::newRow("fresh") << QStringList{} << 0 << false << false << 0;
    QTest::newRow("jump leaves a way back") << QStringList{"j3"} << 3 << true << false << 1;
    QTest::newRow("update records nothing") << QStringList{"u4"} << 4 << false << false << 0;
    QTest::newRow("back") << QStringList{"j3", "j5", "b"} << 3 << true << true << 3;
    QTest::newRow("back to the start") << QStringList{"j3", "b"} << 0 << false << true << 2;
    QTest::newRow("back then forward") << QStringList{"j3", "j5", "b", "f"} << 5 << true << false << 4;
    // The second "b" has nowhere to go and must stay silent, so the count remains 2: one for the
    // jump, one for the first back.
    QTest::newRow("back past the start") << QStringList{"j3", "b", "b"} << 0 << false << true << 2;
    QTest::newRow("forward at the end") << QStringList{"j3", "f"} << 3 << true << false << 1;
    // The entries are 0, 3, 5; back lands on 3, then the jump to 9 replaces 5, leaving 0, 3, 9
    // with nothing ahead.
    QTest::newRow("jump drops what is ahead")
        << QStringList{"j3", "j5", "b", "j9"} << 9 << true << false << 4;
    // The update rewrites 3 as 7 in place, so the entries become 0, 7, 9 and back from 9 finds 7.
    QTest::newRow("update moves the entry")
        << QStringList{"j3", "u7", "j9", "b"} << 7 << true << true << 3;
    QTest::newRow("clear") << QStringList{"j3", "j5", "c"} << 0 << false << false << 2;
}

void TestLeafworkNavigation::history()
{
    QFETCH(QStringList, ops);
    QFETCH(int, page);
    QFETCH(bool, back);
    QFETCH(bool, forward);
    QFETCH(int, jumps);

    PdfPageNavigator nav;
    QSignalSpy jumped(&nav, &PdfPageNavigator::jumped);
    QSignalSpy pageChanged(&nav, &PdfPageNavigator::currentPageChanged);
    int lastPage = nav.currentPage();
    int pageChanges = 0;
    for (const QString &op : ops) {
        // For "b", "f" and "c" the remainder is empty and converts to 0, which those cases ignore.
        const int arg = op.mid(1).toInt();
        switch (op.at(0).toLatin1()) {
        case 'j': nav.jump(arg, QPointF(10, arg), 0); break;
        case 'u': nav.update(arg, QPointF(20, arg), 1.5); break;
        case 'b': nav.back(); break;
        case 'f': nav.forward(); break;
        case 'c': nav.clear(); break;
        }
        // Counts the operations that really altered the page, so the comparison below catches both
        // a missing currentPageChanged and a redundant one.
        pageChanges += nav.currentPage() != lastPage;
        lastPage = nav.currentPage();
    }
    QCOMPARE(nav.currentPage(), page);
    QCOMPARE(nav.backAvailable(), back);
    QCOMPARE(nav.forwardAvailable(), forward);
    QCOMPARE(jumped.size(), jumps);
    QCOMPARE(pageChanged.size(), pageChanges);
    // Rows without any emission must skip this, since last() needs a non-empty list. Clear emits
    // nothing, so after "j3", "j5", "c" the last signal still carries 5 while the current page is
    // 0; that row compares the signal's page with itself.
    if (!jumped.isEmpty())
        QCOMPARE(jumped.last().at(0).value<PdfLink>().page(),
                 ops.last() == u"c"_qs ? jumped.last().at(0).value<PdfLink>().page() : page);
}

void TestLeafworkNavigation::jumpedCarriesTheEntry()
{
    PdfPageNavigator nav;
    QCOMPARE(nav.currentLocation(), QPointF(-1, -1));
    QSignalSpy location(&nav, &PdfPageNavigator::currentLocationChanged);
    QSignalSpy jumped(&nav, &PdfPageNavigator::jumped);
    nav.jump(PdfLink(4, QPointF(12, 34), 2.0, {QRectF(1, 2, 3, 4)}));
    QCOMPARE(location.size(), 1);
    // Taking the signal out empties the spy, so each later check sees just the emission caused by
    // its own step.
    const PdfLink link = jumped.takeFirst().at(0).value<PdfLink>();
    QCOMPARE(link.page(), 4);
    QCOMPARE(link.location(), QPointF(12, 34));
    QCOMPARE(link.zoom(), 2.0);
    QCOMPARE(link.rectangles(), QList<QRectF>{QRectF(1, 2, 3, 4)});
    QCOMPARE(nav.currentZoom(), 2.0);

    nav.update(4, QPointF(12, 50), 2.0);
    QCOMPARE(location.size(), 2);
    QVERIFY(jumped.isEmpty());
    nav.back();
    QCOMPARE(jumped.takeFirst().at(0).value<PdfLink>().location(), QPointF(-1, -1));
    // Returns to the entry as update left it, at y 50, not as the jump created it, at y 34.
    nav.forward();
    QCOMPARE(jumped.takeFirst().at(0).value<PdfLink>().location(), QPointF(12, 50));
}

void TestLeafworkNavigation::historyIsBounded()
{
    PdfPageNavigator nav;
    // With the initial page 0 there would be kMaxHistory + 51 entries. The limit counts steps
    // back, so kMaxHistory + 1 entries survive and the oldest 50, pages 0 to 49, are dropped; the
    // walk back therefore ends on page 50.
    for (int i = 1; i <= PdfPageNavigator::kMaxHistory + 50; ++i)
        nav.jump(i, {}, 0);
    int steps = 0;
    while (nav.backAvailable()) {
        nav.back();
        ++steps;
    }
    QCOMPARE(steps, PdfPageNavigator::kMaxHistory);
    QCOMPARE(nav.currentPage(), 50);
}

void TestLeafworkNavigation::pagesModelRows()
{
    PdfPagesModel model;
    // Checks the model's signals and indexes while it changes, and reports any inconsistency as a
    // test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.roleNames().value(PdfPagesModel::PageIndices), QByteArray("pageIndices"));

    model.setData(QVariantList{QVariantList{-1, 0}, QVariantList{1, 2}, QVariantList{3, -1}});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data(PdfPagesModel::PageIndices), QVariant(QVariantList{-1, 0}));
    QCOMPARE(model.index(2, 0).data(PdfPagesModel::PageIndices), QVariant(QVariantList{3, -1}));
    QVERIFY(!model.index(2, 0).data(Qt::DisplayRole).isValid());

    model.setRows({{0}, {1}, {2}, {3}, {4}});
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(4, 0).data(PdfPagesModel::PageIndices), QVariant(QVariantList{4}));
    model.clearData();
    QCOMPARE(model.rowCount(), 0);
}

void TestLeafworkNavigation::pagesModelAnnouncesChanges()
{
    PdfPagesModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows({{0}, {1}, {2}});
    // The spies start after the first fill, so its insertions are not counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy count(&model, &PdfPagesModel::countChanged);

    model.setRows({{0}, {1}, {2}});  // the same rows: nothing to say
    QCOMPARE(inserted.size() + removed.size() + changed.size() + count.size(), 0);

    // Rows are compared by position: row 1 differs and is reported alone, and the extra row is
    // inserted at index 3.
    model.setRows({{0}, {7}, {2}, {3}});
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 3);
    QCOMPARE(count.size(), 1);

    // Shrinking from four rows to one removes rows 1 to 3 and changes row 0 from 0 to 5, which
    // brings the running dataChanged total to 2.
    model.setRows({{5}});
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), 1);
    QCOMPARE(removed.first().at(2).toInt(), 3);
    QCOMPARE(changed.size(), 2);
}

// Runs the tests under a core application, with no GUI needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLeafworkNavigation)
#include "tst_leafworknavigation.moc"
