// The bookshelf's list model and the sync of the books on this computer, as
// the main window wires them: one search object of the Network module talking
// to the fake service on loopback, shared by the models and the sync, and the
// one DataStore on an encrypted test database served by its thread.

#include "fetchlessmodeltester.h"
#include "pagesnetworktest.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>

using StoreSql::settle;
using StoreSql::sql;

// Runs the QML types BookshelfModel and DownloadedBooksSync against a fake service and a real test
// database. A case fills the fake's "books" collection and the books table, makes its QML objects
// with makeModel() or makeSync(), waits on signals, then checks the requests logged, the rows
// shown and the tables left behind. A page from the service goes from the search object through
// the store to the model; a local page comes from the store alone. Answers on the shared search
// object and store are told apart by chain id, positive for the model checked here and negative
// for the sync. The function that needs a closed store has to run first, since nothing closes the
// database again before the end.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)

// JSON written as it reads; moc does not take raw string literals.
#define J(...) #__VA_ARGS__

namespace {

// Several SQL texts below write user_id = 1 instead of binding this constant, so its value cannot
// change without them.
const int User = 1;
const int OtherUser = 2;

// The id is padded to four digits, so book 7 is "Book 0007" and sorting by title gives the same
// order as sorting by id up to 9999.
QJsonObject serviceBook(int id)
{
    return {{"id", id},
            {"title", QStringLiteral("Book %1").arg(id, 4, 10, QLatin1Char('0'))},
            {"metadata_version", 2}};
}

// Both ends are included and the ids in `missing` are left out: serviceBooks(1, 250, {5, 120,
// 230}) gives 247 books, and serviceBooks(3, 3) just one.
QJsonArray serviceBooks(int from, int to, const QList<int> &missing = {})
{
    QJsonArray books;
    for (int id = from; id <= to; ++id)
        if (!missing.contains(id))
            books.append(serviceBook(id));
    return books;
}

// A value that is not an array gives an empty list, and an element that is not a number gives 0,
// so a malformed request shows up as a wrong size or id in the comparisons.
QList<int> intsOf(const QJsonValue &value)
{
    QList<int> out;
    for (const QJsonValue &v : value.toArray())
        out << v.toInt();
    return out;
}

} // namespace

