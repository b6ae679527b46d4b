/*
 * Checks SortFilterProxyModel through small in-memory QStandardItemModels, flat ones from
 * makeSource and two-level ones from makeTree. Each test puts a proxy over such a source, changes
 * filters, sorters or the source itself, and compares what is left as a list of names or, for
 * trees, as one line of text. Except in delayedRefilter and getAndCount, a
 * QAbstractItemModelTester is attached before the source is set, so the proxy's signals and
 * indexes are checked during every later step as well. Tests with a matching _data function run
 * once per row of its table.
 */
#include "indexfilter.h"
#include "rolesorter.h"
#include "sortfilterproxymodel.h"

#include <QtGui/QStandardItemModel>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Both roles lie above Qt::UserRole, clear of Qt's own. The items carry no display text, so rows
// can be told apart only through these roles.
constexpr int kPageRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;

// Rows of (page, name), roles "page" and "name".
std::unique_ptr<QStandardItemModel> makeSource(const QList<std::pair<int, QString>> &rows)
{
    auto model = std::make_unique<QStandardItemModel>();
    // The proxy's filter, sorters and get() are given roles by name, so the source has to publish
    // the names.
    model->setItemRoleNames({{kPageRole, "page"}, {kNameRole, "name"}});
    for (const auto &[page, name] : rows) {
        auto *item = new QStandardItem;
        item->setData(page, kPageRole);
        item->setData(name, kNameRole);
        // The model takes ownership of the item here, which is why the raw pointer is never
        // deleted.
        model->appendRow(item);
    }
    return model;
}

// Lists the proxy's top-level rows in proxy order. A row without a name would show up as an empty
// string, not as a shorter list.
QStringList names(const SortFilterProxyModel &proxy)
{
    QStringList out;
    for (int r = 0; r < proxy.rowCount(); ++r)
        out << proxy.get(r, u"name"_qs).toString();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test of its own, pairing it with the slot of the same name
// plus _data, which only fills the table.
class TestSortFilterProxyModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roleFilter_data();
    void roleFilter();
    void indexFilter_data();
    void indexFilter();
    void followsSourceChanges();
    void sorting();
    void delayedRefilter();
    void getAndCount();
    void treePassesThrough();
    void treeFilters_data();
    void treeFilters();
};

void TestSortFilterProxyModel::roleFilter_data()
{
    QTest::addColumn<QString>("roleName");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("int") << u"page"_qs << QVariant(2) << QStringList{"b", "d"};
    // A number from QML may arrive as a double; 2.0 still has to match the int 2 stored in the
    // source.
    QTest::newRow("JS number") << u"page"_qs << QVariant(2.0) << QStringList{"b", "d"};
    QTest::newRow("text") << u"name"_qs << QVariant(u"c"_qs) << QStringList{"c"};
    QTest::newRow("none match") << u"page"_qs << QVariant(9) << QStringList{};
    // Numbers match across numeric types, but text is not converted: "2" matches no row although b
    // and d hold 2.
    QTest::newRow("text is not a number") << u"page"_qs << QVariant(u"2"_qs) << QStringList{};
    QTest::newRow("value unset") << u"page"_qs << QVariant() << QStringList{"a", "b", "c", "d"};
    QTest::newRow("role unset") << QString() << QVariant(2) << QStringList{"a", "b", "c", "d"};
    // Unlike an empty role name, which switches the filter off, a name the source doesn't have
    // hides every row.
    QTest::newRow("unknown role") << u"colour"_qs << QVariant(2) << QStringList{};
}

void TestSortFilterProxyModel::roleFilter()
{
    QFETCH(QString, roleName);
    QFETCH(QVariant, value);
    QFETCH(QStringList, expected);

    auto source = makeSource({{1, u"a"_qs}, {2, u"b"_qs}, {3, u"c"_qs}, {2, u"d"_qs}});
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());
    proxy.setFilterRoleName(roleName);
    proxy.setFilterValue(value);
    QCOMPARE(names(proxy), expected);
    QCOMPARE(proxy.count(), expected.size());
}

