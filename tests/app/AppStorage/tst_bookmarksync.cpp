#include "AppStorage/bookmarkstore.h"
#include "bookmarktestsupport.h"
#include "networktestsupport.h"

#include <QtTest/QtTest>

#include <memory>

namespace {

// The two-way wiring between the service's bookmark object and the store, as
// the application shell makes it.
const QString Wiring = QStringLiteral(R"(
    id: marks
    property QtObject store
    property Connections answers: Connections {
        target: marks
        function onBookmarksReceived(userId, bookId, list) { marks.store.setRemote(userId, bookId, list) }
        function onBookmarksNotReceived(userId, bookId) { marks.store.notRefreshed(userId, bookId) }
        function onBookmarkCreated(userId, bookId, key, bookmark) { marks.store.created(userId, bookId, key, bookmark) }
        function onBookmarkNotCreated(userId, bookId, key) { marks.store.notCreated(userId, bookId, key) }
        function onBookmarkDeleted(userId, bookId, id) { marks.store.deleted(userId, bookId, id) }
        function onBookmarkNotDeleted(userId, bookId, id) { marks.store.notDeleted(userId, bookId, id) }
    }
    property Connections requests: Connections {
        target: marks.store
        function onRefreshRequested(userId, bookId) { marks.requestBookmarks(userId, bookId) }
        function onCreateRequested(userId, bookId, key, bookmark) { marks.createBookmark(userId, bookId, key, bookmark) }
        function onDeleteRequested(userId, bookId, id) { marks.deleteBookmark(userId, bookId, id) }
    }
)");

const QString Collection = QStringLiteral("books/11/bookmarks");
const QString Route = QStringLiteral("books/*/bookmarks");
const QString RecordRoute = QStringLiteral("books/*/bookmarks/*");

} // namespace

class TestBookmarkSync : public QObject
{
    Q_OBJECT

    std::unique_ptr<BookmarkDataBase> db;
    std::unique_ptr<BookmarkStore> store;
    std::unique_ptr<NetworkFixture> fx;
    std::unique_ptr<SignalLog> log;
    int userId = 0;

    FakeService &fake() { return fx->fake(); }

    // Opens book 1 (remote id 11) and waits for the service's list to be merged.
    void openBook()
    {
        const int received = log->count("bookmarksReceived");
        store->open(1, 11);
        QTRY_COMPARE(log->count("bookmarksReceived"), received + 1);
    }

private slots:
    void init()
    {
        db = std::make_unique<BookmarkDataBase>();
        store = std::make_unique<BookmarkStore>(&db->thread);
        fx = std::make_unique<NetworkFixture>();
        QObject *marks = fx->create("BookBookmarks", Wiring);
        QVERIFY2(marks, qPrintable(fx->lastError()));
        marks->setProperty("store", QVariant::fromValue<QObject *>(store.get()));
        log = std::make_unique<SignalLog>(marks);
        userId = fx->signIn();
        store->setUserId(userId);
    }

    void cleanup()
    {
        log.reset();
        fx.reset();
        store.reset();
        db.reset();
    }

    void oneCreatePerNewBookmark()
    {
        openBook();
        fake().delay("POST", Route, 300);
        const QJsonObject place{{"title", "Two"}, {"chapter_index", 2}, {"page_position_in_chapter", 0.5},
                                {"page_position_in_book", 0.3}, {"cfi", "epubcfi(/6/6!/4/2)"}};
        store->add(1, place);
        store->sendPending();
        store->sendPending();
        QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        QCOMPARE(fake().requestCount("POST", Route), 1);
        QCOMPARE(fake().lastRequest().json().toObject(), place); // the location only

        const QJsonArray held = store->bookmarks(1);
        QCOMPARE(held.size(), 1);
        QVERIFY(held.at(0).toObject().value("id").toInt() > 0);
        QVERIFY(!held.at(0).toObject().contains("pending"));
        QCOMPARE(fake().collection(Collection), held);
        QVERIFY(db->settle());
        QCOMPARE(db->row(userId, 1), QJsonValue(held));

        store->sendPending();
        QVERIFY(db->settle());
        QTest::qWait(50);
        QCOMPARE(fake().requestCount("POST", Route), 1);
    }

