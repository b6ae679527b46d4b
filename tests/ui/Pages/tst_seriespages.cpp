// The groups of a grouped smart query, the series page and the book choice,
// as the bookshelf wires them: the real search object talking to the fake
// service on loopback, the real series and edit queues, and the one DataStore
// on an encrypted test database served by its thread.

#include "pagesnetworktest.h"
#include "restservice.h"
#include "titlecollator.h"

#include <QtQml/QQmlProperty>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

using PagesNetworkTest::bookMetadata;
using PagesNetworkTest::call;
using StoreSql::settle;
using StoreSql::sql;

// A QML module linked statically is only pulled into the program when something refers to its
// plugin. These two lines make that reference; without them "import Pages" in the QML texts below
// would not resolve.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)

namespace {

// The one account the cases work with. It is set on the store's settings and also passed with each
// book added, so both sides must use this constant.
const int User = 1;

// QML properties of type var come back as variants that may wrap a script value, a list or a map.
// Turned into JSON they can be compared by content, whatever the wrapping.
QJsonValue js(const QVariant &v)
{
    return toJson(v);
}

// Builds the query a case assigns. Text that does not parse to an object gives an empty map
// without an error, so a slip in a literal only shows in a later comparison. The map sorts its
// keys, so their order in the text is lost.
QVariantMap map(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object().toVariantMap();
}

} // namespace

// The service fixture, the search object and the two api objects live for the whole run, while
// each case makes its own groups or page. Cases therefore share the store and the fake service,
// and init() puts both back to a known state before each one. The slots run in the order they are
// declared, and the first one relies on that.
class TestSeriesPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<NetworkFixture> fx;
    // Owns the RestService that the two api objects below are listed in. The raw pointers are
    // borrowed and must not be used once holder and fx are reset.
    std::unique_ptr<QObject> holder;
    QObject *search = nullptr;
    QObject *seriesApi = nullptr;
    QObject *editsApi = nullptr;
    DataStore *store = DataStore::instance();

    // Adds a book with a default title and returns its local id, the number bookMetadata() takes
    // later. This is not the remote id passed in.
    static int addBook(int remoteId, const QJsonObject &extra)
    {
        QJsonObject metadata{{"title", QStringLiteral("Book %1").arg(remoteId)}, {"metadata_version", 2}};
        // Fields in extra replace the defaults of the same name: addBook(21, title "Bravo") is
        // stored as "Bravo", not "Book 21". The merge is at the top level only.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            metadata.insert(it.key(), it.value());
        return PagesNetworkTest::addBook(remoteId, User, metadata, QStringLiteral("/nowhere/%1.epub").arg(remoteId));
    }

    // Makes an object from QML text in the fixture's engine, and the caller owns it. The
    // properties are given at creation, so they can fill required ones. The qrc: address also
    // matters: warnings raised in this text then match the pattern set in init() and fail the
    // case.
    std::unique_ptr<QObject> make(const QByteArray &source, const QVariantMap &properties = {})
    {
        return PagesNetworkTest::make(fx->engine(), source, QUrl(QStringLiteral("qrc:/series-tests/Probe.qml")),
                                      properties);
    }

    // Makes the groups object on the shared search object. booksSearch is inserted last, so a
    // caller cannot replace it through more. Cases that leave out "offline" rely on the object
    // starting online.
    std::unique_ptr<QObject> makeGroups(const QVariantMap &more = {})
    {
        QVariantMap properties = more;
        properties.insert("booksSearch", QVariant::fromValue(search));
        return make("import QtQml\nimport Pages\nBookshelfGroups {}\n", properties);
    }

    // Delegates are visual children only: walk the item tree.
    static QQuickItem *findItem(QQuickItem *root, const QString &name)
    {
        // A null root is answered with null, so a failed cast or an item not yet made needs no
        // check by the caller.
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            return root;
        // Depth first, an item before its children, and the first match wins. Delegates appear
        // some time after their model changes, so callers repeat the whole walk inside QTRY macros
        // instead of searching once.
        for (QQuickItem *child : root->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }

    // The cases drawn on a display run in the display runner only.
    // They may run alone, before any case has opened the database.
    void requireDisplay()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("drawn on the X server by tst_seriespages_display");
        if (!store->ready()) {
            // init() sets the user only when the store is already open. A case run alone gets here
            // with a closed store, so the user has to be set before opening.
            store->settings()->setUserId(User);
            QVERIFY(TestDatabase::openAndWait());
        }
    }

    // Read as a double because the ids start at 1e12, beyond a 32-bit integer. A double holds
    // whole numbers exactly up to 2^53, so comparing ids and adding 1 to them is exact.
    static double requestId(QObject *groups) { return groups->property("_requestId").toDouble(); }

    // A window holding the series page with its queues, as the bookshelf
    // holds it.
    struct PageSet
    {
        // The order of these members matters. They are destroyed from the last to the first, so
        // the window, whose page is bound to both queues, goes before the queues do.
        std::unique_ptr<QObject> sync;
        std::unique_ptr<QObject> edits;
        std::unique_ptr<QObject> window;
        // Belongs to the window and is not deleted here. It stays null when the window could not
        // be made.
        QObject *page = nullptr;
    };

    // The argument reaches the page only. Both queues are made with online false whatever is
    // passed, so series and edits are worked on in the local store.
    PageSet makePage(bool online = false)
    {
        PageSet set;
        set.sync = make("import QtQml\nimport Pages\nSeriesSync {}\n",
                        {{"library", QVariant::fromValue(seriesApi)}, {"online", false}});
        set.edits = make("import QtQml\nimport Pages\nEditQueue {}\n",
                         {{"edits", QVariant::fromValue(editsApi)}, {"online", false}});
        settle();
        // The three required properties must all be in the map below, or the window is not
        // created. The page's online is bound to win.online with the id, because a bare "online"
        // would find the page's own property first and bind it to itself.
        set.window = make("import QtQuick\nimport Pages\n"
                          "Window {\n"
                          "    id: win\n"
                          "    width: 1000; height: 800; visible: true\n"
                          "    required property var sync\n"
                          "    required property var edits\n"
                          "    required property var search\n"
                          "    property bool online: false\n"
                          "    property alias page: page\n"
                          "    SeriesPage {\n"
                          "        id: page\n"
                          "        anchors.fill: parent\n"
                          "        seriesSync: sync\n"
                          "        editQueue: edits\n"
                          "        booksSearch: search\n"
                          "        online: win.online\n"
                          "    }\n"
                          "}\n",
                          {{"sync", QVariant::fromValue(set.sync.get())},
                           {"edits", QVariant::fromValue(set.edits.get())},
                           {"search", QVariant::fromValue(search)},
                           {"online", online}});
        if (set.window)
            set.page = set.window->property("page").value<QObject *>();
        return set;
    }

    // The ids of the shown series from top to bottom, after sorting and searching.
    static QList<int> rows(QObject *page)
    {
        QList<int> out;
        for (const QJsonValue &v : js(page->property("_rows")).toArray())
            out << v.toInt();
        return out;
    }

    // Finds a series by its exact title, so "résumé" and "Resume" are told apart. Returns 0 when
    // there is none; series made here have negative ids, so 0 cannot be mistaken for one of them.
    static int seriesId(QObject *sync, const QString &title)
    {
        for (const QJsonValue &v : js(sync->property("series")).toArray())
            if (v.toObject().value("title").toString() == title)
                return v.toObject().value("id").toInt();
        return 0;
    }

    static void addSeries(QObject *sync, const QString &title)
    {
        // The spy must exist before the call, or a quick answer could be lost. wait() only sees
        // signals that arrive after it starts, so this counts on the answer coming through the
        // event loop and not from inside the call.
        QSignalSpy added(sync, SIGNAL(added(int)));
        call(sync, "add", {title});
        // A failure here returns from this helper only. The calling case is marked as failed but
        // carries on with its next line.
        QVERIFY(added.wait(5000));
        // Stored times are in milliseconds: the next series is newer.
        QTest::qWait(5);
    }