// Sees each answer of the search object after the objects created before it
// (connections run in the order they were made), and records its chain id.
class AnswerWatcher : public QObject
{
    Q_OBJECT
public:
    // Make it after the model or sync under test: its slot then runs when theirs has already dealt
    // with the same answer.
    explicit AnswerWatcher(QObject *search, std::function<void()> action = {})
        : m_action(std::move(action))
    {
        // The signal is declared in QML and `search` is a plain QObject here, so it can only be
        // connected by its signature text. A signature that does not match is reported at run
        // time, not by the compiler.
        connect(search, SIGNAL(booksReady(QVariant, int, int, int, QVariant)), this,
                SLOT(booksReady(QVariant, int, int, int, QVariant)));
    }
    // Chain ids in the order the answers came, one entry for each answer, so the size is also the
    // number of answers.
    QList<qlonglong> chains;

public slots:
    void booksReady(const QVariant &, int, int, int, const QVariant &chain)
    {
        // The id is recorded before the action runs, so an action that starts another request or
        // looks at the list finds this answer already in it.
        chains << chain.toLongLong();
        if (m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

// Qt Test runs the private slots in the order they are declared, init() before each function and
// each of its data rows. A slot whose name ends in _data only supplies the rows for the function
// named before it.
class TestBookshelfModel : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetworkFixture> fx;
    // Null until initTestCase() has made it. Models, syncs and watchers are given this same
    // object, which is why an answer meant for one reaches the others too.
    QObject *search = nullptr;
    DataStore *store = DataStore::instance();

    // ---- the database

    // A path below the test database's folder ("books/..." is its books folder).
    static QString dataPath(const QString &relative) { return QDir(TestDatabase::folder()).filePath(relative); }

    // Gives the first column of the first row. With no row it gives -1 rather than 0, so a
    // statement that brought nothing back cannot pass where a count of 0 is expected.
    static int count(const QString &statement, const QVariantMap &binds = {})
    {
        const QList<QVariantList> rows = sql(statement, binds);
        return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
    }

    // A book of the user on this computer, downloaded when it has a path,
    // never found by a search.
    static void addBook(int remoteId, int userId, const QString &path)
    {
        // The insert names no synced_at, the column the sync cases read as "found by a search"
        // once it is above 0.
        PagesNetworkTest::addBook(remoteId, userId, serviceBook(remoteId), path);
    }

    // Both ends are included. The path is not empty, which makes the books count as downloaded,
    // though no file is written there; cases that check a file's removal create one themselves.
    static void addBooks(int from, int to, int userId)
    {
        for (int id = from; id <= to; ++id)
            addBook(id, userId, QStringLiteral("/nowhere/%1.epub").arg(id));
    }

    // Lists the user's rows whether or not they have a path. The order by remote id lets the
    // result be compared with a plain ascending list.
    static QList<int> booksOnThisComputer(int userId)
    {
        QList<int> ids;
        for (const QVariantList &row :
             sql("SELECT remote_id FROM books WHERE user_id = :u ORDER BY remote_id;", {{":u", userId}}))
            ids << row.value(0).toInt();
        return ids;
    }

    // ---- QML objects

    std::unique_ptr<QObject> make(const QByteArray &source, const QVariantMap &properties = {})
    {
        // The URL only names the source in error messages and as the base of relative imports; the
        // text itself comes from `source`. The result is null when the source has an error, so
        // callers check it first.
        return PagesNetworkTest::make(fx->engine(), source, QUrl(QStringLiteral("qrc:/bookshelf-tests/Probe.qml")),
                                      properties);
    }

    // The properties are there before creation completes, so the first request already uses them.
    // Spies made after this call still see the first page, because an answer from the service or
    // the store needs the event loop. The exception is a query with empty ids, which is answered
    // during creation.
    std::unique_ptr<QObject> makeModel(const QVariant &query, bool offline = false)
    {
        return make("import QtQml\nimport Pages\nBookshelfModel {}\n",
                    {{"booksSearch", QVariant::fromValue(search)}, {"query", query}, {"offline", offline}});
    }

    // A stand-in for the highlights and reviews syncs: it records the ids it
    // is asked to sync.
    std::unique_ptr<QObject> makeRecorder()
    {
        // The list is copied and assigned back because changing a var property in place gives no
        // change signal. Array.from makes a copy of the ids, so the record does not depend on what
        // the caller does with its own list afterwards.
        return make("import QtQml\nQtObject {\n"
                    "    property var calls: []\n"
                    "    function syncBooks(ids) { const c = calls.slice(); c.push(Array.from(ids)); calls = c }\n"
                    "}\n");
    }

    std::unique_ptr<QObject> makeSync(QObject *highlights, QObject *reviews)
    {
        QVariantMap properties{{"booksSearch", QVariant::fromValue(search)},
                               {"highlightsSync", QVariant::fromValue(highlights)}};
        // With null the property is left at its default, so the cases that pass null also show
        // that the sync runs without a reviews sync.
        if (reviews)
            properties.insert("reviewsSync", QVariant::fromValue(reviews));
        return make("import QtQml\nimport Pages\nDownloadedBooksSync {}\n", properties);
    }

    // One inner list for each syncBooks call, in call order: {{1, 2}} means one call with two ids,
    // not two calls.
    static QList<QList<int>> calls(QObject *recorder)
    {
        QList<QList<int>> out;
        for (const QJsonValue &call : toJson(recorder->property("calls")).toArray())
            out << intsOf(call);
        return out;
    }

    // Gives the JSON bodies of the book searches logged since the last clearRequests(), oldest
    // first. Other requests are passed over, so the size is the number of searches sent; one that
    // was tried again counts twice.
    QList<QJsonObject> searches() const
    {
        QList<QJsonObject> out;
        for (const FakeRequest &request : fx->fake().requests())
            if (request.method == "POST" && request.pathString() == QLatin1String("books/search"))
                out << request.json().toObject();
        return out;
    }

    // The map sorts its keys, so two texts that differ only in key order come out equal here. The
    // case about the query's text therefore builds its queries as JavaScript objects. Text that is
    // not valid JSON gives an empty map without an error.
    static QVariantMap jsonMap(const char *json)
    {
        return QJsonDocument::fromJson(json).object().toVariantMap();
    }

    // Reads the rows the way a view does, through the role found by its name. A model without that
    // name would give role 0, and so wrong ids instead of an error.
    static QList<int> remoteIds(QAbstractItemModel *model)
    {
        QList<int> ids;
        const int role = model->roleNames().key("remoteId");
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->data(model->index(row, 0), role).toInt();
        return ids;
    }

    // The ids the database gave the rows; a row that never passed through it would show as 0.
    static QList<int> localIds(QAbstractItemModel *model)
    {
        QList<int> ids;
        const int role = model->roleNames().key("localId");
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->data(model->index(row, 0), role).toInt();
        return ids;
    }

    // QVERIFY returns from the function it stands in, so this helper has to return void, and after
    // a failure here the caller still goes on with its own checks.
    void openStore()
    {
        if (store->ready())
            return;
        QVERIFY(TestDatabase::openAndWait());
    }

private slots:
    // Runs once. start() comes first because it switches to the test paths and prepares the
    // database key, which has to be done before the store is opened by any case.
    void initTestCase()
    {
        fx = PagesNetworkTest::start();
        search = fx->create("BooksSearch");
        QVERIFY2(search, qPrintable(fx->lastError()));
        fx->service()->setProperty("timeout", 5000);
    }

    // Clears what the case before may have left: delays and refusals on the fake, its request log,
    // so that searches() counts from zero, and its books.
    void init()
    {
        fx->fake().clearOverrides();
        fx->fake().clearRequests();
        fx->fake().setCollection("books", QJsonArray());
        // The first function watches the store open; every other one needs
        // it open, also when it runs alone.
        if (QByteArray(QTest::currentTestFunction()) != "localSearchWaitsForTheDatabase")
            QVERIFY(store->ready() || TestDatabase::openAndWait());
        // The store is still closed only before the first function, which sets the user itself.
        // Elsewhere the user is set back too, since one case switches to the other account.
        if (store->ready()) {
            store->settings()->setUserId(User);
            sql("DELETE FROM books;");
        }
    }

    void cleanupTestCase()
    {
        fx.reset();
        // The store outlives the application; its database closes while the
        // application is still there.
        TestDatabase::close();
    }

    // ---- the model (the store opens during the first case)

    void localSearchWaitsForTheDatabase()
    {
        // Holds only while this function is the first to run.
        QVERIFY(!store->ready());
        store->settings()->setUserId(User);
        // With offline set the page has to come from the store, so the request has nothing to go
        // to until the database opens.
        auto model = makeModel(jsonMap(J({"sort":"title-asc"})), true);
        QVERIFY(model);
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QSignalSpy errors(store, &DataStore::error);
        QSignalSpy toSync(store, &DataStore::booksToSyncReady);
        // The sync asked for before the database is open waits for it too.
        auto highlights = makeRecorder();
        auto sync = makeSync(highlights.get(), nullptr);
        QVERIFY(sync);
        QMetaObject::invokeMethod(sync.get(), "start");
        QVERIFY(sync->property("running").toBool());
        // The chain id is given out when the request is made, not when it is sent on, so it exists
        // while the request still waits.
        const qlonglong chain = model->property("requestChainId").toLongLong();
        QVERIFY(chain > 0);
        // Runs the event loop for a moment, so that a page or an error sent too early would have
        // arrived before the checks below.
        QTest::qWait(100);
        QCOMPARE(loaded.count(), 0);
        QVERIFY(model->property("isFetching").toBool());

        openStore();
        // The user was set while the database was closed, and opening it must not put another in
        // its place.
        QCOMPARE(store->settings()->userId(), User);
        // The page may already have come while openStore() ran the event loop. wait() then sees no
        // new signal and gives false, and the count decides.
        QVERIFY(loaded.wait(5000) || loaded.count() == 1);
        QCOMPARE(loaded.count(), 1);
        // The same id shows that the waiting request was carried out, not dropped and made anew.
        QCOMPARE(model->property("requestChainId").toLongLong(), chain);
        QVERIFY(!model->property("isFetching").toBool());
        // Nothing on this computer to sync: the empty answer ends the run
        // at once, without a search.
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 5000);
        // One question to the database for the one start(), and for the user set before it was
        // opened.
        QCOMPARE(toSync.count(), 1);
        QCOMPARE(toSync.first().at(0).toInt(), User);
        QCOMPARE(errors.count(), 0); // the store was never asked while closed
        QCOMPARE(searches().size(), 0);
        QVERIFY(calls(highlights.get()).isEmpty());
    }

    // Five books at three a page give a page of 3 and a page of 2. Book 2 is on this computer
    // beforehand, so the test can see its stored path joined to what the service answered.
    void servicePagesPassThroughTheDatabase()
    {
        fx->fake().setCollection("books", serviceBooks(1, 5));
        addBook(2, User, dataPath("books/2.epub"));
        auto model = makeModel(jsonMap(J({"per_page":3})));
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        FetchlessModelTester tester(list);
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(remoteIds(list), (QList<int>{1, 2, 3}));
        // Every book went through the database: stored for the user, with its
        // local id, and the downloaded one with its path.
        QCOMPARE(count("SELECT COUNT(*) FROM books WHERE user_id = 1;"), 3);
        for (int localId : localIds(list))
            QVERIFY(localId > 0);
        QCOMPARE(list->data(list->index(1, 0), list->roleNames().key("path")).toString(),
                 dataPath("books/2.epub"));
        // The service's total, not the number of rows: 5 while only 3 are loaded, which is what
        // makes canFetchMore() true below.
        QCOMPARE(model->property("totalBooks").toInt(), 5);

        QVERIFY(list->canFetchMore({}));
        list->fetchMore({});
        QVERIFY(loaded.wait(5000));
        QCOMPARE(remoteIds(list), (QList<int>{1, 2, 3, 4, 5}));
        QCOMPARE(searches().size(), 2);
        // The page number travels beside the query, so the second request repeats the query
        // unchanged.
        QCOMPARE(searches().at(1).value("page").toInt(), 2);
        QCOMPARE(searches().at(1).value("query").toObject(), QJsonObject({{"per_page", 3}}));
    }

    // Two ways to the same local search: being offline, or a bookshelf_id below zero, as a shelf
    // made here has, even while online.
    void localPagesWhileOfflineOrForALocalShelf_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QVariantMap>("query");
        QTest::newRow("offline") << true << jsonMap(J({"sort":"title-asc"}));
        QTest::newRow("shelf made here, online") << false << jsonMap(J({"bookshelf_id":-3,"sort":"title-asc"}));
    }