    // A page's first words, which name an EPUB bookmark, are this
    // computer's own: the service is sent the place only, and its record of
    // the bookmark, answered and then listed, keeps the words made here.
    void firstWordsStayHere()
    {
        openBook();
        const QJsonObject place{{"title", "Loomings"}, {"chapter_index", 2}, {"page_position_in_chapter", 0.5},
                                {"page_position_in_book", 0.3}, {"cfi", "epubcfi(/6/6!/4/2)"}};
        QJsonObject made = place;
        made.insert("first_words", "Call me Ishmael.");
        store->add(1, made);
        QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        QCOMPARE(fake().lastRequest().json().toObject(), place);
        QCOMPARE(fake().collection(Collection).size(), 1);
        QVERIFY(!fake().collection(Collection).at(0).toObject().contains("first_words"));

        openBook();
        const QJsonArray held = store->bookmarks(1);
        QCOMPARE(held.size(), 1);
        QVERIFY(held.at(0).toObject().value("id").toInt() > 0);
        QCOMPARE(held.at(0).toObject().value("first_words").toString(), QStringLiteral("Call me Ishmael."));
        QVERIFY(db->settle());
        QCOMPARE(db->row(userId, 1), QJsonValue(held));
    }

    void failedCreateWaitsForTheNextSending()
    {
        openBook();
        fake().refuse("POST", Route, 500);
        store->add(1, {{"page", 3}});
        QTRY_COMPARE(log->count("bookmarkNotCreated"), 1);
        QTest::qWait(150);
        QCOMPARE(fake().requestCount("POST", Route), 1);
        QCOMPARE(store->bookmarks(1).at(0).toObject().value("pending").toString(), QStringLiteral("create"));

        fake().clearOverrides();
        store->add(1, {{"page", 4}}); // the book's next sending takes both
        QTRY_COMPARE(log->count("bookmarkCreated"), 2);
        QCOMPARE(fake().requestCount("POST", Route), 3);
        QCOMPARE(fake().collection(Collection).size(), 2);
        for (const QJsonValue &b : store->bookmarks(1))
            QVERIFY(b.toObject().value("id").toInt() > 0);
    }

    void removedBeforeItsCreateAnswered()
    {
        openBook();
        fake().delay("POST", Route, 300);
        const QString key = store->add(1, {{"page", 3}});
        store->remove(1, key);
        QCOMPARE(store->bookmarks(1), QJsonArray());
        QTRY_COMPARE(log->count("bookmarkDeleted"), 1);
        QCOMPARE(fake().requestCount("DELETE", RecordRoute), 1);
        QCOMPARE(fake().collection(Collection), QJsonArray());
        QVERIFY(db->settle());
        QVERIFY(db->row(userId, 1).isUndefined());
    }

    void samePlaceMerge_data()
    {
        QTest::addColumn<double>("servicePosition");
        QTest::addColumn<bool>("same");
        QTest::newRow("within 1e-6") << 0.2500001 << true;
        QTest::newRow("0.0001 apart") << 0.2501 << false;
    }
    void samePlaceMerge()
    {
        QFETCH(double, servicePosition);
        QFETCH(bool, same);
        openBook();
        fake().refuse("POST", Route, 500);
        store->add(1, {{"chapter_index", 3}, {"page_position_in_chapter", 0.25}, {"page_position_in_book", 0.1}});
        QTRY_COMPARE(log->count("bookmarkNotCreated"), 1);
        fake().clearOverrides();
        const QJsonObject service{{"id", 90}, {"chapter_index", 3}, {"page_position_in_chapter", servicePosition},
                                  {"page_position_in_book", 0.1}};
        fake().setCollection(Collection, {service});

        openBook();
        if (same) {
            QCOMPARE(store->bookmarks(1), QJsonArray{service});
            QTest::qWait(150);
            QCOMPARE(fake().requestCount("POST", Route), 1);
        } else {
            QTRY_COMPARE(log->count("bookmarkCreated"), 1);
            QCOMPARE(store->bookmarks(1).size(), 2);
            QCOMPARE(fake().collection(Collection).size(), 2);
        }
    }

