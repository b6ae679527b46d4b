/*
 * Exercises how DataBase keeps highlights in step with a service: merging its records, storing
 * local edits and removals, paging, search answers, recent colours and kept quote pictures. Each
 * test writes rows straight into the tables with SQL, calls one or more operations, then checks
 * both the stored rows and the signals caught by QSignalSpy. The spies have to exist before the
 * call, because an emission that happens earlier is not recorded. The tests share one fixture,
 * filled with the same three books before each run, so book ids 1 to 3 and user 5 recur
 * throughout. The last test drives the same operations through DataBaseThread and its job queue
 * instead of calling DataBase directly.
 */
#include "databasefixture.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>

#include <atomic>

using IdMap = QMap<int, int>;
using Uploads = QHash<int, QJsonObject>;

namespace {

// T and TMs are the same instant, once as the service writes it and once in epoch milliseconds,
// and so are A and AMs. Change a pair together, or the comparisons by time below lose their
// meaning.
const QString T = QStringLiteral("2024-05-01T10:00:00.000Z");
const qint64 TMs = 1714557600000LL;
const QString A = QStringLiteral("2024-04-01T08:00:00.000Z");
const qint64 AMs = 1711958400000LL;

// Text that does not parse, or that holds an object instead of an array, yields an empty array and
// no error. A typing slip in test data therefore looks like an empty batch.
QJsonArray arrayOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QJsonObject objectOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot X with X_data by name, so renaming one
// of the two breaks the link to its data rows.
class TestDataBaseHighlights : public QObject
{
    Q_OBJECT

    DataBaseFixture f;

    // Writes a row directly, bypassing the operations under test, so a case can start from any
    // state. In the cases below status 0 stands for synced, 1 for a change still to be sent and 2
    // for removed here; a remote id of -1 marks a highlight the service has not numbered yet.
    bool insertHighlight(int localId, const QVariant &remoteId, int status, qint64 timestamp, qint64 addedAt, int book,
                         const QString &metadata)
    {
        QSqlQuery q(f.db->connection());
        q.prepare("INSERT INTO highlights (local_id, remote_id, sync_status, timestamp, added_at, local_book_id, metadata) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?);");
        q.addBindValue(localId);
        q.addBindValue(remoteId);
        q.addBindValue(status);
        q.addBindValue(timestamp);
        q.addBindValue(addedAt);
        q.addBindValue(book);
        q.addBindValue(metadata);
        if (!q.exec())
            qWarning() << q.lastError().text();
        // The result comes from the query's error, so a constraint or SQL failure makes the
        // caller's QVERIFY fail at the insert and not at some later comparison.
        return q.lastError().type() == QSqlError::NoError;
    }

    // The book's rows as "remote/status/note", in local id order.
    QString rowsOf(int book)
    {
        // A synced row with id 500 and note "s" gives "500/0/s", two rows are joined as
        // "-1/1/here;500/0/s", and a book without rows gives an empty string. A missing note shows
        // as "-", which keeps it apart from an empty one.
        QStringList parts;
        for (const QVariantList &row : f.rows(QString("SELECT IFNULL(remote_id, 'null'), sync_status, "
                                                      "IFNULL(json_extract(metadata, '$.note'), '-') FROM highlights "
                                                      "WHERE local_book_id = %1 ORDER BY local_id;")
                                                  .arg(book)))
            parts << QString("%1/%2/%3").arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString());
        return parts.join(';');
    }