    void localPagesWhileOfflineOrForALocalShelf()
    {
        QFETCH(bool, offline);
        QFETCH(QVariantMap, query);
        // The service has matching books as well, so a request sent by mistake would be answered
        // and logged instead of going unnoticed.
        fx->fake().setCollection("books", serviceBooks(1, 9));
        addBook(7, User, dataPath("books/7.epub"));
        addBook(8, User, dataPath("books/8.epub"));
        addBook(9, OtherUser, dataPath("books/9.epub"));
        addBook(6, User, QString()); // not on this computer
        // A shelf made here has no books on the service's side: the local
        // answer of a shelf query is only checked for the service being left out.
        auto model = makeModel(query, offline);
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        FetchlessModelTester tester(list);
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(searches().size(), 0);
        // Of the four books laid out, 9 belongs to the other user and 6 has no path, which leaves
        // 7 and 8.
        if (offline)
            QCOMPARE(remoteIds(list), (QList<int>{7, 8}));
        QVERIFY(toJson(model->property("smartQueryErrors")).toArray().isEmpty());
    }

    // A view can call fetchMore() while the model is still being created. Creation is split in two
    // here so the call falls between the properties being set and completion, and the two causes
    // for loading must end in one request.
    void viewAskingDuringCreationLoadsOnce()
    {
        fx->fake().setCollection("books", serviceBooks(1, 3));
        QQmlComponent component(&fx->engine());
        component.setData("import QtQml\nimport Pages\nBookshelfModel {}\n",
                          QUrl(QStringLiteral("qrc:/bookshelf-tests/Early.qml")));
        // beginCreate() hands the object to the caller, so it goes into a unique_ptr at once and
        // is freed if a later check returns early.
        QObject *object = component.beginCreate(fx->engine().rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        std::unique_ptr<QObject> model(object);
        component.setInitialProperties(object, {{"booksSearch", QVariant::fromValue(search)},
                                                {"query", jsonMap(J({"per_page":10}))}});
        QSignalSpy loaded(object, SIGNAL(pageLoaded()));
        qobject_cast<QAbstractItemModel *>(object)->fetchMore({});
        component.completeCreate();
        QVERIFY(loaded.wait(5000));
        // A second request would come after the first page, so the service and then the store are
        // given time before counting.
        QTest::qWait(200);
        QVERIFY(settle());
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(searches().size(), 1);
        QCOMPARE(qobject_cast<QAbstractItemModel *>(object)->rowCount(), 3);
    }

    // An empty ids list can match nothing, so the model answers itself with an empty page. An ids
    // key that is present but empty must not be taken for a query without ids, which here would
    // bring three books.
    void emptyIdsAskNothing()
    {
        fx->fake().setCollection("books", serviceBooks(1, 3));
        auto model = makeModel(jsonMap(J({"ids":[]})));
        QVERIFY(model);
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        // Handed on at once, during creation: the page is already there.
        QCOMPARE(qobject_cast<QAbstractItemModel *>(model.get())->rowCount(), 0);
        QVERIFY(!model->property("isFetching").toBool());
        QCOMPARE(model->property("totalBooks").toInt(), 0);
        QVERIFY(settle());
        QTest::qWait(100);
        QCOMPARE(searches().size(), 0);

        // The same while offline: the database is not asked either.
        QSignalSpy found(store, &DataStore::localBooksFound);
        model->setProperty("offline", true);
        // Checked without waiting: the reload caused by the offline switch is answered inside the
        // property change. The count is 1, not 2, because the spy was made after the first page
        // had been handed on.
        QCOMPARE(loaded.count(), 1);
        QVERIFY(settle());
        QCOMPARE(found.count(), 0);
    }

    void reloadsOnlyOnANewQueryTextOrOffline()
    {
        fx->fake().setCollection("books", serviceBooks(1, 4));
        // The query stands in the QML source, so the first one is a JavaScript object whose keys
        // keep the order they are written in, sort before per_page.
        auto model = make("import QtQml\nimport Pages\nBookshelfModel {\n"
                          "    query: ({ sort: \"title-asc\", per_page: 10 })\n}\n",
                          {{"booksSearch", QVariant::fromValue(search)}});
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(searches().size(), 1);

        // The wait covers a request to the service and its answer, settle() the store's thread; a
        // reload that should not happen would show in the counts afterwards.
        const auto settleAll = [&] {
            QTest::qWait(150);
            return settle();
        };
        // Passing nullptr sets the query to JavaScript null.
        const auto setQuery = [&](const char *json) {
            // Set as QML sets it: a fresh JavaScript object each time.
            QJSValue value = json ? fx->engine().evaluate(QStringLiteral("(%1)").arg(QLatin1String(json)))
                                  : QJSValue(QJSValue::NullValue);
            model->setProperty("query", QVariant::fromValue(value));
        };

        // A new object with the same text as the current query: no reload, still one search.
        setQuery(J({"sort":"title-asc","per_page":10}));
        QVERIFY(settleAll());
        QCOMPARE(searches().size(), 1);
        QCOMPARE(list->rowCount(), 4);

        // The same keys and values in another order make another text, and that counts as a new
        // query.
        setQuery(J({"per_page":10,"sort":"title-asc"}));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(searches().size(), 2);

        // Null asks for nothing and leaves the four rows in place. Switching offline on and off
        // has no effect either while there is no query.
        setQuery(nullptr);
        QVERIFY(settleAll());
        QCOMPARE(searches().size(), 2);
        QCOMPARE(list->rowCount(), 4);
        model->setProperty("offline", true);
        model->setProperty("offline", false);
        QVERIFY(settleAll());
        QCOMPARE(searches().size(), 2);
        QCOMPARE(list->rowCount(), 4);

        // The text is the one used before null, yet it loads again: null replaced it as the
        // current query, so this is a change.
        setQuery(J({"per_page":10,"sort":"title-asc"}));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(searches().size(), 3);

        QSignalSpy found(store, &DataStore::localBooksFound);
        // Offline changes the source of the page, so the unchanged query is asked again, this time
        // of the store: one local search and no new request.
        model->setProperty("offline", true);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(found.count(), 1);
        QCOMPARE(searches().size(), 3);
        model->setProperty("offline", false);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(searches().size(), 4);
        // The five pages are the first one, the reordered query, the query after null, the switch
        // to offline and the switch back.
        QCOMPARE(loaded.count(), 5);
    }

    // A refused query is an answer, not a failure: the service's errors are handed on as they
    // came, the page is empty and pageLoaded() is emitted, while loadFailed() is not.
    void refusalGivesErrorsAndAnEmptyPage()
    {
        const QJsonArray errors{QJsonObject{{"code", "unexpected_token"}, {"message", "Unexpected )"}, {"start", 3}, {"end", 4}}};
        fx->fake().setCollection("books", serviceBooks(1, 3));
        fx->fake().refuse("POST", "books/search", 422, "invalid_smart_query", "The smart query can't be read", errors);
        auto model = makeModel(jsonMap(J({"smart_query":"a (("})));
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QSignalSpy failed(model.get(), SIGNAL(loadFailed()));
        QVERIFY(loaded.wait(5000));
        QCOMPARE(toJson(model->property("smartQueryErrors")), QJsonValue(errors));
        QCOMPARE(list->rowCount(), 0);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!model->property("isFetching").toBool());

        // The next page request empties them before asking again.
        fx->fake().clearOverrides();
        // The late answer cannot have come by the check two lines down, so it is the request
        // itself that emptied the errors.
        fx->fake().delay("POST", "books/search", 300);
        QMetaObject::invokeMethod(model.get(), "resetAndRequestBooks");
        QVERIFY(toJson(model->property("smartQueryErrors")).toArray().isEmpty());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(list->rowCount(), 3);
    }