    void failedDeleteWaitsForTheNextSending()
    {
        fake().setCollection(Collection, {QJsonObject{{"id", 90}, {"page", 4}}});
        openBook();
        QCOMPARE(keysOf(*store, store->bookmarks(1)), QStringList{"90"});
        fake().refuse("DELETE", RecordRoute, 500);
        store->remove(1, "90");
        QCOMPARE(store->bookmarks(1), QJsonArray());
        QTRY_COMPARE(log->count("bookmarkNotDeleted"), 1);
        QTest::qWait(150);
        QCOMPARE(fake().requestCount("DELETE", RecordRoute), 1);
        QVERIFY(db->settle());
        QCOMPARE(db->row(userId, 1).toArray().at(0).toObject().value("pending").toString(), QStringLiteral("delete"));

        fake().clearOverrides();
        store->sendPending();
        QTRY_COMPARE(log->count("bookmarkDeleted"), 1);
        QCOMPARE(fake().collection(Collection), QJsonArray());
        QVERIFY(db->settle());
        QVERIFY(db->row(userId, 1).isUndefined());
    }

    void deletedElsewhereGoesHereToo()
    {
        fake().setCollection(Collection, {QJsonObject{{"id", 90}, {"page", 4}}, QJsonObject{{"id", 91}, {"page", 5}}});
        openBook();
        QCOMPARE(keysOf(*store, store->bookmarks(1)), (QStringList{"90", "91"}));
        fake().setCollection(Collection, {QJsonObject{{"id", 91}, {"page", 5}}});
        openBook();
        QCOMPARE(keysOf(*store, store->bookmarks(1)), QStringList{"91"});
        QVERIFY(db->settle());
        QCOMPARE(keysOf(*store, db->row(userId, 1)), QStringList{"91"});
    }

    void bookUploadedLater()
    {
        store->open(1); // not on the service yet
        QVERIFY(db->settle());
        store->add(1, {{"page", 3}});
        QVERIFY(db->settle());
        QTest::qWait(50);
        QCOMPARE(fake().requests().size(), 0);

        QVERIFY(db->exec(QStringLiteral("INSERT INTO books (local_id, remote_id, user_id, path, metadata) "
                                        "VALUES (1, 11, %1, '/b.epub', '{}');").arg(userId)));
        store->sendPending();
        QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        QCOMPARE(fake().requestCount("POST", Route), 1);
        QVERIFY(store->bookmarks(1).at(0).toObject().value("id").toInt() > 0);
    }

    void guestSendsNothing()
    {
        store->setUserId(0);
        fake().clearRequests();
        store->open(1, 11);
        QVERIFY(db->settle());
        const QString key = store->add(1, {{"page", 3}});
        store->add(1, {{"page", 4}});
        store->remove(1, key);
        store->sendPending();
        QVERIFY(db->settle());
        QTest::qWait(100);
        QCOMPARE(fake().requests().size(), 0);
        QCOMPARE(store->bookmarks(1).size(), 1);
    }

    // QML calls open with one argument or two, and hands plain script objects.
    void calledAsQmlCalls()
    {
        QObject *object = store.get();
        // In the program the store has its parent; here no script may delete it.
        QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        fx->invoke(object, "open", {1});
        QVERIFY(db->settle());
        const QString key = fx->invoke(object, "add", {1, QJsonObject{{"page", 3}, {"cfi", ""}}}).toString();
        QVERIFY2(!key.isEmpty(), qPrintable(fx->lastError()));
        QCOMPARE(store->bookmarks(1), (QJsonArray{QJsonObject{{"page", 3}, {"key", key}, {"pending", "create"}}}));
        fx->invoke(object, "open", {1, 11});
        QTRY_COMPARE(log->count("bookmarksReceived"), 1);
        QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        QCOMPARE(fx->invoke(object, "bookmarks", {1}).property("length").toInt(), 1);
    }

