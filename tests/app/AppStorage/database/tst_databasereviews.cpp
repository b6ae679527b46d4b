/*
 * Exercises the review and reading-time side of the local database, one DataBase call at a time,
 * and checks the rows it leaves and the signals it sends. init() opens the database and puts in
 * four books; a test then adds its rows, makes a QSignalSpy, calls the method and reads the spy
 * straight after, so the answers have to come before the call returns. In the reviews table
 * sync_status 0 marks a row that agrees with the service, 1 a change waiting to be sent and 2 a
 * removal waiting to be sent. Timestamps decide whether a row has changed since it was sent.
 */
#include "databasefixture.h"

// Reviews and reading-time records of the local database.
class TestDataBaseReviews : public QObject
{
    Q_OBJECT

    DataBaseFixture f;

    // Writes the row by SQL, past the DataBase methods, so that a test can start from any status
    // and timestamp. A null remoteId is bound as SQL NULL and stands for a review the service has
    // given no id. The result is false when the insert fails, so callers wrap it in QVERIFY.
    bool insertReview(int book, const QVariant &remoteId, qint64 timestamp, int status, const QString &metadata)
    {
        QSqlQuery q(f.db->connection());
        q.prepare("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) VALUES (?, ?, ?, ?, ?);");
        q.addBindValue(book);
        q.addBindValue(remoteId);
        q.addBindValue(timestamp);
        q.addBindValue(status);
        q.addBindValue(metadata);
        return q.exec();
    }

    // The book's review row as "remote/status/text", or "none".
    QString reviewOf(int book)
    {
        // IFNULL turns SQL NULL into text, so the parts can be told apart in one string: a row
        // with remote_id 901, status 2 and metadata without a text reads "901/2/-".
        const QVariantList row = f.rows(QString("SELECT IFNULL(remote_id, 'null'), sync_status, "
                                                "IFNULL(json_extract(metadata, '$.text'), '-') FROM reviews WHERE local_id = %1;")
                                            .arg(book))
                                     .value(0);
        // With no row, value(0) above gives an empty list instead of an entry, and the at() calls
        // below would be out of range.
        if (row.isEmpty())
            return "none";
        return QString("%1/%2/%3").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
    }

private slots:
    // Runs once before the first init(), so the key is set by the time a database is opened.
    void initTestCase() { DataBaseFixture::useTestKey(); }