    void unreadableLocalSmartQuery_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QVariantMap>("query");
        QTest::newRow("offline") << true << jsonMap(J({"smart_query":"title = ((("}));
        QTest::newRow("shelf made here, online") << false
                                                 << jsonMap(J({"bookshelf_id":-3,"smart_query":"title = ((("}));
    }

    // Here the store has to read the smart query, and its errors arrive in the same property as
    // the service's, each with the position where it starts. The book laid out must not appear: an
    // unreadable query gives no rows, not unfiltered ones.
    void unreadableLocalSmartQuery()
    {
        QFETCH(bool, offline);
        QFETCH(QVariantMap, query);
        addBook(7, User, dataPath("books/7.epub"));
        auto model = makeModel(query, offline);
        QVERIFY(model);
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QVERIFY(loaded.wait(5000));
        const QJsonArray errors = toJson(model->property("smartQueryErrors")).toArray();
        QVERIFY(!errors.isEmpty());
        QVERIFY(errors.first().toObject().contains("start"));
        QCOMPARE(qobject_cast<QAbstractItemModel *>(model.get())->rowCount(), 0);
        QCOMPARE(searches().size(), 0);
    }

    // When the second page fails, the first one stays on show: rows 1 and 2 remain, isFetching
    // ends, and loadFailed() takes the place of pageLoaded().
    void failureKeepsTheRows()
    {
        fx->fake().setCollection("books", serviceBooks(1, 4));
        auto model = makeModel(jsonMap(J({"per_page":2})));
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QSignalSpy failed(model.get(), SIGNAL(loadFailed()));
        QVERIFY(loaded.wait(5000));
        fx->fake().fail("POST", "books/search");
        list->fetchMore({});
        QVERIFY(failed.wait(5000));
        QVERIFY(model->property("failed").toBool());
        QVERIFY(!model->property("isFetching").toBool());
        QCOMPARE(remoteIds(list), (QList<int>{1, 2}));
        QCOMPARE(loaded.count(), 1);
    }

    // Both objects that answer are shared, so an answer reaches models that did not ask. The rows,
    // errors and signal counts of the first model have to stay as they were after its own page.
    void answersOfOtherChainsAreIgnored()
    {
        fx->fake().setCollection("books", serviceBooks(1, 3));
        auto model = makeModel(jsonMap(J({"per_page":10})));
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QSignalSpy failed(model.get(), SIGNAL(loadFailed()));
        QVERIFY(loaded.wait(5000));
        const qlonglong chain = model->property("requestChainId").toLongLong();

        // Another model on the same search object and store.
        auto other = makeModel(jsonMap(J({"per_page":1})));
        QVERIFY(other);
        QSignalSpy otherLoaded(other.get(), SIGNAL(pageLoaded()));
        QVERIFY(otherLoaded.wait(5000));
        QVERIFY(other->property("requestChainId").toLongLong() != chain);

        // The sync's searches carry negative ids, through the service and the store.
        fx->invoke(search, "requestPage", {1, -1, QJsonObject{{"ids", QJsonArray{1, 2}}}});
        // The third search, after one from each model. It carries chain id -1, and so do the two
        // store calls that follow.
        QTRY_COMPARE(searches().size(), 3);
        store->storeBooksFromSearch(serviceBooks(1, 2), User, -1);
        store->searchLocalBooks(User, {}, 1, -1);
        QVERIFY(settle());
        // Answers of any other chain, as they might come.
        const qlonglong foreign = chain - 7;
        // The signals are raised by hand, one of each kind from the search object and then the
        // store. Book 3 alone, a total of 1 or the error "x" would change what is checked below if
        // any of them were taken in.
        QMetaObject::invokeMethod(search, "booksReady", Q_ARG(QVariant, QVariant(serviceBooks(3, 3).toVariantList())),
                                  Q_ARG(int, 1), Q_ARG(int, 10), Q_ARG(int, 1), Q_ARG(QVariant, QVariant(foreign)));
        QMetaObject::invokeMethod(search, "booksRefused", Q_ARG(QVariant, QVariant(foreign)),
                                  Q_ARG(QVariant, QVariant(QVariantList{QVariantMap{{"code", "x"}}})));
        QMetaObject::invokeMethod(search, "booksError", Q_ARG(QVariant, QVariant(foreign)));
        emit store->booksFromSearchReady(serviceBooks(3, 3), foreign);
        emit store->localBooksFound(serviceBooks(3, 3), 1, 10, 1, foreign);
        QVERIFY(settle());
        QTest::qWait(150);

        QCOMPARE(loaded.count(), 1);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!model->property("failed").toBool());
        QVERIFY(toJson(model->property("smartQueryErrors")).toArray().isEmpty());
        QCOMPARE(remoteIds(list), (QList<int>{1, 2, 3}));
        QCOMPARE(otherLoaded.count(), 1);
    }

    void pageOvertakenByAReloadEmitsNothing_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::newRow("new query") << false;
        QTest::newRow("refresh") << true;
    }

    // A page is open to being overtaken twice: on its way from the service and on its way through
    // the database. The reload here falls into the second stretch, after the model has passed the
    // page to the store.
    void pageOvertakenByAReloadEmitsNothing()
    {
        QFETCH(bool, refresh);
        fx->fake().setCollection("books", serviceBooks(1, 3));
        // Without a query nothing is asked during creation, so the watcher can be in place before
        // the first request goes out.
        auto model = makeModel(QVariant());
        QVERIFY(model);
        auto *list = qobject_cast<QAbstractItemModel *>(model.get());
        QSignalSpy loaded(model.get(), SIGNAL(pageLoaded()));
        QSignalSpy stored(store, &DataStore::booksFromSearchReady);
        // As the service's page arrives, and before the database gives it
        // back, the query changes; the new query's page comes late.
        bool reloaded = false;
        AnswerWatcher watcher(search, [&] {
            // The reload brings an answer of its own, which calls this action again; without the
            // flag it would reload once more each time.
            if (reloaded)
                return;
            reloaded = true;
            // Only the second answer is delayed, as the first is already here. That leaves 400 ms
            // in which the old page comes back from the database and can be seen to have no
            // effect.
            fx->fake().delay("POST", "books/search", 400);
            if (refresh)
                QMetaObject::invokeMethod(model.get(), "refreshBooks");
            else
                model->setProperty("query", jsonMap(J({"per_page":2})));
        });
        model->setProperty("query", jsonMap(J({"per_page":10})));
        QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 1, 5000);
        QVERIFY(reloaded);
        QVERIFY(settle());
        // The store has given the old page back by now, and the model neither shows it nor counts
        // itself done: it still waits for the new one.
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(model->property("isFetching").toBool());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(loaded.count(), 1);
        // A refresh repeats the query with 10 a page and gets the three books; the new query has 2
        // a page and gets two.
        QCOMPARE(remoteIds(list), refresh ? (QList<int>{1, 2, 3}) : (QList<int>{1, 2}));
    }

    // ---- the sync of the books on this computer

    void syncSearchesOneGroupAfterAnother()
    {
        // With 250 books searched 100 at a time, the groups have 100, 100 and 50 ids. The three
        // the service no longer has must leave the database.
        const QList<int> gone{5, 120, 230};
        addBooks(1, 250, User);
        // The same remote ids under the other account, to show that removals stay with the user
        // the sync runs for.
        addBooks(1, 3, OtherUser);
        // A book file the program downloaded for this account lies in its folder.
        QVERIFY(QDir().mkpath(dataPath(QStringLiteral("books/%1").arg(User))));
        QFile file(dataPath(QStringLiteral("books/%1/5.epub").arg(User)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("epub");
        file.close();
        sql("UPDATE books SET path = :p WHERE remote_id = 5 AND user_id = 1;", {{":p", file.fileName()}});
        fx->fake().setCollection("books", serviceBooks(1, 250, gone));

        auto highlights = makeRecorder();
        auto reviews = makeRecorder();
        auto sync = makeSync(highlights.get(), reviews.get());
        QVERIFY(sync);
        QList<int> requestsAtAnswer;
        // Notes how many searches had been sent when each answer came. One after another gives 1,
        // 2, 3; three sent together would give 3, 3, 3.
        AnswerWatcher watcher(search, [&] { requestsAtAnswer << int(searches().size()); });

        QMetaObject::invokeMethod(sync.get(), "start");
        QVERIFY(sync->property("running").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 15000);
        QVERIFY(settle());
        const QList<qlonglong> chains = watcher.chains;

        const QList<QJsonObject> asked = searches();
        QCOMPARE(asked.size(), 3);
        QCOMPARE(intsOf(asked.at(0).value("query").toObject().value("ids")).size(), 100);
        QCOMPARE(intsOf(asked.at(1).value("query").toObject().value("ids")).size(), 100);
        QCOMPARE(intsOf(asked.at(2).value("query").toObject().value("ids")).size(), 50);
        QCOMPARE(asked.at(0).value("query").toObject().value("per_page").toInt(), 100);
        QCOMPARE(asked.at(0).value("page").toInt(), 1);
        QSet<int> all;
        for (const QJsonObject &a : asked)
            for (int id : intsOf(a.value("query").toObject().value("ids")))
                all.insert(id);
        // The groups add up to 250 ids and the set has 250 as well, so no book was left out or
        // asked for twice.
        QCOMPARE(all.size(), 250);
        // Each search is asked for after the answer to the one before.
        QCOMPARE(requestsAtAnswer, (QList<int>{1, 2, 3}));
        QCOMPARE(chains.size(), 3);
        // The ids count down from a negative start, one for each group, so they never meet the
        // positive ids of a model: after -1 would come -2 and -3.
        QVERIFY(chains.at(0) < 0);
        QCOMPARE(chains.at(1), chains.at(0) - 1);
        QCOMPARE(chains.at(2), chains.at(0) - 2);

        // Found: stored (found now); not found: gone from this computer with its file.
        QList<int> expected;
        for (int id = 1; id <= 250; ++id)
            if (!gone.contains(id))
                expected << id;
        QCOMPARE(booksOnThisComputer(User), expected);
        QCOMPARE(booksOnThisComputer(OtherUser), (QList<int>{1, 2, 3}));
        QVERIFY(!QFile::exists(file.fileName()));
        QCOMPARE(count("SELECT COUNT(*) FROM books WHERE user_id = 1 AND IFNULL(synced_at, 0) > 0;"), 247);
        const QList<QList<int>> highlightCalls = calls(highlights.get());
        QCOMPARE(highlightCalls.size(), 3);
        // 250 books less the 3 missing ones: only those found are passed on, in one call for each
        // group.
        QCOMPARE(highlightCalls.at(0).size() + highlightCalls.at(1).size() + highlightCalls.at(2).size(), 247);
        for (const QList<int> &call : highlightCalls)
            for (int id : gone)
                QVERIFY(!call.contains(id));
        QCOMPARE(calls(reviews.get()), highlightCalls);

        // Found less than a day ago: a new run searches nothing.
        fx->fake().clearRequests();
        QMetaObject::invokeMethod(sync.get(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 5000);
        QCOMPARE(searches().size(), 0);
    }

    // Two items against a total of 3 make the answer incomplete, so book 3 being absent does not
    // prove the service lacks it. It stays, but is not marked as found, while 1 and 2 are marked
    // and passed on.
    void partialAnswerRemovesNothing()
    {
        addBooks(1, 3, User);
        // The service answers two of the three books it found.
        fx->fake().on("POST", "books/search", [](const FakeRequest &) {
            return FakeResponse::json(QJsonObject{{"items", serviceBooks(1, 2)}, {"page", 1}, {"per_page", 2}, {"total", 3}});
        });
        auto highlights = makeRecorder();
        auto sync = makeSync(highlights.get(), nullptr);
        QVERIFY(sync);
        QMetaObject::invokeMethod(sync.get(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 5000);
        QVERIFY(settle());
        QCOMPARE(booksOnThisComputer(User), (QList<int>{1, 2, 3}));
        QCOMPARE(count("SELECT COUNT(*) FROM books WHERE user_id = 1 AND IFNULL(synced_at, 0) > 0;"), 2);
        QCOMPARE(calls(highlights.get()), (QList<QList<int>>{{1, 2}}));
    }

    // A complete answer that leaves a book out (an empty one, from a broken
    // service) never takes what the user made here and the service never
    // received: the book stays with it, file and all, until it has been
    // sent; then a later such answer forgets the book as any other.
    void unsentNotesKeepABookTheAnswerLeftOut_data()
    {
        // The SQL in these three columns is run with the book's local id bound to :l. Rows that
        // expect the book to go leave `sent` and `left` empty, as the test returns before using
        // them.
        QTest::addColumn<QString>("unsent"); // gives the book (:l) its unsent data
        QTest::addColumn<QString>("sent");   // leaves it as a send would
        QTest::addColumn<QString>("left");   // counts that data
        QTest::addColumn<bool>("kept");
        QTest::newRow("new highlight with a note")
            << J(INSERT INTO highlights (remote_id, timestamp, added_at, sync_status, local_book_id, metadata)
                 VALUES (NULL, 1, 1, 1, :l, '{"text":"Call me","note":"Mine"}');)
            << J(UPDATE highlights SET remote_id = 900, sync_status = 0 WHERE local_book_id = :l;)
            << J(SELECT COUNT(*) FROM highlights WHERE local_book_id = :l AND metadata LIKE '%Mine%';) << true;
        // The highlight has a remote id and sync_status 0, like one already sent; only
        // local_changes in its metadata tells of the unsent edit. Looking at the status alone
        // would lose it.
        QTest::newRow("edited note")
            << J(INSERT INTO highlights (remote_id, timestamp, added_at, sync_status, local_book_id, metadata)
                 VALUES (901, 1, 1, 0, :l, '{"note":"New","local_changes":{"fields":{"note":"New"}}}');)
            << J(UPDATE highlights SET metadata = '{"note":"New"}' WHERE local_book_id = :l;)
            << J(SELECT COUNT(*) FROM highlights WHERE local_book_id = :l AND metadata LIKE '%New%';) << true;
        QTest::newRow("reading position")
            << J(INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES (:l, 1, 1, '{}');)
            << J(UPDATE reading_positions SET sync_status = 0 WHERE local_id = :l;)
            << J(SELECT COUNT(*) FROM reading_positions WHERE local_id = :l;) << true;
        QTest::newRow("review")
            << J(INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata)
                 VALUES (:l, NULL, 1, 1, '{"text":"Good"}');)
            << J(UPDATE reviews SET remote_id = 902, sync_status = 0 WHERE local_id = :l;)
            << J(SELECT COUNT(*) FROM reviews WHERE local_id = :l;) << true;
        // Bookmarks are one JSON list for each book, so the unsent one is known by "pending"
        // inside the list. Sending it puts an id in place of that mark.
        QTest::newRow("bookmark to be made")
            << J(INSERT INTO bookmarks (user_id, local_book_id, bookmarks)
                 VALUES (1, :l, '[{"key":"k1","pending":"create","page_position_in_book":0.5}]');)
            << J(UPDATE bookmarks SET bookmarks = '[{"id":903,"key":"k1","page_position_in_book":0.5}]'
                 WHERE local_book_id = :l;)
            << J(SELECT COUNT(*) FROM bookmarks WHERE local_book_id = :l;) << true;
        // A deletion still to be sent loses nothing of the user's.
        QTest::newRow("highlight deleted here")
            << J(INSERT INTO highlights (remote_id, timestamp, added_at, sync_status, local_book_id, metadata)
                 VALUES (904, 1, 1, 2, :l, '{"note":"Gone"}');)
            << QString() << QString() << false;
        // The counterpart to the edited note: the same status, but no local_changes, so nothing
        // holds the book back.
        QTest::newRow("nothing unsent")
            << J(INSERT INTO highlights (remote_id, timestamp, added_at, sync_status, local_book_id, metadata)
                 VALUES (905, 1, 1, 0, :l, '{"note":"Sent"}');)
            << QString() << QString() << false;
    }

    // Runs the sync once with the unsent data in place and, where that kept the book, once more
    // after it counts as sent. Both times the answer is empty with nothing more to come, so it
    // counts as complete.
    void unsentNotesKeepABookTheAnswerLeftOut()
    {
        QFETCH(QString, unsent);
        QFETCH(QString, sent);
        QFETCH(QString, left);
        QFETCH(bool, kept);
        QVERIFY(QDir().mkpath(dataPath(QStringLiteral("books/%1").arg(User))));
        QFile file(dataPath(QStringLiteral("books/%1/41.epub").arg(User)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("epub");
        file.close();
        const int localId = PagesNetworkTest::addBook(41, User, serviceBook(41), file.fileName());
        QVERIFY(localId > 0);
        sql(unsent, {{":l", localId}});
        // The service answers completely, and without the book.
        fx->fake().setCollection("books", QJsonArray());

        auto highlights = makeRecorder();
        auto sync = makeSync(highlights.get(), nullptr);
        QVERIFY(sync);
        // The checks inside return from the lambda only; the comparisons after each call are what
        // show how the run ended.
        const auto runSync = [&] {
            QMetaObject::invokeMethod(sync.get(), "start");
            QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 5000);
            QVERIFY(settle());
        };
        runSync();
        QCOMPARE(searches().size(), 1);
        // With nothing to protect, the first run takes the book, its file and its highlights
        // together.
        if (!kept) {
            QCOMPARE(booksOnThisComputer(User), QList<int>());
            QVERIFY(!QFile::exists(file.fileName()));
            QCOMPARE(count("SELECT COUNT(*) FROM highlights WHERE local_book_id = :l;", {{":l", localId}}), 0);
            return;
        }
        QCOMPARE(booksOnThisComputer(User), QList<int>{41});
        // The row is the same one, with its local id and path, not a fresh one made without the
        // download.
        QCOMPARE(count("SELECT COUNT(*) FROM books WHERE local_id = :l AND path = :p;",
                       {{":l", localId}, {":p", file.fileName()}}),
                 1);
        QVERIFY(QFile::exists(file.fileName()));
        QCOMPARE(count(left, {{":l", localId}}), 1);

        // Sent since: the next such answer forgets the book.
        sql(sent, {{":l", localId}});
        runSync();
        // The log was not cleared, so this is one search for each run. The kept book was not
        // marked as found, or the second run would have passed it over as searched lately.
        QCOMPARE(searches().size(), 2);
        QCOMPARE(booksOnThisComputer(User), QList<int>());
        QVERIFY(!QFile::exists(file.fileName()));
        QCOMPARE(count(left, {{":l", localId}}), 0);
    }

    void failureOrRefusalEndsTheRun_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("failure") << false;
        QTest::newRow("refusal") << true;
    }

    // 150 books make two groups of 100 and 50. The first is answered and the second fails or is
    // refused; what the first brought must stay, and the rest must be left for the next run.
    void failureOrRefusalEndsTheRun()
    {
        QFETCH(bool, refuse);
        addBooks(1, 150, User);
        fx->fake().setCollection("books", serviceBooks(1, 150, {7, 140}));
        int asked = 0;
        // The handler holds a reference to `asked`, so it must not be called after this function
        // has returned; clearOverrides() further down takes it away.
        fx->fake().on("POST", "books/search", [&asked, refuse, this](const FakeRequest &request) {
            if (++asked == 1) {
                const QJsonObject query = request.json().toObject().value("query").toObject();
                QJsonArray items;
                for (const QJsonValue &id : query.value("ids").toArray())
                    if (id.toInt() != 7 && id.toInt() != 140)
                        items.append(serviceBook(id.toInt()));
                // The total equals the number of items, so the answer is complete and the books it
                // leaves out may be removed.
                return FakeResponse::json(QJsonObject{{"items", items}, {"page", 1}, {"per_page", 100}, {"total", items.size()}});
            }
            if (refuse)
                return FakeResponse::error(422, "invalid_smart_query", "no", QJsonArray());
            FakeResponse dropped;
            dropped.drop = true;
            return dropped;
        });
        auto highlights = makeRecorder();
        auto sync = makeSync(highlights.get(), nullptr);
        QVERIFY(sync);
        QMetaObject::invokeMethod(sync.get(), "start");
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 10000);
        QVERIFY(settle());
        QVERIFY(asked >= 2); // a dropped connection may be tried once more
        QCOMPARE(calls(highlights.get()).size(), 1);
        const QList<int> firstGroup = calls(highlights.get()).first();
        const QList<int> firstAsked = intsOf(searches().first().value("query").toObject().value("ids"));
        QCOMPARE(firstAsked.size(), 100);
        // Which ids share a group is not assumed. With ids in ascending order 7 would be in the
        // first and 140 in the second, giving 1: 99 books passed on and marked, 149 left in the
        // database.
        const int goneFirst = int(firstAsked.contains(7)) + int(firstAsked.contains(140));
        // The first group's answer stays: its missing books left, the rest is kept.
        QCOMPARE(firstGroup.size(), 100 - goneFirst);
        QCOMPARE(booksOnThisComputer(User).size(), 150 - goneFirst);
        QCOMPARE(count("SELECT COUNT(*) FROM books WHERE user_id = 1 AND IFNULL(synced_at, 0) > 0;"), 100 - goneFirst);

        // The next start asks the database anew and searches what is left.
        fx->fake().clearOverrides();
        QMetaObject::invokeMethod(sync.get(), "start");
        QVERIFY(sync->property("running").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 10000);
        QVERIFY(settle());
        // The override is gone, so the second run gets the collection without 7 and 140. Whichever
        // of them was still here goes now: 150 less 2.
        QCOMPARE(booksOnThisComputer(User).size(), 148);
    }

    // The delay holds the answer back while the account changes. Book 3 is missing from that
    // complete answer, so a sync that still acted on it would remove the book from one account or
    // the other.
    void userChangeStopsTheRun()
    {
        addBooks(1, 3, User);
        addBooks(1, 3, OtherUser);
        fx->fake().setCollection("books", serviceBooks(1, 2));
        fx->fake().delay("POST", "books/search", 400);
        auto highlights = makeRecorder();
        auto sync = makeSync(highlights.get(), nullptr);
        QVERIFY(sync);
        QSignalSpy stored(store, &DataStore::booksFromSearchReady);
        QSignalSpy answered(search, SIGNAL(booksReady(QVariant, int, int, int, QVariant)));
        QMetaObject::invokeMethod(sync.get(), "start");
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 1, 5000);
        store->settings()->setUserId(OtherUser);
        // Checked with no event loop in between: the change of user stops the run at once, not
        // when the answer comes.
        QVERIFY(!sync->property("running").toBool());
        // The request is not taken back. Its answer still arrives at the search object, and the
        // sync has to let it pass without handing it to the store.
        QVERIFY(answered.wait(5000));
        QVERIFY(settle());
        QCOMPARE(stored.count(), 0);
        QCOMPARE(booksOnThisComputer(OtherUser), (QList<int>{1, 2, 3}));
        QCOMPARE(booksOnThisComputer(User), (QList<int>{1, 2, 3}));
        QCOMPARE(count("SELECT COUNT(*) FROM books WHERE IFNULL(synced_at, 0) > 0;"), 0);
        QVERIFY(calls(highlights.get()).isEmpty());
        store->settings()->setUserId(User);
    }

    // A run has two waits, first for the database's list of books and then for the service. A
    // start() in either must be ignored, or the books would be listed, searched and passed on
    // twice.
    void startWhileRunningDoesNothing()
    {
        addBooks(1, 3, User);
        fx->fake().setCollection("books", serviceBooks(1, 3));
        fx->fake().delay("POST", "books/search", 300);
        auto highlights = makeRecorder();
        auto sync = makeSync(highlights.get(), nullptr);
        QVERIFY(sync);
        QSignalSpy toSync(store, &DataStore::booksToSyncReady);
        QMetaObject::invokeMethod(sync.get(), "start");
        QMetaObject::invokeMethod(sync.get(), "start"); // while it waits for the database
        QVERIFY(toSync.wait(5000));
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 1, 5000);
        // The 300 ms delay keeps the search unanswered here, so the run is still going.
        QMetaObject::invokeMethod(sync.get(), "start"); // while it searches
        QTRY_VERIFY_WITH_TIMEOUT(!sync->property("running").toBool(), 5000);
        QVERIFY(settle());
        QCOMPARE(toSync.count(), 1);
        QCOMPARE(searches().size(), 1);
        QCOMPARE(calls(highlights.get()).size(), 1);
    }

};

// Makes the application before the test object. The moc output is included below because classes
// with Q_OBJECT are declared in this .cpp itself, and linking would fail without their generated
// code.
QTEST_MAIN(TestBookshelfModel)
#include "tst_bookshelfmodel.moc"