    // The service finds a second copy of the book (the same comic in another
    // kind of archive) in the library while the first copy's bookmark is on
    // its way: the first copy's row is folded into the second's, which the
    // bookmark belongs to now. It is created once, whether its answer comes
    // after the next sending or before the row that stays is read.
    void rowTakenOverWhileItsCreateIsOnItsWay_data()
    {
        QTest::addColumn<bool>("answeredFirst");
        QTest::newRow("answered after the next sending") << false;
        QTest::newRow("answered before the row is read") << true;
    }
    void rowTakenOverWhileItsCreateIsOnItsWay()
    {
        QFETCH(bool, answeredFirst);
        QVERIFY(db->exec(QStringLiteral("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES "
                                        "(1, 11, %1, '', '{}'), (2, NULL, %1, '', '{}');").arg(userId)));
        const QJsonObject place{{"page", 3}, {"page_position_in_book", 0.1}};
        db->setRow(userId, 1, {QJsonObject{{"key", "k1"}, {"pending", "create"}, {"page", 3},
                                           {"page_position_in_book", 0.1}}});
        fake().hold("POST", Route);
        store->sendPending();
        QTRY_COMPARE(fake().heldCount(), 1);

        QVERIFY(db->run([](DataBase *d) { return !d->linkUploadedBook(2, {{"id", 11}}, {}).isEmpty(); }));
        QVERIFY(db->settle());
        if (answeredFirst) {
            fake().release();
            QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        }
        store->sendPending();
        QVERIFY(db->settle());
        store->sendPending();
        QVERIFY(db->settle());
        fake().release();
        QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        QVERIFY(db->settle());
        QTest::qWait(100);
        store->sendPending();
        QVERIFY(db->settle());
        QTest::qWait(100);

        QCOMPARE(fake().requestCount("POST", Route), 1);
        QCOMPARE(fake().requestCount("DELETE", RecordRoute), 0);
        const QJsonArray kept = fake().collection(Collection);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(store->bookmarks(2), kept);
        QCOMPARE(store->bookmarks(1), kept); // a reader still open on the folded row
        QCOMPARE(db->row(userId, 2), QJsonValue(kept));
        QVERIFY(db->row(userId, 1).isUndefined());
        QCOMPARE(fake().requests().first().json().toObject(), place);
    }

    // A bookmark whose create was on its way when the program ended: the
    // service made it after the program had gone, and never told. The next
    // start asks the service's list before sending it again, finds it at its
    // place and takes the service's record: one bookmark there and here.
    // Whether the next start's first step is a sync run or the book's page.
    void createWhoseAnswerWasLostIsMadeOnce_data()
    {
        QTest::addColumn<bool>("syncFirst");
        QTest::newRow("the sync run comes first") << true;
        QTest::newRow("the book is opened first") << false;
    }
    void createWhoseAnswerWasLostIsMadeOnce()
    {
        QFETCH(bool, syncFirst);
        openBook();
        fake().setHandlesWhatClientsLeft(true);
        fake().hold("POST", Route);
        const QJsonObject place{{"title", "Chapter 2"}, {"chapter_index", 2}, {"page_position_in_chapter", 0.5},
                                {"page_position_in_book", 0.3}, {"cfi", "epubcfi(/6/6!/4/2)"}};
        store->add(1, place);
        QTRY_COMPARE(fake().heldCount(), 1);

        // The program ends: its requests are dropped, the library is closed.
        log.reset();
        QObject *marks = fx->create("BookBookmarks", Wiring);
        QVERIFY2(marks, qPrintable(fx->lastError()));
        QVERIFY(db->settle());
        store.reset();
        // Then the service gets to it.
        fake().release();
        QTRY_COMPARE(fake().collection(Collection).size(), 1);
        fake().clearRequests();

        // The next start, on the same library and account.
        store = std::make_unique<BookmarkStore>(&db->thread);
        marks->setProperty("store", QVariant::fromValue<QObject *>(store.get()));
        log = std::make_unique<SignalLog>(marks);
        fx->service()->setCommonHeaders(fake().issueToken(userId));
        store->setUserId(userId);
        if (syncFirst) {
            QVERIFY(db->exec(QStringLiteral("INSERT INTO books (local_id, remote_id, user_id, path, metadata) "
                                            "VALUES (1, 11, %1, '/b.epub', '{}');").arg(userId)));
            store->sendPending();
            QTRY_COMPARE(log->count("bookmarksReceived"), 1);
            store->open(1, 11);
        } else {
            store->open(1, 11);
            store->sendPending();
        }
        QTRY_VERIFY(log->count("bookmarksReceived") >= 1);
        QVERIFY(db->settle());
        QTest::qWait(200);
        QVERIFY(db->settle());

        QCOMPARE(fake().requestCount("POST", Route), 0);
        const QJsonArray there = fake().collection(Collection);
        QCOMPARE(there.size(), 1);
        QCOMPARE(store->bookmarks(1), there);
        QCOMPARE(db->row(userId, 1), QJsonValue(there));
    }

