// The book rows of the local database against the service's pages, uploads,
// edits and the files the program keeps. Results are read back from the
// database file itself, not only from the answers.
#include "databasefixture.h"

#include <QtSql/QSqlDriver>

#include <sqlite3.h>

namespace {

// Refuses every savepoint that the connection tries to open.
int refuseSavepoints(void *, int action, const char *operation, const char *, const char *, const char *)
{
    // SQLite asks its authorizer while it prepares a statement, and for a savepoint it passes the
    // kind of operation as text: BEGIN, RELEASE or ROLLBACK. Only BEGIN is denied here, so a plain
    // SELECT, INSERT or DELETE still goes through. That matters to the test using this: an
    // operation that ran on without its savepoint could really change rows, and the test would see
    // it.
    return action == SQLITE_SAVEPOINT && qstrcmp(operation, "BEGIN") == 0 ? SQLITE_DENY : SQLITE_OK;
}

// UTC with milliseconds gives text ending in Z, the same form whatever zone the machine is in, so
// a time written here compares by instant and not by local clock.
QString iso(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// A missing local_changes and a missing fields both come out as an empty object, because
// toObject() of an absent value is empty. Tests that must tell "no pending edits" from "pending
// edits without fields" therefore also ask the row whether it contains local_changes.
QJsonObject fieldsOf(const QJsonObject &book)
{
    return book.value("local_changes").toObject().value("fields").toObject();
}

} // namespace

// Each case arranges rows with insertBook or plain SQL and files with makeFile, calls one or more
// methods of the DataBase held by m_fx, then checks three things: the signals sent, the rows read
// back by SQL, and which files are left on disk. The signal spies are read straight after the call
// without running an event loop, so the answers must be sent before the method returns. A slot
// ending in _data fills the table of rows for the slot of the same name.
class TestDataBaseBookRows : public QObject
{
    Q_OBJECT

    DataBaseFixture m_fx;
    // Made anew by init() and dropped by cleanup(), so no case meets files of the one before.
    // Destroying the QTemporaryDir deletes the folder with what is in it.
    std::unique_ptr<QTemporaryDir> m_home; // holds "books", the program's folder, and "outside"

    bool exec(const QString &sql) { return m_fx.exec(sql); }
    QVariant scalar(const QString &sql) { return m_fx.scalar(sql); }
    // Reads the metadata column itself, not an answer of the DataBase, so values that live in
    // other columns, such as local_id, remote_id and path, do not appear here unless they were
    // wrongly written into the metadata. Text that is not a JSON object gives an empty object.
    QJsonObject storedBook(int localId)
    {
        return QJsonDocument::fromJson(
                   scalar(QStringLiteral("SELECT metadata FROM books WHERE local_id = %1;").arg(localId)).toByteArray())
            .object();
    }
    QString booksPath(const QString &name) const { return m_home->filePath("books/" + name); }
    // Makes the folders on the way, then a file of one byte; a file already there is cut to that
    // byte. The result is the absolute path, or an empty string when the file could not be opened,
    // which is why one caller checks for emptiness.
    QString makeFile(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("x");
        return QFileInfo(path).absoluteFilePath();
    }
    // Writes the row past the DataBase's own methods, so nothing in this statement records the
    // file at path in made_files; tests that need such a record go through storeLocalBookPath,
    // addBookFile or recordMadeFile. An invalid QVariant as remoteId is stored as NULL, a book the
    // service does not know. User 5 is the account of most tests and user 0 the guest. False means
    // that the insert was refused.
    bool insertBook(int localId, const QVariant &remoteId, const QString &path, const QJsonObject &metadata,
                    int userId = 5)
    {
        QSqlQuery q(m_fx.db->connection());
        q.prepare("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, :u, :p, :m);");
        q.bindValue(":l", localId);
        q.bindValue(":r", remoteId);
        q.bindValue(":u", userId);
        q.bindValue(":p", path);
        q.bindValue(":m", QJsonDocument(metadata).toJson(QJsonDocument::Compact));
        return q.exec();
    }