    // Qt Test runs this before each data row too, so every row of a table starts from the same
    // four books and no reviews.
    void init()
    {
        QVERIFY(f.open());
        // 1: downloaded, 2: the service's without a file, 3: imported here,
        // 4: another user's
        QVERIFY(f.exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES "
                       "(1, 101, 5, '/b/one.epub', '{\"title\":\"One\"}'), (2, 102, 5, '', '{}'), "
                       "(3, NULL, 5, '/b/three.epub', '{}'), (4, 104, 6, '/b/four.epub', '{}');"));
    }

    void cleanup() { f.close(); }

    // A save merges into the stored metadata: only the rating is given, and the text "old" and
    // added_at must survive. The row keeps its remote id 900 and goes from status 0 to 1.
    void saveReviewOverASyncedOne()
    {
        // Both times start out equal and old, and the timestamp is 0, so whatever the save renews
        // stands out.
        QVERIFY(insertReview(1, 900, 0, 0,
                             R"({"text":"old","rating":3,"added_at":"2024-01-01T00:00:00.000Z","updated_at":"2024-01-01T00:00:00.000Z"})"));
        // Taken before the call and compared with >=, because both readings may fall in the same
        // millisecond.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        f.db->saveReview(1, {{"rating", 5}});
        QCOMPARE(reviewOf(1), QString("900/1/old"));
        const QJsonObject stored = f.objectAt("SELECT metadata FROM reviews WHERE local_id = 1;");
        QCOMPARE(stored.value("rating").toInt(), 5);
        QCOMPARE(stored.value("added_at").toString(), QString("2024-01-01T00:00:00.000Z"));
        // ISO times of the same width and zone sort as text in time order, so no parsing is
        // needed.
        QVERIFY(stored.value("updated_at").toString() > QString("2024-01-01T00:00:00.000Z"));
        QVERIFY(f.scalar("SELECT timestamp FROM reviews WHERE local_id = 1;").toLongLong() >= before);
    }

    // With no row to merge into, saveReview() makes one. Book 3 is unknown to the service, so the
    // remote id is null and the review waits with status 1.
    void firstReviewGetsBothTimes()
    {
        f.db->saveReview(3, {{"text", "fine"}});
        const QJsonObject stored = f.objectAt("SELECT metadata FROM reviews WHERE local_id = 3;");
        QCOMPARE(reviewOf(3), QString("null/1/fine"));
        QCOMPARE(stored.value("added_at"), stored.value("updated_at"));
        // isNull() is false for a key that is missing, so the rating has to be stored as an
        // explicit null.
        QVERIFY(stored.value("rating").isNull());
    }

    void removeReview_data()
    {
        QTest::addColumn<QVariant>("rowRemote"); // invalid: no row
        QTest::addColumn<int>("givenRemote");
        QTest::addColumn<QString>("expected");
        // A typed null is still valid, so removeReview() inserts a row with a NULL remote_id for
        // it. The plain QVariant() in the last row is invalid and means that no row is inserted.
        const QVariant null(QMetaType::fromType<int>());
        QTest::newRow("never at the service: deleted") << null << 0 << "none";
        QTest::newRow("at the service by the row's id") << QVariant(900) << 0 << "900/2/kept";
        // Without a row the given id is enough to remember the removal: a new row appears with
        // status 2 and no text.
        QTest::newRow("at the service by the id given, no row") << QVariant() << 901 << "901/2/-";
    }

    // The review is deleted outright only if neither the row nor the argument gives a remote id.
    // Otherwise a row with status 2 stays behind for sending.
    void removeReview()
    {
        QFETCH(QVariant, rowRemote);
        QFETCH(int, givenRemote);
        QFETCH(QString, expected);
        if (rowRemote.isValid())
            QVERIFY(insertReview(1, rowRemote, 10, 1, R"({"text":"kept"})"));
        f.db->removeReview(1, givenRemote);
        QCOMPARE(reviewOf(1), expected);
        QSignalSpy reviews(f.db.get(), &DataBase::booksReviewsReady);
        // A removed review must be hidden from both readers, although its row may still be in the
        // table.
        f.db->requestBookReview(5, 1, 3);
        QCOMPARE(reviews.at(0).at(2).toJsonArray().size(), 0);
        QSignalSpy page(f.db.get(), &DataBase::reviewsPageReady);
        f.db->searchLocalReviews(5, {}, 1, 4);
        QCOMPARE(page.at(0).at(3).toInt(), 0);
    }

    void forgetSentReview_data()
    {
        QTest::addColumn<qint64>("sentAt");
        QTest::addColumn<QString>("expected");
        // The row's timestamp is 20. Sent at 20 means nothing has changed since, so the row goes;
        // sent at 10 means a later edit, which must stay waiting.
        QTest::newRow("the review as sent") << 20LL << "none";
        QTest::newRow("changed again since") << 10LL << "900/1/t";
    }

    void forgetSentReview()
    {
        QFETCH(qint64, sentAt);
        QFETCH(QString, expected);
        QVERIFY(insertReview(1, 900, 20, 1, R"({"text":"t"})"));
        f.db->forgetSentReview(1, sentAt);
        QCOMPARE(reviewOf(1), expected);
    }

    // The service's answer to a sent review, again told apart by the row's timestamp of 20. Book 2
    // has an empty path, so its review is not kept once it is sent.
    void storeSentReview_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<qint64>("sentAt");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as sent, book here: synced") << 1 << 20LL << "901/0/theirs";
        QTest::newRow("as sent, no file here: not kept") << 2 << 20LL << "none";
        // The answer to the older text must not overwrite the newer one: the id 901 is taken,
        // while the text "mine" and status 1 stay.
        QTest::newRow("changed since: only the id") << 1 << 10LL << "901/1/mine";
    }

    void storeSentReview()
    {
        QFETCH(int, book);
        QFETCH(qint64, sentAt);
        QFETCH(QString, expected);
        QVERIFY(insertReview(book, QVariant(QMetaType::fromType<int>()), 20, 1, R"({"text":"mine"})"));
        f.db->storeSentReview(book, sentAt, {{"id", 901}, {"text", "theirs"}});
        QCOMPARE(reviewOf(book), expected);
    }

    void reviewsToSendOldestFirst()
    {
        // Only books 1 and 2 qualify, although the other two rows are older: book 3 has no remote
        // id and book 4 belongs to user 6. By timestamp the removal (10) comes before the edit
        // (30).
        QVERIFY(insertReview(1, 900, 30, 1, R"({"text":"a"})"));
        QVERIFY(insertReview(2, 902, 10, 2, R"({})"));
        QVERIFY(insertReview(3, QVariant(QMetaType::fromType<int>()), 5, 1, R"({"text":"c"})"));
        QVERIFY(insertReview(4, 904, 1, 1, R"({"text":"d"})"));
        QSignalSpy ready(f.db.get(), &DataBase::reviewsToSendReady);
        f.db->requestReviewsToSend(5);
        const QJsonArray reviews = ready.at(0).at(1).toJsonArray();
        QCOMPARE(reviews.size(), 2);
        // The whole object is compared, so a removal has to carry text and rating as explicit
        // nulls and not leave them out.
        QCOMPARE(reviews.at(0).toObject(), (QJsonObject{{"local_book_id", 2}, {"book_id", 102}, {"timestamp", 10},
                                                        {"removed", true}, {"text", QJsonValue()}, {"rating", QJsonValue()},
                                                        {"id", 902}}));
        QCOMPARE(reviews.at(1).toObject().value("text").toString(), QString("a"));
    }

    // Each request is answered, also when there is nothing to give: book 4 is another user's and
    // book 2 has no review, and both get an empty array.
    void bookReviewOfTheUser()
    {
        QVERIFY(insertReview(1, 900, 30, 0, R"({"text":"a"})"));
        QVERIFY(insertReview(4, 904, 30, 0, R"({"text":"d"})"));
        QSignalSpy ready(f.db.get(), &DataBase::booksReviewsReady);
        f.db->requestBookReview(5, 1, 7);
        f.db->requestBookReview(5, 4, 8);
        f.db->requestBookReview(5, 2, 9);
        const QJsonObject review = ready.at(0).at(2).toJsonArray().at(0).toObject();
        QCOMPARE(review.value("id").toInt(), 900);
        QCOMPARE(review.value("book_id").toInt(), 101);
        QCOMPARE(review.value("local_book_id").toInt(), 1);
        QCOMPARE(ready.at(1).at(2).toJsonArray().size(), 0);
        QCOMPARE(ready.at(2).at(2).toJsonArray().size(), 0);
    }

    // The service's reviews of a set of books against the rows by status.
    void storeBooksReviews_data()
    {
        QTest::addColumn<int>("status"); // -1: no row
        QTest::addColumn<bool>("serviceHasOne");
        QTest::addColumn<QString>("expectedRow");
        QTest::addColumn<QString>("answered"); // text of the answer, "" for none

        QTest::newRow("no row, service's review, book here: kept synced") << -1 << true << "900/0/theirs" << "theirs";
        QTest::newRow("synced: takes the service's") << 0 << true << "900/0/theirs" << "theirs";
        QTest::newRow("waiting edit: local text shown, row kept") << 1 << true << "900/1/mine" << "mine";
        // Compare with the row above: a waiting edit takes the service's id 900, while a removed
        // row is left untouched and its remote_id stays null.
        QTest::newRow("removed here: hidden, row kept") << 2 << true << "null/2/mine" << "";
        // The service was asked about this book and has no review, so a synced copy is out of
        // date. Rows with status 1 or 2 hold local work and stay.
        QTest::newRow("synced, service has none: deleted") << 0 << false << "none" << "";
        QTest::newRow("waiting, service has none: the local one") << 1 << false << "null/1/mine" << "mine";
        QTest::newRow("removed, service has none: nothing") << 2 << false << "null/2/mine" << "";
    }

    // Book 101 at the service is local book 1. Each case checks both results of the call, the row
    // that is kept and the review handed out.
    void storeBooksReviews()
    {
        QFETCH(int, status);
        QFETCH(bool, serviceHasOne);
        QFETCH(QString, expectedRow);
        QFETCH(QString, answered);
        if (status >= 0)
            QVERIFY(insertReview(1, QVariant(QMetaType::fromType<int>()), 10, status, R"({"text":"mine"})"));
        QJsonArray reviews;
        if (serviceHasOne)
            reviews.append(QJsonObject{{"id", 900}, {"book_id", 101}, {"text", "theirs"}, {"book", QJsonObject{{"id", 101}}}});
        QSignalSpy ready(f.db.get(), &DataBase::booksReviewsReady);
        f.db->storeBooksReviews(5, {101}, reviews, 3);
        QCOMPARE(reviewOf(1), expectedRow);
        const QJsonArray answer = ready.at(0).at(2).toJsonArray();
        // An empty answer becomes QString(), which compares equal to the "" the table uses for no
        // answer.
        QCOMPARE(answer.isEmpty() ? QString() : answer.at(0).toObject().value("text").toString(), answered);
        if (!answer.isEmpty()) {
            QCOMPARE(answer.at(0).toObject().value("local_book_id").toInt(), 1);
            // The service's review names its book only by id, so the path in the answer must have
            // been filled in from the local row.
            if (serviceHasOne)
                QCOMPARE(answer.at(0).toObject().value("book").toObject().value("path").toString(), QString("/b/one.epub"));
        }
    }

    void reviewOfABookNotKeptHereIsShownAsItIs()
    {
        // Book 102 has no file here and 555 has no row at all. The answer must equal the input
        // exactly, with no local_book_id added, and nothing is stored.
        const QJsonObject review{{"id", 900}, {"book_id", 102}, {"text", "theirs"}};
        QSignalSpy ready(f.db.get(), &DataBase::booksReviewsReady);
        f.db->storeBooksReviews(5, {102, 555}, {review}, 3);
        QCOMPARE(reviewOf(2), QString("none"));
        QCOMPARE(ready.at(0).at(2).toJsonArray(), QJsonArray{review});
    }

    // A page from the service is corrected by local state: the review of book 101 was removed here
    // and drops out, and the unsent one of book 3 is put in front.
    void storeReviewsFromSearch()
    {
        QVERIFY(insertReview(3, QVariant(QMetaType::fromType<int>()), 10, 1, R"({"text":"not sent"})"));
        QVERIFY(insertReview(1, 900, 10, 2, R"({})"));
        const QJsonArray page{QJsonObject{{"id", 900}, {"text", "removed here"}, {"book", QJsonObject{{"id", 101}}}},
                              QJsonObject{{"id", 902}, {"text", "theirs"}, {"book", QJsonObject{{"id", 102}}}}};
        QSignalSpy ready(f.db.get(), &DataBase::reviewsPageReady);
        f.db->storeReviewsFromSearch(5, page, {}, 1, 16, 2, 11);
        // The same page asked for as page 2 holds only "theirs", since unsent reviews go on the
        // first page alone.
        f.db->storeReviewsFromSearch(5, page, {}, 2, 16, 2, 12);
        QStringList first;
        for (const QJsonValue &review : ready.at(0).at(0).toJsonArray())
            first << review.toObject().value("text").toString();
        QCOMPARE(first, (QStringList{"not sent", "theirs"}));
        QCOMPARE(ready.at(1).at(0).toJsonArray().size(), 1);
        QCOMPARE(ready.at(0).at(2).toInt(), 16);
    }

    void keptReviews()
    {
        QVERIFY(insertReview(1, 900, 10, 1, R"({"text":"a"})"));
        // An empty id list means no books, not all of them.
        QVERIFY(f.db->keptReviews(5, {}).isEmpty());
        // Book 104 belongs to user 6 and gets no entry. Book 102 gets one without a review, marked
        // by remoteId -1.
        const auto kept = f.db->keptReviews(5, {101, 102, 104});
        QCOMPARE(kept.size(), 2);
        QVERIFY(kept.value(101).hasReview);
        QCOMPARE(kept.value(101).remoteId, 900);
        QVERIFY(!kept.value(102).hasReview);
        QCOMPARE(kept.value(102).remoteId, -1);
    }

    void localReviewsPaged()
    {
        for (int book = 1; book <= 3; ++book)
            QVERIFY(insertReview(book, QVariant(QMetaType::fromType<int>()), book, 0, R"({"text":"t"})"));
        QSignalSpy ready(f.db.get(), &DataBase::reviewsPageReady);
        // Page 5 with one review a page lies past the end, so the list is empty while the signal
        // still reports the two reviews that count.
        f.db->searchLocalReviews(5, {{"per_page", 1}}, 5, 1);
        QCOMPARE(ready.at(0).at(0).toJsonArray().size(), 0);
        QCOMPARE(ready.at(0).at(3).toInt(), 2); // the book without a file is left out
    }

    // ---- reading time ----

    void addReadingTimeListening_data()
    {
        QTest::addColumn<QJsonValue>("listening");
        QTest::addColumn<QJsonValue>("sent");
        // Undefined means the key is left out of the record. Both a missing and an empty value are
        // stored as NULL and sent as JSON null.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonValue::Null);
        QTest::newRow("empty") << QJsonValue("") << QJsonValue(QJsonValue::Null);
        QTest::newRow("speech") << QJsonValue("tts") << QJsonValue("tts");
    }

    void addReadingTimeListening()
    {
        QFETCH(QJsonValue, listening);
        QFETCH(QJsonValue, sent);
        QJsonObject record{{"local_book_id", 1}, {"logged_at", "2024-05-01T10:00:00Z"}, {"duration", 60}, {"online", true}};
        if (!listening.isUndefined())
            record.insert("listening", listening);
        f.db->addReadingTime(5, record);
        QCOMPARE(f.scalar("SELECT listening IS NULL FROM reading_time;").toBool(), sent.isNull());
        QSignalSpy ready(f.db.get(), &DataBase::readingTimeForSyncFound);
        f.db->requestReadingTimeForSync(5);
        const QJsonObject out = ready.at(0).at(1).toJsonArray().at(0).toObject();
        QCOMPARE(out.value("listening"), sent);
        // The record named the local book 1; the sender gets the service's id 101 instead. The
        // foreground flag was not given and comes out as false.
        QCOMPARE(out.value("book_id").toInt(), 101);
        QCOMPARE(out.value("online").toBool(), true);
        QCOMPARE(out.value("foreground").toBool(), false);
    }

    void readingTimeInBatches()
    {
        // One transaction holds all 253 inserts, which SQLite would otherwise commit one by one.
        QVERIFY(f.exec("BEGIN;"));
        for (int i = 0; i < 250; ++i)
            f.db->addReadingTime(5, {{"local_book_id", 1}, {"logged_at", "t"}, {"duration", i}});
        f.db->addReadingTime(5, {{"local_book_id", 3}, {"logged_at", "t"}, {"duration", 1}}); // not uploaded: waits
        f.db->addReadingTime(6, {{"local_book_id", 4}, {"logged_at", "t"}, {"duration", 1}}); // another user's
        f.db->addReadingTime(5, {{"local_book_id", 99}, {"logged_at", "t"}, {"duration", 1}}); // book gone
        QVERIFY(f.exec("COMMIT;"));
        QSignalSpy ready(f.db.get(), &DataBase::readingTimeForSyncFound);
        QList<int> sizes;
        // Works the way a sender does: ask, take the batch, remove it, ask again. The removal is
        // what moves it on; without it the same records would come back and the loop would not
        // end.
        for (;;) {
            f.db->requestReadingTimeForSync(5);
            const QJsonArray batch = ready.last().at(1).toJsonArray();
            sizes << batch.size();
            if (batch.isEmpty())
                break;
            QList<int> ids;
            for (const QJsonValue &record : batch)
                ids << record.toObject().value("id").toInt();
            QVERIFY(std::is_sorted(ids.begin(), ids.end()));
            f.db->removeReadingTime(ids);
        }
        // The 250 sendable records come in batches of at most 100, and an empty batch ends the
        // run. Afterwards the records of books 3 and 4 still wait, and nothing is left for book
        // 99, which has no row.
        QCOMPARE(sizes, (QList<int>{100, 100, 50, 0}));
        QCOMPARE(f.scalar("SELECT GROUP_CONCAT(local_book_id) FROM (SELECT local_book_id FROM reading_time "
                          "ORDER BY local_book_id);")
                     .toString(),
                 QString("3,4"));
    }

    void markReadingTimeOffline()
    {
        f.db->addReadingTime(5, {{"local_book_id", 1}, {"logged_at", "t"}, {"duration", 1}, {"online", true}});
        f.db->addReadingTime(5, {{"local_book_id", 1}, {"logged_at", "t"}, {"duration", 2}, {"online", true}});
        // An empty id list must change nothing, so both records still count as online. The same
        // holds for removeReadingTime() at the end.
        f.db->markReadingTimeOffline({});
        QCOMPARE(f.scalar("SELECT SUM(online) FROM reading_time;").toInt(), 2);
        f.db->markReadingTimeOffline({1});
        QCOMPARE(f.scalar("SELECT GROUP_CONCAT(online) FROM (SELECT online FROM reading_time ORDER BY id);").toString(),
                 QString("0,1"));
        f.db->removeReadingTime({});
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM reading_time;").toInt(), 2);
    }

    // A read that fails still answers, with an empty list, so that the
    // sender waiting for it goes idle.
    void failedReadsAnswerEmpty()
    {
        // This record would be found by a working read, so the empty answer below can only come
        // from the failure.
        f.db->addReadingTime(5, {{"local_book_id", 1}, {"logged_at", "t"}, {"duration", 12}});
        QVERIFY(f.exec("ALTER TABLE reading_time RENAME TO reading_time_away;"));
        QVERIFY(f.exec("ALTER TABLE reviews RENAME TO reviews_away;"));
        QSignalSpy time(f.db.get(), &DataBase::readingTimeForSyncFound);
        QSignalSpy reviews(f.db.get(), &DataBase::reviewsToSendReady);
        f.db->requestReadingTimeForSync(5);
        f.db->requestReviewsToSend(5);
        // The names are restored before the checks, because a failing QCOMPARE leaves the function
        // at once.
        QVERIFY(f.exec("ALTER TABLE reading_time_away RENAME TO reading_time;"));
        QVERIFY(f.exec("ALTER TABLE reviews_away RENAME TO reviews;"));
        QCOMPARE(time.count(), 1);
        QCOMPARE(time.at(0).at(0).toInt(), 5);
        QCOMPARE(time.at(0).at(1).toJsonArray().size(), 0);
        QCOMPARE(reviews.count(), 1);
        QCOMPARE(reviews.at(0).at(1).toJsonArray().size(), 0);
    }

    void refusedBeforeInit()
    {
        // A separate object is needed, since init() has already opened the fixture's.
        DataBase db(":memory:"); // never initialised
        QSignalSpy error(&db, &DataBase::error);
        QSignalSpy ready(&db, &DataBase::reviewsToSendReady);
        db.requestReviewsToSend(5);
        db.addSeries(5, "x");
        db.requestShelves(5);
        db.storeHighlightColors(5, {});
        // Each of the four calls reports one error. Unlike a failed read on an open database, a
        // request made before initialisation gets no ready signal.
        QCOMPARE(error.count(), 4);
        QCOMPARE(error.at(0).at(0).toString(), QString("DB is not initialized"));
        QCOMPARE(ready.count(), 0);
    }
};

// Builds a main() without a GUI. The .moc include has to follow the class, because Q_OBJECT is
// used in a .cpp file.
QTEST_GUILESS_MAIN(TestDataBaseReviews)
#include "tst_databasereviews.moc"