    // A create that timed out may have been made all the same: it goes again
    // only once the service's list, read after it left, lacks its place.
    void createThatTimedOutIsSentAgainOnlyIfTheServiceLacksIt_data()
    {
        QTest::addColumn<bool>("made");
        QTest::newRow("the service made it") << true;
        QTest::newRow("the service did not") << false;
    }
    void createThatTimedOutIsSentAgainOnlyIfTheServiceLacksIt()
    {
        QFETCH(bool, made);
        openBook();
        // Taken and not answered within the holder's time-out (400 ms in
        // these tests): made a little later, or never.
        fake().setHandlesWhatClientsLeft(true);
        if (made)
            fake().handleLate("POST", Route, 700);
        else
            fake().hold("POST", Route);
        store->add(1, {{"page", 3}, {"page_position_in_book", 0.2}});
        QTRY_COMPARE(log->count("bookmarkNotCreated"), 1);
        if (made)
            QTRY_COMPARE(fake().collection(Collection).size(), 1);
        fake().clearOverrides();
        // The book's next sending (another bookmark) asks the list first.
        store->add(1, {{"page", 5}, {"page_position_in_book", 0.4}});
        QTRY_COMPARE(log->count("bookmarkCreated"), made ? 1 : 2);
        QVERIFY(db->settle());
        QTest::qWait(200);
        QCOMPARE(fake().requestCount("POST", Route), made ? 2 : 3);
        const QJsonArray there = fake().collection(Collection);
        QCOMPARE(there.size(), 2);
        QStringList keysThere = keysOf(*store, there);
        QStringList keysHere = keysOf(*store, store->bookmarks(1));
        keysThere.sort();
        keysHere.sort();
        QCOMPARE(keysHere, keysThere);
    }

    // Twins that the service holds (one bookmark made twice) are one here,
    // and the second is deleted there; the rest of the list is untouched.
    void twinsFromTheServiceAreFolded()
    {
        const QJsonObject first{{"id", 90}, {"chapter_index", 2}, {"page_position_in_chapter", 0.5},
                                {"page_position_in_book", 0.3}};
        QJsonObject twin = first;
        twin.insert("id", 91);
        twin.insert("page_position_in_chapter", 0.5000001);
        const QJsonObject other{{"id", 92}, {"chapter_index", 2}, {"page_position_in_chapter", 0.7},
                                {"page_position_in_book", 0.35}};
        fake().setCollection(Collection, {first, twin, other});
        openBook();
        QCOMPARE(keysOf(*store, store->bookmarks(1)), (QStringList{"90", "92"}));
        QTRY_COMPARE(log->count("bookmarkDeleted"), 1);
        QCOMPARE(fake().requestCount("DELETE", RecordRoute), 1);
        QCOMPARE(fake().collection(Collection), (QJsonArray{first, other}));
        QVERIFY(db->settle());
        QCOMPARE(keysOf(*store, db->row(userId, 1)), (QStringList{"90", "92"}));
    }

    // A delete the service answers with "not found" is done: the bookmark
    // is gone there already.
    void deleteAnsweredNotFoundIsDone()
    {
        fake().setCollection(Collection, {QJsonObject{{"id", 90}, {"page", 4}}});
        openBook();
        fake().setCollection(Collection, {});
        store->remove(1, "90");
        QTRY_COMPARE(log->count("bookmarkDeleted"), 1);
        QVERIFY(db->settle());
        QVERIFY(db->row(userId, 1).isUndefined());
        store->sendPending();
        QVERIFY(db->settle());
        QTest::qWait(100);
        QCOMPARE(fake().requestCount("DELETE", RecordRoute), 1);
    }

    void answerForAnEarlierUserChangesNothing()
    {
        openBook();
        fake().delay("POST", Route, 300);
        store->add(1, {{"page", 3}});
        QVERIFY(db->settle());
        store->setUserId(userId + 1);
        QTRY_COMPARE(log->count("bookmarkCreated"), 1);
        QCOMPARE(store->bookmarks(1), QJsonArray());
        QVERIFY(db->settle());
        QCOMPARE(db->row(userId, 1).toArray().at(0).toObject().value("pending").toString(), QStringLiteral("create"));
        QVERIFY(db->row(userId + 1, 1).isUndefined());
    }
};

QTEST_MAIN(TestBookmarkSync)
#include "tst_bookmarksync.moc"