    // Puts a real file into the pictures' folder and returns its path. The QFile closes when the
    // function returns, so the content is on disk before the caller hands the path on.
    static QString keptImage(const QString &name)
    {
        QDir().mkpath(highlightImagesFolder());
        const QString path = highlightImagesFolder() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("png");
        return path;
    }

private slots:
    // Test mode has to be switched on before the location is asked for: it redirects
    // QStandardPaths to a separate test folder, and without it the recursive removal would hit the
    // user's real application data.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        DataBaseFixture::useTestKey();
    }

    // Qt Test calls this before each test function and again before each data row, so no row sees
    // highlights left by another. The service id of books 1 and 2 is 100 plus the local id, which
    // storeHighlightChanges() relies on when it builds its records.
    void init()
    {
        QVERIFY(f.open());
        // 1: a downloaded service book, 2: a service book without a file,
        // 3: an imported book not uploaded yet
        QVERIFY(f.exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES "
                       "(1, 101, 5, '/b/one.epub', '{\"title\":\"One\"}'), (2, 102, 5, '', '{}'), "
                       "(3, NULL, 5, '/b/three.epub', '{}');"));
    }

    // Runs after failed tests too. After jobsThroughTheThread() it runs with f.db already reset.
    void cleanup() { f.close(); }

    // Each row describes one stored highlight, one batch from the service and the outcome: the
    // rows left, how often highlightsReady and highlightReadyForUpdate are emitted, and how many
    // highlights are offered for upload or removal.
    void merge_data()
    {
        QTest::addColumn<QVariant>("rowRemote");
        QTest::addColumn<int>("rowStatus");
        QTest::addColumn<qint64>("rowTimestamp");
        QTest::addColumn<QString>("rowMeta"); // empty: no stored row
        QTest::addColumn<QString>("records");
        // The time of a complete listing, or -1 when the batch holds only changes. Only with a
        // real time does a highlight's absence from the batch mean anything.
        QTest::addColumn<qint64>("fullListTime");
        QTest::addColumn<bool>("onComputer");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("ready");
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("uploads");
        QTest::addColumn<int>("removals");

        // %1 is the service's last change and %2 the creation time. The start position matters as
        // well, since it takes part in recognising a highlight made here.
        const QString service = QString(R"({"id":500,"updated_at":"%1","added_at":"%2","note":"s","start_x":0.25,"start_y":0.5})");
        const QString serviceRecords = "[" + service.arg(T, A) + "]";
        const QString local = QString(R"({"id":500,"note":"local","start_x":0.25,"start_y":0.5})");
        // A row with one pending edit: "fields" holds what is to be sent, "previous" what the edit
        // replaced, and "edited_at" the time of each field's edit, which is weighed against the
        // service's updated_at.
        const auto edited = [](const QString &editedAt) {
            return QString(R"({"id":500,"note":"mine","local_changes":{"fields":{"note":"mine"},"previous":{"note":"old"},)"
                           R"("edited_at":{"note":"%1"}}})")
                .arg(editedAt);
        };
        // Has no id, as the service has not answered yet. Its added_at and start are what a
        // service record must match to be taken for the same highlight.
        const QString madeHere = QString(R"({"note":"here","added_at":"%1","start_x":0.25,"start_y":0.5})").arg(A);
        // A null placeholder for cases without a stored row. Their rowMeta is empty, so merge()
        // inserts nothing and the value never reaches the table.
        const QVariant none(QMetaType::fromType<int>());

        QTest::newRow("new record stored") << none << 0 << 0LL << "" << serviceRecords << -1LL << true << "500/0/s" << 1 << 0 << 0 << 0;
        // The same record as above, but the book has no file here, so nothing is stored and no
        // signal goes out.
        QTest::newRow("book off computer: not stored") << none << 0 << 0LL << "" << serviceRecords << -1LL << false << "" << 0 << 0 << 0 << 0;
        // The stored time and updated_at are both 1714557600000. The service has to be strictly
        // newer to replace the row, so the note stays "local" and highlightsReady is not emitted.
        QTest::newRow("equal time: local wins") << QVariant(500) << 0 << TMs << local << serviceRecords << -1LL << true << "500/0/local" << 0 << 0 << 0 << 0;
        // The stored time is 1714557599999, one less than the service's, which is enough for the
        // service's note to replace the local one.
        QTest::newRow("1 ms newer: service wins") << QVariant(500) << 0 << TMs - 1 << local << serviceRecords << -1LL << true << "500/0/s" << 1 << 0 << 0 << 0;
        // The edit was made half a second before the service's change, so it is given up: the note
        // becomes "s", the status falls from 1 to 0 and nothing is sent.
        QTest::newRow("edit before the service's change dropped")
            << QVariant(500) << 1 << TMs - 10000 << edited("2024-05-01T09:59:59.500Z") << serviceRecords << -1LL << true << "500/0/s" << 1 << 0 << 0 << 0;
        // In milliseconds the edit at .900 is later than the change at .500, but both are cut to
        // 10:00:00. An edit must fall in a later second to survive, so this one is dropped.
        QTest::newRow("edit in the same second, cut to seconds, dropped")
            << QVariant(500) << 1 << TMs - 10000 << edited("2024-05-01T10:00:00.900Z")
            << "[" + service.arg("2024-05-01T10:00:00.500Z", A) + "]" << -1LL << true << "500/0/s" << 1 << 0 << 0 << 0;
        // The edit is five seconds newer. The service's record is still taken in, hence one
        // highlightsReady, but the note stays "mine", the status stays 1 and the edit is offered
        // for sending again.
        QTest::newRow("edit after the service's change survives")
            << QVariant(500) << 1 << TMs - 10000 << edited("2024-05-01T10:00:05.000Z") << serviceRecords << -1LL << true << "500/1/mine" << 1 << 1 << 0 << 0;
        // Creation time and start both agree, so the existing row takes id 500 instead of a second
        // row appearing, and it is no longer offered for upload.
        QTest::newRow("made here, same time and start: linked")
            << QVariant(-1) << 1 << AMs << madeHere << serviceRecords << -1LL << true << "500/0/s" << 1 << 0 << 0 << 0;
        // "0.25" occurs in the record only as start_x, so the replacement moves just that value. A
        // difference of 0.0000001 is too large for a match: both rows stay, and the one made here
        // still needs its upload.
        QTest::newRow("made here, start 0.2500001: another highlight")
            << QVariant(-1) << 1 << AMs << madeHere << "[" + service.arg(T, A).replace("0.25", "0.2500001") + "]"
            << -1LL << true << "-1/1/here;500/0/s" << 1 << 0 << 1 << 0;
        // The difference is about 0.0000000000000002, which is still a distinct double. An exact
        // comparison would fail here and leave a duplicate, so positions have to be compared with
        // a tolerance.
        QTest::newRow("made here, start within 1e-12: linked")
            << QVariant(-1) << 1 << AMs << madeHere << "[" + service.arg(T, A).replace("0.25", "0.2500000000000002") + "]"
            << -1LL << true << "500/0/s" << 1 << 0 << 0 << 0;
        // The position agrees but the creation time is one second off, so both conditions are
        // needed for a link.
        QTest::newRow("made here, another second: another highlight")
            << QVariant(-1) << 1 << AMs << madeHere << "[" + service.arg(T, "2024-04-01T08:00:01.000Z") + "]"
            << -1LL << true << "-1/1/here;500/0/s" << 1 << 0 << 1 << 0;
        // The removal made here outlives the link: the row takes id 500 and the service's note but
        // keeps status 2. Now that an id is known, the service can be asked to remove it.
        QTest::newRow("removed here, on the list: stays removed")
            << QVariant(-1) << 2 << AMs << madeHere << serviceRecords << -1LL << true << "500/2/s" << 0 << 0 << 0 << 1;
        // The service never numbered this highlight and does not list it, so there is nobody to
        // ask and the row can simply go.
        QTest::newRow("removed here, not on the list: gone")
            << QVariant(-1) << 2 << AMs << madeHere << "[]" << -1LL << true << "" << 0 << 0 << 0 << 0;
        // The row stays with status 2 and the removal is offered again, even though the batch is
        // empty. A removal request that got lost is repeated this way.
        QTest::newRow("known removed here: removal asked again")
            << QVariant(500) << 2 << TMs << local << "[]" << -1LL << true << "500/2/local" << 0 << 0 << 0 << 1;
        // The row's time is 1 ms before the listing's, so its absence means that the service no
        // longer has it.
        QTest::newRow("complete list: missing and older, deleted")
            << QVariant(500) << 0 << TMs - 1 << local << "[]" << TMs << true << "" << 1 << 0 << 0 << 0;
        // A row as recent as the listing may have changed after the listing was taken, so only
        // strictly older rows are deleted.
        QTest::newRow("complete list: missing, changed at its time, kept")
            << QVariant(500) << 0 << TMs << local << "[]" << TMs << true << "500/0/local" << 0 << 0 << 0 << 0;
        QTest::newRow("incremental: missing, kept")
            << QVariant(500) << 0 << TMs - 1 << local << "[]" << -1LL << true << "500/0/local" << 0 << 0 << 0 << 0;
        // The value "x" is no date, so the presence of deleted_at decides, not a time read from
        // it. The row goes even though the record carries no updated_at.
        QTest::newRow("deleted_at removes")
            << QVariant(500) << 0 << TMs << local << R"([{"id":500,"deleted_at":"x"}])" << -1LL << true << "" << 1 << 0 << 0 << 0;
        QTest::newRow("deleted_at of an unknown id: nothing")
            << QVariant(500) << 0 << TMs << local << R"([{"id":501,"deleted_at":"x"}])" << -1LL << true << "500/0/local" << 0 << 0 << 0 << 0;
        // Ids of 0, below 0 or missing are passed over one by one, and the valid record after them
        // is still stored.
        QTest::newRow("records without a usable id skipped")
            << none << 0 << 0LL << "" << "[{\"id\":0},{\"note\":\"x\"},{\"id\":-3}," + service.arg(T, A) + "]" << -1LL << true
            << "500/0/s" << 1 << 0 << 0 << 0;
        QTest::newRow("empty batch, nothing pending: nothing") << QVariant(500) << 0 << TMs << local << "[]" << -1LL << true
                                                               << "500/0/local" << 0 << 0 << 0 << 0;
    }

    // Arranges the book and the stored row, runs one merge and compares the table first, then the
    // signals. The counts are read straight after the call, so mergeHighlights() has to emit
    // before it returns.
    void merge()
    {
        QFETCH(QVariant, rowRemote);
        QFETCH(int, rowStatus);
        QFETCH(qint64, rowTimestamp);
        QFETCH(QString, rowMeta);
        QFETCH(QString, records);
        QFETCH(qint64, fullListTime);
        QFETCH(bool, onComputer);
        QFETCH(QString, expected);
        QFETCH(int, ready);
        QFETCH(int, updates);
        QFETCH(int, uploads);
        QFETCH(int, removals);

        // The book's file is here or not, as the case says.
        QVERIFY(f.exec(QString("UPDATE books SET path = '%1' WHERE local_id = 1;").arg(onComputer ? "/b/one.epub" : "")));
        if (!rowMeta.isEmpty())
            QVERIFY(insertHighlight(1, rowRemote, rowStatus, rowTimestamp, AMs, 1, rowMeta));

        QSignalSpy readySpy(f.db.get(), &DataBase::highlightsReady);
        QSignalSpy updateSpy(f.db.get(), &DataBase::highlightReadyForUpdate);
        QSignalSpy syncSpy(f.db.get(), &DataBase::highlightsForSyncFound);
        f.db->mergeHighlights(1, arrayOf(records), fullListTime, onComputer);

        QCOMPARE(rowsOf(1), expected);
        QCOMPARE(readySpy.count(), ready);
        QCOMPARE(updateSpy.count(), updates);
        int uploaded = 0;
        int removed = 0;
        // Uploads and removals are counted per highlight and not per emission, because one signal
        // can carry several of each.
        for (const QList<QVariant> &args : syncSpy) {
            uploaded += args.at(1).value<Uploads>().size();
            removed += args.at(2).value<IdMap>().size();
        }
        QCOMPARE(uploaded, uploads);
        QCOMPARE(removed, removals);
        // A new row gets its local id from the database, and a deleted one has none left, so the
        // check of the local id below applies to neither.
        if (rowMeta.isEmpty() || expected.isEmpty())
            return;
        // A linked or updated row keeps its local id.
        QCOMPARE(f.scalar("SELECT MIN(local_id) FROM highlights WHERE local_book_id = 1;").toInt(), 1);
        // These values are those of the one data row that expects an update. The delta carries the
        // time of the edit, 10:00:05, as its updated_at and not the service's 10:00:00. A further
        // row with updates has to use the same note and time.
        if (updates) {
            const QJsonObject part = updateSpy.at(0).at(3).toJsonObject();
            QCOMPARE(part.value("note").toString(), QString("mine"));
            QCOMPARE(part.value("updated_at").toString(), QString("2024-05-01T10:00:05.000Z"));
        }
    }

    // Linked made-here highlights lose their own quote picture when the
    // service's copy names another; a removed one unmatched loses it too.
    void mergeRemovesKeptPicturesOfReplacedHighlights()
    {
        // The name has to be a UUID with ".png": removeHighlightImage() below shows that files
        // with other names are left alone.
        const QString picture = keptImage(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
        const QString meta = QString(R"({"note":"here","start_x":0.1,"start_y":0.2,"quote_image_url":"%1"})")
                                 .arg(QUrl::fromLocalFile(picture).toString());
        QVERIFY(insertHighlight(1, -1, 2, AMs, AMs, 1, meta));
        // With nothing in the batch to match it, a row with status 2 and remote id -1 is deleted
        // outright, and its picture has to go with it or the file would stay behind with no row
        // naming it.
        f.db->mergeHighlights(1, {}, -1, true);
        QVERIFY(!QFile::exists(picture));
        QCOMPARE(rowsOf(1), QString());
    }

    // bookSince is the mark stored for the book, since the mark the batch starts from. An empty
    // since stands for a complete listing. The new mark, 2024-05-02, may be stored only when the
    // batch was applied to the book.
    void storeHighlightChanges_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("bookSince");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("expectedRows");
        QTest::addColumn<QVariant>("expectedSince");

        const QVariant null(QMetaType::fromType<QString>());
        // Row 500 is absent from a complete listing and its time lies before the new mark, so it
        // is deleted while 501 is stored.
        QTest::newRow("complete listing of a downloaded book") << 1 << "" << "" << "501/0/new" << QVariant("2024-05-02T00:00:00.000Z");
        // The book has no mark, so a batch of changes alone would leave gaps that the new mark
        // would then hide. Rows and mark both stay as they were.
        QTest::newRow("changes for a book never listed whole: ignored") << 1 << "" << "2024-05-01T00:00:00.000Z" << "500/0/old" << QVariant("");
        // Absence means nothing in a batch of changes, so 500 stays beside the new 501.
        QTest::newRow("changes for a book listed before") << 1 << "2024-05-01T00:00:00.000Z" << "2024-05-01T00:00:00.000Z"
                                                          << "500/0/old;501/0/new" << QVariant("2024-05-02T00:00:00.000Z");
        // Row 500 is inserted for book 2 as well. The empty expectation means that it goes and
        // that 501 is not stored in its place, while the mark stays empty.
        QTest::newRow("book without a file: nothing new, since untouched") << 2 << "" << "" << "" << QVariant("");
    }

    void storeHighlightChanges()
    {
        QFETCH(int, book);
        QFETCH(QString, bookSince);
        QFETCH(QString, since);
        QFETCH(QString, expectedRows);
        QFETCH(QVariant, expectedSince);

        QVERIFY(f.exec(QString("UPDATE books SET highlights_since = '%1' WHERE local_id = %2;").arg(bookSince).arg(book)));
        QVERIFY(insertHighlight(1, 500, 0, TMs, AMs, book, R"({"id":500,"note":"old"})"));
        // The first arg() call fills %1 with the book's service id, the second fills %2 and %3
        // with the times. Record 900 names book 999, which was not asked for and is not in the
        // books table, so it must not land anywhere.
        const QJsonArray changes = arrayOf(QString(R"([{"id":501,"book_id":%1,"updated_at":"%2","added_at":"%3","note":"new"},)"
                                                   R"({"id":900,"book_id":999,"updated_at":"%2","note":"other book"}])")
                                               .arg(100 + book)
                                               .arg(T, A));
        f.db->storeHighlightChanges(5, {100 + book}, since, changes, "2024-05-02T00:00:00.000Z");
        QCOMPARE(rowsOf(book), expectedRows);
        QCOMPARE(f.scalar(QString("SELECT highlights_since FROM books WHERE local_id = %1;").arg(book)).toString(),
                 expectedSince.toString());
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM highlights WHERE remote_id = 900;").toInt(), 0);
    }

    // "soon" is not a time, and the whole batch is refused with it: the highlight is not stored
    // either. Stored rows without a usable mark would not tell the next run where to continue.
    void storeHighlightChangesRefusesAnInvalidMark()
    {
        f.db->storeHighlightChanges(5, {101}, "", arrayOf(R"([{"id":501,"book_id":101,"note":"new"}])"), "soon");
        QCOMPARE(rowsOf(1), QString());
        QCOMPARE(f.scalar("SELECT IFNULL(highlights_since, '') FROM books WHERE local_id = 1;").toString(), QString());
    }

    // Book 3 has no service id, so its highlight is stored but cannot be offered for upload yet.
    void addNewHighlight_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<int>("offered");
        QTest::newRow("book the service knows") << 1 << 1;
        QTest::newRow("book not uploaded yet") << 3 << 0;
    }

    void addNewHighlight()
    {
        QFETCH(int, book);
        QFETCH(int, offered);
        QSignalSpy added(f.db.get(), &DataBase::highlightAddedSuccessfully);
        QSignalSpy sync(f.db.get(), &DataBase::highlightsForSyncFound);
        // The creation time carries 987 ms, while the expected value is AMs, a whole second. The
        // stored time is cut to seconds.
        const QJsonObject highlight{{"note", "n"}, {"added_at", "2024-04-01T08:00:00.987Z"}, {"updated_at", T}};
        f.db->addNewHighlight(book, 1, highlight);
        QCOMPARE(added.count(), 1);
        const auto entry = added.at(0).at(1).value<HighlightEntry>();
        QVERIFY(entry.localId > 0);
        QCOMPARE(entry.addedAt, AMs);
        // value(0) gives an empty list when the row is missing, so the comparison below fails with
        // a message instead of the test crashing.
        const QVariantList row = f.rows(QString("SELECT remote_id, sync_status, added_at, timestamp, local_book_id FROM "
                                                "highlights WHERE local_id = %1;")
                                            .arg(entry.localId))
                                     .value(0);
        QCOMPARE(row, (QVariantList{-1, 1, AMs, TMs, book}));
        QCOMPARE(sync.count(), offered);
        // The upload is keyed by local id, and book_id in it is the service's number 101, not the
        // local book id 1.
        if (offered) {
            const auto uploads = sync.at(0).at(1).value<Uploads>();
            QCOMPARE(uploads.value(entry.localId).value("book_id").toInt(), 101);
        }
    }

    // sentNote is the value that was sent, which is compared with the one still pending. Only if
    // both agree is the edit dropped and the previous note put back.
    void dropHighlightEdit_data()
    {
        QTest::addColumn<QVariant>("remoteId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentNote");
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<QString>("expectedNote");
        QTest::addColumn<bool>("stillPending");

        QTest::newRow("last edit of a known highlight: synced") << QVariant(500) << 1 << "mine" << 0 << "old" << false;
        // The pending "mine" is newer than what was sent, so it must stay and wait for its own
        // turn.
        QTest::newRow("edited again after it was sent: stays") << QVariant(500) << 1 << "sent earlier" << 1 << "mine" << true;
        // Dropping the edit does not make the highlight known to the service. Status 0 would keep
        // it from ever being uploaded.
        QTest::newRow("not known to the service: status kept") << QVariant(-1) << 1 << "mine" << 1 << "old" << false;
        // The removal is still to be carried out, so the status may not fall back to 0.
        QTest::newRow("removed here: status kept") << QVariant(500) << 2 << "mine" << 2 << "old" << false;
    }

    void dropHighlightEdit()
    {
        QFETCH(QVariant, remoteId);
        QFETCH(int, status);
        QFETCH(QString, sentNote);
        QFETCH(int, expectedStatus);
        QFETCH(QString, expectedNote);
        QFETCH(bool, stillPending);
        QVERIFY(insertHighlight(7, remoteId, status, TMs, AMs, 1,
                                R"({"note":"mine","local_changes":{"fields":{"note":"mine"},"previous":{"note":"old"},)"
                                R"("edited_at":{"note":"2024-05-01T10:00:00.000Z"}}})"));
        QSignalSpy updated(f.db.get(), &DataBase::highlightUpdated);
        f.db->dropHighlightEdit(7, {{"note", sentNote}});
        // The signal goes out once in each case, also when the edit stays.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(f.scalar("SELECT sync_status FROM highlights WHERE local_id = 7;").toInt(), expectedStatus);
        const QJsonObject stored = f.objectAt("SELECT metadata FROM highlights WHERE local_id = 7;");
        QCOMPARE(stored.value("note").toString(), expectedNote);
        QCOMPARE(stored.contains("local_changes"), stillPending);
        // No row has local id 99, so the count of signals must not move.
        f.db->dropHighlightEdit(99, {{"note", "x"}});
        QCOMPARE(updated.count(), 1);
    }

    void markHighlightAsDeleted_data()
    {
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<int>("removals");
        QTest::newRow("never reached the service") << R"({"note":"n"})" << 0;
        QTest::newRow("known to the service") << R"({"id":500,"note":"n"})" << 1;
    }

    void markHighlightAsDeleted()
    {
        QFETCH(QString, metadata);
        QFETCH(int, removals);
        // The remote_id column is -1 in both cases. The service's id 500 is present only in the
        // metadata, so that is where it has to be found.
        QVERIFY(insertHighlight(7, -1, 1, TMs, AMs, 1, metadata));
        QSignalSpy removal(f.db.get(), &DataBase::highlightReadyForRemoval);
        f.db->markHighlightAsDeleted(1, 7, 2);
        // Marking keeps the row, so the removal can be asked for again until the service has
        // answered. Only removeHighlightEntry() takes it out.
        QCOMPARE(f.scalar("SELECT sync_status FROM highlights WHERE local_id = 7;").toInt(), 2);
        QCOMPARE(removal.count(), removals);
        if (removals)
            QCOMPARE(removal.at(0), (QList<QVariant>{1, 7, 500}));
        f.db->removeHighlightEntry(7);
        // Removing an id that does not exist must leave the table as it is.
        f.db->removeHighlightEntry(70);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM highlights;").toInt(), 0);
    }

    void updateHighlightEntryKeepsFirstPreviousAndLatestTime()
    {
        QVERIFY(insertHighlight(7, 500, 0, TMs, AMs, 1, R"({"id":500,"note":"old","color":"#fed000"})"));
        QSignalSpy updated(f.db.get(), &DataBase::highlightUpdated);
        QSignalSpy forUpdate(f.db.get(), &DataBase::highlightReadyForUpdate);
        // Three edits of two fields: "previous" keeps "old", the value before the first edit, and
        // not "first", so dropping the edit can return to what the service has. "fields" keeps
        // only the latest value of each.
        f.db->updateHighlightEntry(1, 7, 1, {{"note", "first"}});
        f.db->updateHighlightEntry(1, 7, 1, {{"color", "#79cf76"}});
        f.db->updateHighlightEntry(1, 7, 1, {{"note", "second"}});
        const QJsonObject stored = f.objectAt("SELECT metadata FROM highlights WHERE local_id = 7;");
        const QJsonObject changes = stored.value("local_changes").toObject();
        QCOMPARE(stored.value("note").toString(), QString("second"));
        QCOMPARE(changes.value("previous").toObject(), (QJsonObject{{"note", "old"}, {"color", "#fed000"}}));
        QCOMPARE(changes.value("fields").toObject(), (QJsonObject{{"note", "second"}, {"color", "#79cf76"}}));
        QCOMPARE(f.scalar("SELECT sync_status FROM highlights WHERE local_id = 7;").toInt(), 1);
        // A local edit leaves the timestamp alone. It holds the time of the service's last change,
        // which mergeHighlights() compares with updated_at.
        QCOMPARE(f.scalar("SELECT timestamp FROM highlights WHERE local_id = 7;").toLongLong(), TMs);
        QCOMPARE(updated.count(), 3);
        // The older pending field goes out before each new delta.
        QCOMPARE(forUpdate.count(), 5);
        // The five signals are 1 + 2 + 2: the first note alone, then the pending note and the
        // colour, then the pending colour and the second note. So index 3 is the colour and index
        // 4 the newest delta.
        QCOMPARE(forUpdate.at(4).at(3).toJsonObject(), (QJsonObject{{"note", "second"}}));
        QVERIFY(forUpdate.at(3).at(3).toJsonObject().contains("color"));
    }

    // The service has no record to change yet, so the edit is stored and announced here but not
    // offered as an update.
    void updateHighlightEntryOfAnUnsentHighlight()
    {
        QVERIFY(insertHighlight(7, -1, 1, TMs, AMs, 1, R"({"note":"old"})"));
        QSignalSpy updated(f.db.get(), &DataBase::highlightUpdated);
        QSignalSpy forUpdate(f.db.get(), &DataBase::highlightReadyForUpdate);
        f.db->updateHighlightEntry(1, 7, 1, {{"note", "new"}});
        QCOMPARE(updated.count(), 1);
        QCOMPARE(forUpdate.count(), 0);
    }

    void storeUpdatedHighlightKeepsEditsMadeMeanwhile()
    {
        // The row as it stands when the answer to an upload arrives: the note was changed once
        // more after sending, while the colour is still the one that was sent.
        QVERIFY(insertHighlight(7, -1, 1, TMs, AMs, 1,
                                R"({"note":"newer","color":"#fed000","local_changes":{"fields":{"note":"newer","color":"#fed000"},)"
                                R"("previous":{},"edited_at":{"note":"2024-05-01T10:00:09.000Z","color":"2024-05-01T10:00:01.000Z"}}})"));
        QSignalSpy forUpdate(f.db.get(), &DataBase::highlightReadyForUpdate);
        const QJsonObject answer{{"id", 500}, {"note", "sent"}, {"color", "#fed000"}, {"updated_at", T}, {"added_at", A}};
        // The sent fields decide which edits are settled. The colour equals the pending one and is
        // cleared; the sent note differs from "newer" and stays pending. So the row takes id 500
        // but keeps status 1, and one more update carrying only the note follows.
        f.db->storeUpdatedHighlight(7, 0, answer, {{"note", "sent"}, {"color", "#fed000"}, {"book_id", 101}});
        QCOMPARE(rowsOf(1), QString("500/1/newer"));
        QCOMPARE(f.scalar("SELECT timestamp FROM highlights WHERE local_id = 7;").toLongLong(), TMs);
        QCOMPARE(forUpdate.count(), 1);
        QCOMPARE(forUpdate.at(0).at(3).toJsonObject().value("note").toString(), QString("newer"));
        QVERIFY(!forUpdate.at(0).at(3).toJsonObject().contains("color"));
    }

    void storeUpdatedHighlightOfOneRemovedMeanwhile()
    {
        // The highlight was removed here while its upload was under way, so no service id was
        // known at that time.
        QVERIFY(insertHighlight(7, -1, 2, TMs, AMs, 1, R"({"note":"n"})"));
        QSignalSpy sync(f.db.get(), &DataBase::highlightsForSyncFound);
        f.db->storeUpdatedHighlight(7, 0, {{"id", 500}, {"note", "n"}, {"updated_at", T}}, {{"book_id", 101}});
        // The answer supplies the id, but status 2 must win over it. Otherwise the removed
        // highlight would come back.
        QCOMPARE(rowsOf(1), QString("500/2/n"));
        QCOMPARE(sync.count(), 1);
        QCOMPARE(sync.at(0).at(2).value<IdMap>(), (IdMap{{7, 500}}));
        // Gone here altogether: the service is asked to remove it.
        f.db->storeUpdatedHighlight(8, 0, {{"id", 501}, {"updated_at", T}}, {{"book_id", 101}});
        // There is no row 8 to take the book from, so the signal carries -1 as the book. Without
        // this request the service would keep a highlight that nobody here has.
        QCOMPARE(sync.count(), 2);
        QCOMPARE(sync.at(1).at(0).toInt(), -1);
        QCOMPARE(sync.at(1).at(2).value<IdMap>(), (IdMap{{8, 501}}));
    }

    // Rows 1 to 4 belong to book 2, which has no file, and row 5 to book 1, which has one. Only
    // row 1 is synced, without pending changes and off the computer, so it alone goes.
    void forgetSyncedOffComputerKeepsPending()
    {
        QVERIFY(insertHighlight(1, 500, 0, TMs, AMs, 2, R"({"id":500})"));
        QVERIFY(insertHighlight(2, 501, 2, TMs, AMs, 2, R"({"id":501})"));
        QVERIFY(insertHighlight(3, -1, 1, TMs, AMs, 2, R"({})"));
        // The status says synced, but local_changes still holds an edit. Checking the status alone
        // would lose it.
        QVERIFY(insertHighlight(4, 502, 0, TMs, AMs, 2, R"({"id":502,"local_changes":{"fields":{"note":"x"}}})"));
        QVERIFY(insertHighlight(5, 503, 0, TMs, AMs, 1, R"({"id":503})"));
        f.db->forgetSyncedOffComputer(2);
        f.db->forgetSyncedOffComputer(1);
        // The inner query hands the ids to GROUP_CONCAT in order, so the result can be compared as
        // text.
        QCOMPARE(f.scalar("SELECT GROUP_CONCAT(local_id) FROM (SELECT local_id FROM highlights ORDER BY local_id);").toString(), QString("2,3,4,5"));
    }

    void localHighlightsAndPages()
    {
        QVERIFY(insertHighlight(1, 500, 0, TMs, AMs, 1, R"({"id":500,"color":"#fed000"})"));
        QVERIFY(insertHighlight(2, 501, 2, TMs, AMs, 1, R"({"id":501,"color":"#ff4954"})"));
        QVERIFY(insertHighlight(3, 502, 0, TMs, AMs, 2, R"({"id":502,"color":"#79cf76"})"));
        for (int i = 0; i < 20; ++i)
            QVERIFY(insertHighlight(10 + i, -1, 1, TMs, AMs, 3, R"({"color":"#fed000"})"));
        const QList<QJsonObject> records = f.db->localHighlights(5);
        // Of the 23 rows, the removed one and the one in book 2, which has no file, do not count.
        // That leaves 1 + 20 = 21.
        QCOMPARE(records.size(), 21);
        QCOMPARE(records.at(0).value("id").toInt(), 500);
        QCOMPARE(records.at(0).value("book").toObject().value("title").toString(), QString("One"));

        QSignalSpy page(f.db.get(), &DataBase::highlightsPageReady);
        // A per_page of 0 falls back to 16 instead of giving empty pages. The answer carries the
        // page size 16, the total 21 and the caller's number 42, by which a reply can be matched
        // to its request.
        f.db->searchLocalHighlights(5, {{"per_page", 0}}, 0, 42);
        QCOMPARE(page.count(), 1);
        QCOMPARE(page.at(0).at(0).toJsonArray().size(), 16);
        QCOMPARE(page.at(0).at(2).toInt(), 16);
        QCOMPARE(page.at(0).at(3).toInt(), 21);
        QCOMPARE(page.at(0).at(4).toLongLong(), 42LL);
        // 21 records fill two pages, 16 and 5, so page 3 is empty, but it is still answered.
        f.db->searchLocalHighlights(5, {}, 3, 43);
        QCOMPARE(page.at(1).at(0).toJsonArray().size(), 0);

        QSignalSpy colors(f.db.get(), &DataBase::localHighlightColorsReady);
        f.db->requestLocalHighlightColors(5);
        // The 21 highlights share one colour and it is listed once. The colours of the removed
        // highlight and of the book without a file do not appear.
        QCOMPARE(colors.at(0).at(1).toStringList(), QStringList{"#fed000"});
    }

    // Book 1 has a file and no pending change, book 2 the reverse. Book 3 has no service id to ask
    // with.
    void requestHighlightsToSync_data()
    {
        QTest::addColumn<bool>("pendingOnly");
        QTest::addColumn<QList<int>>("remoteIds");
        QTest::addColumn<QString>("books");
        QTest::newRow("downloaded books") << false << QList<int>() << "101";
        QTest::newRow("books with pending highlights") << true << QList<int>() << "102";
        // Both limits apply together: 101 was asked for, but it has nothing pending, so the list
        // is empty.
        QTest::newRow("asked ids only") << true << QList<int>{101} << "";
    }

    void requestHighlightsToSync()
    {
        QFETCH(bool, pendingOnly);
        QFETCH(QList<int>, remoteIds);
        QFETCH(QString, books);
        QVERIFY(insertHighlight(1, 500, 0, TMs, AMs, 1, R"({"id":500})"));
        QVERIFY(insertHighlight(2, 501, 0, TMs, AMs, 2, R"({"id":501,"local_changes":{"fields":{"note":"x"}}})"));
        QSignalSpy ready(f.db.get(), &DataBase::highlightsToSyncReady);
        f.db->requestHighlightsToSync(5, remoteIds, 7, pendingOnly);
        // The signal comes even when no book qualifies, so a caller waiting for it is not left
        // hanging.
        QCOMPARE(ready.count(), 1);
        QStringList ids;
        for (const QJsonValue &book : ready.at(0).at(2).toJsonArray())
            ids << QString::number(book.toObject().value("book_id").toInt());
        QCOMPARE(ids.join(','), books);
    }

    void storeHighlightsFromSearch()
    {
        // Three local states meet one page of results: 500 was removed here, 501 has an unsent
        // edit, and the third row is unknown to the service.
        QVERIFY(insertHighlight(1, 500, 2, TMs, AMs, 1, R"({"id":500})"));
        QVERIFY(insertHighlight(2, 501, 1, TMs, AMs, 1,
                                R"({"id":501,"note":"mine","local_changes":{"fields":{"note":"mine"},"previous":{},"edited_at":{}}})"));
        QVERIFY(insertHighlight(3, -1, 1, TMs, AMs, 1, R"({"note":"made here"})"));
        const QJsonArray page = arrayOf(R"([{"id":500,"book":{"id":101}},{"id":501,"note":"theirs","book":{"id":101}},)"
                                        R"({"id":502,"book":{"id":777}}])");
        QSignalSpy ready(f.db.get(), &DataBase::highlightsPageReady);
        // 500 is left out, as it was removed here. The highlight made here comes first, then 501
        // with its local note, then 502 from a book that is not stored here, which makes three.
        f.db->storeHighlightsFromSearch(5, page, {}, 1, 16, 3, 9);
        const QJsonArray answer = ready.at(0).at(0).toJsonArray();
        QCOMPARE(answer.size(), 3);
        QCOMPARE(answer.at(0).toObject().value("note").toString(), QString("made here"));
        QCOMPARE(answer.at(1).toObject().value("note").toString(), QString("mine"));
        QCOMPARE(answer.at(1).toObject().value("local_id").toInt(), 2);
        // The record of pending edits is for internal use and must not reach the reader of the
        // page. The local id and the path of the book's file are added instead.
        QVERIFY(!answer.at(1).toObject().contains("local_changes"));
        QCOMPARE(answer.at(1).toObject().value("book").toObject().value("path").toString(), QString("/b/one.epub"));
        QCOMPARE(answer.at(2).toObject().value("id").toInt(), 502);
        // Highlights made here are put only on the first page, otherwise they would repeat on each
        // one. Page 2 therefore holds just 501 and 502.
        f.db->storeHighlightsFromSearch(5, page, {}, 2, 16, 3, 10);
        QCOMPARE(ready.at(1).at(0).toJsonArray().size(), 2);
    }

    // The units differ: stored times are epoch milliseconds, sent times are seconds after T, which
    // colors() turns into ISO text.
    void colors_data()
    {
        QTest::addColumn<QString>("stored"); // "color@time,..."
        QTest::addColumn<QString>("sent");   // "color@seconds after T,..."
        QTest::addColumn<QString>("expected");

        QTest::newRow("nothing: the defaults") << "" << "" << "#ff4954,#79cf76,#fed000";
        QTest::newRow("one sent, defaults after it") << "" << "#123456@0" << "#123456,#ff4954,#79cf76,#fed000";
        // Colours 00 to 11, each a second later than the one before. The ten latest are 11 down to
        // 02, so 00 and 01 fall away, and no defaults are added to a full list.
        QString twelve;
        for (int i = 0; i < 12; ++i)
            twelve += QString("#0000%1@%2,").arg(i, 2, 10, QChar('0')).arg(i);
        twelve.chop(1);
        QTest::newRow("at most ten, the latest") << "" << twelve
                                                 << "#000011,#000010,#000009,#000008,#000007,#000006,#000005,#000004,"
                                                    "#000003,#000002";
        // Ten stored colours from T to T + 9 s. #111100 is the least recently used.
        QString ten;
        for (int i = 0; i < 10; ++i)
            ten += QString("#1111%1@%2,").arg(i, 2, 10, QChar('0')).arg(TMs + i * 1000);
        ten.chop(1);
        // Used at T + 20 s, the new colour makes eleven, so the oldest, #111100, is dropped.
        QTest::newRow("least recently used evicted") << ten << "#abcdef@20"
                                                     << "#abcdef,#111109,#111108,#111107,#111106,#111105,#111104,"
                                                        "#111103,#111102,#111101";
        // #111100 is already stored, so its time is renewed and it moves from last to first. The
        // list stays at ten and nothing is evicted.
        QTest::newRow("a newer use moves a colour up") << ten << "#111100@30"
                                                       << "#111100,#111109,#111108,#111107,#111106,#111105,#111104,"
                                                          "#111103,#111102,#111101";
        // The use sent is from ten seconds before T, older than the stored T + 1 ms, so the time
        // must not move back. The defaults then follow the two stored colours.
        QTest::newRow("an older use changes nothing") << "#aaaaaa@" + QString::number(TMs) + ",#bbbbbb@" + QString::number(TMs + 1)
                                                      << "#bbbbbb@-10"
                                                      << "#bbbbbb,#aaaaaa,#ff4954,#79cf76,#fed000";
    }

    void colors()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sent);
        QFETCH(QString, expected);
        for (const QString &item : stored.split(',', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split('@');
            QVERIFY(f.exec(QString("INSERT INTO highlight_colors (user_id, timestamp, color) VALUES (5, %1, '%2');")
                               .arg(parts.at(1), parts.at(0))));
        }
        // Another user's colour, which neither the trimming nor the rewriting of user 5's list may
        // touch. The last check looks for it.
        QVERIFY(f.exec("INSERT INTO highlight_colors (user_id, timestamp, color) VALUES (6, 1, '#999999');"));
        QJsonArray colors;
        for (const QString &item : sent.split(',', Qt::SkipEmptyParts)) {
            const QStringList parts = item.split('@');
            colors.append(QJsonObject{
                {"color", parts.at(0)},
                {"used_at", QDateTime::fromMSecsSinceEpoch(TMs + parts.at(1).toLongLong() * 1000, Qt::UTC)
                                .toString(Qt::ISODateWithMs)}});
        }
        // An entry that is not an object must be skipped without spoiling the rest.
        colors.append(QStringLiteral("not an object"));
        QSignalSpy ready(f.db.get(), &DataBase::highlightColorsReady);
        f.db->storeHighlightColors(5, colors);
        QStringList answered;
        for (const QJsonValue &color : ready.at(0).at(1).toJsonArray())
            answered << color.toObject().value("color").toString();
        QCOMPARE(answered.join(','), expected);
        // The table has to give the same order as the answer when sorted by time, so the defaults
        // need stored times that place them behind the used colours.
        QCOMPARE(f.scalar("SELECT GROUP_CONCAT(color) FROM (SELECT color FROM highlight_colors WHERE user_id = 5 "
                          "ORDER BY timestamp DESC);")
                     .toString(),
                 expected);
        QCOMPARE(f.scalar("SELECT COUNT(*) FROM highlight_colors WHERE user_id = 6;").toInt(), 1);
    }

    // A colour that cannot be written leaves the stored list as it was, and
    // the answer says so.
    void colorsRollBackOnFailure()
    {
        QVERIFY(f.exec("INSERT INTO highlight_colors (user_id, timestamp, color) VALUES (5, 7, '#aaaaaa');"));
        // The trigger makes one particular colour fail on insert, which stands in for a write
        // error in the middle of the operation.
        QVERIFY(f.exec("CREATE TRIGGER refuse BEFORE INSERT ON highlight_colors WHEN NEW.color = '#bad000' "
                       "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy ready(f.db.get(), &DataBase::highlightColorsReady);
        f.db->storeHighlightColors(5, QJsonArray{QJsonObject{{"color", "#bad000"}, {"used_at", T}}});
        // Not even the defaults are added: the change is applied as a whole or not at all.
        QCOMPARE(f.scalar("SELECT GROUP_CONCAT(color) FROM highlight_colors WHERE user_id = 5;").toString(), QString("#aaaaaa"));
        QCOMPARE(ready.at(0).at(1).toJsonArray(), (QJsonArray{QJsonObject{{"color", "#aaaaaa"}, {"timestamp", 7}}}));
    }

    // A picture is deleted only if the new metadata no longer uses it, its name is a UUID with
    // ".png" and it lies directly in the pictures' folder. The refused rows each break one of
    // these conditions.
    void removeHighlightImage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("urlPath"); // relative to the pictures' folder
        QTest::addColumn<QString>("newUrl");
        QTest::addColumn<bool>("deleted");
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QTest::newRow("kept picture no longer used") << uuid + ".png" << uuid + ".png" << "" << true;
        // "same" is replaced in the test by the old URL, as the full path is not known here.
        QTest::newRow("kept picture still used") << uuid + ".png" << uuid + ".png" << "same" << false;
        QTest::newRow("a name the program does not give") << "notes.png" << "notes.png" << "" << false;
        // The name alone would pass, but ".." leads out of the folder, so the path has to be
        // resolved before it is judged.
        QTest::newRow("outside by ..") << uuid + ".png" << "../" + uuid + ".png" << "" << false;
        QTest::newRow("in a subfolder") << "sub/" + uuid + ".png" << "sub/" + uuid + ".png" << "" << false;
    }

    // The slot has the same name as the free function it tests, so the call needs the leading "::"
    // to reach that function.
    void removeHighlightImage()
    {
        QFETCH(QString, name);
        QFETCH(QString, urlPath);
        QFETCH(QString, newUrl);
        QFETCH(bool, deleted);
        QDir().mkpath(highlightImagesFolder() + "/sub");
        // The file the URL names, wherever that is.
        const QString target = QDir::cleanPath(highlightImagesFolder() + "/" + urlPath);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The URL keeps a ".." as written, while target is the cleaned path, so the function sees
        // the unresolved form and the test still finds the right file.
        const QString url = QUrl::fromLocalFile(highlightImagesFolder() + "/" + urlPath).toString();
        ::removeHighlightImage({{"quote_image_url", url}}, {{"quote_image_url", newUrl == "same" ? url : newUrl}});
        QCOMPARE(!QFile::exists(target), deleted);
        // The folder outlives the data row, so a file that was rightly kept has to be cleared away
        // here.
        QFile::remove(target);
        Q_UNUSED(name);
    }

    void removeHighlightImageFollowsNoLink()
    {
        QTemporaryDir outside;
        const QString victim = outside.filePath("keep.png");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QDir().mkpath(highlightImagesFolder());
        // The link itself lies in the right folder under an acceptable name, so only the fact that
        // it is a link can tell it apart from a kept picture.
        const QString link = highlightImagesFolder() + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
        QVERIFY(QFile::link(victim, link));
        ::removeHighlightImage({{"quote_image_url", QUrl::fromLocalFile(link).toString()}}, {});
        QVERIFY(QFile::exists(victim));
        QFile::remove(link);
    }

    // Job codes 16 to 20 reach their operations through the thread.
    void jobsThroughTheThread()
    {
        // Cuts the last part off the path, so "/x/y/file" becomes "/x/y": the thread is given the
        // folder and not the file.
        const QString dir = f.db->databaseFilePath().section('/', 0, -2);
        f.db.reset(); // the thread opens the file itself
        DataBaseThread thread;
        thread.setDbPath(dir);
        QSignalSpy added(&thread, &DataBaseThread::highlightAddedSuccessfully);
        QSignalSpy updated(&thread, &DataBaseThread::highlightUpdated);
        QSignalSpy removal(&thread, &DataBaseThread::highlightReadyForRemoval);
        QSignalSpy colors(&thread, &DataBaseThread::highlightColorsReady);
        thread.startThread();
        thread.init();
        thread.storeHighlightColors(5, {});
        // The highlight carries id 500 from the start, so the removal signal later has a service
        // id to report.
        thread.addNewHighlight(1, 1, {{"id", 500}, {"note", "n"}, {"added_at", A}, {"updated_at", T}});
        QVERIFY(added.wait(5000));
        const int localId = added.at(0).at(1).value<HighlightEntry>().localId;
        // The three jobs are queued without waiting in between. Waiting for the removal alone is
        // enough only because the jobs run in the order in which they were queued; the colour and
        // update signals are counted on that basis.
        thread.updateHighlightEntry(1, localId, 1, {{"note", "m"}});
        thread.markHighlightAsDeleted(1, localId, 2);
        thread.removeHighlightEntry(localId);
        QVERIFY(removal.wait(5000));
        QCOMPARE(colors.count(), 1);
        QCOMPARE(updated.count(), 1);
        QCOMPARE(removal.at(0), (QList<QVariant>{1, localId, 500}));
        // Atomic, because the thread writes it while the test reads it.
        std::atomic<bool> done{false};
        // Queued behind removeHighlightEntry(), which has no signal of its own here, so the empty
        // table is the proof that the job ran.
        thread.call([&done](DataBase *db) {
            QSqlQuery q(db->connection());
            done = q.exec("SELECT COUNT(*) FROM highlights;") && q.next() && q.value(0).toInt() == 0;
        });
        thread.call([](DataBase *) {});
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        thread.stopThread();
    }
};

// Runs the tests under a QCoreApplication, so no display is needed, while the event loop that
// wait() and the timed check depend on is still there.
QTEST_GUILESS_MAIN(TestDataBaseHighlights)
#include "tst_databasehighlights.moc"