private slots:
    void initTestCase()
    {
        fx = PagesNetworkTest::start();
        search = fx->create("BooksSearch");
        QVERIFY2(search, qPrintable(fx->lastError()));

        QQmlComponent component(&fx->engine());
        component.setData("import QtQml\nimport Network\nRestService {\n    timeout: 5000\n"
                          "    LibrarySeries {}\n    BookEdits {}\n}\n",
                          QUrl(QStringLiteral("qrc:/series-tests/Holder.qml")));
        holder.reset(component.create());
        // On an error in the QML text the component makes no object, and its error string is the
        // only hint at the cause.
        QVERIFY2(holder, qPrintable(component.errorString()));
        auto *service = qobject_cast<RestService *>(holder.get());
        QVERIFY(service);
        service->setUrl(fx->fake().url());
        // The list follows the order of the children in the text above: LibrarySeries is 0 and
        // BookEdits is 1. Reordering them there would swap the two pointers.
        auto list = service->apis();
        seriesApi = list.at(&list, 0);
        editsApi = list.at(&list, 1);
    }

    void init()
    {
        // Any warning of the QML under test fails the case.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("qrc:|\\.qml")));
        // Delays, refusals and collections set by one case must not reach the next, and the
        // requests must be counted from nothing, since cases compare with exact counts such as 1
        // and 0.
        fx->fake().clearOverrides();
        fx->fake().clearRequests();
        // Before the first case there is no open database to empty, and opening it here would
        // spoil that case, which expects a closed store.
        if (store->ready()) {
            store->settings()->setUserId(User);
            sql("DELETE FROM books;");
            sql("DELETE FROM series;");
            // Waits for the deletions to be done, so a case cannot see books or series left by the
            // one before.
            QVERIFY(settle());
        }
    }

    void cleanupTestCase()
    {
        // The holder's objects were created by the engine inside fx, so they go first. The
        // database is closed last, when nothing made from QML is left to ask it.
        holder.reset();
        fx.reset();
        TestDatabase::close();
    }

    // ================================================================ groups
    // (the database opens during the first case)

    void groupsWaitForTheDatabase()
    {
        // This holds only until something opens the database, so the case has to remain the first
        // one declared. Any case placed before it that opens the store makes it fail.
        QVERIFY(!store->ready());
        store->settings()->setUserId(User);
        auto groups = makeGroups({{"offline", true}});
        QVERIFY(groups);
        QSignalSpy errors(store, &DataStore::error);
        // The question is asked while the store is closed. It must stay pending, with loading
        // true, and be answered after the opening below instead of ending in an error.
        groups->setProperty("query", map(R"({"group_by":"authors"})"));
        QVERIFY(groups->property("loading").toBool());

        QVERIFY(TestDatabase::openAndWait());
        QVERIFY(QTest::qWaitFor([&] { return !groups->property("loading").toBool(); }, 5000));
        // The new database has no books, so the answer is an empty list and not an undefined
        // value.
        QCOMPARE(js(groups->property("groups")), QJsonValue(QJsonArray()));
        QCOMPARE(errors.count(), 0);
    }

    void groupIdsLieAboveThe32BitRange()
    {
        auto groups = makeGroups({{"offline", true}});
        // The first id is read before any query is set. It lies from 1e12 up to, but not
        // including, 1e12 + 1e9, while the largest signed 32-bit number is 2147483647.
        const double first = groups->property("_nextRequestId").toDouble();
        QVERIFY(first >= 1e12);
        QVERIFY(first < 1e12 + 1e9);
        addBook(1, {{"authors", QJsonArray{QJsonObject{{"name", "Ann"}}}}});
        addBook(2, {{"authors", QJsonArray{QJsonObject{{"name", "Ann"}}}}});
        addBook(3, {});
        QSignalSpy found(store, &DataStore::localGroupsFound);
        groups->setProperty("query", map(R"({"group_by":"authors"})"));
        // The id is taken during the assignment itself, before any answer can arrive. The other
        // cases rely on this when they read it right after setting a query.
        QCOMPARE(requestId(groups.get()), first);
        QVERIFY(found.wait(5000));
        // The store sends the id back as the signal's second argument. It is compared in 64 bits,
        // so an id cut to 32 bits anywhere on the way to the store and back would differ here.
        QCOMPARE(found.first().at(1).toLongLong(), qlonglong(first));
        QTRY_VERIFY(!groups->property("loading").toBool());
        const QJsonArray got = js(groups->property("groups")).toArray();
        // Three books give two groups. Books 1 and 2 share the author Ann, which counts 2, and
        // book 3 has no authors and is counted under "Unknown".
        QCOMPARE(got.size(), 2);
        QCOMPARE(got.at(0).toObject().value("key").toString(), QStringLiteral("Ann"));
        QCOMPARE(got.at(0).toObject().value("count").toInt(), 2);
        QCOMPARE(got.at(1).toObject().value("key").toString(), QStringLiteral("Unknown"));
        QCOMPARE(got.at(1).toObject().value("count").toInt(), 1);
        groups->setProperty("query", map(R"({"group_by":"tags"})"));
        QCOMPARE(requestId(groups.get()), first + 1);
    }

    void groupsReloadOnlyWhenTheQueryChanges()
    {
        auto groups = makeGroups({{"offline", true}});
        groups->setProperty("query", map(R"({"group_by":"authors","smart_query":""})"));
        const double id = requestId(groups.get());
        QVERIFY(id > 0);
        // A new but equal map is assigned. The id stays the same, which shows that content is
        // compared and that no second request was started.
        groups->setProperty("query", map(R"({"group_by":"authors","smart_query":""})"));
        QCOMPARE(requestId(groups.get()), id);
        // The same fields in another order are another JSON text.
        QJSValue object = fx->engine().evaluate(QStringLiteral("({smart_query: '', group_by: 'authors'})"));
        // The other key order has to come from a script object, which keeps the order written.
        // Going through map() would sort the keys and give the same text as before.
        groups->setProperty("query", QVariant::fromValue(object));
        QCOMPARE(requestId(groups.get()), id + 1);
        // Going offline or online reloads always.
        groups->setProperty("offline", false);
        QCOMPARE(requestId(groups.get()), id + 2);
        // The two earlier requests were made offline and stayed in the local store, so the one
        // after going online is the first the service sees.
        QTRY_COMPARE(fx->fake().requestCount("POST", "books/groups"), 1);
        groups->setProperty("offline", true);
        QCOMPARE(requestId(groups.get()), id + 3);
        // A null query clears and sends nothing.
        groups->setProperty("query", QVariant());
        // Ids so far: id for the first query, id + 1 for the reordered one, id + 2 online and id +
        // 3 offline again. Clearing the query uses up none.
        QCOMPARE(requestId(groups.get()), id + 3);
        QCOMPARE(js(groups->property("groups")), QJsonValue(QJsonArray()));
        QVERIFY(!groups->property("loading").toBool());
    }

    void groupsRouteOnlineAndLocal_data()
    {
        // The expected key tells where an answer came from: "theirs" exists only in the fake
        // service and "mine" only on the local book. An empty key means no groups at all.
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("key");
        QTest::newRow("online") << false << QByteArray(R"({"group_by":"tags","smart_query":"tags:*"})")
                                << QString("theirs");
        // The books of a shelf made here: none are on it.
        QTest::newRow("online, shelf made here") << false << QByteArray(R"({"group_by":"tags","bookshelf_id":-5})")
                                                 << QString();
        // A null shelf is no shelf, so the service answers. Only the negative id in the row above
        // sends an online query to the local store.
        QTest::newRow("online, null shelf") << false << QByteArray(R"({"group_by":"tags","bookshelf_id":null})")
                                            << QString("theirs");
        QTest::newRow("offline") << true << QByteArray(R"({"group_by":"tags","smart_query":"tags:*"})")
                                 << QString("mine");
    }

    void groupsRouteOnlineAndLocal()
    {
        QFETCH(bool, offline);
        QFETCH(QByteArray, query);
        QFETCH(QString, key);
        const bool server = key == QLatin1String("theirs");
        addBook(1, {{"tags", QJsonArray{"mine"}}});
        fx->fake().setCollection("books/groups", QJsonArray{QJsonObject{{"key", "theirs"}, {"count", 4}}});
        auto groups = makeGroups({{"offline", offline}});
        groups->setProperty("query", map(query));
        QTRY_VERIFY_WITH_TIMEOUT(!groups->property("loading").toBool(), 5000);
        const QJsonArray got = js(groups->property("groups")).toArray();
        // An empty list is turned into an empty string, so the row without groups goes through the
        // same comparison as the others.
        QCOMPARE(got.isEmpty() ? QString() : got.first().toObject().value("key").toString(), key);
        // Counting the requests also proves the negative case: a query answered locally must not
        // have been sent to the service as well.
        QCOMPARE(fx->fake().requestCount("POST", "books/groups"), server ? 1 : 0);
    }

    void groupsIgnoreStaleAnswers()
    {
        auto groups = makeGroups();
        fx->fake().setCollection("books/groups", QJsonArray());
        // The service's own answers are held back for 400 ms, so the answers emitted by hand below
        // come first, in an order the case decides.
        fx->fake().delay("POST", "books/groups", 400);
        groups->setProperty("query", map(R"({"group_by":"tags"})"));
        const double first = requestId(groups.get());
        groups->setProperty("query", map(R"({"group_by":"authors"})"));
        const double second = requestId(groups.get());
        QCOMPARE(second, first + 1);
        // An answer for the older id, arriving first or last, is dropped.
        const QVariant oldGroups = QVariantList{QVariantMap{{"key", "old"}, {"count", 1}}};
        const QVariant newGroups = QVariantList{QVariantMap{{"key", "new"}, {"count", 2}}};
        // The signal is raised on the real search object, just as an answer would raise it. It
        // carries the first id while the second is current, so loading stays true and the list
        // stays empty.
        QMetaObject::invokeMethod(search, "groupsReady", Q_ARG(QVariant, QVariant(first)), Q_ARG(QVariant, oldGroups));
        QVERIFY(groups->property("loading").toBool());
        QCOMPARE(js(groups->property("groups")), QJsonValue(QJsonArray()));
        QMetaObject::invokeMethod(search, "groupsReady", Q_ARG(QVariant, QVariant(second)), Q_ARG(QVariant, newGroups));
        QVERIFY(!groups->property("loading").toBool());
        QCOMPARE(js(groups->property("groups")).toArray().first().toObject().value("key").toString(), QStringLiteral("new"));
        // A failure is checked against the id too. Without that, a late error for the abandoned
        // query would mark the good result as failed.
        QMetaObject::invokeMethod(search, "groupsFailed", Q_ARG(QVariant, QVariant(first)), Q_ARG(QString, "x"),
                                  Q_ARG(QVariant, QVariant()));
        QVERIFY(!groups->property("failed").toBool());
        // The two real answers come late and are the second's and the first's.
        QTest::qWait(1000);
        // One second is well past the 400 ms delay. The service's empty list for the second id has
        // replaced "new", so an answer with the current id is still taken after loading has ended.
        QCOMPARE(js(groups->property("groups")).toArray().size(), 0);
    }

    void groupsRefused()
    {
        auto groups = makeGroups();
        // The details sent with the refusal must come through to smartQueryErrors, where the user
        // interface can read the code "blank". A failed state alone would not say what is wrong
        // with the query.
        fx->fake().refuse("POST", "books/groups", 422, "invalid_smart_query", "Bad",
                          QJsonArray{QJsonObject{{"code", "blank"}}});
        groups->setProperty("query", map(R"({"group_by":"tags","smart_query":"x"})"));
        QTRY_VERIFY_WITH_TIMEOUT(groups->property("failed").toBool(), 5000);
        QVERIFY(!groups->property("loading").toBool());
        QCOMPARE(js(groups->property("smartQueryErrors")).toArray().first().toObject().value("code").toString(),
                 QStringLiteral("blank"));
    }

    void groupsOfflineUnreadableQuery()
    {
        auto groups = makeGroups({{"offline", true}});
        QSignalSpy found(store, &DataStore::localGroupsFound);
        groups->setProperty("query", map(R"({"group_by":"tags","smart_query":"tags:"})"));
        // "tags:" has no value after the colon and cannot be read. This is known during the
        // assignment, so loading is already false and the errors are filled without waiting.
        QVERIFY(!groups->property("loading").toBool());
        QVERIFY(!groups->property("failed").toBool());
        QVERIFY(js(groups->property("smartQueryErrors")).toArray().size() > 0);
        const double id = requestId(groups.get());
        // An id is taken even though nothing is sent. Answers still under way for an earlier query
        // are then stale and cannot overwrite the errors.
        QVERIFY(id >= 1e12);
        settle();
        // Checked after settle(), so that an answer from the store would have had time to arrive
        // if it had been asked.
        QCOMPARE(found.count(), 0);
    }

    // ================================================================ comparator

    void collatorIgnoresCaseAndAccents_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("case") << "abc" << "ABC" << 0;
        QTest::newRow("accents") << "résumé" << "Resume" << 0;
        QTest::newRow("letters count") << "abc" << "abd" << -1;
        // By character code "Z" (90) comes before "a" (97), which would give -1. Ignoring case
        // puts alpha first, so the result is 1.
        QTest::newRow("reverse") << "Zeta" << "alpha" << 1;
        // With accents ignored the first letters are equal and "a" before "b" decides. By
        // character code "é" (233) would come after "e" (101) and turn the order round.
        QTest::newRow("accent before later letter") << "éa" << "eb" << -1;
    }

    void collatorIgnoresCaseAndAccents()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        TitleCollator collator;
        const int got = collator.compare(a, b);
        // Only the sign of compare() counts, so it is reduced to -1, 0 or 1 before the comparison.
        QCOMPARE(got < 0 ? -1 : got > 0 ? 1 : 0, order);
    }

    // ================================================================ series page

    void seriesSortOrders()
    {
        // The stored sort outlives a case, since init() does not reset it. An empty one makes the
        // page start with its default, which is newest first.
        store->settings()->setBookshelfSort("series", QString());
        auto set = makePage();
        QVERIFY(set.page);
        // Series of one title in another case are one series; accents make
        // another one, which sorts as equal at base strength.
        for (const char *title : {"résumé", "Zeta", "Resume", "Fantasy Saga"})
            addSeries(set.sync.get(), QString::fromUtf8(title));
        const int abc = seriesId(set.sync.get(), QString::fromUtf8("résumé"));
        const int zeta = seriesId(set.sync.get(), "Zeta");
        const int ABC = seriesId(set.sync.get(), "Resume");
        const int saga = seriesId(set.sync.get(), "Fantasy Saga");
        // Series made here have negative ids. Two different ids show that the accents kept
        // "résumé" and "Resume" apart as two series.
        QVERIFY(abc < 0 && ABC < 0 && abc != ABC);

        QCOMPARE(set.page->property("sort").toString(), QStringLiteral("added_at-desc"));
        // They were added as résumé, Zeta, Resume, Fantasy Saga, so newest first is exactly the
        // reverse.
        QCOMPARE(rows(set.page), (QList<int>{saga, ABC, zeta, abc}));

        // Choosing the field already in use turns the direction round, here from desc to asc, and
        // the choice is written to the settings. Choosing another field, as with the title below,
        // starts ascending.
        call(set.page, "chooseSort", {"added_at"});
        QCOMPARE(set.page->property("sort").toString(), QStringLiteral("added_at-asc"));
        QCOMPARE(store->settings()->bookshelfSort("series"), QStringLiteral("added_at-asc"));
        QCOMPARE(rows(set.page), (QList<int>{abc, zeta, ABC, saga}));

        call(set.page, "chooseSort", {"title"});
        QCOMPARE(set.page->property("sort").toString(), QStringLiteral("title-asc"));
        // résumé and Resume are equal at base strength: ids decide, ascending.
        const QList<int> tie = abc < ABC ? QList<int>{abc, ABC} : QList<int>{ABC, abc};
        QCOMPARE(rows(set.page), (QList<int>{saga, tie[0], tie[1], zeta}));
        call(set.page, "chooseSort", {"title"});
        // Descending reverses the tie as well: with equal titles the higher id now comes first.
        QCOMPARE(rows(set.page), (QList<int>{zeta, tie[1], tie[0], saga}));

        // A search trims and ignores case.
        set.page->setProperty("searchText", "  SAG ");
        // "  SAG " is cut to "SAG" and found inside "Fantasy Saga". The single space below is cut
        // to nothing, which counts as no search and shows all four.
        QCOMPARE(rows(set.page), (QList<int>{saga}));
        set.page->setProperty("searchText", " ");
        QCOMPARE(rows(set.page).size(), 4);
    }

    // A page made before its series' sync is handed it (the bookshelf in a
    // window without an account's queues) shows no series and reads nothing
    // of the missing sync: any warning fails the case.
    void withoutSeriesSyncNoSeries()
    {
        auto window = make("import QtQuick\nimport Pages\n"
                           "Window {\n"
                           "    width: 800; height: 600; visible: true\n"
                           "    property alias page: page\n"
                           "    SeriesPage { id: page; anchors.fill: parent; seriesSync: null; editQueue: null; booksSearch: null }\n"
                           "}\n");
        QVERIFY(window);
        QObject *page = window->property("page").value<QObject *>();
        QVERIFY(page);
        QVERIFY(rows(page).isEmpty());
        QVERIFY(js(page->property("_seriesById")).toObject().isEmpty());
    }

    void seriesRowsKeptWhenIdsAreTheSame()
    {
        auto set = makePage();
        addSeries(set.sync.get(), "One");
        addSeries(set.sync.get(), "Two");
        QObject *view = set.page->findChild<QObject *>("seriesView");
        QVERIFY(view);
        // Replacing the rows with an equal list would still be a change to the view and could
        // rebuild its delegates. The spy shows that a refreshed list with the same ids leaves
        // _rows alone.
        QSignalSpy rowsChanged(set.page, SIGNAL(_rowsChanged()));
        QSignalSpy listed(set.sync.get(), SIGNAL(seriesChanged()));
        call(set.sync.get(), "refresh");
        QVERIFY(listed.wait(5000));
        QCOMPARE(rowsChanged.count(), 0);
        addSeries(set.sync.get(), "Three");
        // Still counted from the start of the spy: none for the refresh and exactly one for the
        // new series.
        QCOMPARE(rowsChanged.count(), 1);
    }

    void rowsOpenFirstAndKeepToggles()
    {
        store->settings()->setBookshelfSort("series", QString());
        auto set = makePage();
        auto *root = set.page->property("visible").isValid() ? qobject_cast<QQuickItem *>(set.page) : nullptr;
        QVERIFY(root);
        QQuickItem *empty = nullptr;
        QTRY_VERIFY((empty = findItem(root, "noSeries")) != nullptr);
        QVERIFY(empty->isVisible());
        QCOMPARE(js(empty->property("lines")), QJsonValue(QJsonArray{"No series at the moment."}));

        addSeries(set.sync.get(), "Older");
        addSeries(set.sync.get(), "Newer");
        const int older = seriesId(set.sync.get(), "Older");
        const int newer = seriesId(set.sync.get(), "Newer");
        QQuickItem *first = nullptr;
        // Newest first puts Newer on top. Nothing has been toggled yet, so the first row is open
        // and the second closed.
        QTRY_VERIFY((first = findItem(root, "seriesRow:Newer")) != nullptr);
        QQuickItem *second = findItem(root, "seriesRow:Older");
        QVERIFY(second);
        QVERIFY(first->property("expanded").toBool());
        QVERIFY(!second->property("expanded").toBool());
        QVERIFY(!empty->isVisible());

        // Toggling stores the inverse of what the row showed.
        QMetaObject::invokeMethod(first, "toggled");
        QMetaObject::invokeMethod(second, "toggled");
        // The keys are the ids written as text. Newer was open and is stored as false; Older was
        // closed and is stored as true. From then on the stored value decides, not the position in
        // the list.
        QCOMPARE(js(set.page->property("openRows")),
                 QJsonValue(QJsonObject{{QString::number(newer), false}, {QString::number(older), true}}));
        QVERIFY(!first->property("expanded").toBool());
        QVERIFY(second->property("expanded").toBool());

        // View all shows the grid of that series.
        QMetaObject::invokeMethod(second, "viewAllClicked");
        QCOMPARE(js(set.page->property("series")).toObject().value("id").toInt(), older);
        QTRY_VERIFY(findItem(root, "seriesBooksView") != nullptr);
        QCOMPARE(findItem(root, "seriesTitle")->property("text").toString(), QStringLiteral("Older"));
    }

    void shownSeriesDeletedBringsBackTheList()
    {
        auto set = makePage();
        addSeries(set.sync.get(), "Gone");
        const int id = seriesId(set.sync.get(), "Gone");
        // Shows the series directly, in the form of id and title, without going through a row of
        // the list.
        call(set.page, "showSeries", {QVariantMap{{"id", id}, {"title", "Gone"}}});
        QVERIFY(set.page->findChild<QObject *>("seriesBooksView"));
        QSignalSpy changed(set.sync.get(), SIGNAL(seriesChanged()));
        call(set.sync.get(), "remove", {id});
        QVERIFY(changed.wait(5000));
        // Null set in QML can reach C++ as a null variant, an invalid one or a wrapped script
        // null. Any of the three means that no series is shown.
        QVERIFY(set.page->property("series").isNull() || !set.page->property("series").isValid()
                || js(set.page->property("series")).isNull());
        QTRY_VERIFY(set.page->findChild<QObject *>("seriesView"));
    }

    void titleDialogRefusesTakenTitles()
    {
        auto set = makePage();
        addSeries(set.sync.get(), "Dune");
        QObject *dialog = set.page->findChild<QObject *>("seriesTitleDialog");
        QVERIFY(dialog);
        // An empty value opens the dialog for a new series. A series with id and title, as at the
        // end of this case, opens it for renaming.
        call(dialog, "openFor", {QVariant()});
        QObject *field = set.page->findChild<QObject *>("seriesTitleField");
        QVERIFY(field);
        // Compared after trimming and without regard to case, so "  DUNE " meets the existing
        // "Dune" and the button is disabled.
        field->setProperty("text", "  DUNE ");
        QVERIFY(dialog->property("taken").toBool());
        QObject *accept = set.page->findChild<QObject *>("seriesTitleAccept");
        QVERIFY(!accept->property("enabled").toBool());
        field->setProperty("text", " Foundation ");
        QVERIFY(!dialog->property("taken").toBool());
        QVERIFY(accept->property("enabled").toBool());

        // A double Return makes one series, and the page then shows it.
        QSignalSpy added(set.sync.get(), SIGNAL(added(int)));
        QMetaObject::invokeMethod(field, "accepted");
        QMetaObject::invokeMethod(field, "accepted");
        QVERIFY(added.wait(5000));
        settle();
        // Leaves time for a second series to appear. Counting right after the first signal could
        // miss it.
        QTest::qWait(100);
        QCOMPARE(added.count(), 1);
        const int id = seriesId(set.sync.get(), "Foundation");
        QVERIFY(id != 0);
        QCOMPARE(js(set.page->property("series")).toObject().value("id").toInt(), id);
        QCOMPARE(js(set.sync.get()->property("series")).toArray().size(), 2);

        // The series' own title in other case is not taken when renaming.
        call(dialog, "openFor", {QVariantMap{{"id", id}, {"title", "Foundation"}}});
        // It differs from the stored title only in case, and the one series it matches is the one
        // being renamed, so it is allowed.
        field->setProperty("text", "FOUNDATION");
        QVERIFY(!dialog->property("taken").toBool());
    }

    void addedBooksGetOneSeriesEditEach()
    {
        auto set = makePage();
        addSeries(set.sync.get(), "Target");
        addSeries(set.sync.get(), "Other");
        const int target = seriesId(set.sync.get(), "Target");
        const int other = seriesId(set.sync.get(), "Other");
        const int none = addBook(11, {});
        const int keeps = addBook(12, {{"series", QJsonArray{QJsonObject{{"id", other}, {"title", "Other"}, {"index", 3}}}}});
        const int already = addBook(13, {{"series", QJsonArray{QJsonObject{{"id", target}, {"title", "Target"}}}}});
        QVariantList books;
        // The stored metadata alone does not say which book it is, so both ids are added. The
        // remote ids 11, 12 and 13 are those given to addBook() above.
        for (int local : {none, keeps, already}) {
            QVariantMap book = bookMetadata(local).toVariantMap();
            book.insert("local_id", local);
            book.insert("remote_id", local == none ? 11 : local == keeps ? 12 : 13);
            books << book;
        }
        const QVariant series = QVariantMap{{"id", target}, {"title", "Target"}};
        const QVariant chosen = books;
        QMetaObject::invokeMethod(set.page, "_addBooks", Q_ARG(QVariant, series), Q_ARG(QVariant, chosen));
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(bookMetadata(none).value("series").toArray().size(), 1, 5000);
        QCOMPARE(bookMetadata(none).value("series").toArray(),
                 (QJsonArray{QJsonObject{{"id", target}, {"title", "Target"}}}));
        QTRY_COMPARE_WITH_TIMEOUT(bookMetadata(keeps).value("series").toArray().size(), 2, 5000);
        // The entry for Other stays first with its index 3, and Target is appended without an
        // index. The book already in Target, checked below, must not get a second entry.
        QCOMPARE(bookMetadata(keeps).value("series").toArray(),
                 (QJsonArray{QJsonObject{{"id", other}, {"title", "Other"}, {"index", 3}},
                             QJsonObject{{"id", target}, {"title", "Target"}}}));
        QCOMPARE(bookMetadata(already).value("series").toArray().size(), 1);
    }

    void savedSeriesEditReloads()
    {
        auto set = makePage();
        QSignalSpy reloads(set.page, SIGNAL(booksChanged()));
        const QVariant book = QVariantMap{{"id", 1}};
        const QVariant title = QVariantMap{{"title", "x"}};
        const QVariant series = QVariantMap{{"series", QVariantList()}};
        // The signal's second argument holds the fields that were saved. A title alone does not
        // change which books belong to a series, so nothing is reloaded; the presence of "series"
        // does it, even with an empty list.
        QMetaObject::invokeMethod(set.edits.get(), "saved", Q_ARG(QVariant, book), Q_ARG(QVariant, title));
        QCOMPARE(reloads.count(), 0);
        QMetaObject::invokeMethod(set.edits.get(), "saved", Q_ARG(QVariant, book), Q_ARG(QVariant, series));
        QCOMPARE(reloads.count(), 1);
    }

    void linkedKeepsTheShownSeries()
    {
        auto set = makePage();
        call(set.page, "showSeries", {QVariantMap{{"id", -3}, {"title", "Mine"}}});
        set.page->setProperty("openRows", QVariantMap{{"-3", false}});
        // The series made here as -3 has got the id 812 from the service. The shown series and the
        // key in openRows must both move to it, or the row would forget that it was closed.
        QMetaObject::invokeMethod(set.sync.get(), "linked", Q_ARG(int, -3), Q_ARG(int, 812));
        QCOMPARE(js(set.page->property("series")), QJsonValue(QJsonObject{{"id", 812}, {"title", "Mine"}}));
        QCOMPARE(js(set.page->property("openRows")), QJsonValue(QJsonObject{{"812", false}}));
    }

    // ================================================================ select books

    void selectBooksChoosesByLocalId()
    {
        auto set = makePage();
        addSeries(set.sync.get(), "Pick");
        const int target = seriesId(set.sync.get(), "Pick");
        const int b = addBook(21, {{"title", "Bravo"}});
        const int a = addBook(22, {{"title", "Alpha"}});
        addBook(23, {{"title", "Charlie"}, {"series", QJsonArray{QJsonObject{{"id", target}, {"title", "Pick"}}}}});
        QObject *dialog = set.page->findChild<QObject *>("selectBooksDialog");
        QVERIFY(dialog);
        call(dialog, "openFor", {QVariantMap{{"id", target}, {"title", "Pick"}}});
        QTRY_VERIFY(dialog->property("opened").toBool());
        QObject *books = dialog->property("books").value<QObject *>();
        QVERIFY(books);
        // The total of 3 includes Charlie. A book already in the series is listed but cannot be
        // chosen, instead of being left out.
        QTRY_COMPARE_WITH_TIMEOUT(QQmlProperty::read(books, "totalBooks").toInt(), 3, 5000);

        // A book in the series is disabled.
        QQuickItem *charlie = nullptr;
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QTRY_VERIFY((charlie = findItem(content, "selectBook:Charlie")) != nullptr);
        QVERIFY(!charlie->isEnabled());
        QVERIFY(!charlie->activeFocusOnTab() || !charlie->isEnabled());
        QQuickItem *alpha = findItem(content, "selectBook:Alpha");
        QVERIFY(alpha && alpha->isEnabled());
        // Tab goes from tile to tile and passes the one in the series by.
        QVERIFY(alpha->nextItemInFocusChain(true) != charlie);

        // Takes the local id first and the remote id second. The selection goes by the local one.
        QMetaObject::invokeMethod(dialog, "_toggle", Q_ARG(QVariant, b), Q_ARG(QVariant, 21));
        QMetaObject::invokeMethod(dialog, "_toggle", Q_ARG(QVariant, a), Q_ARG(QVariant, 22));
        QCOMPARE(dialog->property("_count").toInt(), 2);
        // The signal carries the series first and the chosen books second, so the books are read
        // from index 1.
        QSignalSpy chosen(dialog, SIGNAL(chosen(QVariant, QVariant)));
        QMetaObject::invokeMethod(dialog, "_add");
        QCOMPARE(chosen.count(), 1);
        const QJsonArray picked = js(chosen.first().at(1)).toArray();
        QCOMPARE(picked.size(), 2);
        // The books come in order of local id and not of title, where Alpha would be first. The
        // smaller and larger id are worked out here so that the case need not assume which book
        // got which.
        QCOMPARE(picked.at(0).toObject().value("local_id").toInt(), qMin(a, b));
        QCOMPARE(picked.at(1).toObject().value("local_id").toInt(), qMax(a, b));
        // Adding also drops the query, so the closed dialog no longer holds a list. A null or an
        // undefined value will do.
        QVERIFY(QQmlProperty::read(books, "query").isNull() || !js(QQmlProperty::read(books, "query")).isObject());

        // Each opening asks again, nothing chosen.
        addBook(24, {{"title", "Delta"}});
        // The dialog must be fully gone before it is opened again, or the wait for "opened" below
        // could be met by the first opening.
        QTRY_VERIFY(!dialog->property("visible").toBool());
        call(dialog, "openFor", {QVariantMap{{"id", target}, {"title", "Pick"}}});
        QTRY_VERIFY(dialog->property("opened").toBool());
        // Delta was stored after the first opening, so a total of 4 can only come from asking the
        // store again.
        QTRY_COMPARE_WITH_TIMEOUT(QQmlProperty::read(books, "totalBooks").toInt(), 4, 5000);
        QCOMPARE(dialog->property("_count").toInt(), 0);

        // Five columns in the wide dialog, fewer in a narrow window.
        QQuickItem *grid = findItem(content, "selectBooksGrid");
        QVERIFY(grid);
        QCOMPARE(grid->property("columnCount").toInt(), 5);
        QCOMPARE(grid->property("cellWidth").toInt(), 109);
        QCOMPARE(grid->property("cellHeight").toInt(), 224);
        // The tiles of the list asked again are made as the grid lays it out.
        QQuickItem *alphaAgain = nullptr;
        QTRY_VERIFY((alphaAgain = findItem(content, "selectBook:Alpha")) != nullptr);
        // The tile is 12 narrower than its cell: 109 - 12 = 97. It is looked up again because the
        // tile found earlier belonged to the first opening.
        QCOMPARE(alphaAgain->width(), 97.0);
        set.window->setProperty("width", 396);
        QTRY_COMPARE(grid->property("columnCount").toInt(), 2);
        // Two columns of 148 take 296 of the 396 wide window. The column count is waited for
        // first, because the layout follows the new width later.
        QCOMPARE(grid->property("cellWidth").toInt(), 148);
    }

    // ================================================ drawn on a display

    // The series list as a user sees it: every row's header drawn with its
    // title, rows one under the other, the first one open. The picture is
    // kept beside the test as "series-list.png".
    void seriesListDrawn()
    {
        requireDisplay();
        // A failed check inside requireDisplay() returns from that helper only, so the case has to
        // look for the failure itself before going on.
        if (QTest::currentTestFailed())
            return;
        store->settings()->setBookshelfSort("series", "title-asc");
        auto set = makePage();
        // The order of adding is the reverse of the title order expected below, so rows left
        // unsorted would be caught by the overlap check.
        for (const char *title : {"Earthsea", "Discworld", "Ábaco"})
            addSeries(set.sync.get(), title);
        const int earthsea = seriesId(set.sync.get(), "Earthsea");
        addBook(41, {{"title", "A Wizard"}, {"series", QJsonArray{QJsonObject{{"id", earthsea}, {"title", "Earthsea"}}}}});
        auto *window = qobject_cast<QQuickWindow *>(set.window.get());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *root = qobject_cast<QQuickItem *>(set.page);
        // Hides the static rows() within this case; here it is the row items from top to bottom.
        QList<QQuickItem *> rows;
        QTRY_VERIFY(findItem(root, "seriesRow:Earthsea"));
        for (const char *title : {"Ábaco", "Discworld", "Earthsea"})
            rows << findItem(root, QStringLiteral("seriesRow:") + QString::fromUtf8(title));
        QVERIFY(!rows.contains(nullptr));
        QVERIFY(rows.first()->property("expanded").toBool());
        QTest::qWait(300); // covers and the open row's books settle
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        image.save(QStringLiteral("series-list.png"));

        // The colour two pixels in from the bottom right corner is taken as the background, which
        // needs that corner to be empty.
        const QColor background = image.pixelColor(image.width() - 2, image.height() - 2);
        double bottom = -1;
        for (QQuickItem *row : std::as_const(rows)) {
            const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            // The half pixel allows for rounding of fractional positions. Starting from -1, the
            // first row passes wherever it begins inside the window.
            QVERIFY2(box.top() >= bottom - 0.5, "rows overlap");
            bottom = box.bottom();
            // Something unlike the background is drawn in the header's band.
            int inked = 0;
            // Looks at the top 32 lines and the left 300 pixels of the row, cut off at the edges
            // of the image. Pixels more than 60 away from the background's lightness are counted,
            // and over 20 of them are taken as a title. Scene positions are used directly as image
            // pixels, so the display must not be scaled.
            for (int y = int(box.top()); y < int(box.top()) + 32 && y < image.height(); ++y)
                for (int x = int(box.left()); x < int(box.left()) + 300 && x < image.width(); ++x)
                    inked += qAbs(image.pixelColor(x, y).lightness() - background.lightness()) > 60;
            QVERIFY2(inked > 20, qPrintable(row->objectName() + " shows no title"));
        }
    }

    // Tab goes from tile to tile in the book choice and never lands on a
    // book that is already in the series.
    void tabSkipsBooksInTheSeries()
    {
        requireDisplay();
        if (QTest::currentTestFailed())
            return;
        auto set = makePage();
        addSeries(set.sync.get(), "Keys");
        const int target = seriesId(set.sync.get(), "Keys");
        addBook(51, {{"title", "Alpha"}});
        addBook(52, {{"title", "Bravo"}, {"series", QJsonArray{QJsonObject{{"id", target}, {"title", "Keys"}}}}});
        addBook(53, {{"title", "Charlie"}});
        auto *window = qobject_cast<QQuickWindow *>(set.window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QObject *dialog = set.page->findChild<QObject *>("selectBooksDialog");
        call(dialog, "openFor", {QVariantMap{{"id", target}, {"title", "Keys"}}});
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *content = dialog->property("contentItem").value<QQuickItem *>();
        QQuickItem *alpha = nullptr;
        QTRY_VERIFY((alpha = findItem(content, "selectBook:Alpha")) != nullptr);
        QTRY_VERIFY(findItem(content, "selectBook:Charlie") != nullptr);
        QQuickItem *bravo = findItem(content, "selectBook:Bravo");
        QQuickItem *charlie = findItem(content, "selectBook:Charlie");
        QVERIFY(bravo && !bravo->isEnabled());
        alpha->forceActiveFocus(Qt::TabFocusReason);
        // The focus may rest on the tile or on something inside it, so both are accepted, here and
        // in the loop below.
        QTRY_VERIFY(alpha->hasActiveFocus() || alpha->isAncestorOf(window->activeFocusItem()));
        bool reachedCharlie = false;
        // Eight steps leave room for other controls between the tiles or for the chain to come
        // round. Each stop is checked against Bravo, not just the first one after Alpha.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY(focused);
            QVERIFY2(focused != bravo && !bravo->isAncestorOf(focused), "Tab landed on a disabled book");
            reachedCharlie = reachedCharlie || focused == charlie || charlie->isAncestorOf(focused);
        }
        // Without this the loop would also pass if Tab left the tiles at once and never reached
        // another book.
        QVERIFY(reachedCharlie);
    }

    // A search that finds nothing, a series opened and left, and a series
    // added afterwards: the list's empty state gives way to the rows.
    void emptySearchBackAndAdd()
    {
        requireDisplay();
        if (QTest::currentTestFailed())
            return;
        auto set = makePage();
        addSeries(set.sync.get(), "First");
        auto *window = qobject_cast<QQuickWindow *>(set.window.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *root = qobject_cast<QQuickItem *>(set.page);
        QTRY_VERIFY(findItem(root, "seriesRow:First"));
        set.page->setProperty("searchText", "zzz");
        QQuickItem *empty = nullptr;
        QTRY_VERIFY((empty = findItem(root, "noSeries")) && empty->isVisible());
        // A search without a match has its own text, unlike "No series at the moment." for a list
        // with nothing in it.
        QCOMPARE(js(empty->property("lines")), QJsonValue(QJsonArray{"No series found."}));
        // The series is opened while the search still matches nothing, so the list is left and
        // made visible again in its empty state.
        call(set.page, "showSeries", {QVariantMap{{"id", seriesId(set.sync.get(), "First")}, {"title", "First"}}});
        QTRY_VERIFY(findItem(root, "seriesBooksView"));
        QTest::qWait(50);
        call(set.page, "showList");
        QTRY_VERIFY(findItem(root, "seriesView"));
        // The search must be cleared before adding: "Second" does not contain "zzz", so its row
        // would not appear otherwise.
        set.page->setProperty("searchText", "");
        addSeries(set.sync.get(), "Second");
        QTRY_VERIFY(findItem(root, "seriesRow:Second"));
        QTest::qWait(100);
        // The empty state stays in the item tree when there are rows and is only hidden, so its
        // visibility is checked and not its absence.
        QTRY_VERIFY(!findItem(root, "noSeries")->isVisible());
    }
};

// Makes the application object and runs the slots in the order declared. The moc output is
// included after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestSeriesPages)
#include "tst_seriespages.moc"
