/*
 * Follows series and shelves from a change made here, through the service's answer, to the merge
 * with its full list. A test inserts rows by SQL, calls one DataBase method and compares the rows
 * as short strings, together with book metadata and signals. sync_status is 0 for synced, 1 for a
 * waiting change and 2 for a deletion, and a row without a remote_id is named elsewhere by minus
 * its local_id. A title or id therefore lives in two places, the row and the arrays inside the
 * books' metadata, and both have to change together. init() opens the database for every test, and
 * the expectations count on local ids starting from 1.
 */
#include "databasefixture.h"

// Series and shelves of the local database: rows made here with negative ids,
// the service's answers and its full lists.
class TestDataBaseSeries : public QObject
{
    Q_OBJECT

    DataBaseFixture f;

    // Returns the new local_id, from which tests build the negative id, or 0 on failure, which
    // QVERIFY takes as false.
    int insertSeries(int userId, const QVariant &remoteId, int status, qint64 syncedAt, const QJsonObject &metadata)
    {
        QSqlQuery q(f.db->connection());
        q.prepare("INSERT INTO series (user_id, remote_id, metadata, sync_status, synced_at) VALUES (?, ?, ?, ?, ?) "
                  "RETURNING local_id;");
        q.addBindValue(userId);
        q.addBindValue(remoteId);
        q.addBindValue(DataBaseFixture::json(metadata));
        q.addBindValue(status);
        q.addBindValue(syncedAt);
        // RETURNING makes the insert yield a row, so next() has to step onto it before value(0)
        // can be read.
        return q.exec() && q.next() ? q.value(0).toInt() : 0;
    }

    // The user is fixed to 5. The callers here ignore the result and rely on local ids counting up
    // from 1 in the order of the inserts.
    int insertShelf(const QVariant &remoteId, int status, qint64 syncedAt, const QJsonObject &metadata)
    {
        QSqlQuery q(f.db->connection());
        q.prepare("INSERT INTO shelves (user_id, remote_id, metadata, sync_status, synced_at) VALUES (5, ?, ?, ?, ?) "
                  "RETURNING local_id;");
        q.addBindValue(remoteId);
        q.addBindValue(DataBaseFixture::json(metadata));
        q.addBindValue(status);
        q.addBindValue(syncedAt);
        return q.exec() && q.next() ? q.value(0).toInt() : 0;
    }

    // An empty path makes a book without a file, and a null remoteId one that is not uploaded yet;
    // several tests turn on these two cases.
    bool insertBook(int localId, const QVariant &remoteId, const QString &path, const QJsonObject &metadata, int userId = 5)
    {
        QSqlQuery q(f.db->connection());
        q.prepare("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (?, ?, ?, ?, ?);");
        q.addBindValue(localId);
        q.addBindValue(remoteId);
        q.addBindValue(userId);
        q.addBindValue(path);
        q.addBindValue(DataBaseFixture::json(metadata));
        return q.exec();
    }

    QJsonObject bookOf(int localId) { return f.objectAt(QString("SELECT metadata FROM books WHERE local_id = %1;").arg(localId)); }

    // The ids a book's "series" array names, in order.
    QString seriesIdsOf(int localId)
    {
        QStringList ids;
        // An entry without an id reads as 0 here, so it still shows up in the result.
        for (const QJsonValue &entry : bookOf(localId).value("series").toArray())
            ids << QString::number(entry.toObject().value("id").toInt());
        return ids.join(',');
    }

    // Series rows of user 5 as "remote/status/title", in local id order.
    QString seriesRows()
    {
        // Rows of other users do not appear, so tests with user 0 or 6 query the table themselves.
        // No rows give an empty string.
        QStringList parts;
        for (const QVariantList &row : f.rows("SELECT IFNULL(remote_id, 'null'), sync_status, json_extract(metadata, '$.title') "
                                              "FROM series WHERE user_id = 5 ORDER BY local_id;"))
            parts << QString("%1/%2/%3").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
        return parts.join(';');
    }

    // The same form as seriesRows(), with the shelf's name in place of the title.
    QString shelfRows()
    {
        QStringList parts;
        for (const QVariantList &row : f.rows("SELECT IFNULL(remote_id, 'null'), sync_status, json_extract(metadata, '$.name') "
                                              "FROM shelves WHERE user_id = 5 ORDER BY local_id;"))
            parts << QString("%1/%2/%3").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
        return parts.join(';');
    }

    // An id of 0 leaves the "id" key out altogether, which makes an entry known by its title
    // alone, as keepNamedSeries() needs.
    static QJsonArray seriesArray(std::initializer_list<std::pair<int, const char *>> entries)
    {
        QJsonArray array;
        for (const auto &[id, title] : entries)
            array.append(id ? QJsonObject{{"id", id}, {"title", title}} : QJsonObject{{"title", title}});
        return array;
    }

private slots:
    void initTestCase() { DataBaseFixture::useTestKey(); }
    void init() { QVERIFY(f.open()); }
    void cleanup() { f.close(); }

    // ---- series ----

    void withStoredSeries_data()
    {
        QTest::addColumn<QString>("existing"); // "title/status/remote" or ""
        QTest::addColumn<QString>("titles");
        QTest::addColumn<QString>("expected"); // "id:title,..."
        QTest::addColumn<QString>("rows");

        // Titles are trimmed and compared without case, and the entry takes the row's spelling: "
        // Dune  " becomes "dune" with the row's remote id 12.
        QTest::newRow("matches a row ignoring case") << "dune/0/12" << "  Dune  " << "12:dune" << "12/0/dune";
        QTest::newRow("no row: a new one") << "" << " Dune " << "-1:Dune" << "null/1/Dune";
        // The second spelling must find the row that the first has just made, so both entries get
        // -1 and the title "Dune".
        QTest::newRow("two spellings, one new row") << "" << "Dune|DUNE" << "-1:Dune,-1:Dune" << "null/1/Dune";
        // A removed row is not brought back. It holds local_id 1, so the new row gets 2 and the
        // entry -2.
        QTest::newRow("only a removed row: a new one") << "dune/2/0" << "Dune" << "-2:Dune" << "null/2/dune;null/1/Dune";
        // No row is made for a blank title, and the entry keeps its spaces and has no id, which
        // reads as 0.
        QTest::newRow("blank title left alone") << "" << "   " << "0:   " << "";
    }