    // Books 1 (the guest's, uploaded) and 2 (the account's row of the same
    // book, remote id 77): the guest's data is adopted by user 5 and the
    // upload linked, which folds row 2 into row 1.
    void foldAccountRowIntoGuests()
    {
        // Adoption comes first, so that both rows belong to user 5 when the link folds them. A
        // failing QCOMPARE returns from this helper alone and not from the test that called it, so
        // the callers ask QTest::currentTestFailed() before they go on.
        m_fx.db->adoptGuestData(5);
        QCOMPARE(scalar("SELECT user_id FROM books WHERE local_id = 1;").toInt(), 5);
        QCOMPARE(m_fx.db->linkUploadedBook(1, {{"id", 77}, {"title", "Keepsake"}}, {}).value("local_id").toInt(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE local_id = 2;").toInt(), 0);
    }

private slots:
    void initTestCase()
    {
        // Runs once, before the first init() opens a database.
        DataBaseFixture::useTestKey();
    }

    // Each case starts from a copy of one initialised file.
    void init()
    {
        // The order matters: the folder must exist and be made known to DataBase before the
        // database is opened, since opening is the moment when stored paths are compared with the
        // books folder in force, as the tests of a moved library show.
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(m_home->path()).mkpath("books"));
        DataBase::setBooksFolder(m_home->filePath("books"));
        QVERIFY(m_fx.open());
    }

    void cleanup()
    {
        // The database is closed before its temporary surroundings are deleted. The books folder
        // is a static setting that outlives the DataBase object, so it is emptied last; otherwise
        // it would go on naming a folder that no longer exists.
        m_fx.close();
        m_home.reset();
        DataBase::setBooksFolder({});
    }

    // ---- a library whose data folder was moved whole ----

    // The library as it was kept at its earlier place, its books folder
    // `before`: an imported book with its kept cover and a cover chosen
    // while its edit waits, its highlight's picture and the cover cache's
    // row; a downloaded book of the service; and what points elsewhere: a
    // file of the user's outside any books folder, and a path with "..".
    void keepLibraryAt(const QString &before, const QString &outside)
    {
        // This is a helper although it stands among the slots: Qt Test runs only slots without
        // parameters. Setting the folder and reopening makes the database regard `before` as its
        // own place, so that the rows added next belong to a library that lives there. The helper
        // makes none of the files it names; the callers decide which of them exist at the new
        // place.
        DataBase::setBooksFolder(before);
        QVERIFY(m_fx.reopen());
        // The same URL is used twice below, in the book's metadata and as the key of the cached
        // image. A move has to change both alike, or the cached bytes would no longer be found
        // under the cover that the book names.
        const QString url = QUrl::fromLocalFile(before + "/5/added/novel.epub.0123456789ab.jpg").toString();
        // The metadata names two files at different depths: cover.url and
        // local_changes.fields.cover.url. The width beside the first one is there to show that a
        // move rewrites the URL and leaves the rest of the cover object as it was.
        QVERIFY(insertBook(1, QVariant(), before + "/5/added/novel.epub",
                           {{"title", "Novel"},
                            {"cover", QJsonObject{{"url", url}, {"width", 540}}},
                            {"local_changes", QJsonObject{{"fields", QJsonObject{{"cover", QJsonObject{{"url",
                                QUrl::fromLocalFile(before + "/covers/0123456789abcdef.jpg").toString()}}}}}}}}));
        QVERIFY(insertBook(2, 12, before + "/Paper_12.pdf", {{"title", "Paper"}}));
        QVERIFY(insertBook(3, QVariant(), outside + "/comic.cbz",
                           {{"title", "Comic"},
                            {"cover", QJsonObject{{"url", QUrl::fromLocalFile(outside + "/comic.jpg").toString()}}}}));
        // As text this path starts with the books folder, yet its ".." steps lead out of it. A
        // comparison by prefix alone would take it for a file of the library, so it must stay as
        // stored.
        QVERIFY(insertBook(4, QVariant(), before + "/../../secret/notes.epub", {{"title", "Notes"}}));
        // The row in made_files holds the book's path a second time. It has to follow the move
        // too, because it ties the file to book 1.
        m_fx.db->recordMadeFile(before + "/5/added/novel.epub", 1);
        m_fx.db->storeCover(url, "cover bytes");
        QSqlQuery q(m_fx.db->connection());
        q.prepare("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata)"
                  " VALUES (1, NULL, 1, 1, 1, 1, :m);");
        q.bindValue(":m", QJsonDocument(QJsonObject{{"quote_image_url", QUrl::fromLocalFile(
                                            before + "/highlights/5a0e2c61-8c3f-4d1e-9f0a-2b7c4d6e8f10.png").toString()}})
                              .toJson(QJsonDocument::Compact));
        QVERIFY(q.exec());
    }

    // Moved whole and opened at the new place, each path of the earlier
    // place names the same file below today's books folder, and the book
    // forgets its own files there; what points elsewhere is left as stored
    // and refused as before.
    void movedLibraryFollowsItsFolder()
    {
        // The earlier place and today's are two separate temporary folders. The outside folder
        // lies in the earlier one but not below its books folder, so its paths must not be touched
        // by the move.
        QTemporaryDir earlier;
        const QString before = earlier.filePath("home/.local/share/Paperloom/Paperloom/books");
        const QString outside = earlier.filePath("Documents");
        keepLibraryAt(before, outside);
        const QString today = m_home->filePath("books");
        // The files have to stand at the new place before the database is reopened: a path is
        // rewritten when its file is found there, and movedFileFoundLater shows that it stays as
        // stored otherwise.
        for (const char *below : {"5/added/novel.epub", "5/added/novel.epub.0123456789ab.jpg",
                                  "covers/0123456789abcdef.jpg", "Paper_12.pdf",
                                  "highlights/5a0e2c61-8c3f-4d1e-9f0a-2b7c4d6e8f10.png"})
            QVERIFY(!makeFile(today + "/" + below).isEmpty());
        // What climbing out of today's folder, and the user's folder beside
        // it, would name.
        makeFile(today + "/../../secret/notes.epub");
        // With these two files in place, the mere presence of a file at the translated path is no
        // excuse for rewriting. Book 4's path, carried over to today's folder, would name the
        // existing secret/notes.epub, so only heeding the ".." keeps the row as it was.
        makeFile(today + "/../Documents/comic.cbz");
        // Nothing changes in the database until it is opened again; the reopening finds that the
        // folder differs from the one the library was kept in and brings the stored paths over.
        DataBase::setBooksFolder(today);
        QVERIFY(m_fx.reopen());

        const QString kept = QUrl::fromLocalFile(today + "/5/added/novel.epub.0123456789ab.jpg").toString();
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 1;").toString(), today + "/5/added/novel.epub");
        QCOMPARE(storedBook(1).value("cover").toObject().value("url").toString(), kept);
        QCOMPARE(storedBook(1).value("cover").toObject().value("width").toInt(), 540);
        // The cover of the waiting edit is moved as well. If only the shown cover followed, the
        // edit would still name a file at the earlier place when it came to be sent.
        QCOMPARE(fieldsOf(storedBook(1)).value("cover").toObject().value("url").toString(),
                 QUrl::fromLocalFile(today + "/covers/0123456789abcdef.jpg").toString());
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 2;").toString(), today + "/Paper_12.pdf");
        QCOMPARE(m_fx.objectAt("SELECT metadata FROM highlights WHERE local_id = 1;").value("quote_image_url").toString(),
                 QUrl::fromLocalFile(today + "/highlights/5a0e2c61-8c3f-4d1e-9f0a-2b7c4d6e8f10.png").toString());
        QCOMPARE(scalar("SELECT path FROM made_files;").toString(), today + "/5/added/novel.epub");
        // The image is looked up by the new URL, and the count of one in the next check shows that
        // the cached row was renamed and not copied beside the old one.
        QCOMPARE(scalar(QStringLiteral("SELECT cover FROM cover_image WHERE url = '%1';").arg(kept)).toByteArray(),
                 QByteArray("cover bytes"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM cover_image;").toInt(), 1);
        // The cover is recognised as the program's own by its place below the books folder now in
        // force, so it counts as owned again only once its URL has been brought over. The file
        // outside gives an empty string further down.
        QCOMPARE(DataBase::appOwnedCoverPath(storedBook(1)), today + "/5/added/novel.epub.0123456789ab.jpg");

        // Elsewhere stays as stored, and is no file of the program's.
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 3;").toString(), outside + "/comic.cbz");
        QCOMPARE(storedBook(3).value("cover").toObject().value("url").toString(),
                 QUrl::fromLocalFile(outside + "/comic.jpg").toString());
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 4;").toString(), before + "/../../secret/notes.epub");
        QCOMPARE(DataBase::appOwnedCoverPath(storedBook(3)), QString());

        // The imported book, forgotten, takes its files at their new place.
        m_fx.db->removeLocalBookPath(1, {}, true);
        QVERIFY(!QFile::exists(today + "/5/added/novel.epub"));
        QVERIFY(!QFile::exists(today + "/5/added/novel.epub.0123456789ab.jpg"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM cover_image;").toInt(), 0);
    }

    // A file of the earlier place not found at the new one leaves its path
    // as stored, and is looked for again at the next start; the files found
    // are brought up to date at once.
    void movedFileFoundLater()
    {
        QTemporaryDir earlier;
        const QString before = earlier.filePath("home/.local/share/Paperloom/Paperloom/books");
        keepLibraryAt(before, earlier.filePath("Documents"));
        const QString today = m_home->filePath("books");
        // Only the downloaded paper has arrived at the new place. The imported book is still
        // absent, so one start has to bring book 2 up to date and leave book 1 alone.
        makeFile(today + "/Paper_12.pdf");
        DataBase::setBooksFolder(today);
        QVERIFY(m_fx.reopen());
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 1;").toString(), before + "/5/added/novel.epub");
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 2;").toString(), today + "/Paper_12.pdf");
        // The folder remembered in the settings must not yet be today's. Had it been advanced
        // while paths of the earlier place are still unresolved, the next start would see no move
        // and would not look for the files again.
        QVERIFY(scalar("SELECT metadata FROM settings WHERE key = 'books_folder';").toString() != today);

        // The folder in force is still today's, so reopening is enough to look again. The covers
        // and the highlight's picture remain absent, which shows that each path is judged by its
        // own file and need not wait for the rest.
        makeFile(today + "/5/added/novel.epub");
        QVERIFY(m_fx.reopen());
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 1;").toString(), today + "/5/added/novel.epub");
    }

    // ---- the service's pages ----

    // Pending edits meet a newer, older or undated record from the service.
    void pageRebasesPendingEdits_data()
    {
        QTest::addColumn<QString>("serviceUpdatedAt");
        QTest::addColumn<QString>("editedAt");
        QTest::addColumn<bool>("editsStay");
        // The edit lies an hour back, so that a service date 60 seconds before or after it is in
        // the past either way. With an edit at 11:00, a record of 11:01 is newer and drops the
        // edit, and one of 10:59 is older and leaves it.
        const QDateTime edit = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QTest::newRow("service newer") << iso(edit.addSecs(60)) << iso(edit) << false;
        QTest::newRow("service older") << iso(edit.addSecs(-60)) << iso(edit) << true;
        // A service date that cannot be read, or is missing, proves nothing about which side is
        // newer, and the user's edit stays. The same holds in the last row, where the edit's own
        // date is the unreadable one although the service's date is fine.
        QTest::newRow("service date invalid") << QStringLiteral("yesterday") << iso(edit) << true;
        QTest::newRow("service date missing") << QString() << iso(edit) << true;
        QTest::newRow("edit date invalid") << iso(edit.addSecs(60)) << QStringLiteral("not a date") << true;
    }

    void pageRebasesPendingEdits()
    {
        QFETCH(QString, serviceUpdatedAt);
        QFETCH(QString, editedAt);
        QFETCH(bool, editsStay);
        // A pending edit is kept in three places: the title itself already shows the edited value,
        // fields holds what is to be sent, and previous holds what the service last had. The
        // checks below follow each of them.
        const QJsonObject stored{{"title", "Mine"},
                                 {"local_changes",
                                  QJsonObject{{"fields", QJsonObject{{"title", "Mine"}}},
                                              {"previous", QJsonObject{{"title", "Old"}}},
                                              {"edited_at", editedAt}}}};
        QVERIFY(insertBook(7, 70, QString(), stored));
        QJsonObject record{{"id", 70}, {"title", "Theirs"}};
        // The row with an empty date stands for a record without the key at all, not for one with
        // an empty text.
        if (!serviceUpdatedAt.isEmpty())
            record.insert("updated_at", serviceUpdatedAt);

        QSignalSpy answered(m_fx.db.get(), &DataBase::booksFromSearchReady);
        m_fx.db->storeBooksFromSearch({record}, 5, 42);
        QCOMPARE(answered.count(), 1);
        // The number given with the request comes back untouched as the second argument, so that
        // an asker can match the answer to its question.
        QCOMPARE(answered.at(0).at(1).toLongLong(), 42);
        const QJsonObject answer = answered.at(0).at(0).toJsonArray().at(0).toObject();
        QCOMPARE(answer.value("local_id").toInt(), 7);
        QCOMPARE(answer.value("remote_id").toInt(), 70);

        const QJsonObject row = storedBook(7);
        // Where the service wins, both the answer and the row read Theirs and the pending edit is
        // gone. Where the edit stays, both read Mine, although the record that came in said
        // Theirs.
        QCOMPARE(answer.value("title").toString(), editsStay ? QStringLiteral("Mine") : QStringLiteral("Theirs"));
        QCOMPARE(row.value("title").toString(), answer.value("title").toString());
        QCOMPARE(row.contains("local_changes"), editsStay);
        if (editsStay) {
            const QJsonObject changes = row.value("local_changes").toObject();
            // The kept edit is rebased: previous moves from Old to Theirs. Were it left at Old,
            // dropping the edit later would bring back a title that the service no longer has,
            // since dropBookChanges restores what previous holds.
            QCOMPARE(changes.value("previous").toObject().value("title").toString(), QStringLiteral("Theirs"));
            // The time of the edit is not renewed by the page, not even when it cannot be read. A
            // renewed time would make an old edit look newer than a later change at the service.
            QCOMPARE(changes.value("edited_at").toString(), editedAt);
        }
        QVERIFY(scalar("SELECT synced_at FROM books WHERE local_id = 7;").toLongLong() > 0);
    }

    // New books get rows; known books without a file or edits are answered
    // from their row and left as they are; a record without a usable id is
    // not kept at all.
    void pageOfNewKnownAndInvalidRecords()
    {
        QVERIFY(insertBook(3, 30, QString(), {{"title", "Stored"}}));
        // Four records, of which two can be kept: id 30 has a row already and id 31 is new. The
        // record without an id and the one with id 0 are dropped without an answer.
        const QJsonArray page{QJsonObject{{"id", 30}, {"title", "Known"}}, QJsonObject{{"title", "No id"}},
                              QJsonObject{{"id", 0}, {"title", "Zero"}}, QJsonObject{{"id", 31}, {"title", "New"}}};
        QSignalSpy answered(m_fx.db.get(), &DataBase::booksFromSearchReady);
        m_fx.db->storeBooksFromSearch(page, 5, 1);
        const QJsonArray answer = answered.at(0).at(0).toJsonArray();
        // The answer holds two books for four records, in the order of the page: first the known
        // one as local row 3, then the new one with a local id above it.
        QCOMPARE(answer.size(), 2);
        QCOMPARE(answer.at(0).toObject().value("local_id").toInt(), 3);
        QCOMPARE(answer.at(0).toObject().value("path").toString(), QString());
        const int newId = answer.at(1).toObject().value("local_id").toInt();
        QVERIFY(newId > 3);
        QCOMPARE(storedBook(3).value("title").toString(), QStringLiteral("Stored")); // not rewritten
        QCOMPARE(storedBook(newId).value("title").toString(), QStringLiteral("New"));
        // IFNULL counts a missing remote id as 0, so this one query would find a row made for
        // either of the two dropped records.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE IFNULL(remote_id, 0) <= 0;").toInt(), 0);

        // An empty page is answered too, with an empty array, so that whoever asked is not left
        // waiting for a signal.
        m_fx.db->storeBooksFromSearch({}, 5, 2);
        QCOMPARE(answered.at(1).at(0).toJsonArray(), QJsonArray());
    }

    // A book of the service whose creation token is that of a row here is
    // that row, whatever the service's id of it: the upload waiting is
    // linked to it, a row linked to another of the service's books of the
    // same upload (made twice when the answer to the upload was lost) is
    // answered once, and no second row comes. A book of another token is a
    // book of its own.
    void serviceBooksOfAnUploadHereAreItsRow_data()
    {
        // The column answered lists the rows that the answer should name, in order: 1 for the
        // local row 1 and -1 for any other row. The column rows is the number of books that user 5
        // should have afterwards.
        QTest::addColumn<QString>("here");
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<QList<int>>("answered");
        QTest::addColumn<int>("rows");
        QTest::newRow("its upload waiting") << "waiting" << QList<int>{40} << QList<int>{1} << 1;
        // The row is linked to book 41 and the page lists only its twin 40. The twin is recognised
        // by its token, gets no row and is not answered, so the answer is empty and the count
        // stays at one.
        QTest::newRow("linked to the other book") << "linked" << QList<int>{40} << QList<int>{} << 1;
        QTest::newRow("linked, both books listed") << "linked" << QList<int>{40, 41} << QList<int>{1} << 1;
        // Here the twin 40 already has row 2. The page lists 41 and then 40, yet the answer names
        // row 1 once; row 2 is neither answered nor removed, hence two rows.
        QTest::newRow("linked, the other book a row already")
            << "linked and account row" << QList<int>{41, 40} << QList<int>{1} << 2;
        // Book 42 carries another token, so it is a book of its own: it is answered with a new
        // row, the -1, and raises the count to two.
        QTest::newRow("another token beside it") << "linked" << QList<int>{41, 42} << QList<int>{1, -1} << 2;
    }

    void serviceBooksOfAnUploadHereAreItsRow()
    {
        QFETCH(QString, here);
        QFETCH(QList<int>, listed);
        QFETCH(QList<int>, answered);
        QFETCH(int, rows);
        const QString token = QStringLiteral("5c1f0a52-8e3b-4d8e-9a51-3b7d2f6e0c11");
        const QString file = makeFile(booksPath("5/added/moby.epub"));
        if (here == QLatin1String("waiting")) {
            // While an upload waits, its token lies inside the upload object; once linked, the
            // token stands at the top level of the metadata, as in the other branch. Both places
            // have to be searched for the page's token.
            QVERIFY(insertBook(1, QVariant(), file,
                               {{"title", "Moby"}, {"upload", QJsonObject{{"status", "waiting"}, {"creation_token", token}}}}));
        } else {
            QVERIFY(insertBook(1, 41, file, {{"title", "Moby"}, {"creation_token", token}}));
            if (here.endsWith(QLatin1String("account row")))
                QVERIFY(insertBook(2, 40, QString(), {{"title", "Moby"}, {"creation_token", token}}));
        }
        QJsonArray page;
        for (int id : listed)
            page.append(QJsonObject{{"id", id}, {"title", "Moby"},
                                    {"creation_token", id == 42 ? QStringLiteral("another") : token}});
        QSignalSpy stored(m_fx.db.get(), &DataBase::booksFromSearchReady);
        m_fx.db->storeBooksFromSearch(page, 5, 9);
        QCOMPARE(stored.count(), 1);
        QList<int> got;
        // The number of a new row is not fixed, so every local id other than 1 is folded into -1
        // before the lists are compared.
        for (const QJsonValue &book : stored.at(0).at(0).toJsonArray())
            got << (book.toObject().value("local_id").toInt() == 1 ? 1 : -1);
        QCOMPARE(got, answered);
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE user_id = 5;").toInt(), rows);
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 1;").toString(), file);
        // The waiting upload takes the id of the book that was listed, 40. A row that is already
        // linked keeps 41 even when 40 comes first or alone in the page, so a link once made does
        // not swing over to the twin.
        QCOMPARE(scalar("SELECT remote_id FROM books WHERE local_id = 1;").toInt(), here == QLatin1String("waiting") ? 40 : 41);
        if (rows == 2 && listed.contains(42))
            QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE remote_id = 42;").toInt(), 1);
    }

    // An expired loan with a file is answered with its path, then its file
    // is forgotten; an expired book without a file is left alone.
    void expiredLoansAreForgotten()
    {
        // Book 1 has a file and an expired record; book 2 has expired as well but has no file to
        // forget. The two together show that expiry alone does not set off the forgetting.
        const QString file = makeFile(booksPath("5/loan.epub"));
        const QString expired = iso(QDateTime::currentDateTimeUtc().addDays(-1));
        QVERIFY(insertBook(1, 10, file, {{"title", "Loan"}}));
        QVERIFY(insertBook(2, 20, QString(), {{"title", "Gone"}}));
        exec("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES (1, 1000, 1, '{}');");

        // Both handlers write into one list, so the test sees not only that the two signals come
        // but in which order.
        QStringList order;
        connect(m_fx.db.get(), &DataBase::booksFromSearchReady, this, [&](const QJsonArray &books) {
            order << QStringLiteral("page:%1").arg(books.at(0).toObject().value("path").toString());
        });
        connect(m_fx.db.get(), &DataBase::bookUpated, this, [&](const QJsonObject &book) {
            order << QStringLiteral("updated:%1:%2").arg(book.value("local_id").toInt()).arg(book.contains("path"));
        });
        m_fx.db->storeBooksFromSearch({QJsonObject{{"id", 10}, {"expires_at", expired}},
                                    QJsonObject{{"id", 20}, {"expires_at", expired}}},
                                   5, 1);
        // The page comes first and still carries the path, so that whoever shows the book can tell
        // which file is concerned; then follows the update for book 1, whose 0 means that it has
        // no path any more. Book 2 sends no update.
        QCOMPARE(order, (QStringList{"page:" + file, "updated:1:0"}));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 1;").toString(), QString());
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 2);
        // the unsent position survives the forgotten download
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_positions WHERE local_id = 1;").toInt(), 1);
    }

    void localBookPathKeepsLocalId()
    {
        QVERIFY(insertBook(4, 40, QString(), {{"title", "Before"}}));
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        // The book is named by the service's id. Id 40 has row 4, which keeps its local id and
        // takes the new path and metadata; id 41 gets a new row; id 0 is no book of the service
        // and neither stores nor signals anything. That makes two updates and two rows.
        m_fx.db->storeLocalBookPath(40, 5, "/books/b.epub", {{"title", "After"}});
        m_fx.db->storeLocalBookPath(41, 5, "/books/c.epub", {{"title", "New"}});
        m_fx.db->storeLocalBookPath(0, 5, "/books/d.epub", {{"title", "No id"}});
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.at(0).at(0).toJsonObject().value("local_id").toInt(), 4);
        QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 4;").toString(), QStringLiteral("/books/b.epub"));
        QCOMPARE(storedBook(4).value("title").toString(), QStringLiteral("After"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 2);
    }

    void editedBookFromService()
    {
        QJsonObject book{{"title", "Old"}, {"subtitle", "S"}};
        QVERIFY(insertBook(6, 60, QString(), book));
        // After these two edits the pending fields are title New and subtitle U, while the values
        // that were sent in between are title New and subtitle T.
        m_fx.db->editBook(6, {{"title", "New"}, {"subtitle", "T"}});
        m_fx.db->editBook(6, {{"subtitle", "U"}}); // edited again after sending
        QSignalSpy changes(m_fx.db.get(), &DataBase::bookChangesForSyncFound);
        // The last argument is the edit as it was sent. The title was sent as New and is still
        // New, so it is settled. The subtitle was sent as T but reads U by now, so it stays
        // pending, and the one signal offers just that field for the next sending.
        m_fx.db->storeEditedBook(5, {{"id", 60}, {"title", "New"}, {"subtitle", "T"}},
                              {{"title", "New"}, {"subtitle", "T"}});
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 5);
        QCOMPARE(changes.at(0).at(2).toJsonObject(), (QJsonObject{{"subtitle", "U"}}));
        const QJsonObject row = storedBook(6);
        QCOMPARE(row.value("subtitle").toString(), QStringLiteral("U"));
        QCOMPARE(fieldsOf(row), (QJsonObject{{"subtitle", "U"}}));
        // The local id is a column of its own and is merged into answers. It must not find its way
        // into the stored metadata, where it would be a second copy that could disagree with the
        // column.
        QVERIFY(!row.contains("local_id"));
    }

    // ---- book files ----

    // Forgetting the download of a service book keeps its row and what the
    // service has not received; forgetting the book takes everything.
    void keepOrForgetBookFile_data()
    {
        QTest::addColumn<QVariant>("remoteId");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("rowKept");
        // The three rows differ in two ways: whether the service knows the book, and whether the
        // whole book is to go. An imported book has no copy at the service to fetch again, so its
        // row goes even when only the file was to be forgotten.
        QTest::newRow("service book, download forgotten") << QVariant(50) << false << true;
        QTest::newRow("service book, deleted") << QVariant(50) << true << false;
        QTest::newRow("imported book") << QVariant() << false << false;
    }

    void keepOrForgetBookFile()
    {
        QFETCH(QVariant, remoteId);
        QFETCH(bool, deleted);
        QFETCH(bool, rowKept);
        const QString file = makeFile(booksPath("5/added/one.epub"));
        const QString cover = makeFile(booksPath("5/added/one.epub.0123456789ab.jpg"));
        const QString coverUrl = QUrl::fromLocalFile(cover).toString();
        QVERIFY(insertBook(1, remoteId, file, {{"title", "T"}, {"cover", QJsonObject{{"url", coverUrl}}}}));
        QVERIFY(exec("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES (1, 1, 1, '{}');"));
        // Highlight 1 is known to the service and has nothing waiting, so it can be fetched again.
        // Highlight 2 has no remote id and highlight 3 carries local_changes, so both hold
        // something the service lacks. Forgetting the download therefore leaves two of the three.
        QVERIFY(exec("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
                     "VALUES (1, 900, 1, 1, 0, 1, '{}'), (2, NULL, 1, 1, 1, 1, '{}'), "
                     "(3, 901, 1, 1, 1, 1, '{\"local_changes\":{}}');"));
        QVERIFY(exec("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) VALUES (1, 5, 1, 1, '{}');"));
        QVERIFY(exec("INSERT INTO bookmarks (user_id, local_book_id, bookmarks) VALUES (5, 1, '[1]');"));
        m_fx.db->storeCover(coverUrl, "img");

        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        QSignalSpy uploads(m_fx.db.get(), &DataBase::pendingUploadsReady);
        QSignalSpy shelves(m_fx.db.get(), &DataBase::localShelvesReady);
        // The record handed in still names the path. The answer must come without it, or a view
        // would go on offering a file that has just been deleted.
        m_fx.db->removeLocalBookPath(1, {{"title", "T"}, {"path", file}}, deleted);

        QVERIFY(!QFile::exists(file));
        QCOMPARE(updated.count(), 1);
        const QJsonObject answer = updated.at(0).at(0).toJsonObject();
        // A local id of -1 in the answer tells that the row is gone; a kept row answers with its
        // own id.
        QCOMPARE(answer.value("local_id").toInt(), rowKept ? 1 : -1);
        QVERIFY(!answer.contains("path"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), rowKept ? 1 : 0);
        const int unsent = rowKept ? 1 : 0;
        QCOMPARE(scalar("SELECT COUNT(*) FROM reading_positions;").toInt(), unsent);
        QCOMPARE(scalar("SELECT COUNT(*) FROM highlights;").toInt(), rowKept ? 2 : 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM reviews;").toInt(), unsent);
        QCOMPARE(scalar("SELECT COUNT(*) FROM bookmarks;").toInt(), rowKept ? 1 : 0);
        if (rowKept) {
            QCOMPARE(scalar("SELECT path FROM books;").toString(), QString());
            // The sent highlight has just been dropped, so what is left is no longer the complete
            // set. With highlights_since empty the book counts as not fetched, and downloadedBooks
            // gives a service book no highlight count in that state.
            QVERIFY(scalar("SELECT highlights_since FROM books;").isNull());
        }
        // Only an imported book's kept cover goes with it.
        const bool imported = remoteId.isNull();
        QCOMPARE(QFile::exists(cover), !imported);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM cover_image;")).toInt(), imported ? 0 : 1);
        // A row without a remote id belongs to the waiting uploads, so its removal changes that
        // list, and both the list and the local shelves are told again. Neither signal comes for a
        // book of the service, even when its row is deleted.
        QCOMPARE(uploads.count(), imported ? 1 : 0);
        QCOMPARE(shelves.count(), imported ? 1 : 0);
    }

    // Files named by a record are deleted only inside the books folder.
    void pathsOutsideTheBooksFolderAreKept_data()
    {
        QTest::addColumn<QString>("relative"); // to the home folder
        // Four ways in which a path may look as if it lay in the books folder: two climb out with
        // "..", one shares only the beginning of the folder's name, and one is a link inside the
        // folder that leads to a file outside.
        QTest::newRow("climbing out") << QStringLiteral("books/../../x");
        QTest::newRow("climbing into a sibling") << QStringLiteral("books/../outside/x");
        QTest::newRow("sibling with the folder's name as prefix") << QStringLiteral("books-other/x");
        QTest::newRow("link out of the folder") << QStringLiteral("books/link");
    }

    void pathsOutsideTheBooksFolderAreKept()
    {
        QFETCH(QString, relative);
        QTemporaryDir elsewhere;
        // The first row needs a file outside the test's home altogether, so its victim lies in a
        // second temporary folder; the other rows use the file in "outside" beside the books
        // folder.
        const QString victim = makeFile(relative == "books/../../x" ? elsewhere.filePath("x")
                                                                     : m_home->filePath("outside/x"));
        makeFile(m_home->filePath("books-other/x"));
        QFile::link(victim, m_home->filePath("books/link"));
        QString path = m_home->filePath(relative);
        // Temporary folders get random names, so the way to the other one is worked out from the
        // folder that holds the test's home. Two steps up from books lead to that same folder, and
        // the relative path continues from there.
        if (relative == "books/../../x") // from books, two levels up, is the other temporary folder's x
            path = m_home->filePath("books/../../" + QDir(QFileInfo(m_home->path()).absolutePath())
                                                          .relativeFilePath(elsewhere.filePath("x")));
        // The path must lead to a real file before the removal. Otherwise its survival would prove
        // nothing, and the removal could pass simply because there was nothing to delete.
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(insertBook(1, QVariant(), path,
                           {{"cover", QJsonObject{{"url", QUrl::fromLocalFile(path).toString()}}}}));
        // An expected message is also a check: Qt Test fails the case if no such warning comes.
        // The removal therefore has to say that it kept a file.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Kept a file the program did not make"));
        m_fx.db->removeLocalBookPath(1, {}, true);
        QVERIFY(QFileInfo::exists(victim));
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 0); // the row itself goes
        // The question about the cover goes by how the path is spelt. The link lies below books
        // and is answered with its own path; the three others lie outside and give an empty
        // string. The removal above was stricter and left the link alone too.
        QCOMPARE(DataBase::appOwnedCoverPath({{"cover", QJsonObject{{"url", QUrl::fromLocalFile(path).toString()}}}}),
                 relative == "books/link" ? QFileInfo(path).absoluteFilePath() : QString());
    }

    // A row deletes only the files the program made for that very book.
    void forgetsOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QString>("path");  // the row's, under books
        QTest::addColumn<QString>("cover"); // the row's cover, under books
        QTest::addColumn<QString>("victim"); // a file that must stay
        // The rows up to the last but one name files that lie in the books folder but belong to
        // something else: another book, another account's folder, a highlight, another book's
        // imported cover, and a chosen cover that a second row shows as well.
        QTest::newRow("another book's file") << "5/added/other.epub" << QString() << "5/added/other.epub";
        QTest::newRow("another account's file") << "6/added/x.epub" << QString() << "6/added/x.epub";
        QTest::newRow("a highlight picture as cover")
            << "5/added/own.epub" << "highlights/0b8c5d6e-1f2a-4b3c-9d4e-5f6a7b8c9d0e.png"
            << "highlights/0b8c5d6e-1f2a-4b3c-9d4e-5f6a7b8c9d0e.png";
        QTest::newRow("another book's imported cover")
            << "5/added/own.epub" << "5/added/other.epub.0123456789ab.jpg" << "5/added/other.epub.0123456789ab.jpg";
        QTest::newRow("a chosen cover another book shows")
            << "5/added/own.epub" << "covers/0123456789abcdef.jpg" << "covers/0123456789abcdef.jpg";
        // The ".." leaves the account's folder but not the books folder, so a check for being
        // below books would let this path pass. It still is no file made for the row, and it
        // stays.
        QTest::newRow("the settings beside the books") << "5/../settings.db" << QString() << "settings.db";
    }

    void forgetsOnlyItsOwnFiles()
    {
        QFETCH(QString, path);
        QFETCH(QString, cover);
        QFETCH(QString, victim);
        // The row's usual file is made in every case, also where the row names another one. The
        // last check of the test can then show that a removal does not reach for it when the row's
        // path is different.
        const QString own = makeFile(booksPath("5/added/own.epub"));
        const QString other = makeFile(booksPath("5/added/other.epub"));
        makeFile(booksPath("5/added/other.epub.0123456789ab.jpg"));
        const QString victimFile = makeFile(booksPath(victim));
        const QString rowPath = booksPath(path);
        makeFile(rowPath);
        QJsonObject book{{"title", "T"}};
        // Only some of the rows have a cover; an empty column leaves the key out of the metadata
        // altogether.
        if (!cover.isEmpty())
            book.insert("cover", QJsonObject{{"url", QUrl::fromLocalFile(makeFile(booksPath(cover))).toString()}});
        QVERIFY(insertBook(1, QVariant(), rowPath, book));
        const QString otherCover = QUrl::fromLocalFile(booksPath("covers/0123456789abcdef.jpg")).toString();
        // The second book names the chosen cover in every case. It matters where the first book
        // names the same file: the cover has to stay for the row that still shows it.
        QVERIFY(insertBook(2, QVariant(), other, {{"title", "Other"}, {"cover", QJsonObject{{"url", otherCover}}}}));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Kept a file the program did not make for this book"));
        m_fx.db->removeLocalBookPath(1, {}, true);
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 1); // the row itself goes
        QVERIFY(QFile::exists(victimFile));
        QVERIFY(QFile::exists(other));
        // The book's own file goes when it is the row's path, even while the cover beside it in
        // the same row is kept. Each file is judged by itself, and one refusal does not hold back
        // the others.
        QCOMPARE(QFile::exists(own), path != "5/added/own.epub");
    }

    // A file another row names stays with it however that row spells the
    // folders on the way: through a link to the books folder, with "..",
    // with "." and doubled slashes.
    void aFileAnotherRowNamesOtherwiseStays_data()
    {
        QTest::addColumn<QString>("spelt"); // the other row's path, below the test's home
        QTest::newRow("through a link") << "linked/5/added/own.epub";
        QTest::newRow("with ..") << "books/5/../5/added/own.epub";
        QTest::newRow("with . and doubled slashes") << "books/5/.//added//own.epub";
        QTest::newRow("a link, then ..") << "linked/5/added/../added/own.epub";
    }

    void aFileAnotherRowNamesOtherwiseStays()
    {
        QFETCH(QString, spelt);
        const QString own = makeFile(booksPath("5/added/own.epub"));
        // The link points to the books folder and stands beside it, so the same file can be
        // reached by two paths that share no beginning below the test's home.
        QVERIFY(QFile::link(m_home->filePath("books"), m_home->filePath("linked")));
        QVERIFY(insertBook(1, QVariant(), own, {{"title", "T"}}));
        // The path is joined as plain text, so the row keeps its "..", "." and doubled slashes as
        // spelt. A comparison of the stored strings would see two different files here and delete
        // the one that book 2 still needs.
        QVERIFY(insertBook(2, QVariant(), m_home->path() + "/" + spelt, {{"title", "The same file"}}));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Kept a file the program did not make for this book"));
        m_fx.db->removeLocalBookPath(1, {}, true);
        // Only the row that was to be forgotten goes. The file stays because row 2 still leads to
        // it once both paths are resolved.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 1);
        QVERIFY(QFile::exists(own));
    }

    // A replaced cover goes only once the row that no longer names it is
    // stored: a refused write keeps both.
    void oldCoverStaysWhenTheRowIsNotStored()
    {
        const QString cover = makeFile(booksPath("covers/0123456789abcdef.jpg"));
        QVERIFY(insertBook(6, 60, QString(), {{"title", "T"}, {"cover", QJsonObject{{"url", QUrl::fromLocalFile(cover).toString()}}}}));
        // The trigger stands in for a write that fails: RAISE(ABORT) ends the UPDATE with an error
        // and leaves the row as it was. Reading and inserting are not affected.
        QVERIFY(exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON books BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not store an edited book:.*refused"));
        m_fx.db->storeEditedBook(5, {{"id", 60}, {"title", "T"}, {"cover", QJsonObject{{"url", "https://x/new.jpg"}}}}, {});
        // The row still names the old cover, since its update was refused. Deleting the file first
        // would have left a book pointing at a picture that no longer exists, and no update may be
        // announced for a change that was not stored.
        QCOMPARE(updated.count(), 0);
        QVERIFY(QFile::exists(cover));

        QVERIFY(exec("DROP TRIGGER refuse_update;"));
        // The same call again, now that the write succeeds: the row names the new address, nothing
        // else needs the old file, and it goes.
        m_fx.db->storeEditedBook(5, {{"id", 60}, {"title", "T"}, {"cover", QJsonObject{{"url", "https://x/new.jpg"}}}}, {});
        QCOMPARE(updated.count(), 1);
        QVERIFY(!QFile::exists(cover));
    }

    // Without its savepoint an operation of several statements changes
    // nothing and says so, rather than running unprotected.
    void refusedSavepointChangesNothing()
    {
        const QString file = makeFile(booksPath("5/added/one.epub"));
        QVERIFY(insertBook(1, QVariant(), file, {{"title", "T"}}));
        // The bookmark is there as a second table that the removal would touch. If the statements
        // ran one by one without a savepoint, it would be missing afterwards.
        QVERIFY(exec("INSERT INTO bookmarks (user_id, local_book_id, bookmarks) VALUES (5, 1, '[1]');"));
        // Qt has no call for an authorizer, so SQLite's own handle is taken from the driver. It
        // has to be the handle of the very connection that the DataBase uses, as an authorizer
        // works for one connection only.
        auto *handle = static_cast<sqlite3 *>(m_fx.db->connection().driver()->handle().value<void *>());
        QVERIFY(handle);
        QCOMPARE(sqlite3_set_authorizer(handle, &refuseSavepoints, nullptr), SQLITE_OK);

        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        QSignalSpy page(m_fx.db.get(), &DataBase::booksFromSearchReady);
        m_fx.db->removeLocalBookPath(1, {}, true);
        m_fx.db->storeBooksFromSearch({QJsonObject{{"id", 10}, {"title", "New"}}}, 5, 7);
        // The refusal is lifted before the database is read back, so that the checks and the
        // closing of the fixture run on an ordinary connection again.
        sqlite3_set_authorizer(handle, nullptr, nullptr);

        QCOMPARE(updated.count(), 0);
        QVERIFY(QFile::exists(file));
        QCOMPARE(scalar("SELECT COUNT(*) FROM bookmarks;").toInt(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 1);
        // The two operations report their failure differently. The page is still answered, with an
        // empty array, because somebody waits for it by its number; the removal sends no update,
        // since nothing about the book has changed.
        QCOMPARE(page.count(), 1);
        QCOMPARE(page.at(0).at(0).toJsonArray(), QJsonArray());
    }

    // A row that could not be forgotten keeps its file.
    void refusedRowKeepsItsFile_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("download forgotten") << false;
        QTest::newRow("book deleted") << true;
    }

    void refusedRowKeepsItsFile()
    {
        QFETCH(bool, deleted);
        const QString file = makeFile(booksPath("5/kept.epub"));
        QVERIFY(insertBook(1, 10, file, {}));
        // Deleting a book runs into the first trigger, and forgetting a download, which keeps the
        // row and clears its path, into the second. With both in place each of the two table rows
        // meets a refusal.
        QVERIFY(exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON books BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QVERIFY(exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON books BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not execute query.*refused"));
        m_fx.db->removeLocalBookPath(1, {}, deleted);
        // The file may be deleted only after the row has let go of it. Here the row could not be
        // changed, so file and path still belong together.
        QVERIFY(QFile::exists(file));
        QCOMPARE(scalar("SELECT path FROM books;").toString(), file);
    }

    void unknownBookForgetsNothing()
    {
        const QString file = makeFile(booksPath("5/keep.epub"));
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        // There is no row 99, though the record handed in names a file that exists. The record
        // alone gives no right to delete; the file stays, and the answer carries local id -1 for a
        // book that is not here.
        m_fx.db->removeLocalBookPath(99, {{"path", file}}, false);
        QVERIFY(QFile::exists(file));
        QCOMPARE(updated.at(0).at(0).toJsonObject().value("local_id").toInt(), -1);
    }

    void booksNotFoundAreRemoved()
    {
        QVERIFY(insertBook(1, 10, QString(), {{"cover", QJsonObject{{"url", "https://x/1.jpg"}}}}));
        QVERIFY(insertBook(2, 20, QString(), {}));
        QVERIFY(insertBook(3, 30, QString(), {}));
        m_fx.db->storeCover("https://x/1.jpg", "img");
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        // The first list is what was asked for and the second what the service found. The ids 0
        // and -4 are no ids of the service and are passed over, 20 was found and stays, and 10 and
        // 30 go. That makes two updates and leaves the single row 20, and the cached cover of book
        // 10 goes along.
        m_fx.db->removeBooksNotFound(5, {0, -4, 10, 20, 30}, {20});
        QCOMPARE(updated.count(), 2);
        QCOMPARE(updated.at(0).at(0).toJsonObject().value("remote_id").toInt(), 10);
        QCOMPARE(scalar("SELECT GROUP_CONCAT(remote_id) FROM books;").toString(), QStringLiteral("20"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM cover_image;").toInt(), 0);
    }

    void addBookFile_data()
    {
        QTest::addColumn<QString>("digest");
        QTest::addColumn<QString>("reason"); // empty: added
        // A duplicate is a book with exactly the same digest: "abc" matches the stored one, while
        // "abd" and "ABC" do not, so the comparison heeds case.
        QTest::newRow("same digest") << QStringLiteral("abc") << QStringLiteral("duplicate");
        QTest::newRow("other digest") << QStringLiteral("abd") << QString();
        QTest::newRow("digest differing in case") << QStringLiteral("ABC") << QString();
        // The second stored book has no digest either. Two missing digests must not count as
        // equal, or the second file without one would be refused as a copy of the first.
        QTest::newRow("no digest") << QString() << QString();
    }

    void addBookFile()
    {
        QFETCH(QString, digest);
        QFETCH(QString, reason);
        QVERIFY(insertBook(1, QVariant(), "/b/first.epub", {{"upload", QJsonObject{{"digest", "abc"}}}}));
        QVERIFY(insertBook(2, QVariant(), "/b/second.epub", {}));
        const QString file = makeFile(booksPath("5/added/new.epub"));
        const QString cover = makeFile(booksPath("5/added/new.epub.0123456789ab.jpg"));
        QJsonObject metadata{{"title", "New"}, {"cover", QJsonObject{{"url", QUrl::fromLocalFile(cover).toString()}}}};
        if (!digest.isEmpty())
            metadata.insert("upload", QJsonObject{{"digest", digest}});

        // The handlers share one list, so the test fixes the order of the signals and also that no
        // others of these four come: "series" is connected but must not appear, as the metadata
        // names no series.
        QStringList order;
        connect(m_fx.db.get(), &DataBase::bookFileAdded, this, [&] { order << "added"; });
        connect(m_fx.db.get(), &DataBase::pendingUploadsReady, this,
                [&](int, const QJsonArray &books) { order << QStringLiteral("uploads:%1").arg(books.size()); });
        connect(m_fx.db.get(), &DataBase::bookFileNotAdded, this,
                [&](const QString &name, const QString &why) { order << name + ":" + why; });
        connect(m_fx.db.get(), &DataBase::seriesReady, this, [&] { order << "series"; });
        // The second argument is the name of the file as the user picked it, and it comes back in
        // a refusal. The third is the program's own copy, which is why a refusal may delete it.
        m_fx.db->addBookFile(5, "picked.epub", file, metadata);

        if (reason.isEmpty()) {
            // The list of waiting uploads has three books: the two inserted above, which have no
            // remote id, and the new one. It is told after the book itself has been announced.
            QCOMPARE(order, (QStringList{"added", "uploads:3"}));
            QVERIFY(QFile::exists(file));
            QCOMPARE(scalar("SELECT path FROM books WHERE local_id = 3;").toString(), file);
            QVERIFY(scalar("SELECT remote_id FROM books WHERE local_id = 3;").isNull());
        } else {
            QCOMPARE(order, (QStringList{"picked.epub:" + reason}));
            // A refused import leaves neither its copy nor its cover behind, as no row would ever
            // lead to them.
            QVERIFY(!QFile::exists(file));
            QVERIFY(!QFile::exists(cover));
            QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 2);
        }
    }

    // A book kept without its cover (the disk was full as it came) and added
    // again once there is room: the cover this import made goes to the row
    // that is kept, beside its copy, and the row names it. A row that has
    // its cover keeps it, and the import's goes with the import's copy.
    void bookAddedAgainGetsTheCoverItWasKeptWithout_data()
    {
        QTest::addColumn<QString>("keptCover"); // "", "missing", "there", "web"
        QTest::addColumn<bool>("taken");
        // The import's cover is taken when the kept row has none, or names a file that is gone. It
        // is not taken when the named file exists or when the cover is an address on the web,
        // which is no file that could be missing.
        QTest::newRow("kept without a cover") << QString() << true;
        QTest::newRow("its cover file gone") << QStringLiteral("missing") << true;
        QTest::newRow("kept with its cover") << QStringLiteral("there") << false;
        QTest::newRow("a cover from the web") << QStringLiteral("web") << false;
    }
    void bookAddedAgainGetsTheCoverItWasKeptWithout()
    {
        QFETCH(QString, keptCover);
        QFETCH(bool, taken);
        const QString first = makeFile(booksPath("5/added/first.epub"));
        QJsonObject keptMetadata{{"title", "First"}, {"upload", QJsonObject{{"digest", "abc"}}}};
        // The kept cover has another tag in its name than the import's cover, so the checks can
        // tell which of the two files is left.
        const QString keptCoverFile = booksPath("5/added/first.epub.ffffffffffff.jpg");
        // Both "missing" and "there" name the file in the metadata; only "there" also makes it on
        // disk. The difference between the two is found by looking for the file and not by reading
        // the row.
        if (keptCover == QLatin1String("missing") || keptCover == QLatin1String("there"))
            keptMetadata.insert("cover", QJsonObject{{"url", QUrl::fromLocalFile(keptCoverFile).toString()}});
        if (keptCover == QLatin1String("there"))
            makeFile(keptCoverFile);
        if (keptCover == QLatin1String("web"))
            keptMetadata.insert("cover", QJsonObject{{"url", "https://x/1.jpg"}});
        QVERIFY(insertBook(1, QVariant(), first, keptMetadata));
        const QString file = makeFile(booksPath("5/added/new.epub"));
        const QString cover = makeFile(booksPath("5/added/new.epub.0123456789ab.jpg"));
        const QJsonObject metadata{{"title", "New"},
                                   {"upload", QJsonObject{{"digest", "abc"}}},
                                   {"cover", QJsonObject{{"url", QUrl::fromLocalFile(cover).toString()}, {"width", 300}}}};
        QSignalSpy notAdded(m_fx.db.get(), &DataBase::bookFileNotAdded);
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        m_fx.db->addBookFile(5, "picked.epub", file, metadata);

        QCOMPARE(notAdded.count(), 1);
        QCOMPARE(notAdded.at(0).at(1).toString(), QStringLiteral("duplicate"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 1);
        QVERIFY(!QFile::exists(file));
        // Gone from this place in every case: either deleted with the import's copy, or moved to
        // stand beside the copy that is kept.
        QVERIFY(!QFile::exists(cover));
        QVERIFY(QFile::exists(first));
        const QJsonObject row = QJsonDocument::fromJson(scalar("SELECT metadata FROM books;").toByteArray()).object();
        // The cover takes the name of the kept copy and keeps its own tag:
        // new.epub.0123456789ab.jpg becomes first.epub.0123456789ab.jpg. Named after the refused
        // copy, it would not be recognised as belonging to this row.
        const QString moved = booksPath("5/added/first.epub.0123456789ab.jpg");
        if (taken) {
            QVERIFY(QFile::exists(moved));
            // Only the URL changes with the move; the width that came with the import is kept.
            const QJsonObject expected{{"url", QUrl::fromLocalFile(moved).toString()}, {"width", 300}};
            QCOMPARE(row.value("cover").toObject(), expected);
            QCOMPARE(updated.count(), 1);
            QCOMPARE(updated.at(0).at(0).toJsonObject().value("local_id").toInt(), 1);
            QCOMPARE(updated.at(0).at(0).toJsonObject().value("cover").toObject(), expected);
            // Made for the row: it goes with it.
            QCOMPARE(scalar("SELECT local_book_id FROM made_files WHERE path LIKE '%first.epub.0123456789ab.jpg';").toInt(), 1);
        } else {
            QVERIFY(!QFile::exists(moved));
            // Where the cover is not taken, the whole row stays as it was, with no trace of the
            // import, and no update is sent.
            QCOMPARE(row, keptMetadata);
            QCOMPARE(updated.count(), 0);
        }
    }

    // A book shown without its cover: the picture drawn again beside its
    // copy is named in the row, recorded as made for it, and the row told
    // with the books waiting for upload. A row that has its cover by then
    // keeps it and the picture goes; a picture that is not the import's,
    // beside this row's copy, is neither taken nor removed.
    void bookShownWithoutItsCoverGetsTheOneDrawnForIt_data()
    {
        QTest::addColumn<QString>("keptCover"); // "", "missing", "there", "web"
        QTest::addColumn<QString>("madeName");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("madeStays");
        QTest::newRow("kept without a cover") << QString() << "5/added/first.epub.0123456789ab.jpg" << true << true;
        QTest::newRow("its cover file gone") << "missing" << "5/added/first.epub.0123456789ab.jpg" << true << true;
        // The row has a cover by now, so the picture drawn for it is not needed and is deleted.
        // This and the next row are the two in which madeStays is false.
        QTest::newRow("given its cover since") << "there" << "5/added/first.epub.0123456789ab.jpg" << false << false;
        QTest::newRow("a cover from the web since") << "web" << "5/added/first.epub.0123456789ab.jpg" << false
                                                     << false;
        // The last three pictures do not fit the row's own copy: one is named after another book,
        // one has "cover" where the tag of twelve hexadecimal digits should be, and one lies in
        // another account's folder. Such a file may belong to something else, so it is neither
        // used nor deleted.
        QTest::newRow("beside another copy") << QString() << "5/added/other.epub.0123456789ab.jpg" << false << true;
        QTest::newRow("not the import's name") << QString() << "5/added/first.epub.cover.jpg" << false << true;
        QTest::newRow("of another account") << QString() << "6/added/first.epub.0123456789ab.jpg" << false << true;
    }
    void bookShownWithoutItsCoverGetsTheOneDrawnForIt()
    {
        QFETCH(QString, keptCover);
        QFETCH(QString, madeName);
        QFETCH(bool, taken);
        QFETCH(bool, madeStays);
        const QString first = makeFile(booksPath("5/added/first.epub"));
        // This is the book as a view showed it, without a cover. The row may have gained one
        // since, so what counts is the stored metadata below and not this object.
        const QJsonObject shown{{"local_id", 1}, {"path", first}, {"title", "First"}};
        QJsonObject keptMetadata{{"title", "First"}, {"upload", QJsonObject{{"digest", "abc"}}}};
        const QString keptCoverFile = booksPath("5/added/first.epub.ffffffffffff.jpg");
        if (keptCover == QLatin1String("missing") || keptCover == QLatin1String("there"))
            keptMetadata.insert("cover", QJsonObject{{"url", QUrl::fromLocalFile(keptCoverFile).toString()}});
        if (keptCover == QLatin1String("there"))
            makeFile(keptCoverFile);
        if (keptCover == QLatin1String("web"))
            keptMetadata.insert("cover", QJsonObject{{"url", "https://x/1.jpg"}});
        QVERIFY(insertBook(1, QVariant(), first, keptMetadata));
        const QString made = makeFile(booksPath(madeName));
        const QJsonObject cover{{"url", QUrl::fromLocalFile(made).toString()}, {"width", 300}, {"height", 400}};
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        QSignalSpy pending(m_fx.db.get(), &DataBase::pendingUploadsReady);
        // The warning is expected just where the drawn picture is thrown away. For the three
        // pictures that do not belong to the row nothing is announced here.
        if (!madeStays)
            QTest::ignoreMessage(QtWarningMsg, "Could not give a book kept without its cover its cover");
        m_fx.db->giveShownBookItsCover(5, shown, cover);

        QCOMPARE(QFile::exists(made), madeStays);
        QVERIFY(QFile::exists(first));
        const QJsonObject row = storedBook(1);
        if (taken) {
            // The picture stands beside the right copy already, so unlike in the import of a
            // duplicate it is not renamed, and the cover object is stored just as it was handed
            // in.
            QCOMPARE(row.value("cover").toObject(), cover);
            QCOMPARE(updated.count(), 1);
            QCOMPARE(updated.at(0).at(0).toJsonObject().value("cover").toObject(), cover);
            QCOMPARE(pending.count(), 1);
            // The book has no remote id and is still waiting for its upload. The list of waiting
            // books is sent again so that the upload goes out with the cover.
            QCOMPARE(pending.at(0).at(1).toJsonArray().at(0).toObject().value("cover").toObject(), cover);
            QCOMPARE(scalar("SELECT local_book_id FROM made_files WHERE path LIKE '%first.epub.0123456789ab.jpg';").toInt(), 1);
        } else {
            QCOMPARE(row, keptMetadata);
            QCOMPARE(updated.count(), 0);
            QCOMPARE(pending.count(), 0);
            // A picture that was not taken must not be recorded as made for this book, or
            // forgetting the book later could delete a file that is not its own.
            QCOMPARE(scalar("SELECT COUNT(*) FROM made_files;").toInt(), 0);
        }
        if (keptCover == QLatin1String("there"))
            QVERIFY(QFile::exists(keptCoverFile));
    }

    // A book file whose row is refused leaves nothing behind: no series row
    // made for it, no record of its files, neither of its files.
    void refusedBookFileKeepsNoRows()
    {
        const QString file = makeFile(booksPath("5/added/new.epub"));
        const QString cover = makeFile(booksPath("5/added/new.epub.0123456789ab.jpg"));
        const QJsonObject metadata{{"title", "New"},
                                   {"series", QJsonArray{QJsonObject{{"title", "Dune"}}}},
                                   {"cover", QJsonObject{{"url", QUrl::fromLocalFile(cover).toString()}}}};
        // The refusal hits the insert of the book itself. A series made for the book and the
        // records of its files belong to the same undertaking and must not outlive it.
        QVERIFY(exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON books BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy notAdded(m_fx.db.get(), &DataBase::bookFileNotAdded);
        QSignalSpy series(m_fx.db.get(), &DataBase::seriesReady);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not add a book from this computer:.*refused"));
        m_fx.db->addBookFile(5, "picked.epub", file, metadata);
        QCOMPARE(notAdded.count(), 1);
        // The reason is "failed" and not "duplicate": the book is not here already, it could not
        // be stored.
        QCOMPARE(notAdded.at(0).at(1).toString(), QStringLiteral("failed"));
        // No series may be announced either. A view would otherwise show one that the undone
        // insert has taken away again.
        QCOMPARE(series.count(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM series;").toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM made_files;").toInt(), 0);
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(cover));

        // Once rows may be written, the series, the book and its two files
        // are kept together.
        QVERIFY(exec("DROP TRIGGER refuse_insert;"));
        // The failed attempt deleted the copy and the cover, so both have to be made again before
        // the second attempt.
        const QString again = makeFile(booksPath("5/added/new.epub"));
        const QString againCover = makeFile(booksPath("5/added/new.epub.0123456789ab.jpg"));
        QSignalSpy added(m_fx.db.get(), &DataBase::bookFileAdded);
        m_fx.db->addBookFile(5, "picked.epub", again, metadata);
        QCOMPARE(added.count(), 1);
        QCOMPARE(series.count(), 1);
        QCOMPARE(scalar("SELECT COUNT(*) FROM series;").toInt(), 1);
        // One record for the copy of the book and one for its cover, the two files that the
        // program would have to delete with this row.
        QCOMPARE(scalar("SELECT COUNT(*) FROM made_files;").toInt(), 2);
        QVERIFY(QFile::exists(againCover));
    }

    // What the program wrote for a row goes with it, whatever folder the file
    // is in: a download ("books/<title>_<id>.<ext>"), also when an upload
    // takes its row over, and a guest's imported copy with its cover, when
    // forgotten, refused as a duplicate or forgotten after an account took
    // the guest's data. Files of other rows stay.
    void filesTheProgramMadeGoWithTheirRows_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("download forgotten") << "download forgotten";
        QTest::newRow("download deleted") << "download deleted";
        QTest::newRow("download taken over by an upload") << "upload";
        QTest::newRow("guest import forgotten") << "guest forgotten";
        QTest::newRow("guest import refused as a duplicate") << "guest duplicate";
        QTest::newRow("guest import forgotten by the account") << "guest adopted";
    }

    void filesTheProgramMadeGoWithTheirRows()
    {
        QFETCH(QString, how);
        // Bystanders: another download and another guest copy, both recorded
        // for their own rows, and a highlight picture.
        const QString otherDownload = makeFile(booksPath("Other_51.epub"));
        // Going through storeLocalBookPath and addBookFile, and not through insertBook, lets the
        // DataBase itself take note of these files as made for their rows. The bystanders are then
        // told apart by their owner and not by a lack of any record.
        m_fx.db->storeLocalBookPath(51, 5, otherDownload, {{"title", "Other"}});
        const QString otherGuest = makeFile(booksPath("0/added/other.epub"));
        m_fx.db->addBookFile(0, "other.epub", otherGuest, {{"title", "Other guest"}});
        const QString picture = makeFile(booksPath("highlights/0b8c5d6e-1f2a-4b3c-9d4e-5f6a7b8c9d0e.png"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 2);

        QStringList gone;
        if (how.startsWith("download") || how == "upload") {
            // The download lies directly in the books folder and not in an account's subfolder, so
            // its place does not tell whose it is.
            const QString file = makeFile(booksPath("Title_50.epub"));
            QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
            m_fx.db->storeLocalBookPath(50, 5, file, {{"title", "Title"}});
            const int localId = updated.at(0).at(0).toJsonObject().value("local_id").toInt();
            QVERIFY(localId > 0);
            gone << file;
            // Row 9 is a waiting upload that turns out to be book 50 of the service. The link
            // folds the downloaded row into row 9, which has a file of its own, so the download is
            // left without a row and goes.
            if (how == "upload") {
                const QString ours = makeFile(booksPath("5/added/ours.epub"));
                QVERIFY(insertBook(9, QVariant(), ours, {{"title", "Mine"}}));
                QCOMPARE(m_fx.db->linkUploadedBook(9, {{"id", 50}, {"title", "Title"}}, {}).value("local_id").toInt(), 9);
                QVERIFY(QFile::exists(ours));
            } else {
                m_fx.db->removeLocalBookPath(localId, {}, how == "download deleted");
            }
        } else {
            const QString file = makeFile(booksPath("0/added/mine.epub"));
            const QString cover = makeFile(booksPath("0/added/mine.epub.0123456789ab.jpg"));
            gone << file << cover;
            QJsonObject metadata{{"title", "Mine"}, {"cover", QJsonObject{{"url", QUrl::fromLocalFile(cover).toString()}}}};
            if (how == "guest duplicate") {
                // The stored book belongs to user 0 like the one being added, so the equal digest
                // makes it a duplicate within the guest's own books.
                QVERIFY(insertBook(8, QVariant(), "/b/first.epub", {{"upload", QJsonObject{{"digest", "abc"}}}}, 0));
                metadata.insert("upload", QJsonObject{{"digest", "abc"}});
            }
            QSignalSpy added(m_fx.db.get(), &DataBase::bookFileAdded);
            m_fx.db->addBookFile(0, "mine.epub", file, metadata);
            // A duplicate gets no row and no signal, and its files are deleted by addBookFile
            // itself. In the two other cases the files must still exist until the row is removed.
            if (how != "guest duplicate") {
                QCOMPARE(added.count(), 1);
                const int localId = added.at(0).at(0).toJsonObject().value("local_id").toInt();
                // Adoption hands the row to user 5, but its files stay in the guest's folder
                // 0/added. The removal must take them all the same, although the folder no longer
                // matches the owner.
                if (how == "guest adopted")
                    m_fx.db->adoptGuestData(5);
                QVERIFY(QFile::exists(file));
                m_fx.db->removeLocalBookPath(localId, {}, true);
            }
        }
        // The file's name is given with the failure, since the list holds one or two files
        // depending on the case.
        for (const QString &file : std::as_const(gone))
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        QVERIFY(QFile::exists(otherDownload));
        QVERIFY(QFile::exists(otherGuest));
        QVERIFY(QFile::exists(picture));
    }


    // ---- uploads ----

    // The service already had the uploaded book in another row: that row's
    // highlights, bookmarks, later position and file come over or go.
    void linkMergesTheOtherRow()
    {
        // Two files for what turns out to be one book. Only one can be the file of the merged row,
        // and that is the file of the upload.
        const QString ours = makeFile(booksPath("5/added/ours.epub"));
        const QString theirs = makeFile(booksPath("5/theirs.epub"));
        QVERIFY(insertBook(1, QVariant(), ours,
                           {{"title", "Mine"},
                            {"local_changes", QJsonObject{{"fields", QJsonObject{{"title", "Mine"}}},
                                                          {"previous", QJsonObject{{"title", QJsonValue::Null}}},
                                                          {"edited_at", iso(QDateTime::currentDateTimeUtc())}}}}));
        QVERIFY(insertBook(2, 77, theirs, {{"title", "Service"}}));
        // Highlight 1 has not been sent and belongs to the upload; highlight 2 is known to the
        // service and belongs to its row. Both must end up on row 1.
        QVERIFY(exec("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
                     "VALUES (1, NULL, 1, 1, 1, 1, '{}'), (2, 500, 1, 1, 0, 2, '{}');"));
        QVERIFY(exec("INSERT INTO bookmarks (user_id, local_book_id, bookmarks) VALUES (5, 1, '[\"a\"]'), (5, 2, '[\"b\"]');"));
        // The upload's position is of time 1000 and the other row's of 2000, so the later one has
        // to win although it comes from the row that disappears. The two reviews below have the
        // same time, 3000, which tests the tie.
        QVERIFY(exec("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) "
                     "VALUES (1, 1000, 0, '{\"p\":1}'), (2, 2000, 1, '{\"p\":2}');"));
        QVERIFY(exec("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) "
                     "VALUES (1, NULL, 3000, 1, '{\"text\":\"ours\"}'), (2, 9, 3000, 0, '{\"text\":\"theirs\"}');"));

        QSignalSpy highlights(m_fx.db.get(), &DataBase::highlightsForSyncFound);
        QSignalSpy positions(m_fx.db.get(), &DataBase::readingPositionForSyncFound);
        QSignalSpy changes(m_fx.db.get(), &DataBase::bookChangesForSyncFound);
        // The last argument is the edit that went out with the upload. Its title equals the
        // pending one, so the edit is settled and local_changes goes from the row.
        const QJsonObject linked = m_fx.db->linkUploadedBook(1, {{"id", 77}, {"title", "Service"}}, {{"title", "Mine"}});
        QCOMPARE(linked.value("local_id").toInt(), 1);
        QCOMPARE(linked.value("remote_id").toInt(), 77);
        QVERIFY(!linked.contains("local_changes")); // the sent title was taken

        QCOMPARE(scalar("SELECT GROUP_CONCAT(local_id || ':' || remote_id) FROM books;").toString(), QStringLiteral("1:77"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM highlights WHERE local_book_id = 1;").toInt(), 2);
        // One row of bookmarks is left, holding both lists with the upload's own first: "a" from
        // row 1, then "b" from row 2.
        QCOMPARE(scalar("SELECT GROUP_CONCAT(local_book_id || bookmarks) FROM bookmarks;").toString(),
                 QStringLiteral("1[\"a\",\"b\"]"));
        // The position keeps its time but changes its owner: 2000 is now stored for row 1.
        QCOMPARE(scalar("SELECT local_id || ':' || timestamp FROM reading_positions;").toString(), QStringLiteral("1:2000"));
        QCOMPARE(scalar("SELECT metadata FROM reviews;").toString(), QStringLiteral("{\"text\":\"ours\"}")); // tie: ours
        QVERIFY(QFile::exists(ours));
        QVERIFY(!QFile::exists(theirs));
        QCOMPARE(highlights.count(), 1);
        using Highlights = QHash<int, QJsonObject>;
        // Highlight 1 could not be sent while its book was unknown to the service; now it can and
        // is offered. Highlight 2 is sent already and is not. The alias keeps the comma between
        // the template's arguments away from the macro, which would read it as the start of
        // another argument.
        QCOMPARE(highlights.at(0).at(1).value<Highlights>().keys(), QList<int>{1});
        // The position that won was still unsent in the other row, so it is offered once more
        // under the merged book.
        QCOMPARE(positions.count(), 1);
        QCOMPARE(changes.count(), 0);
    }

    // Right after signing in, the guest's book is adopted and its upload
    // found in the account's library, whose row of the book is folded into
    // the guest's. A position on its way for that row (a reader open on it,
    // the service's answer to one sent for it) is kept on the row that took
    // its place, where the later of the two stays.
    void positionForAFoldedRowAfterAdoption_data()
    {
        // The three columns are in seconds, while the table stores milliseconds; hence the factor
        // of 1000 further down. A value of -1 stands for no position at all.
        QTest::addColumn<qint64>("ours");    // the guest copy's position, seconds
        QTest::addColumn<qint64>("arriving"); // the one stored for the folded row
        QTest::addColumn<qint64>("kept");
        QTest::newRow("later than the guest's") << qint64(1000) << qint64(2000) << qint64(2000);
        QTest::newRow("earlier than the guest's") << qint64(3000) << qint64(2000) << qint64(3000);
        QTest::newRow("the guest's has none") << qint64(-1) << qint64(2000) << qint64(2000);
    }

    void positionForAFoldedRowAfterAdoption()
    {
        QFETCH(qint64, ours);
        QFETCH(qint64, arriving);
        QFETCH(qint64, kept);
        // A position written for row 2 would break the foreign key, as that row no longer exists.
        // Any such warning fails the case, even if the final rows happened to look right.
        QTest::failOnWarning(QRegularExpression("FOREIGN KEY|reading position"));
        QVERIFY(insertBook(1, QVariant(), "/b/guest.epub", {{"title", "Keepsake"}}, 0));
        QVERIFY(insertBook(2, 77, QString(), {{"title", "Keepsake"}}, 5));
        if (ours >= 0) {
            QVERIFY(exec(QStringLiteral("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) "
                                        "VALUES (1, %1, 1, '{\"percentage\":1}');")
                             .arg(ours * 1000)));
        }
        foldAccountRowIntoGuests();
        if (QTest::currentTestFailed())
            return;

        QSignalSpy updated(m_fx.db.get(), &DataBase::readingPositionForBookUpdated);
        const QJsonObject position{{"chapter_index", 3},
                                   {"percentage", 2},
                                   {"updated_at", iso(QDateTime::fromSecsSinceEpoch(arriving))}};
        // The first argument is still the id of the folded row, as a reader opened before the link
        // would give it. The DataBase has to find out by itself that row 1 has taken its place.
        m_fx.db->storeReadingPosition(2, 0, position);
        // With 1000 stored and 2000 arriving, the table reads 1:2000000; with 3000 stored it reads
        // 1:3000000. There is one row in either case, since a book has one position.
        QCOMPARE(scalar("SELECT GROUP_CONCAT(local_id || ':' || timestamp) FROM reading_positions;").toString(),
                 QStringLiteral("1:%1").arg(kept * 1000));
        // The update is sent when the arriving position is the one kept, and it names row 1 and
        // not the id that was asked with. A position that loses against a later one changes
        // nothing and is not announced.
        QCOMPARE(updated.count(), kept == arriving ? 1 : 0);
        if (kept == arriving)
            QCOMPARE(updated.at(0).at(0).toInt(), 1);
    }

    // Whatever else is written for the folded row after the link (a
    // highlight or note of a reader open on it, its bookmarks, a review, an
    // edit of the details, reading time, the service's answer to a review
    // sent for it) is kept on the row that took its place, beside the
    // guest's own.
    void writesForAFoldedRowAfterAdoption_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("check"); // SQL read after the write
        QTest::addColumn<QString>("expected");
        QTest::newRow("highlight") << "highlight"
                                   << "SELECT GROUP_CONCAT(local_book_id || ':' || json_extract(metadata, '$.note')) "
                                      "FROM highlights ORDER BY local_id;"
                                   << "1:guest's,1:made in the reader";
        // The three entries show the merge: bookmark 31 takes the new title, the added one
        // follows, and the guest's bookmark, which the reader on row 2 did not know, is not lost
        // although it is absent from the array that was stored.
        QTest::newRow("bookmarks") << "bookmarks"
                                   << "SELECT GROUP_CONCAT(local_book_id || ':' || bookmarks) FROM bookmarks;"
                                   << "1:[{\"id\":31,\"title\":\"moved\"},{\"key\":\"new\"},{\"key\":\"guest\"}]";
        QTest::newRow("review") << "review"
                                << "SELECT local_id || ':' || json_extract(metadata, '$.text') FROM reviews;"
                                << "1:written in the reader";
        // The removed review is not deleted at once. It stays on row 1 with its remote id 9 and
        // status 2, whereas the answer to a sent one in the next row gives it status 0.
        QTest::newRow("review removed") << "review removed"
                                        << "SELECT local_id || ':' || remote_id || ':' || sync_status FROM reviews;"
                                        << "1:9:2";
        QTest::newRow("review sent") << "review sent"
                                     << "SELECT local_id || ':' || remote_id || ':' || sync_status FROM reviews;"
                                     << "1:9:0";
        QTest::newRow("edit") << "edit"
                              << "SELECT local_id || ':' || json_extract(metadata, '$.title') FROM books;"
                              << "1:Renamed";
        QTest::newRow("reading time") << "reading time"
                                      << "SELECT GROUP_CONCAT(local_book_id || ':' || duration) FROM reading_time;"
                                      << "1:60";
    }

    void writesForAFoldedRowAfterAdoption()
    {
        QFETCH(QString, write);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // Wider than in the test before: a write that does not find its book, or that could not be
        // stored, fails the case by its warning.
        QTest::failOnWarning(QRegularExpression("FOREIGN KEY|No book|Could not|error"));
        QVERIFY(insertBook(1, QVariant(), "/b/guest.epub", {{"title", "Keepsake"}}, 0));
        QVERIFY(insertBook(2, 77, QString(), {{"title", "Keepsake"}}, 5));
        QVERIFY(exec("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, "
                     "metadata) VALUES (1, NULL, 1000, 1000, 1, 1, '{\"note\":\"guest''s\"}');"));
        // The guest's bookmarks are stored under user 0 and the account's under user 5. Adoption
        // brings both to user 5, and the link then joins the two lists under row 1.
        QVERIFY(exec("INSERT INTO bookmarks (user_id, local_book_id, bookmarks) "
                     "VALUES (0, 1, '[{\"key\":\"guest\"}]'), (5, 2, '[{\"id\":31,\"title\":\"old\"}]');"));
        // These two cases need a review on row 2 before the fold, because they deal with a review
        // that the service already has or was just sent. In the plain review case there is none,
        // and the write makes the first.
        if (write == "review sent") {
            QVERIFY(exec("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) "
                         "VALUES (2, NULL, 4000, 1, '{\"text\":\"sent\"}');"));
        } else if (write == "review removed") {
            QVERIFY(exec("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) "
                         "VALUES (2, 9, 4000, 0, '{\"text\":\"theirs\"}');"));
        }
        foldAccountRowIntoGuests();
        if (QTest::currentTestFailed())
            return;

        QSignalSpy added(m_fx.db.get(), &DataBase::highlightAddedSuccessfully);
        QSignalSpy forSync(m_fx.db.get(), &DataBase::highlightsForSyncFound);
        const QString now = iso(QDateTime::currentDateTimeUtc());
        if (write == "highlight") {
            m_fx.db->addNewHighlight(2, 1, {{"note", "made in the reader"}, {"added_at", now}, {"updated_at", now}});
            // The reader that made it knows its book by the id it asked with.
            QCOMPARE(added.count(), 1);
            // The signal answers with id 2, the one the reader asked with, while the highlight
            // itself is stored on row 1. With id 1 the open reader would take the answer for that
            // of another book.
            QCOMPARE(added.at(0).at(0).toInt(), 2);
            QVERIFY(added.at(0).at(1).value<HighlightEntry>().localId > 0);
            // It goes to the service as a highlight of the book it has.
            QCOMPARE(forSync.count(), 1);
            QCOMPARE(forSync.at(0).at(0).toInt(), 1);
        } else if (write == "bookmarks") {
            // The reader's array of the folded row: a bookmark of it changed,
            // one added; the guest's bookmark of the book stays.
            m_fx.db->storeBookmarks(5, 2, QJsonArray{QJsonObject{{"id", 31}, {"title", "moved"}},
                                                     QJsonObject{{"key", "new"}}});
        } else if (write == "review") {
            m_fx.db->saveReview(2, {{"text", "written in the reader"}});
        } else if (write == "review removed") {
            m_fx.db->removeReview(2, 9);
        } else if (write == "review sent") {
            // 4000 is the time of the review stored above, so the answer belongs to the review as
            // it still stands, and the review counts as sent.
            m_fx.db->storeSentReview(2, 4000, {{"id", 9}, {"text", "sent"}});
        } else if (write == "edit") {
            m_fx.db->editBook(2, {{"title", "Renamed"}});
        } else if (write == "reading time") {
            // Here the folded row is named inside the entry and not by an argument, so the id in
            // the entry has to be translated as well.
            m_fx.db->addReadingTime(5, {{"local_book_id", 2}, {"logged_at", now}, {"duration", 60}});
        }
        QCOMPARE(scalar(check).toString(), expected);
    }

    // A statement that fails undoes the whole link and deletes no file.
    void linkRollsBackOnFailure()
    {
        const QString theirs = makeFile(booksPath("5/theirs.epub"));
        QVERIFY(insertBook(1, QVariant(), "/b/ours.epub", {{"title", "Mine"}}));
        QVERIFY(insertBook(2, 77, theirs, {{"title", "Service"}}));
        QVERIFY(exec("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
                     "VALUES (2, 500, 1, 1, 0, 2, '{}');"));
        // Folding ends the other row, so refusing its deletion makes the link fail while it has
        // changes of its own to undo: the remote id on row 1 and the highlight moved over from row
        // 2.
        QVERIFY(exec("CREATE TRIGGER refuse BEFORE DELETE ON books BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Could not link an uploaded book:.*refused"));
        // A failed link returns an empty object and sends no update, so a caller can tell it from
        // a success by the missing local id.
        QCOMPARE(m_fx.db->linkUploadedBook(1, {{"id", 77}}, {}), QJsonObject());
        QCOMPARE(updated.count(), 0);
        QVERIFY(QFile::exists(theirs));
        // Everything is as before: one row without a remote id, and the highlight still on row 2.
        // The file of row 2 also had to stay, since that row still names it.
        QCOMPARE(scalar("SELECT COUNT(*) FROM books WHERE remote_id IS NULL;").toInt(), 1);
        QCOMPARE(scalar("SELECT local_book_id FROM highlights;").toInt(), 2);
    }

    void linkNeedsAnId_data()
    {
        QTest::addColumn<QJsonObject>("record");
        // A missing id and an id of 0 are refused alike, as neither names a book of the service.
        // Stored as the remote id, a 0 would make the row look linked.
        QTest::newRow("no id") << QJsonObject{{"title", "T"}};
        QTest::newRow("id 0") << QJsonObject{{"id", 0}};
    }

    void linkNeedsAnId()
    {
        QFETCH(QJsonObject, record);
        QVERIFY(insertBook(1, QVariant(), "/b/ours.epub", {}));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No book not uploaded yet to link to"));
        QCOMPARE(m_fx.db->linkUploadedBook(1, record, {}), QJsonObject());
        QVERIFY(scalar("SELECT remote_id FROM books;").isNull());
    }

    // A page record that carries an upload's token links that upload.
    void pageLinksUploadByToken()
    {
        QVERIFY(insertBook(1, QVariant(), "/b/ours.epub", {{"upload", QJsonObject{{"creation_token", "tok"}}}}));
        QSignalSpy answered(m_fx.db.get(), &DataBase::booksFromSearchReady);
        // No row has the remote id 88; the match comes from the token in the waiting upload. The
        // book is answered with its own path and row, and no second row is made beside it.
        m_fx.db->storeBooksFromSearch({QJsonObject{{"id", 88}, {"creation_token", "tok"}, {"title", "T"}}}, 5, 1);
        const QJsonObject answer = answered.at(0).at(0).toJsonArray().at(0).toObject();
        QCOMPARE(answer.value("local_id").toInt(), 1);
        QCOMPARE(answer.value("path").toString(), QStringLiteral("/b/ours.epub"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM books;").toInt(), 1);
        QCOMPARE(scalar("SELECT remote_id FROM books;").toInt(), 88);
    }

    void uploadState()
    {
        QVERIFY(insertBook(1, QVariant(), "/b/a.epub", {}));
        QVERIFY(insertBook(2, 20, "/b/b.epub", {}));
        QSignalSpy uploads(m_fx.db.get(), &DataBase::pendingUploadsReady);
        m_fx.db->setUploadState(1, {{"state", "sending"}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No book not uploaded yet"));
        // Book 2 has a remote id and therefore is no upload any more. The state is refused with a
        // warning, nothing is written to its metadata, and the list of waiting uploads is not sent
        // a second time.
        m_fx.db->setUploadState(2, {{"state", "sending"}});
        QCOMPARE(uploads.count(), 1);
        const QJsonArray books = uploads.at(0).at(1).toJsonArray();
        QCOMPARE(books.size(), 1);
        QCOMPARE(books.at(0).toObject().value("upload").toObject().value("state").toString(), QStringLiteral("sending"));
        QVERIFY(!storedBook(2).contains("upload"));
    }

    // ---- edits ----

    void dropChanges_data()
    {
        QTest::addColumn<QJsonObject>("sent");
        QTest::addColumn<QJsonObject>("pendingAfter");
        QTest::addColumn<QString>("titleAfter");
        // What was sent is exactly what is pending, so all of it is undone: the title returns from
        // New to Old, and the subtitle, which the book did not have before the edit, disappears
        // again instead of becoming empty.
        QTest::newRow("sent as pending") << QJsonObject{{"title", "New"}, {"subtitle", "S"}} << QJsonObject()
                                         << QStringLiteral("Old");
        // The title has been edited since it was sent, New against Older edit, so it stays pending
        // and shown. The subtitle is the same on both sides and is dropped. The comparison is made
        // field by field.
        QTest::newRow("edited again") << QJsonObject{{"title", "Older edit"}, {"subtitle", "S"}}
                                      << QJsonObject{{"title", "New"}} << QStringLiteral("New");
    }

    void dropChanges()
    {
        QFETCH(QJsonObject, sent);
        QFETCH(QJsonObject, pendingAfter);
        QFETCH(QString, titleAfter);
        QVERIFY(insertBook(1, 10, QString(), {{"title", "Old"}}));
        m_fx.db->editBook(1, {{"title", "New"}, {"subtitle", "S"}});
        QSignalSpy updated(m_fx.db.get(), &DataBase::bookUpated);
        m_fx.db->dropBookChanges(1, sent);
        QCOMPARE(updated.count(), 1);
        const QJsonObject row = storedBook(1);
        QCOMPARE(row.value("title").toString(), titleAfter);
        QVERIFY(!row.contains("subtitle")); // it had none before
        QCOMPARE(fieldsOf(row), pendingAfter);
        // When nothing is left pending, local_changes goes as a whole, so that a row without edits
        // looks like one that was never edited.
        QCOMPARE(row.contains("local_changes"), !pendingAfter.isEmpty());
    }

    // An edit's answers depend on whether the service knows the book.
    void editAnswers_data()
    {
        QTest::addColumn<QVariant>("remoteId");
        QTest::addColumn<QStringList>("signalsSeen");
        // The service has to be told of a change to a book it knows, so the pending fields are
        // offered. An imported book has nothing to change there yet; its edit goes along with the
        // upload, and the list of waiting uploads is sent instead.
        QTest::newRow("service book") << QVariant(10) << QStringList{"updated", "changes", "shelves"};
        QTest::newRow("imported book") << QVariant() << QStringList{"updated", "uploads", "shelves"};
    }

    void editAnswers()
    {
        QFETCH(QVariant, remoteId);
        QFETCH(QStringList, signalsSeen);
        QVERIFY(insertBook(1, remoteId, "/b/a.epub", {{"title", "T"}}));
        QStringList seen;
        connect(m_fx.db.get(), &DataBase::bookUpated, this, [&] { seen << "updated"; });
        connect(m_fx.db.get(), &DataBase::bookChangesForSyncFound, this, [&] { seen << "changes"; });
        connect(m_fx.db.get(), &DataBase::pendingUploadsReady, this, [&] { seen << "uploads"; });
        connect(m_fx.db.get(), &DataBase::localShelvesReady, this, [&] { seen << "shelves"; });
        // The shelf has a negative id, the kind that localShelves counts, which is why the signal
        // for the local shelves belongs to the expected ones.
        m_fx.db->editBook(1, {{"bookshelves", QJsonArray{QJsonObject{{"id", -3}, {"name", "Mine"}}}}});
        QCOMPARE(seen, signalsSeen);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No book to edit"));
        // There is no book 2. The edit ends with a warning, and the unchanged length of the list
        // shows that no signal was sent.
        m_fx.db->editBook(2, {{"title", "X"}});
        QCOMPARE(seen.size(), signalsSeen.size());
    }

    // A kept cover replaced by an edit goes, unless it is still the pending
    // cover; a cover outside the books folder is never touched.
    void editReplacesKeptCover()
    {
        const QString first = makeFile(booksPath("covers/0123456789abcdef.jpg"));
        const QString second = makeFile(booksPath("covers/123456789abcdef0.jpg"));
        QTemporaryDir elsewhere;
        const QString outside = makeFile(elsewhere.filePath("c.jpg"));
        const auto cover = [](const QString &path) {
            return QJsonObject{{"url", QUrl::fromLocalFile(path).toString()}};
        };
        // The first cover is a file of the user's outside the books folder. The edit that replaces
        // it must leave the file alone.
        QVERIFY(insertBook(1, 10, QString(), {{"cover", cover(outside)}}));
        m_fx.db->editBook(1, {{"cover", cover(first)}});
        QVERIFY(QFile::exists(outside));
        // The first chosen cover was pending and is now replaced by another, so no row names it
        // any longer and its file goes at once, without waiting for the service.
        m_fx.db->editBook(1, {{"cover", cover(second)}});
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(second));
        QCOMPARE(storedBook(1).value("cover").toObject(), cover(second));
    }

    // The service took the kept cover that was sent: the file and its cached
    // image go; a cover edited again since stays.
    void editedBookTakesSentCover_data()
    {
        QTest::addColumn<bool>("editedAgain");
        QTest::newRow("taken as sent") << false;
        QTest::newRow("edited again since") << true;
    }

    void editedBookTakesSentCover()
    {
        QFETCH(bool, editedAgain);
        const QString sentFile = makeFile(booksPath("covers/23456789abcdef01.jpg"));
        const QString laterFile = makeFile(booksPath("covers/3456789abcdef012.jpg"));
        const QJsonObject sentCover{{"url", QUrl::fromLocalFile(sentFile).toString()}};
        const QJsonObject laterCover{{"url", QUrl::fromLocalFile(laterFile).toString()}};
        QVERIFY(insertBook(1, 10, QString(), {{"cover", QJsonObject{{"url", "https://x/old.jpg"}}}}));
        // The edit makes the sent file the pending cover. In the second case a further edit
        // replaces it before the service answers, and the file goes at that moment already.
        m_fx.db->editBook(1, {{"cover", sentCover}});
        if (editedAgain)
            m_fx.db->editBook(1, {{"cover", laterCover}});
        // The image is cached after the edits, so only the call below can remove it. It goes when
        // the service took the cover as sent, and stays when the pending cover is another one by
        // then; hence the counts of 0 and 1 at the end.
        m_fx.db->storeCover(sentCover.value("url").toString(), "img");
        m_fx.db->storeEditedBook(5, {{"id", 10}, {"cover", QJsonObject{{"url", "https://x/new.jpg"}}}},
                              {{"cover", sentCover}});
        QCOMPARE(QFile::exists(sentFile), false); // the edit again already replaced it, or the service took it
        QCOMPARE(QFile::exists(laterFile), true);
        const QJsonObject row = storedBook(1);
        QCOMPARE(row.value("cover").toObject().value("url").toString(),
                 editedAgain ? laterCover.value("url").toString() : QStringLiteral("https://x/new.jpg"));
        // The later cover still has to be sent, so the row keeps it as its cover and as a pending
        // change, and the address from the service does not replace it.
        QCOMPARE(row.contains("local_changes"), editedAgain);
        QCOMPARE(scalar("SELECT COUNT(*) FROM cover_image;").toInt(), editedAgain ? 1 : 0);
    }

    void changesForSync()
    {
        // Of the three books only the first has something to send. The second is edited too but
        // has no remote id, so its edit goes with the upload; the third has a local_changes object
        // whose fields are empty.
        QVERIFY(insertBook(1, 10, QString(), {{"title", "A"}}));
        QVERIFY(insertBook(2, QVariant(), "/b/x.epub", {{"title", "B"}}));
        QVERIFY(insertBook(3, 30, QString(),
                           {{"local_changes", QJsonObject{{"fields", QJsonObject()}, {"previous", QJsonObject()}}}}));
        m_fx.db->editBook(1, {{"title", "A2"}});
        m_fx.db->editBook(2, {{"title", "B2"}});
        QSignalSpy changes(m_fx.db.get(), &DataBase::bookChangesForSyncFound);
        m_fx.db->requestBookChangesForSync(5);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toInt(), 5);
        QCOMPARE(changes.at(0).at(1).toJsonObject().value("local_id").toInt(), 1);
        QCOMPARE(changes.at(0).at(2).toJsonObject(), (QJsonObject{{"title", "A2"}}));
    }

    // ---- shelves named in books ----

    void localShelvesCount()
    {
        const auto on = [](int id) { return QJsonArray{QJsonObject{{"id", id}, {"name", "Here"}}}; };
        // Three books name shelf -4, but book 3 has no file here and is not counted, which gives
        // 2, one of them an article. Shelf 12 of book 5 has a positive id and belongs to the
        // service, so it does not appear.
        QVERIFY(insertBook(1, 10, "/b/1.epub", {{"bookshelves", on(-4)}}));
        QVERIFY(insertBook(2, QVariant(), "/b/2.epub", {{"bookshelves", on(-4)}, {"type", "article"}}));
        QVERIFY(insertBook(3, 30, QString(), {{"bookshelves", on(-4)}}));
        QVERIFY(insertBook(4, 40, "/b/4.epub", {{"bookshelves", on(-9)}}));
        QVERIFY(insertBook(5, 50, "/b/5.epub", {{"bookshelves", on(12)}}));
        const QJsonArray shelves = m_fx.db->localShelves(5);
        QCOMPARE(shelves.size(), 2);
        // Shelf -9 comes before -4 although book 1 names -4 first, so the order follows the ids
        // and not the books.
        QCOMPARE(shelves.at(0).toObject(),
                 (QJsonObject{{"id", -9}, {"name", "Here"}, {"count", 1}, {"articleCount", 0}}));
        QCOMPARE(shelves.at(1).toObject(),
                 (QJsonObject{{"id", -4}, {"name", "Here"}, {"count", 2}, {"articleCount", 1}}));
    }

    void replaceShelf_data()
    {
        QTest::addColumn<QJsonObject>("shelf");
        QTest::addColumn<QJsonArray>("firstAfter");
        QTest::addColumn<QJsonArray>("secondAfter");
        const QJsonObject service{{"id", 12}, {"name", "Service"}};
        // The local shelf is replaced by the service's entry where a book names it. The row after
        // it has id 0, which stands for no shelf: the local entry is taken out and nothing is put
        // in its place.
        QTest::newRow("service shelf") << service << QJsonArray{service} << QJsonArray{service};
        QTest::newRow("removed") << QJsonObject{{"id", 0}} << QJsonArray{} << QJsonArray{service};
    }

    void replaceShelf()
    {
        QFETCH(QJsonObject, shelf);
        QFETCH(QJsonArray, firstAfter);
        QFETCH(QJsonArray, secondAfter);
        const QJsonObject local{{"id", -4}, {"name", "Mine"}};
        const QJsonObject service{{"id", 12}, {"name", "Service"}};
        QVERIFY(insertBook(1, 10, "/b/1.epub", {{"bookshelves", QJsonArray{}}}));
        // Put on by an edit, the local shelf stands both in the shown list and in the pending
        // fields. Both must be replaced, or the service would be sent the local id -4.
        m_fx.db->editBook(1, {{"bookshelves", QJsonArray{local}}});
        // already on the service's shelf: the local entry goes, not doubled
        QVERIFY(insertBook(2, QVariant(), "/b/2.epub", {{"bookshelves", QJsonArray{service, local}}}));
        QVERIFY(insertBook(3, 30, "/b/3.epub", {{"title", "untouched"}}));

        QStringList seen;
        connect(m_fx.db.get(), &DataBase::bookUpated, this,
                [&](const QJsonObject &b) { seen << QStringLiteral("updated:%1").arg(b.value("local_id").toInt()); });
        connect(m_fx.db.get(), &DataBase::bookChangesForSyncFound, this, [&] { seen << "changes"; });
        connect(m_fx.db.get(), &DataBase::pendingUploadsReady, this, [&] { seen << "uploads"; });
        connect(m_fx.db.get(), &DataBase::localShelvesReady, this, [&] { seen << "shelves"; });
        m_fx.db->replaceShelf(5, -4, shelf);
        // Each changed book sends its update, followed by the signal that fits it: pending changes
        // for book 1 of the service, waiting uploads for the imported book 2. The shelves are told
        // once at the end, and book 3, which is on neither shelf, sends nothing.
        QCOMPARE(seen, (QStringList{"updated:1", "changes", "updated:2", "uploads", "shelves"}));
        QCOMPARE(storedBook(1).value("bookshelves").toArray(), firstAfter);
        QCOMPARE(fieldsOf(storedBook(1)).value("bookshelves").toArray(), firstAfter);
        QCOMPARE(storedBook(2).value("bookshelves").toArray(), secondAfter);
        QCOMPARE(m_fx.db->localShelves(5), QJsonArray());
    }

    // ---- the local search ----

    void searchLocalBooks_data()
    {
        QTest::addColumn<QVariantMap>("query");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("items");
        // There are 30 books to find. Without a usable per_page, be it missing, zero or negative,
        // a page has 25, so the second page holds the remaining 5.
        QTest::newRow("per_page missing") << QVariantMap{} << 1 << 25 << 25;
        QTest::newRow("per_page 0") << QVariantMap{{"per_page", 0}} << 1 << 25 << 25;
        QTest::newRow("per_page negative, second page") << QVariantMap{{"per_page", -3}} << 2 << 25 << 5;
        // Pages 0 and -1 give the books of the first page, but the answer repeats the page number
        // as it was asked. Page 4 with 10 to a page lies behind the last one: it is empty, and the
        // total is still 30.
        QTest::newRow("page 0") << QVariantMap{{"per_page", 10}} << 0 << 10 << 10;
        QTest::newRow("page -1") << QVariantMap{{"per_page", 10}} << -1 << 10 << 10;
        QTest::newRow("past the end") << QVariantMap{{"per_page", 10}} << 4 << 10 << 0;
    }

    void searchLocalBooks()
    {
        QFETCH(QVariantMap, query);
        QFETCH(int, page);
        QFETCH(int, perPage);
        QFETCH(int, items);
        // One transaction around the inserts makes them a single commit instead of one for each
        // row.
        m_fx.db->connection().transaction();
        for (int i = 1; i <= 30; ++i)
            QVERIFY(insertBook(i, 100 + i, QStringLiteral("/b/%1.epub").arg(i), {{"title", QString::number(i)}}));
        // This book and the next must not be counted: the first has no file here, and the metadata
        // of the second is an array and not an object, which is skipped with the warning expected
        // below. Both leave the total at 30.
        QVERIFY(insertBook(31, 131, QString(), {{"title", "not here"}}));
        QVERIFY(exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (32, 132, 5, '/b/x', '[1]');"));
        m_fx.db->connection().commit();
        QSignalSpy found(m_fx.db.get(), &DataBase::localBooksFound);
        QTest::ignoreMessage(QtWarningMsg, "Error: a book's metadata is not a json object");
        m_fx.db->searchLocalBooks(5, query, page, 9);
        QCOMPARE(found.count(), 1);
        QCOMPARE(found.at(0).at(0).toJsonArray().size(), items);
        QCOMPARE(found.at(0).at(1).toInt(), page);
        QCOMPARE(found.at(0).at(2).toInt(), perPage);
        QCOMPARE(found.at(0).at(3).toInt(), 30);
        QCOMPARE(found.at(0).at(4).toLongLong(), 9);
    }

    void facetsAndGroupsOfBooksHere()
    {
        QVERIFY(insertBook(1, 10, "/b/1.epub", {{"authors", QJsonArray{QJsonObject{{"name", "Ann"}}}}}));
        QVERIFY(insertBook(2, 20, QString(), {{"authors", QJsonArray{QJsonObject{{"name", "Bob"}}}}}));
        QSignalSpy facets(m_fx.db.get(), &DataBase::localFacetsReady);
        QSignalSpy groups(m_fx.db.get(), &DataBase::localGroupsFound);
        m_fx.db->requestLocalFacets(5);
        m_fx.db->requestLocalGroups(5, {{"group_by", "author"}}, 4);
        // Bob's book has no file here, so his name is not offered. A facet that leads to no book
        // in the local list would be of no use.
        QCOMPARE(facets.at(0).at(1).toJsonObject().value("authors").toArray(), QJsonArray{"Ann"});
        QCOMPARE(groups.at(0).at(1).toLongLong(), 4);
    }

    // ---- reading positions ----

    void readingPositionForBook_data()
    {
        QTest::addColumn<QString>("metadata"); // empty: no row
        QTest::addColumn<QString>("answer");
        QTest::newRow("stored") << QStringLiteral("{\"percentage\":5}") << QStringLiteral("updated");
        QTest::newRow("no row") << QString() << QStringLiteral("missing");
        // A stored position that is an array, or no JSON at all, brings neither of the two
        // signals. It is not reported as missing, since a row exists; a warning is all that comes.
        QTest::newRow("array") << QStringLiteral("[1]") << QString();
        QTest::newRow("not json") << QStringLiteral("nope") << QString();
    }

    void readingPositionForBook()
    {
        QFETCH(QString, metadata);
        QFETCH(QString, answer);
        QVERIFY(insertBook(1, 10, "/b/1.epub", {}));
        if (!metadata.isEmpty()) {
            QSqlQuery q(m_fx.db->connection());
            q.prepare("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES (1, 5000, 1, :m);");
            // The text is bound as it is, without going through QJsonDocument, so that broken
            // metadata reaches the table.
            q.bindValue(":m", metadata);
            QVERIFY(q.exec());
        }
        QSignalSpy updated(m_fx.db.get(), &DataBase::readingPositionForBookUpdated);
        QSignalSpy missing(m_fx.db.get(), &DataBase::readingPositionForBookDoesNotExist);
        if (answer.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error"));
        m_fx.db->requestReadingPositionForBook(1);
        QCOMPARE(updated.count(), answer == "updated" ? 1 : 0);
        QCOMPARE(missing.count(), answer == "missing" ? 1 : 0);
        if (answer == "updated") {
            // The answer is a map that keeps the columns beside the metadata: the time and the
            // sync status are not mixed into the position's own fields.
            const QVariantMap map = updated.at(0).at(1).toMap();
            QCOMPARE(map.value("timestamp").toLongLong(), 5000);
            QCOMPARE(map.value("sync_status").toInt(), 1);
            QCOMPARE(map.value("metadata").toJsonObject().value("percentage").toInt(), 5);
        }
    }

    // Only books known to the service are offered, and only unsent positions.
    void readingPositionsForSync()
    {
        QVERIFY(insertBook(1, 10, "/b/1.epub", {{"title", "one"}}));
        QVERIFY(insertBook(2, QVariant(), "/b/2.epub", {}));
        QVERIFY(insertBook(3, 0, "/b/3.epub", {}));
        QVERIFY(insertBook(4, 40, "/b/4.epub", {}));
        QVERIFY(insertBook(5, 50, "/b/5.epub", {}));
        // Books 1 and 5 are offered: both have a remote id, and their status, 1 or 2, is not 0.
        // Book 2 has no remote id, book 3 has 0 in its place, and the position of book 4 has
        // status 0, so these three are passed over.
        QVERIFY(exec("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES "
                     "(1, 1, 1, '{\"p\":1}'), (2, 1, 1, '{}'), (3, 1, 1, '{}'), (4, 1, 0, '{}'), (5, 1, 2, '{\"p\":5}');"));
        QSignalSpy found(m_fx.db.get(), &DataBase::readingPositionForSyncFound);
        m_fx.db->requestReadingPositionsForSync(5);
        QCOMPARE(found.count(), 2);
        const QJsonObject book = found.at(0).at(0).toJsonObject();
        QCOMPARE(book.value("local_id").toInt(), 1);
        QCOMPARE(book.value("remote_id").toInt(), 10);
        QCOMPARE(book.value("title").toString(), QStringLiteral("one"));
        QCOMPARE(found.at(0).at(1).toJsonObject().value("p").toInt(), 1);
        QCOMPARE(found.at(1).at(1).toJsonObject().value("p").toInt(), 5);
    }

    // The books with a file here, with their position merged in and a
    // highlight count where the count is complete.
    void downloadedBooks()
    {
        QVERIFY(insertBook(1, 10, "/b/1.epub", {{"title", "fetched"}}));
        QVERIFY(insertBook(2, 20, "/b/2.epub", {{"title", "not fetched"}}));
        QVERIFY(insertBook(3, QVariant(), "/b/3.epub", {{"title", "imported"}}));
        QVERIFY(insertBook(4, 40, QString(), {{"title", "no file"}}));
        // A date in highlights_since marks the highlights of this book as fetched, and its count
        // can be given. Book 2 has a highlight as well but no such date, so it gets no count at
        // all, which differs from a count of 0.
        QVERIFY(exec("UPDATE books SET highlights_since = '2024-01-01' WHERE local_id = 1;"));
        // Book 1 has two highlights, one of them with status 2, and only the other is counted. The
        // imported book 3 needs no date from the service: the highlights here are all it has, so
        // its one unsent highlight counts.
        QVERIFY(exec("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
                     "VALUES (1, 5, 1, 1, 0, 1, '{}'), (2, 6, 1, 1, 2, 1, '{}'), (3, NULL, 1, 1, 1, 3, '{}'), "
                     "(4, 7, 1, 1, 0, 2, '{}');"));
        QVERIFY(exec("INSERT INTO reading_positions (local_id, timestamp, sync_status, metadata) VALUES "
                     "(3, 1, 1, '{\"updated_at\":\"2024-05-01T10:00:00.000Z\"}');"));
        // Keyed by title, so the test does not depend on the order of the answer. QMap sorts its
        // keys, which gives the fixed order in the comparison below.
        QMap<QString, QJsonObject> byTitle;
        for (const QJsonValue &value : m_fx.db->downloadedBooks(5))
            byTitle.insert(value.toObject().value("title").toString(), value.toObject());
        QCOMPARE(byTitle.keys(), (QStringList{"fetched", "imported", "not fetched"}));
        QCOMPARE(byTitle["fetched"].value("highlights_count").toInt(), 1);
        QVERIFY(!byTitle["not fetched"].contains("highlights_count"));
        QCOMPARE(byTitle["imported"].value("highlights_count").toInt(), 1);
        // A book without a remote id is answered with -1 and not with null or 0, the same value
        // that stands for a missing local id in other answers.
        QCOMPARE(byTitle["imported"].value("remote_id").toInt(), -1);
        // The time of the last reading is taken from updated_at of the position, not from the
        // position's timestamp column, which is 1 here.
        QCOMPARE(byTitle["imported"].value("last_read_at").toString(), QStringLiteral("2024-05-01T10:00:00.000Z"));
    }

    // Before init nothing is read or written; an imported file is not left
    // behind.
    void requestsBeforeInit()
    {
        m_fx.db.reset(); // one connection at a time
        DataBase db(":memory:");
        // The connection is open but the database is not initialised, which is the state that the
        // requests below must notice by themselves.
        QVERIFY(db.createConnection(false));
        const QString file = makeFile(booksPath("5/added/early.epub"));
        QSignalSpy errors(&db, &DataBase::error);
        db.addBookFile(5, "early.epub", file, {});
        db.storeBooksFromSearch({QJsonObject{{"id", 1}}}, 5, 1);
        db.searchLocalBooks(5, {}, 1, 1);
        QCOMPARE(db.linkUploadedBook(1, {{"id", 2}}, {}), QJsonObject());
        // Each of the four requests reports one error instead of running its statements. The link
        // also returns an empty object, as it does when it fails for other reasons.
        QCOMPARE(errors.count(), 4);
        // The copy was made for an import that cannot be stored, and no row will ever name it, so
        // it is deleted even though the database was not ready.
        QVERIFY(!QFile::exists(file));
    }
};

// The main function without a GUI needs no display, as nothing here draws. The class has Q_OBJECT
// and is defined in this source file and not in a header, so moc's output has to be included at
// the end, after the class is complete.
QTEST_GUILESS_MAIN(TestDataBaseBookRows)
#include "tst_databasebookrows.moc"