void TestSortFilterProxyModel::indexFilter_data()
{
    // Bounds are zero-based source rows, both inclusive. They are QVariants so that an invalid one
    // can mean no bound on that side.
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<QVariant>("maximum");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QStringList>("expected");

    const QStringList all{"a", "b", "c", "d", "e"};
    QTest::newRow("disabled") << QVariant(1) << QVariant(1) << false << all;
    QTest::newRow("one row") << QVariant(2) << QVariant(2) << true << QStringList{"c"};
    QTest::newRow("first three") << QVariant(0) << QVariant(2) << true << QStringList{"a", "b", "c"};
    QTest::newRow("open top") << QVariant(3) << QVariant() << true << QStringList{"d", "e"};
    QTest::newRow("open bottom") << QVariant() << QVariant(1) << true << QStringList{"a", "b"};
    QTest::newRow("past the end") << QVariant(7) << QVariant(9) << true << QStringList{};
    // A negative bound counts back from the end: with five rows, -2 means row 3, which leaves d
    // and e.
    QTest::newRow("from the end") << QVariant(-2) << QVariant() << true << QStringList{"d", "e"};
    // Bounds in the wrong order are not swapped: no row is both at least 3 and at most 1.
    QTest::newRow("crossed") << QVariant(3) << QVariant(1) << true << QStringList{};
}

void TestSortFilterProxyModel::indexFilter()
{
    QFETCH(QVariant, minimum);
    QFETCH(QVariant, maximum);
    QFETCH(bool, enabled);
    QFETCH(QStringList, expected);

    auto source = makeSource({{0, u"a"_qs}, {1, u"b"_qs}, {2, u"c"_qs}, {3, u"d"_qs}, {4, u"e"_qs}});
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());
    auto *filter = new IndexFilter(&proxy);
    // The filter is attached before its bounds are set, so each setter below must make the proxy
    // filter again by itself.
    proxy.addFilter(filter);
    filter->setMinimumIndex(minimum);
    filter->setMaximumIndex(maximum);
    filter->setEnabled(enabled);
    QCOMPARE(names(proxy), expected);

    // Turning the filter off shows every row again.
    filter->setEnabled(false);
    QCOMPARE(proxy.rowCount(), 5);
}

void TestSortFilterProxyModel::followsSourceChanges()
{
    auto source = makeSource({{1, u"a"_qs}, {2, u"b"_qs}, {2, u"c"_qs}});
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());
    proxy.setFilterRoleName(u"page"_qs);
    proxy.setFilterValue(2);
    // Created once the filter is in place, so the spy sees only the count changes caused by the
    // edits below.
    QSignalSpy count(&proxy, &SortFilterProxyModel::countChanged);
    QCOMPARE(names(proxy), (QStringList{"b", "c"}));

    // A row that starts to match, one that stops, an insert and a removal.
    source->item(0)->setData(2, kPageRole);
    QCOMPARE(names(proxy), (QStringList{"a", "b", "c"}));
    source->item(1)->setData(5, kPageRole);
    QCOMPARE(names(proxy), (QStringList{"a", "c"}));
    auto *item = new QStandardItem;
    item->setData(2, kPageRole);
    item->setData(u"x"_qs, kNameRole);
    source->insertRow(0, item);
    QCOMPARE(names(proxy), (QStringList{"x", "a", "c"}));
    // Source rows are now x, a, b, c, so row 1 is a, not the hidden b.
    source->removeRow(1);
    QCOMPARE(names(proxy), (QStringList{"x", "c"}));
    // Each of the four edits changed the count once: 2 to 3, to 2, to 3, to 2.
    QCOMPARE(count.size(), 4);

    // The filter value changes (a page delegate reused for another page).
    proxy.setFilterValue(5);
    // b was given page 5 above while hidden, so it is now the sole match.
    QCOMPARE(names(proxy), (QStringList{"b"}));

    // An index filter follows removals in the source.
    auto *window = new IndexFilter(&proxy);
    window->setMinimumIndex(1);
    window->setMaximumIndex(1);
    // An invalid value switches the role filter off, leaving the 1 to 1 window as the one limit on
    // rows x, b, c.
    proxy.setFilterValue(QVariant());
    proxy.addFilter(window);
    QCOMPARE(names(proxy), (QStringList{"b"}));
    // With x gone, b becomes row 0 and c row 1. Neither row's data changed, so the proxy has to
    // judge the remaining rows again after a removal.
    source->removeRow(0);
    QCOMPARE(names(proxy), (QStringList{"c"}));

    // A new source replaces the old one entirely.
    auto other = makeSource({{7, u"p"_qs}, {8, u"q"_qs}});
    proxy.setSourceModel(other.get());
    // The window outlives the change of source: of p and q, row 1 is q.
    QCOMPARE(names(proxy), (QStringList{"q"}));
    // Destroying the former source must leave the proxy's rows alone.
    source.reset();
    QCOMPARE(proxy.count(), 1);
}