    void withStoredSeries()
    {
        QFETCH(QString, existing);
        QFETCH(QString, titles);
        QFETCH(QString, expected);
        QFETCH(QString, rows);
        if (!existing.isEmpty()) {
            const QStringList parts = existing.split('/');
            // A third part of 0 stands for no remote id and is bound as NULL.
            QVERIFY(insertSeries(5, parts.at(2).toInt() ? QVariant(parts.at(2).toInt()) : QVariant(QMetaType::fromType<int>()),
                                 parts.at(1).toInt(), 0, {{"title", parts.at(0)}}));
        }
        QJsonArray series;
        for (const QString &title : titles.split('|'))
            series.append(QJsonObject{{"title", title}});
        // An entry that already has an id goes last. It must come back unchanged, and the
        // comparison of rows at the end shows that no row was made for it.
        series.append(QJsonObject{{"id", 44}, {"title", "kept"}});
        const QJsonArray result = f.db->withStoredSeries(5, series);
        QStringList got;
        // Stops before that last entry, which is checked on its own.
        for (int i = 0; i < result.size() - 1; ++i)
            got << QString("%1:%2").arg(result.at(i).toObject().value("id").toInt()).arg(result.at(i).toObject().value("title").toString());
        QCOMPARE(got.join(','), expected);
        QCOMPARE(result.last().toObject(), (QJsonObject{{"id", 44}, {"title", "kept"}}));
        QCOMPARE(seriesRows(), rows);
    }

