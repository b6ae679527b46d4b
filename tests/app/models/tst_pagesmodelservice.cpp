/*
 * Checks paging, in-place refresh and recovery from a failed request, with init() building a new
 * fixture, model and tester for each test. A test calls load(), loadMore() or refresh() and then
 * waits with the QTRY macros, because answers arrive through the event loop. The expected counts
 * follow from 45 libraries shown in pages of 20.
 */
#include "models/lendinglibrariesmodel.h"

#include "fetchlessmodeltester.h"
#include "networktestsupport.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// The libraries list as its page wires it: the model's requests go to the
// service's search object, whose answers (carrying the request id) come
// back to the model. The service is the in-memory fake on loopback.
namespace {

// The requests target is a binding on libraries.model, so the object can be created before it has
// a model and is hooked up once init() sets the property.
const QString Wiring = QStringLiteral(R"(
    id: libraries
    property QtObject model
    property Connections answers: Connections {
        target: libraries
        function onFound(requestId, items, page, perPage, total) { libraries.model.addPage(items, page, perPage, total, requestId) }
        function onSearchFailed(requestId, offline) { libraries.model.pageFailed(requestId, offline) }
    }
    property Connections requests: Connections {
        target: libraries.model
        function onPageRequested(page, requestId, query) { libraries.search(requestId, page, query) }
    }
)");

// Ids run from 1 to count, so id n sits at index n - 1; even ids are joined.
QJsonArray libraries(int count)
{
    QJsonArray out;
    for (int id = 1; id <= count; ++id)
        out.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Library %1").arg(id)}, {"joined", id % 2 == 0}});
    return out;
}

} // namespace

class TestPagesModelService : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        fx = std::make_unique<NetworkFixture>();
        model = std::make_unique<LendingLibrariesModel>();
        tester = std::make_unique<FetchlessModelTester>(model.get());
        search = fx->create("LendingLibraries", Wiring);
        QVERIFY2(search, qPrintable(fx->lastError()));
        // This must come before the first load(), or the page request would reach nobody.
        search->setProperty("model", QVariant::fromValue<QObject *>(model.get()));
        fx->fake().setCollection("lending/libraries", libraries(45));
    }

    void cleanup()
    {
        // The tester and the wiring both refer to the model, so the model goes last.
        tester.reset();
        fx.reset();
        model.reset();
    }

    void pagesThenRefreshInPlace()
    {
        model->load({});
        QTRY_VERIFY(model->loaded());
        QCOMPARE(model->count(), 20);
        QCOMPARE(model->total(), 45);
        QVERIFY(model->hasMore());
        model->fetchMore({});
        QTRY_COMPARE(model->count(), 40);
        QVERIFY(!model->isFetching());

        // The service loses library 3 and gains 46; one refresh covers both
        // pages shown.
        QJsonArray changed = libraries(46);
        // Index 2 is id 3. Of the 46 entries 45 remain, so the total stays the same although the
        // rows shift.
        changed.removeAt(2);
        fx->fake().setCollection("lending/libraries", changed);
        QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
        // Follows id 10, which moves from row 9 to row 8 once id 3 is gone; a model reset would
        // lose it.
        QPersistentModelIndex tenth(model->index(9));
        model->refresh();
        QTRY_VERIFY(!model->isFetching());
        QCOMPARE(resets.count(), 0);
        // The two pages now hold ids 1, 2 and 4 to 41, hence still 40 rows, with id 4 at row 2.
        QCOMPARE(model->count(), 40);
        QCOMPARE(model->data(model->index(2), LendingLibrariesModel::IdRole).toInt(), 4);
        QCOMPARE(tenth.row(), 8);
        QCOMPARE(model->total(), 45);
        // The last page brings the remaining five rows, 40 + 5 = 45.
        model->loadMore();
        QTRY_COMPARE(model->count(), 45);
        QVERIFY(!model->hasMore());
    }

    void failureKeepsRows()
    {
        model->load({});
        QTRY_VERIFY(model->loaded());
        // A 500 is still an answer from the server, so the model must report failed() without
        // offline().
        fx->fake().refuse("POST", "lending/libraries/search", 500);
        model->loadMore();
        QTRY_VERIFY(model->failed());
        QVERIFY(!model->offline());
        QCOMPARE(model->count(), 20);
        fx->fake().clearOverrides();
        // Going from 20 to 40 rows shows that the failed page is asked for again and that success
        // clears the failure.
        model->loadMore();
        QTRY_COMPARE(model->count(), 40);
        QVERIFY(!model->failed());
    }

private:
    std::unique_ptr<NetworkFixture> fx;
    std::unique_ptr<LendingLibrariesModel> model;
    std::unique_ptr<FetchlessModelTester> tester;
    QObject *search = nullptr;
};

QTEST_MAIN(TestPagesModelService)
#include "tst_pagesmodelservice.moc"