void TestSortFilterProxyModel::sorting()
{
    auto source = makeSource({{2, u"b"_qs}, {1, u"c"_qs}, {2, u"a"_qs}, {10, u"d"_qs}});
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());
    auto *byPage = new RoleSorter(&proxy);
    byPage->setRoleName(u"page"_qs);
    auto *byName = new RoleSorter(&proxy);
    byName->setRoleName(u"name"_qs);
    // The order of adding is the order of precedence: page decides first, and name only breaks
    // ties, here between a and b, which both have page 2.
    proxy.addSorter(byPage);
    proxy.addSorter(byName);
    QCOMPARE(names(proxy), (QStringList{"c", "a", "b", "d"}));  // 10 after 2: numbers, not text
    byPage->setSortOrder(Qt::DescendingOrder);
    // Descending order applies to the page sorter alone; the tie between a and b is still settled
    // by ascending name.
    QCOMPARE(names(proxy), (QStringList{"d", "a", "b", "c"}));
    byPage->setEnabled(false);
    QCOMPARE(names(proxy), (QStringList{"a", "b", "c", "d"}));
    byName->setEnabled(false);
    QCOMPARE(names(proxy), (QStringList{"b", "c", "a", "d"}));  // the source's order again
    byName->setEnabled(true);
    // Source row 3 is d. Renamed to "0" it sorts before a, and with the page sorter still disabled
    // its page of 10 doesn't hold it back.
    source->item(3)->setData(u"0"_qs, kNameRole);  // dynamic: a changed key moves its row
    QCOMPARE(names(proxy), (QStringList{"0", "a", "b", "c"}));
}

void TestSortFilterProxyModel::delayedRefilter()
{
    auto source = makeSource({{0, u"a"_qs}, {1, u"b"_qs}, {2, u"c"_qs}, {3, u"d"_qs}});
    SortFilterProxyModel proxy;
    proxy.setSourceModel(source.get());
    proxy.setDelayed(true);
    auto *filter = new IndexFilter(&proxy);
    QSignalSpy reset(&proxy, &QAbstractItemModel::layoutChanged);
    QSignalSpy removed(&proxy, &QAbstractItemModel::rowsRemoved);
    proxy.addFilter(filter);
    filter->setMinimumIndex(0);
    filter->setMaximumIndex(1);
    filter->setMaximumIndex(2);
    // Nothing yet: the changes wait for the event loop...
    QCOMPARE(proxy.rowCount(), 4);
    QCOMPARE(removed.size(), 0);
    // ...and are applied once.
    QTRY_COMPARE(proxy.rowCount(), 3);
    // Only d falls outside the final window of 0 to 2, so a single range is removed.
    QCOMPARE(removed.size(), 1);
    QCOMPARE(names(proxy), (QStringList{"a", "b", "c"}));

    // Turning delay off applies a pending change at once.
    filter->setMaximumIndex(0);
    // No event loop runs between this call and the comparison, so the pending change has to be
    // applied inside the setter.
    proxy.setDelayed(false);
    QCOMPARE(names(proxy), (QStringList{"a"}));
}

void TestSortFilterProxyModel::getAndCount()
{
    auto source = makeSource({{4, u"a"_qs}, {5, u"b"_qs}});
    SortFilterProxyModel proxy;
    QCOMPARE(proxy.count(), 0);
    // Without a source, asking for a row gives an empty map.
    QVERIFY(proxy.get(0).isEmpty());
    proxy.setSourceModel(source.get());
    QCOMPARE(proxy.count(), 2);
    QCOMPARE(proxy.get(1, u"page"_qs), QVariant(5));
    QCOMPARE(proxy.get(1).value(u"name"_qs), QVariant(u"b"_qs));
    // A row past the end, a negative row and an unknown role all give an invalid QVariant.
    QVERIFY(!proxy.get(2, u"page"_qs).isValid());
    QVERIFY(!proxy.get(-1, u"page"_qs).isValid());
    QVERIFY(!proxy.get(0, u"nope"_qs).isValid());
    QCOMPARE(proxy.mapToSource(1), 1);
    // A source row that has no place in the proxy maps to -1; the source has just two rows.
    QCOMPARE(proxy.mapFromSource(7), -1);
}

namespace {

// Two providers with voices under them: ("p1": "a", "b"), ("p2": "c").
std::unique_ptr<QStandardItemModel> makeTree()
{
    auto model = std::make_unique<QStandardItemModel>();
    model->setItemRoleNames({{kPageRole, "page"}, {kNameRole, "name"}});
    auto row = [](int page, const QString &name) {
        auto *item = new QStandardItem;
        item->setData(page, kPageRole);
        item->setData(name, kNameRole);
        return item;
    };
    // Parents have page 0 and children 1 or more, which lets treeFilters pick out one level by
    // page value.
    QStandardItem *p1 = row(0, u"p1"_qs);
    p1->appendRow(row(1, u"a"_qs));
    p1->appendRow(row(2, u"b"_qs));
    QStandardItem *p2 = row(0, u"p2"_qs);
    p2->appendRow(row(1, u"c"_qs));
    model->appendRow(p1);
    model->appendRow(p2);
    return model;
}

// The proxy's tree as "parent(child child) parent(...)".
QString treeText(const QAbstractItemModel &model)
{
    // Walks exactly two levels, so anything below a child would not appear. A parent without
    // children prints as "p1()", and a model without rows as an empty string.
    QStringList parts;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex parent = model.index(r, 0);
        QStringList children;
        for (int c = 0; c < model.rowCount(parent); ++c)
            children << model.index(c, 0, parent).data(kNameRole).toString();
        parts << parent.data(kNameRole).toString() + u'(' + children.join(u' ') + u')';
    }
    return parts.join(u' ');
}

} // namespace