    void addSeries_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QString>("rows");
        QTest::newRow("blank: nothing made") << "  " << QList<int>() << "7/0/Dune";
        // A known title makes no row, but seriesAdded still names the existing series, here by its
        // remote id 7.
        QTest::newRow("known title in another case") << "DUNE" << QList<int>{7} << "7/0/Dune";
        // "Dune" holds local_id 1, so the new row gets 2 and is announced as -2.
        QTest::newRow("a new title") << "Foundation" << QList<int>{-2} << "7/0/Dune;null/1/Foundation";
    }

    void addSeries()
    {
        QFETCH(QString, title);
        QFETCH(QList<int>, added);
        QFETCH(QString, rows);
        QVERIFY(insertSeries(5, 7, 0, 0, {{"title", "Dune"}}));
        QSignalSpy ready(f.db.get(), &DataBase::seriesReady);
        QSignalSpy addedSpy(f.db.get(), &DataBase::seriesAdded);
        f.db->addSeries(5, title);
        // The list is sent once in every case, even when a blank title made nothing.
        QCOMPARE(ready.count(), 1);
        QList<int> ids;
        for (const auto &args : addedSpy)
            ids << args.at(1).toInt();
        QCOMPARE(ids, added);
        QCOMPARE(seriesRows(), rows);
        if (rows.contains("Foundation")) {
            const QJsonObject meta = f.objectAt("SELECT metadata FROM series WHERE local_id = 2;");
            // libraryListLinksAndInserts() shows what the token is for: it links a listed series
            // to the row made here.
            QCOMPARE(meta.value("creation_token").toString().size(), 36);
            QCOMPARE(meta.value("added_at"), meta.value("updated_at"));
        }
    }

    void renameSeries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("title");
        // Expected count for both seriesReady and bookUpated. The underscore keeps the name clear
        // of Qt's signals macro.
        QTest::addColumn<int>("signals_");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("previousAfter");

        // The first rename puts the service's title "Dune" aside in previous_title and sets status
        // 1, so the change can be sent or dropped later.
        QTest::newRow("synced: waits with the service's title") << 0 << "" << "Dune Saga" << 1 << "12/1/Dune Saga" << "Dune";
        // Going back to the title in previous_title leaves nothing to send: the status returns to
        // 0 and previous_title is cleared.
        QTest::newRow("renamed back to the service's title") << 1 << "Dune Saga" << "Dune Saga" << 1 << "12/0/Dune Saga" << "";
        QTest::newRow("same title: nothing") << 0 << "" << "Dune" << 0 << "12/0/Dune" << "";
        QTest::newRow("blank: nothing") << 0 << "" << "   " << 0 << "12/0/Dune" << "";
        QTest::newRow("deleted: nothing") << 2 << "" << "Other" << 0 << "12/2/Dune" << "";
    }

    void renameSeries()
    {
        QFETCH(int, status);
        QFETCH(QString, previous);
        QFETCH(QString, title);
        QFETCH(int, signals_);
        QFETCH(QString, row);
        QFETCH(QString, previousAfter);
        QJsonObject meta{{"title", "Dune"}};
        if (!previous.isEmpty())
            meta.insert("previous_title", previous);
        QVERIFY(insertSeries(5, 12, status, 0, meta));
        // The second entry belongs to another series; the checks below read the first one, whose
        // title has to follow the rename.
        QVERIFY(insertBook(1, 101, "/b/1.epub", {{"series", seriesArray({{12, "Dune"}, {13, "Other"}})}}));
        QSignalSpy ready(f.db.get(), &DataBase::seriesReady);
        QSignalSpy updated(f.db.get(), &DataBase::bookUpated);
        f.db->renameSeries(5, 12, title);
        // An unknown id must do nothing, so it adds nothing to the signal counts checked below.
        f.db->renameSeries(5, 99, "Unknown");
        QCOMPARE(ready.count(), signals_);
        QCOMPARE(seriesRows(), row);
        QCOMPARE(f.objectAt("SELECT metadata FROM series;").value("previous_title").toString(), previousAfter);
        // Takes everything from the third field on, so "12/1/Dune Saga" gives "Dune Saga".
        const QString shown = row.section('/', 2);
        QCOMPARE(bookOf(1).value("series").toArray().at(0).toObject().value("title").toString(),
                 signals_ ? shown : QString("Dune"));
        QCOMPARE(updated.count(), signals_);
    }

    void deleteSeries_data()
    {
        QTest::addColumn<int>("userId");
        QTest::addColumn<QVariant>("remoteId");
        QTest::addColumn<QString>("row"); // "" when deleted
        QTest::newRow("guest, never at the service: row removed") << 0 << QVariant(QMetaType::fromType<int>()) << "";
        // For a signed-in user the row stays although the service has given no id. That lets
        // storeCreatedSeries() still recognise it when the answer comes after the deletion.
        QTest::newRow("signed in, never at the service: kept removed") << 5 << QVariant(QMetaType::fromType<int>()) << "null/2";
        QTest::newRow("at the service: kept removed") << 0 << QVariant(12) << "12/2";
    }

    void deleteSeries()
    {
        QFETCH(int, userId);
        QFETCH(QVariant, remoteId);
        QFETCH(QString, row);
        // Starts as a renamed row, so that the loop below can check that deleting also clears
        // previous_title.
        const int localId = insertSeries(userId, remoteId, 1, 0, {{"title", "Dune"}, {"previous_title", "x"}});
        const int id = remoteId.isNull() ? -localId : remoteId.toInt();
        // The series is named in three lists: twice in the book's own, once in the pending edit's
        // fields and once in its previous state. All must lose it, while series 3 stays wherever
        // it was.
        QJsonObject book{{"series", seriesArray({{id, "Dune"}, {id, "Dune"}, {3, "Other"}})},
                         {"local_changes", QJsonObject{{"fields", QJsonObject{{"series", seriesArray({{id, "Dune"}})}}},
                                                       {"previous", QJsonObject{{"series", seriesArray({{id, "Dune"}, {3, "Other"}})}}},
                                                       {"edited_at", "2024-05-01T10:00:00.000Z"}}}};
        QVERIFY(insertBook(1, 101, "/b/1.epub", book, userId));
        QSignalSpy ready(f.db.get(), &DataBase::seriesReady);
        QSignalSpy changes(f.db.get(), &DataBase::bookChangesForSyncFound);
        f.db->deleteSeries(userId, id);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(1).toJsonArray().size(), 0);
        QStringList rows;
        // Read without a user filter, because some cases belong to user 0 and seriesRows() covers
        // only user 5.
        for (const QVariantList &r : f.rows("SELECT IFNULL(remote_id, 'null'), sync_status, metadata FROM series;")) {
            rows << QString("%1/%2").arg(r.at(0).toString(), r.at(1).toString());
            QVERIFY(!r.at(2).toString().contains("previous_title"));
        }
        QCOMPARE(rows.join(';'), row);
        // No book, nor its pending edit, names the series any more.
        QCOMPARE(seriesIdsOf(1), QString("3"));
        const QJsonObject pending = bookOf(1).value("local_changes").toObject();
        // The pending series list named only the deleted one and ends up empty; the previous list
        // held two entries and keeps series 3.
        QCOMPARE(pending.value("fields").toObject().value("series").toArray().size(), 0);
        QCOMPARE(pending.value("previous").toObject().value("series").toArray().size(), 1);
        QCOMPARE(changes.count(), 1);
        // By now the row is either gone or has status 2, and neither may be announced again.
        f.db->deleteSeries(userId, id); // already deleted: nothing
        QCOMPARE(ready.count(), 1);
    }

    void dropAndForgetSeries()
    {
        QVERIFY(insertSeries(5, 12, 1, 0, {{"title", "Mine"}, {"previous_title", "Theirs"}}));
        QVERIFY(insertBook(1, 101, "/b/1.epub", {{"series", seriesArray({{12, "Mine"}})}}));
        // Dropping the rename restores previous_title in the row and in the book, and the row
        // counts as synced again.
        f.db->dropSeriesRename(5, 12);
        QCOMPARE(seriesRows(), QString("12/0/Theirs"));
        QCOMPARE(bookOf(1).value("series").toArray().at(0).toObject().value("title").toString(), QString("Theirs"));
        // Forgetting deletes the row itself instead of marking it with status 2, and takes the
        // entry out of the book.
        f.db->forgetSeries(5, 12);
        QCOMPARE(seriesRows(), QString());
        QCOMPARE(seriesIdsOf(1), QString());
    }

    // The negative id of a series made here becomes the service's in the
    // row and in every book.
    void storeCreatedSeries_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("titleHere");
        QTest::addColumn<bool>("otherRow");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("bookIds");
        QTest::addColumn<QString>("bookTitle");

        // The title here still equals the one sent, "Dune", so the service's spelling "dune"
        // replaces it in the row and in the book.
        QTest::newRow("created as sent: the service's spelling") << 1 << "Dune" << false << "77/0/dune" << "77,3" << "dune";
        // The title differs from the one sent, so the row takes id 77 but keeps its own title and
        // status 1 and waits as a rename.
        QTest::newRow("renamed meanwhile") << 1 << "Dune II" << false << "77/1/Dune II" << "77,3" << "Dune II";
        // The row takes id 77 and stays deleted, and the book does not get the entry back. The id
        // matters, as a deletion without one is not offered for sending; see
        // seriesForSyncAndList().
        QTest::newRow("deleted meanwhile") << 2 << "Dune" << false << "77/2/Dune" << "3" << "";
        // Another row already holds 77, so the two become one: the listed row and its title stay,
        // and the book moves from the negative id to 77.
        QTest::newRow("the list stored it first") << 1 << "Dune" << true << "77/0/Listed" << "77,3" << "Listed";
    }

    void storeCreatedSeries()
    {
        QFETCH(int, status);
        QFETCH(QString, titleHere);
        QFETCH(bool, otherRow);
        QFETCH(QString, rows);
        QFETCH(QString, bookIds);
        QFETCH(QString, bookTitle);
        // Inserted first, so this row has local_id 1 and the one made here gets 2.
        if (otherRow)
            QVERIFY(insertSeries(5, 77, 0, 0, {{"title", "Listed"}}));
        const int localId = insertSeries(5, QVariant(QMetaType::fromType<int>()), status, 0, {{"title", titleHere}});
        // The entry's title "x" matches no row, so the book's title can only be right if it is
        // written along with the id. The entry of series 3 must not move.
        QVERIFY(insertBook(1, QVariant(QMetaType::fromType<int>()), "/b/1.epub",
                           {{"series", seriesArray({{-localId, "x"}, {3, "Other"}})}}));
        QSignalSpy linked(f.db.get(), &DataBase::seriesLinked);
        QSignalSpy ready(f.db.get(), &DataBase::seriesReady);
        QSignalSpy uploads(f.db.get(), &DataBase::pendingUploadsReady);
        // The last argument is the title that was sent; comparing it with the row's title shows
        // whether the series was renamed meanwhile.
        f.db->storeCreatedSeries(5, -localId, {{"id", 77}, {"title", "dune"}, {"added_at", "a"}, {"updated_at", "u"}}, "Dune");
        QCOMPARE(seriesRows(), rows);
        QCOMPARE(seriesIdsOf(1), bookIds);
        if (!bookTitle.isEmpty())
            QCOMPARE(bookOf(1).value("series").toArray().at(0).toObject().value("title").toString(), bookTitle);
        QCOMPARE(linked.count(), 1);
        // The arguments are the user, the negative id used until now and the service's id that
        // replaces it.
        QCOMPARE(linked.at(0), (QList<QVariant>{5, -localId, 77}));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(uploads.count(), 1); // the book is not uploaded yet
        // Already linked: nothing more.
        f.db->storeCreatedSeries(5, 77, {{"id", 78}}, "Dune");
        // No row has local_id 99, and the answer carries no usable id either.
        f.db->storeCreatedSeries(5, -99, {{"id", 0}}, "Dune");
        QCOMPARE(linked.count(), 1);
    }

    // In each case the row starts at status 1 with previous_title "Dune", and "Saga" is the title
    // that was sent.
    void storeRenamedSeries_data()
    {
        QTest::addColumn<QString>("titleHere");
        QTest::addColumn<QString>("serviceTitle");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<int>("ready");
        QTest::newRow("as sent") << "Saga" << "Saga" << "12/0/Saga" << "" << 0;
        // The service's spelling wins over the one sent, and since the visible title changes, the
        // list is announced once.
        QTest::newRow("the service changed it") << "Saga" << "SAGA" << "12/0/SAGA" << "" << 1;
        // The newer title "Saga 2" keeps waiting, but what the service holds has moved on, so
        // previous_title goes from "Dune" to "Saga".
        QTest::newRow("renamed again since") << "Saga 2" << "Saga" << "12/1/Saga 2" << "Saga" << 0;
    }

    void storeRenamedSeries()
    {
        QFETCH(QString, titleHere);
        QFETCH(QString, serviceTitle);
        QFETCH(QString, row);
        QFETCH(QString, previous);
        QFETCH(int, ready);
        QVERIFY(insertSeries(5, 12, 1, 0, {{"title", titleHere}, {"previous_title", "Dune"}}));
        QSignalSpy readySpy(f.db.get(), &DataBase::seriesReady);
        f.db->storeRenamedSeries(5, {{"id", 12}, {"title", serviceTitle}, {"updated_at", "u"}}, "Saga");
        QCOMPARE(seriesRows(), row);
        QCOMPARE(f.objectAt("SELECT metadata FROM series;").value("previous_title").toString(), previous);
        QCOMPARE(readySpy.count(), ready);
        // The row starts with synced_at 0, so a value above it shows that the answer counts as a
        // match with the service. The removal rule for lists depends on that time.
        QVERIFY(f.scalar("SELECT synced_at FROM series;").toLongLong() > 0);
    }

    // A series the list no longer holds goes only when it was last matched
    // more than 60,000 ms before the list was asked for.
    void libraryListRemovalBoundary_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("kept");
        QTest::newRow("synced, 60000 ms: kept") << 0 << 60000LL << true;
        // One millisecond past the limit: 60001 is more than 60000, so the series goes, while
        // exactly 60000 still stays.
        QTest::newRow("synced, 60001 ms: removed") << 0 << 60001LL << false;
        QTest::newRow("rename waiting, 60000 ms: kept") << 1 << 60000LL << true;
        // A waiting rename does not save a series that the service no longer has. Shelves differ
        // here; see shelfListRemovalBoundary_data().
        QTest::newRow("rename waiting, 60001 ms: removed") << 1 << 60001LL << false;
        QTest::newRow("deleted here, 60001 ms: removed") << 2 << 60001LL << false;
    }

    void libraryListRemovalBoundary()
    {
        QFETCH(int, status);
        QFETCH(qint64, age);
        QFETCH(bool, kept);
        // A fixed time keeps the age exact; with the current clock the one-millisecond difference
        // could not be tested.
        const qint64 askedAt = 1714557600000LL;
        QVERIFY(insertSeries(5, 12, status, askedAt - age, {{"title", "Gone"}}));
        // The book names both series, so a removal must take 12 out and leave 13.
        QVERIFY(insertBook(1, 101, "/b/1.epub", {{"series", seriesArray({{12, "Gone"}, {13, "Listed"}})}}));
        f.db->storeLibrarySeries(5, QJsonArray{QJsonObject{{"id", 13}, {"title", "Listed"}}}, askedAt);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM series WHERE remote_id = 12;").toInt(), kept ? 1 : 0);
        QCOMPARE(seriesIdsOf(1), kept ? QString("12,13") : QString("13"));
    }

    // One list meets rows in five states: to be linked by token, to be linked by title, synced,
    // renamed here, and deleted without ever being sent.
    void libraryListLinksAndInserts()
    {
        const int byToken = insertSeries(5, QVariant(QMetaType::fromType<int>()), 1, 0, {{"title", "Mine"}, {"creation_token", "tok"}});
        // Its token "t2" appears nowhere in the list, so only the title can link it, and "DUNE"
        // matches "Dune" without case.
        const int byTitle = insertSeries(5, QVariant(QMetaType::fromType<int>()), 1, 0, {{"title", "Dune"}, {"creation_token", "t2"}});
        QVERIFY(insertSeries(5, 30, 0, 0, {{"title", "Old title"}}));
        // The waiting rename must survive the list. Only previous_title moves, from "Before" to
        // "Service title", so that dropping the rename later gives back the current title.
        QVERIFY(insertSeries(5, 31, 1, 0, {{"title", "Renamed here"}, {"previous_title", "Before"}}));
        // Local id 5, status 2 and no remote id: the list holds nothing for it, so the row goes,
        // and its entry -5 leaves the book.
        const int removedLocal = insertSeries(5, QVariant(QMetaType::fromType<int>()), 2, 0, {{"title", "Never sent"}});
        QVERIFY(insertBook(1, 101, "/b/1.epub",
                           {{"series", seriesArray({{-byToken, "Mine"}, {-byTitle, "Dune"}, {30, "Old title"}, {-removedLocal, "Never sent"}})}}));
        QSignalSpy linked(f.db.get(), &DataBase::seriesLinked);
        // Id 42 is listed twice, and only the first entry makes a row. The entry with id 0 is
        // skipped.
        const QJsonArray list{
            QJsonObject{{"id", 40}, {"title", "Mine"}, {"creation_token", "tok"}},
            QJsonObject{{"id", 41}, {"title", "DUNE"}},
            QJsonObject{{"id", 30}, {"title", "New title"}},
            QJsonObject{{"id", 31}, {"title", "Service title"}},
            QJsonObject{{"id", 42}, {"title", "From elsewhere"}, {"creation_token", "other"}},
            QJsonObject{{"id", 42}, {"title", "Twice"}},
            QJsonObject{{"id", 0}, {"title", "No id"}},
        };
        f.db->storeLibrarySeries(5, list, QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(seriesRows(), QString("40/0/Mine;41/0/DUNE;30/0/New title;31/1/Renamed here;42/0/From elsewhere"));
        QCOMPARE(f.objectAt("SELECT metadata FROM series WHERE remote_id = 31;").value("previous_title").toString(),
                 QString("Service title"));
        // The negative ids of the linked rows are replaced in place, so the order of the entries
        // holds. Series 42 is new here and in no book.
        QCOMPARE(seriesIdsOf(1), QString("40,41,30"));
        QCOMPARE(bookOf(1).value("series").toArray().at(2).toObject().value("title").toString(), QString("New title"));
        // Only rows that had no remote id are announced as linked; the new row for 42 and the
        // updated ones are not.
        QCOMPARE(linked.count(), 2);
        QCOMPARE(linked.at(0), (QList<QVariant>{5, -byToken, 40}));
        QCOMPARE(linked.at(1), (QList<QVariant>{5, -byTitle, 41}));
    }

    // Splits the four rows two ways: the sender gets what the service must learn, the list what
    // the user should see.
    void seriesForSyncAndList()
    {
        QVERIFY(insertSeries(5, 12, 0, 0, {{"title", "Synced"}}));
        QVERIFY(insertSeries(5, QVariant(QMetaType::fromType<int>()), 1, 0, {{"title", "New"}}));
        QVERIFY(insertSeries(5, 14, 2, 0, {{"title", "Deleted"}}));
        QVERIFY(insertSeries(5, QVariant(QMetaType::fromType<int>()), 2, 0, {{"title", "Never sent"}}));
        QSignalSpy sync(f.db.get(), &DataBase::seriesForSyncFound);
        f.db->requestSeriesForSync(5);
        const QJsonArray list = sync.at(0).at(1).toJsonArray();
        // The new series and the deletion of 14 remain. The synced one has nothing to send, and
        // the service never knew the last one.
        QCOMPARE(list.size(), 2);
        // The new series goes out under its negative id, with remote_id 0 meaning that it has to
        // be created.
        QCOMPARE(list.at(0).toObject().value("id").toInt(), -2);
        QCOMPARE(list.at(0).toObject().value("remote_id").toInt(), 0);
        QCOMPARE(list.at(1).toObject().value("deleted").toBool(), true);
        // A user without series is answered too, with an empty list.
        f.db->requestSeriesForSync(6);
        QCOMPARE(sync.at(1).at(1).toJsonArray().size(), 0);

        // All four books name series 12, but book 3 has no file and book 4 expired in 2001, so the
        // count is 2. Book 1 is an article and is counted in articleCount as well.
        QVERIFY(insertBook(1, 101, "/b/1.epub", {{"series", seriesArray({{12, "Synced"}})}, {"type", "article"}}));
        QVERIFY(insertBook(2, 102, "/b/2.epub", {{"series", seriesArray({{12, "Synced"}, {-2, "New"}})}}));
        QVERIFY(insertBook(3, 103, "", {{"series", seriesArray({{12, "Synced"}})}}));
        QVERIFY(insertBook(4, 104, "/b/4.epub", {{"series", seriesArray({{12, "Synced"}})}, {"expires_at", "2001-01-01T00:00:00.000Z"}}));
        QSignalSpy ready(f.db.get(), &DataBase::seriesReady);
        f.db->requestSeries(5);
        const QJsonArray series = ready.at(0).at(1).toJsonArray();
        // Both deleted rows are left out, whether they have a remote id or not.
        QCOMPARE(series.size(), 2);
        QCOMPARE(series.at(0).toObject().value("count").toInt(), 2);
        QCOMPARE(series.at(0).toObject().value("articleCount").toInt(), 1);
        QCOMPARE(series.at(1).toObject().value("count").toInt(), 1);
    }

    void keepNamedSeries()
    {
        // Neither entry has an id, and the titles differ only in case and spaces, so they share
        // one new row and both become -1.
        QVERIFY(insertBook(1, 101, "/b/1.epub", {{"series", seriesArray({{0, "Dune"}, {0, " dune "}})}}));
        // A book without a file is handled too, and its series row must belong to the book's user
        // 6.
        QVERIFY(insertBook(2, 102, "", {{"series", seriesArray({{0, "Other"}})}}, 6));
        f.db->keepNamedSeries();
        QCOMPARE(seriesIdsOf(1), QString("-1,-1"));
        QCOMPARE(seriesIdsOf(2), QString("-2"));
        QCOMPARE(f.scalar("SELECT user_id FROM series WHERE local_id = 2;").toInt(), 6);
    }

    // One failed write undoes the whole change and its announcements.
    void seriesRollBackOnFailure()
    {
        QVERIFY(insertSeries(5, 12, 0, 0, {{"title", "Dune"}}));
        QVERIFY(insertBook(1, 101, "/b/1.epub", {{"series", seriesArray({{12, "Dune"}})}}));
        // Makes every update of a book fail, while the series row can still be written. The title
        // and status of that row must then go back as well.
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE UPDATE ON books BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy ready(f.db.get(), &DataBase::seriesReady);
        QSignalSpy updated(f.db.get(), &DataBase::bookUpated);
        f.db->renameSeries(5, 12, "Saga");
        QCOMPARE(seriesRows(), QString("12/0/Dune"));
        QCOMPARE(updated.count(), 0);
        QCOMPARE(ready.count(), 0);
        f.db->deleteSeries(5, 12);
        QCOMPARE(seriesRows(), QString("12/0/Dune"));
        // A failed deletion still sends the list, with the series in it, whereas the failed rename
        // above sends none.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(1).toJsonArray().size(), 1);

        // With inserts refused there is no new row, so seriesAdded must not name one.
        QVERIFY(f.exec("CREATE TRIGGER refuseSeries BEFORE INSERT ON series BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy added(f.db.get(), &DataBase::seriesAdded);
        f.db->addSeries(5, "New");
        QCOMPARE(added.count(), 0);
        QCOMPARE(seriesRows(), QString("12/0/Dune"));
    }

    // ---- shelves ----

    void addShelfToAnEmptyTable()
    {
        QSignalSpy ready(f.db.get(), &DataBase::shelvesReady);
        QSignalSpy added(f.db.get(), &DataBase::shelfAdded);
        // Only known fields are stored; "other" must reach neither the row nor the answer.
        f.db->addShelf(5, {{"name", "Reading"}, {"other", "dropped"}});
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0), (QList<QVariant>{5, -1}));
        QCOMPARE(ready.count(), 1);
        const QJsonObject entry = ready.at(0).at(1).toJsonArray().at(0).toObject();
        // Compared as a whole: the fields not given come out as "", smart is false because
        // smart_query is empty, pending is true for status 1, and the creation token is not handed
        // out.
        QCOMPARE(entry, (QJsonObject{{"name", "Reading"}, {"smart_query", ""}, {"group_by", ""}, {"id", -1}, {"local_id", 1},
                                     {"smart", false}, {"pending", true}}));
        QCOMPARE(shelfRows(), QString("null/1/Reading"));
        QCOMPARE(f.objectAt("SELECT metadata FROM shelves;").value("creation_token").toString().size(), 36);
        QVERIFY(!f.objectAt("SELECT metadata FROM shelves;").contains("other"));
    }

    // Takes one shelf through two edits, a dropped change, a deletion and the undoing of that
    // deletion.
    void changeTwiceThenDrop()
    {
        insertShelf(20, 0, 1, {{"name", "A"}, {"smart_query", "q"}, {"group_by", "g"}});
        // changeShelf() names the shelf by its remote id 20, while dropShelfChange() below takes
        // the local id 1.
        f.db->changeShelf(5, 20, {{"name", "B"}});
        f.db->changeShelf(5, 20, {{"name", "C"}, {"smart_query", "q2"}});
        QJsonObject meta = f.objectAt("SELECT metadata FROM shelves;");
        // The second change must not replace the saved state: previous still holds "A", which the
        // service has, and not the unsent "B".
        QCOMPARE(meta.value("previous").toObject(), (QJsonObject{{"name", "A"}, {"smart_query", "q"}, {"group_by", "g"}}));
        // A change gives the whole shelf, so a field left out of it is emptied and does not keep
        // its old value "g".
        QCOMPARE(meta.value("group_by").toString(), QString());
        QCOMPARE(shelfRows(), QString("20/1/C"));
        f.db->dropShelfChange(5, 1);
        meta = f.objectAt("SELECT metadata FROM shelves;");
        QCOMPARE(shelfRows(), QString("20/0/A"));
        QVERIFY(!meta.contains("previous"));
        QCOMPARE(meta.value("group_by").toString(), QString("g"));

        f.db->deleteShelf(5, 20);
        QCOMPARE(shelfRows(), QString("20/2/A"));
        QSignalSpy ready(f.db.get(), &DataBase::shelvesReady);
        f.db->requestShelves(5);
        QCOMPARE(ready.at(0).at(1).toJsonArray().size(), 0);
        // The same call also undoes a deletion, taking the row from status 2 back to 0.
        f.db->dropShelfChange(5, 1);
        QCOMPARE(shelfRows(), QString("20/0/A"));
        f.db->changeShelf(5, 99, {{"name", "x"}});
        f.db->deleteShelf(5, 99);
        // requestShelves(), dropShelfChange() and the two calls with the unknown id 99 each send
        // the list once, which makes four.
        QCOMPARE(ready.count(), 4);
    }

    // The books drop a plain shelf that the service never had; a smart shelf
    // is in no book.
    void dropAShelfTheServiceNeverHad()
    {
        // Status 1 without a remote id: there is no earlier state to go back to, so dropping the
        // change deletes the row. The book names the shelf by minus its local id, -1.
        insertShelf(QVariant(QMetaType::fromType<int>()), 1, 0, {{"name", "Mine"}});
        QVERIFY(insertBook(1, 101, "/b/1.epub",
                           {{"bookshelves", QJsonArray{QJsonObject{{"id", -1}, {"name", "Mine"}}, QJsonObject{{"id", 7}, {"name", "Kept"}}}}}));
        f.db->dropShelfChange(5, 1);
        QCOMPARE(shelfRows(), QString());
        QCOMPARE(bookOf(1).value("bookshelves").toArray(), (QJsonArray{QJsonObject{{"id", 7}, {"name", "Kept"}}}));
    }

    // A shelf made here is named by minus its local id until the service
    // answers; then the books name the service's id.
    void negativeShelfIdsBecomeTheServices_data()
    {
        QTest::addColumn<bool>("byList");
        QTest::addColumn<QString>("alsoListed"); // ids the book already lists besides -1
        QTest::addColumn<QString>("expected");
        QTest::newRow("saved") << false << "" << "30";
        QTest::newRow("linked by the list's token") << true << "" << "30";
        // Replacing -1 by 30 would name the same shelf twice, so the two entries have to become
        // one.
        QTest::newRow("book lists the service's id already") << false << "30" << "30";
    }

    void negativeShelfIdsBecomeTheServices()
    {
        QFETCH(bool, byList);
        QFETCH(QString, alsoListed);
        QFETCH(QString, expected);
        QSignalSpy added(f.db.get(), &DataBase::shelfAdded);
        // Made through addShelf(), not by SQL, so that the row has a real creation token, which
        // the list case needs for its match.
        f.db->addShelf(5, {{"name", "Mine"}});
        QCOMPARE(added.at(0).at(1).toInt(), -1);
        const QString token = f.objectAt("SELECT metadata FROM shelves;").value("creation_token").toString();
        QJsonArray shelves{QJsonObject{{"id", -1}, {"name", "Mine"}}};
        if (!alsoListed.isEmpty())
            shelves.append(QJsonObject{{"id", alsoListed.toInt()}, {"name", "Mine"}});
        // The null remote id makes this a book that is not uploaded yet, which is why
        // pendingUploadsReady is expected once its shelf has changed.
        QVERIFY(insertBook(1, QVariant(QMetaType::fromType<int>()), "/b/1.epub", {{"bookshelves", shelves}}));
        QSignalSpy uploads(f.db.get(), &DataBase::pendingUploadsReady);
        // Both ways get the same answer. The list finds the row by the token, while
        // storeSavedShelf() is told the local id 1 and the fields that were sent.
        const QJsonObject answer{{"id", 30}, {"name", "Mine"}, {"creation_token", token}, {"updated_at", "u"}};
        if (byList)
            f.db->storeLibraryShelves(5, QJsonArray{answer}, QDateTime::currentMSecsSinceEpoch());
        else
            f.db->storeSavedShelf(5, 1, answer, {{"name", "Mine"}});
        QCOMPARE(shelfRows(), QString("30/0/Mine"));
        QStringList ids;
        for (const QJsonValue &shelf : bookOf(1).value("bookshelves").toArray())
            ids << QString::number(shelf.toObject().value("id").toInt());
        QCOMPARE(ids.join(','), expected);
        QCOMPARE(uploads.count(), 1);
    }

    void storeSavedShelf_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("previous");
        // The row's name is "Mine" in all three cases. If that is also what was sent, the
        // service's "Theirs" replaces it and the row is synced.
        QTest::newRow("as sent: synced") << 1 << "Mine" << "30/0/Theirs" << false;
        // "Older" was sent but the row now says "Mine", so the newer name stays with status 1 and
        // previous is filled in for a later drop.
        QTest::newRow("changed since: waits") << 1 << "Older" << "30/1/Mine" << true;
        // The row takes id 30 but keeps status 2, so an answer that comes late does not bring the
        // shelf back.
        QTest::newRow("deleted meanwhile: stays deleted") << 2 << "Mine" << "30/2/Mine" << false;
    }

    void storeSavedShelf()
    {
        QFETCH(int, status);
        QFETCH(QString, sentName);
        QFETCH(QString, row);
        QFETCH(bool, previous);
        insertShelf(QVariant(QMetaType::fromType<int>()), status, 0, {{"name", "Mine"}, {"creation_token", "tok"}});
        f.db->storeSavedShelf(5, 1, {{"id", 30}, {"name", "Theirs"}, {"updated_at", "u"}}, {{"name", sentName}});
        QCOMPARE(shelfRows(), row);
        const QJsonObject meta = f.objectAt("SELECT metadata FROM shelves;");
        QCOMPARE(meta.contains("previous"), previous);
        // The service's time and a new synced_at are stored in all three cases, even when its name
        // is not taken.
        QCOMPARE(meta.value("updated_at").toString(), QString("u"));
        QVERIFY(f.scalar("SELECT synced_at FROM shelves;").toLongLong() > 0);
    }

    void shelfListRemovalBoundary_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("kept");
        QTest::newRow("synced, 60000 ms: kept") << 0 << 60000LL << true;
        QTest::newRow("synced, 60001 ms: removed") << 0 << 60001LL << false;
        QTest::newRow("deleted here, 60001 ms: removed") << 2 << 60001LL << false;
        // Unlike a renamed series, a shelf with a waiting change outlives the list however long
        // ago it was last matched.
        QTest::newRow("change waiting, any age: kept") << 1 << 10000000LL << true;
    }

    void shelfListRemovalBoundary()
    {
        QFETCH(int, status);
        QFETCH(qint64, age);
        QFETCH(bool, kept);
        const qint64 askedAt = 1714557600000LL;
        insertShelf(12, status, askedAt - age, {{"name", "Gone"}});
        f.db->storeLibraryShelves(5, QJsonArray{QJsonObject{{"id", 13}, {"name", "Listed"}}}, askedAt);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM shelves WHERE remote_id = 12;").toInt(), kept ? 1 : 0);
        // The listed shelf has no row yet, so one is added as synced, whatever happens to the
        // other.
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM shelves WHERE remote_id = 13 AND sync_status = 0;").toInt(), 1);
    }

    void shelfListMerges()
    {
        // The five rows get local ids 1 to 5: one to link by token, one synced, two with waiting
        // changes and one deleted before it was sent.
        insertShelf(QVariant(QMetaType::fromType<int>()), 1, 0, {{"name", "Mine"}, {"creation_token", "tok"}});
        insertShelf(20, 0, 0, {{"name", "Old"}, {"previous", QJsonObject{{"name", "x"}}}});
        insertShelf(21, 1, 0, {{"name", "Waiting"}, {"previous", QJsonObject{{"name", "x"}}}});
        // The service already holds the same name, so nothing is left to send and the status goes
        // from 1 to 0.
        insertShelf(22, 1, 0, {{"name", "Same"}});
        insertShelf(QVariant(QMetaType::fromType<int>()), 2, 0, {{"name", "Never sent"}});
        // Id 20 comes twice and the first entry counts. The negative id cannot come from the
        // service and is ignored, although a row with local id 4 exists.
        const QJsonArray list{
            QJsonObject{{"id", 40}, {"name", "Mine"}, {"creation_token", "tok"}, {"updated_at", "u"}},
            QJsonObject{{"id", 20}, {"name", "New"}},
            QJsonObject{{"id", 21}, {"name", "Service"}},
            QJsonObject{{"id", 22}, {"name", "Same"}},
            QJsonObject{{"id", 20}, {"name", "Twice"}},
            QJsonObject{{"id", -4}, {"name", "Bad"}},
        };
        f.db->storeLibraryShelves(5, list, QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(shelfRows(), QString("40/0/Mine;20/0/New;21/1/Waiting;22/0/Same"));
        // The waiting shelf keeps its own name, but the state to go back to is now the service's
        // current one.
        QCOMPARE(f.objectAt("SELECT metadata FROM shelves WHERE remote_id = 21;").value("previous").toObject().value("name").toString(),
                 QString("Service"));
        // A synced shelf has no change to drop, so the leftover previous is cleared when it takes
        // the new name.
        QVERIFY(!f.objectAt("SELECT metadata FROM shelves WHERE remote_id = 20;").contains("previous"));
    }

    void shelvesForSyncAndOrder()
    {
        insertShelf(20, 0, 0, {{"name", "zeta"}});
        insertShelf(QVariant(QMetaType::fromType<int>()), 1, 0, {{"name", "Alpha"}, {"creation_token", "tok"}});
        insertShelf(21, 2, 0, {{"name", "beta"}, {"smart_query", "q"}});
        insertShelf(QVariant(QMetaType::fromType<int>()), 2, 0, {{"name", "never"}});
        QSignalSpy sync(f.db.get(), &DataBase::shelvesForSyncFound);
        f.db->requestShelvesForSync(5);
        const QJsonArray list = sync.at(0).at(1).toJsonArray();
        // Only a waiting change and a deletion the service must hear of are sent: "zeta" is synced
        // and "never" has no remote id.
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject(), (QJsonObject{{"name", "Alpha"}, {"smart_query", ""}, {"group_by", ""}, {"local_id", 2},
                                                     {"remote_id", 0}, {"creation_token", "tok"}, {"smart", false},
                                                     {"deleted", false}}));
        QCOMPARE(list.at(1).toObject().value("deleted").toBool(), true);
        // smart follows from the query: "q" makes it true, while the empty one of "Alpha" gives
        // false.
        QCOMPARE(list.at(1).toObject().value("smart").toBool(), true);
        QSignalSpy ready(f.db.get(), &DataBase::shelvesReady);
        f.db->requestShelves(5);
        QStringList names;
        for (const QJsonValue &shelf : ready.at(0).at(1).toJsonArray())
            names << shelf.toObject().value("name").toString();
        // The order is by name, since by local id "zeta" would come first. The deleted "beta" is
        // missing.
        QCOMPARE(names, (QStringList{"Alpha", "zeta"}));
    }

    void withShelfIds()
    {
        insertShelf(QVariant(QMetaType::fromType<int>()), 1, 0, {{"name", "Reading"}});
        insertShelf(QVariant(QMetaType::fromType<int>()), 1, 0, {{"name", "Smart"}, {"smart_query", "q"}});
        // The first name matches once it is trimmed. Shelf names keep their case apart, unlike
        // series titles, so "reading" is a different shelf.
        const QJsonArray result = f.db->withShelfIds(5, QJsonArray{QJsonObject{{"name", " Reading "}, {"extra", 1}},
                                                                   QJsonObject{{"name", "reading"}},
                                                                   QJsonObject{{"id", 9}, {"name", "Kept"}, {"extra", 1}}});
        // A matched entry is rebuilt from id and name alone, so "extra" is gone; the entry that
        // came with an id keeps it.
        QCOMPARE(result.at(0).toObject(), (QJsonObject{{"id", -1}, {"name", "Reading"}}));
        const int drawn = result.at(1).toObject().value("id").toInt();
        // The unknown shelf gets a negative id that must not collide with the -1 of "Reading".
        QVERIFY(drawn < 0 && drawn != -1);
        QCOMPARE(result.at(2).toObject(), (QJsonObject{{"id", 9}, {"name", "Kept"}, {"extra", 1}}));
        // The smart shelf is left out, and no row was made for "reading".
        QCOMPARE(f.db->offlineShelves(5), (QJsonArray{QJsonObject{{"id", -1}, {"name", "Reading"}}}));
    }

    void shelvesRollBackOnFailure()
    {
        insertShelf(20, 0, 0, {{"name", "A"}});
        insertShelf(21, 0, 0, {{"name", "B"}});
        // Refuses only shelf 21, so the update of shelf 20 can succeed first. Finding "A"
        // afterwards shows that the list is stored as a whole or not at all.
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE UPDATE ON shelves WHEN NEW.remote_id = 21 "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy ready(f.db.get(), &DataBase::shelvesReady);
        f.db->storeLibraryShelves(5, QJsonArray{QJsonObject{{"id", 20}, {"name", "A2"}}, QJsonObject{{"id", 21}, {"name", "B2"}}},
                                  QDateTime::currentMSecsSinceEpoch());
        QCOMPARE(shelfRows(), QString("20/0/A;21/0/B"));
        // The list is still sent after the failure, and with the old names, so it agrees with the
        // table.
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(1).toJsonArray().at(0).toObject().value("name").toString(), QString("A"));
        QSignalSpy added(f.db.get(), &DataBase::shelfAdded);
        QVERIFY(f.exec("CREATE TRIGGER refuseNew BEFORE INSERT ON shelves BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        f.db->addShelf(5, {{"name", "C"}});
        QCOMPARE(added.count(), 0);
        // The refused insert sends the list once more but no shelfAdded, as there is no new id to
        // name.
        QCOMPARE(ready.count(), 2);
    }
};

// Gives these tests a main() of their own, so they build as a separate program from the review
// tests.
QTEST_GUILESS_MAIN(TestDataBaseSeries)
#include "tst_databaseseries.moc"