// The voice picker's Local tab shows a tree of models and their voices
// through this proxy: parents and children, and every change under a parent,
// reach the view.
void TestSortFilterProxyModel::treePassesThrough()
{
    auto source = makeTree();
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());
    QCOMPARE(treeText(proxy), u"p1(a b) p2(c)"_qs);
    // The count covers top-level rows only: 2, not the 5 items of the whole tree.
    QCOMPARE(proxy.count(), 2);

    const QModelIndex p1 = proxy.index(0, 0);
    QVERIFY(proxy.hasChildren(p1));
    QCOMPARE(proxy.parent(proxy.index(1, 0, p1)), p1);
    QCOMPARE(proxy.index(1, 0, p1).data(kNameRole).toString(), u"b"_qs);
    QCOMPARE(proxy.roleNames().value(kNameRole), QByteArray("name"));

    // Children inserted, changed and removed under a parent.
    QSignalSpy inserted(&proxy, &QAbstractItemModel::rowsInserted);
    auto *d = new QStandardItem;
    d->setData(3, kPageRole);
    d->setData(u"d"_qs, kNameRole);
    source->item(1)->appendRow(d);
    QCOMPARE(treeText(proxy), u"p1(a b) p2(c d)"_qs);
    QCOMPARE(inserted.size(), 1);
    // The first argument of rowsInserted is the parent. It must be the proxy's own index for p2,
    // since a view can't use one that belongs to the source.
    QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), proxy.index(1, 0));

    QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
    source->item(0)->child(0)->setData(u"a2"_qs, kNameRole);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), proxy.index(0, 0, proxy.index(0, 0)));
    QCOMPARE(treeText(proxy), u"p1(a2 b) p2(c d)"_qs);

    source->item(0)->removeRows(0, 2);
    QCOMPARE(treeText(proxy), u"p1() p2(c d)"_qs);
    QVERIFY(!proxy.hasChildren(proxy.index(0, 0)));

    // A whole new tree (the controller refreshes the model with a reset).
    source->clear();
    QCOMPARE(proxy.rowCount(), 0);
    auto again = makeTree();
    proxy.setSourceModel(again.get());
    QCOMPARE(treeText(proxy), u"p1(a b) p2(c)"_qs);
}

void TestSortFilterProxyModel::treeFilters_data()
{
    QTest::addColumn<QVariant>("page");
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no filter") << QVariant() << QVariant() << u"p1(a b) p2(c)"_qs;
    // A role filter applies at every level: the parents need the value too.
    QTest::newRow("role 0 keeps parents only") << QVariant(0) << QVariant() << u"p1() p2()"_qs;
    // a and c do have page 1, but a hidden parent takes its children with it, so nothing is left.
    QTest::newRow("role 1 hides the parents") << QVariant(1) << QVariant() << u""_qs;
    // An index filter counts rows within each parent.
    QTest::newRow("index from 1") << QVariant() << QVariant(1) << u"p2()"_qs;
}

void TestSortFilterProxyModel::treeFilters()
{
    QFETCH(QVariant, page);
    QFETCH(QVariant, minimum);
    QFETCH(QString, expected);

    auto source = makeTree();
    SortFilterProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(source.get());
    // An invalid value in the table means that this filter is not set up at all.
    if (page.isValid()) {
        proxy.setFilterRoleName(u"page"_qs);
        proxy.setFilterValue(page);
    }
    if (minimum.isValid()) {
        auto *filter = new IndexFilter(&proxy);
        // Here the bound is set before the filter is added, the reverse of indexFilter, so both
        // orders are covered.
        filter->setMinimumIndex(minimum);
        proxy.addFilter(filter);
    }
    QCOMPARE(treeText(proxy), expected);
}

// Runs on a QCoreApplication, with no display needed, yet still provides the event loop that
// delayedRefilter waits on.
QTEST_GUILESS_MAIN(TestSortFilterProxyModel)
#include "tst_sortfilterproxymodel.moc"
