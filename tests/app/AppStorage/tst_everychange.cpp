// Every operation of DataStore that changes the library, against a library
// that refuses writes (its disk full, its folder not writable, its reads
// failing) and against one that takes them: refused, each says so once with its kind and the ids
// it was asked with, and the library read back from its file holds nothing
// of it; taken, each answers that it was kept, and the file holds it.
// The table holds by construction: every invokable method of DataStore is
// either a row here or named as one that changes nothing of the library,
// so a new operation without a row fails the test.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "database/faultvfs.h"
#include "library/fulldisk.h"
#include "../../samplebooks.h"
#include "storesql.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaMethod>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <functional>
#include <map>
#include <memory>

using StoreSql::settle;
using StoreSql::sql;

namespace {

const QByteArray Key(32, '\x33');

// Methods that change nothing of the library, each with why.
const QHash<QString, const char *> &unchanging()
{
    static const QHash<QString, const char *> methods{
        {"setAsideLibraryTold", "tells the store the user was told; nothing is written"},
        {"requestCover", "reads"},
        {"storeCover", "the cover cache keeps copies of the service's pictures, fetched again when refused"},
        {"searchLocalBooks", "reads"},
        {"requestLocalGroups", "reads"},
        {"searchLocalHighlights", "reads"},
        {"requestLocalHighlightColors", "reads"},
        {"requestLocalHighlightFacets", "reads"},
        {"searchLocalReviews", "reads"},
        {"requestBookReview", "reads"},
        {"requestReviewsToSend", "reads"},
        {"requestLocalFacets", "reads"},
        {"requestDownloadedBookIds", "reads"},
        {"requestBooksToSync", "reads"},
        {"requestPendingUploads", "reads"},
        {"requestBookChangesForSync", "reads"},
        {"requestLocalShelves", "reads"},
        {"requestSeries", "reads"},
        {"requestSeriesForSync", "reads"},
        {"requestShelves", "reads"},
        {"requestShelvesForSync", "reads"},
        {"requestReadingPositionForBook", "reads"},
        {"requestReadingPositionsForSync", "reads"},
        {"requestReadingTimeForSync", "reads"},
        {"requestHighlights", "reads"},
        {"requestHighlightsToSync", "reads"},
        {"requestReaderSettings", "reads"},
        {"storeHighlightsFromSearch", "answers the service's page with what is kept here of it; writes nothing"},
        {"keepHighlightImage", "writes a picture file and answers its path, or none when refused"},
        {"readFailureTold", "marks the notice of a failing disk as said"},
        {"calculateVoiceParameters", "computes"},
        {"canReadAloud", "computes"},
    };
    return methods;
}

struct Row
{
    const char *method;
    QStringList kinds;   // the changes it makes, in order
    QVariantMap subject; // what the first one is told by (its keys and values)
    std::function<void(DataStore *, const QString &dir)> change;
    // The changes kept where they differ: a highlight's colour is recorded
    // once the highlight is kept, not after a refusal.
    QStringList keptKinds = {};
};

QVariantMap subjectOf(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap subject;
    for (const auto &[key, value] : values)
        subject.insert(QLatin1String(key), value);
    return subject;
}

// The library's fixture (made once per column, see library()): user 1 with
// books 1 and 2 here (service ids 11 and 22), book 3 of the service without
// a file (33), a synced highlight 1 on book 1, a review of book 2, a shelf
// (-1 to -6) and series (-1 to -3 here, 504 to 506 of the service), a
// guest's record of reading time (1) and two of the user's (2, 3).
const QList<Row> &rows()
{
    static const QList<Row> table{
        {"storeUserMetadata", {"account"}, subjectOf({{"userId", 7}}),
         [](DataStore *s, const QString &) { s->storeUserMetadata(7, "tok-7", {{"name", "Seven"}}); }},
        {"storeBooksFromSearch", {"sync"}, subjectOf({{"userId", 1}, {"operation", "storeBooksFromSearch"}}),
         [](DataStore *s, const QString &) {
             s->storeBooksFromSearch({QJsonObject{{"id", 44}, {"title", "Found"}}}, 1, 3);
         }},
        {"removeBooksNotFound", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) { s->removeBooksNotFound(1, {33}, {}); }},
        {"addLocalBookPath", {"download"}, subjectOf({{"remoteBookId", 57}, {"userId", 1}}),
         [](DataStore *s, const QString &dir) {
             s->addLocalBookPath(57, 1, dir + "/books/1/fifty-seven.epub", {{"id", 57}, {"title", "Downloaded"}});
         }},
        {"removeLocalBookPath", {"book removal"}, subjectOf({{"localBookId", 2}}),
         [](DataStore *s, const QString &) { s->removeLocalBookPath(2, {}, false); }},
        {"addBookFiles", {"book"}, subjectOf({{"userId", 1}, {"fileName", "added.epub"}}),
         [](DataStore *s, const QString &dir) { s->addBookFiles(1, {QUrl::fromLocalFile(dir + "/added.epub")}); }},
        {"linkUploadedBook", {"upload"}, subjectOf({{"localBookId", 4}}),
         [](DataStore *s, const QString &) {
             s->linkUploadedBook(4, {{"id", 404}, {"title", "Mine"}}, {});
         }},
        {"setUploadState", {"upload"}, subjectOf({{"localBookId", 7}}),
         [](DataStore *s, const QString &) { s->setUploadState(7, {{"state", "failed"}, {"error", "x"}}); }},
        {"editBook", {"book edit"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) { s->editBook(1, {{"title", "Retitled"}}); }},
        {"storeEditedBook", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) { s->storeEditedBook(1, {{"id", 11}, {"title", "From service"}}, {}); }},
        {"dropBookChanges", {"sync"}, subjectOf({{"localBookId", 5}}),
         [](DataStore *s, const QString &) {
             s->dropBookChanges(5, {{"title", "Edited"}});
         }},
        {"storeReviewsFromSearch", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeReviewsFromSearch(1, {QJsonObject{{"id", 808}, {"book", QJsonObject{{"id", 11}}}, {"text", "found"}}}, {}, 1, 20,
                                       1, 5);
         }},
        {"storeBooksReviews", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeBooksReviews(1, {11}, {QJsonObject{{"id", 707}, {"book_id", 11}, {"text", "theirs"}}}, 6);
         }},
        {"saveReview", {"review"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) { s->saveReview(1, {{"text", "Mine"}, {"rating", 4}}); }},
        {"removeReview", {"review removal"}, subjectOf({{"localBookId", 2}, {"remoteId", 202}}),
         [](DataStore *s, const QString &) { s->removeReview(2, 202); }},
        {"storeSentReview", {"sync"}, subjectOf({{"localBookId", 6}}),
         [](DataStore *s, const QString &) {
             s->storeSentReview(6, 1000, {{"id", 606}, {"text", "Sent"}});
         }},
        {"forgetSentReview", {"sync"}, subjectOf({{"localBookId", 6}}),
         [](DataStore *s, const QString &) { s->forgetSentReview(6, 1000); }},
        {"replaceShelf", {"shelf change"}, subjectOf({{"userId", 1}, {"localShelfId", -1}}),
         [](DataStore *s, const QString &) { s->replaceShelf(1, -1, {{"id", 77}, {"name", "Kept"}}); }},
        {"addSeries", {"series"}, subjectOf({{"userId", 1}, {"title", "New saga"}}),
         [](DataStore *s, const QString &) { s->addSeries(1, "New saga"); }},
        {"renameSeries", {"series change"}, subjectOf({{"userId", 1}, {"id", -1}}),
         [](DataStore *s, const QString &) { s->renameSeries(1, -1, "Renamed saga"); }},
        {"deleteSeries", {"series removal"}, subjectOf({{"userId", 1}, {"id", -2}}),
         [](DataStore *s, const QString &) { s->deleteSeries(1, -2); }},
        {"storeLibrarySeries", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeLibrarySeries(1, {QJsonObject{{"id", 501}, {"title", "Theirs"}}}, 0);
         }},
        {"storeCreatedSeries", {"sync"}, subjectOf({{"userId", 1}, {"id", -3}}),
         [](DataStore *s, const QString &) { s->storeCreatedSeries(1, -3, {{"id", 503}, {"title", "Third"}}, "Third"); }},
        {"storeRenamedSeries", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeRenamedSeries(1, {{"id", 504}, {"title", "Fourth, theirs"}}, "Fourth, theirs");
         }},
        {"dropSeriesRename", {"sync"}, subjectOf({{"userId", 1}, {"id", 505}}),
         [](DataStore *s, const QString &) { s->dropSeriesRename(1, 505); }},
        {"forgetSeries", {"sync"}, subjectOf({{"userId", 1}, {"id", 506}}),
         [](DataStore *s, const QString &) { s->forgetSeries(1, 506); }},
        {"addShelf", {"shelf"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) { s->addShelf(1, {{"name", "New shelf"}}); }},
        {"changeShelf", {"shelf change"}, subjectOf({{"userId", 1}, {"id", -2}}),
         [](DataStore *s, const QString &) { s->changeShelf(1, -2, {{"name", "Changed shelf"}}); }},
        {"deleteShelf", {"shelf removal"}, subjectOf({{"userId", 1}, {"id", -3}}),
         [](DataStore *s, const QString &) { s->deleteShelf(1, -3); }},
        {"storeLibraryShelves", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeLibraryShelves(1, {QJsonObject{{"id", 601}, {"name", "Theirs"}}}, 0);
         }},
        {"storeSavedShelf", {"sync"}, subjectOf({{"userId", 1}, {"localId", 4}}),
         [](DataStore *s, const QString &) {
             s->storeSavedShelf(1, 4, {{"id", 604}, {"name", "Fourth shelf"}}, {{"name", "Fourth shelf"}});
         }},
        {"dropShelfChange", {"sync"}, subjectOf({{"userId", 1}, {"localId", 5}}),
         [](DataStore *s, const QString &) { s->dropShelfChange(1, 5); }},
        {"forgetShelf", {"sync"}, subjectOf({{"userId", 1}, {"localId", 6}}),
         [](DataStore *s, const QString &) { s->forgetShelf(1, 6); }},
        {"storeReadingPosition", {"reading position"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeReadingPosition(1, Utils::UpdatePending,
                                     {{"progress", 0.333}, {"updated_at", "2030-01-01T00:00:00.000Z"}});
         }},
        {"addReadingTime", {"reading time"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2030-01-01T00:00:00.000Z"},
                                   {"duration", 60}, {"online", true}, {"foreground", true}});
         }},
        {"removeReadingTime", {"sync"}, subjectOf({{"operation", "removeReadingTime"}}),
         [](DataStore *s, const QString &) { s->removeReadingTime({2}); }},
        {"markReadingTimeOffline", {"sync"}, subjectOf({{"operation", "markReadingTimeOffline"}}),
         [](DataStore *s, const QString &) { s->markReadingTimeOffline({3}); }},
        {"storeHighlightChanges", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             HighlightChanges changes;
             changes.changes = {QJsonObject{{"id", 910}, {"book_id", 66}, {"book", QJsonObject{{"id", 66}}},
                                            {"text", "theirs"}, {"updated_at", "2030-01-01T00:00:00.000Z"}}};
             s->storeHighlightChanges(1, {66}, QString(), changes, "2030-01-01T00:00:00.000Z");
         }},
        {"storeUpdatedHighlight", {"sync"}, subjectOf({{"localHighlightId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeUpdatedHighlight(1, Utils::Synced, {{"id", 101}, {"text", "quote"}, {"note", "theirs"}});
         }},
        {"dropHighlightEdit", {"sync"}, subjectOf({{"localHighlightId", 2}}),
         [](DataStore *s, const QString &) { s->dropHighlightEdit(2, {{"note", "edited"}}); }},
        {"addNewHighlight", {"highlight"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) {
             s->addNewHighlight(1, Utils::UpdatePending, {{"text", "new"}, {"color", "#ff0000"}});
         },
         {"highlight", "highlight colours"}},
        {"updateHighlightEntry", {"highlight change"}, subjectOf({{"localBookId", 1}, {"localHighlightId", 1}}),
         [](DataStore *s, const QString &) { s->updateHighlightEntry(1, 1, Utils::UpdatePending, {{"note", "mine"}}); }},
        {"markHighlightEntryLocallyRemoved", {"highlight removal"},
         subjectOf({{"localBookId", 1}, {"localHighlightId", 1}}),
         [](DataStore *s, const QString &) { s->markHighlightEntryLocallyRemoved(1, 1, Utils::LocallyRemoved); }},
        {"removeHighlightEntry", {"highlight removal"}, subjectOf({{"localHighlightId", 3}}),
         [](DataStore *s, const QString &) { s->removeHighlightEntry(3); }},
        {"storeHighlightColors", {"highlight colours"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeHighlightColors(1, {QJsonObject{{"color", "#00ff00"}, {"used_at", "2030-01-01T00:00:00.000Z"}}});
         }},
        // The bookmarks, through the store's bookmark store.
        {"bookmarks.add", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 2}}),
         [](DataStore *s, const QString &) { s->bookmarks()->add(2, {{"title", "Marked"}, {"page", 3}}); }},
        {"bookmarks.remove", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 6}}),
         [](DataStore *s, const QString &) {
             s->bookmarks()->remove(6, s->bookmarks()->key(s->bookmarks()->bookmarks(6).first().toObject()));
         }},
        {"adoptGuestSession", {"account", "settings"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->adoptGuestSession(1);
         }},
        // From a session with an account: where the row before was refused,
        // the screen went back to the guest's session the library keeps, and
        // starting it again would change nothing. Put on the screen as if
        // kept, so that nothing is written before the change itself.
        {"startGuestSession", {"settings"}, {},
         [](DataStore *s, const QString &) {
             QHash<QString, QVariant> kept = s->settings()->globalSettingsHash();
             kept.insert(QStringLiteral("guest_session"), false);
             s->settings()->takeBackGlobalSettings(kept);
             s->startGuestSession();
         }},
    };
    return table;
}

} // namespace

class tst_EveryChange : public QObject
{
    Q_OBJECT

    struct Library
    {
        std::unique_ptr<QTemporaryDir> dir;
        std::unique_ptr<DataStore> store;
    };
    std::map<QString, Library> m_libraries;

    // The rows of every table of the library, read from its file through a
    // connection of its own: what was committed, and nothing else.
    static QStringList fileContents(const QString &dir)
    {
        QStringList dump;
        const QString name = QStringLiteral("reader");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), name);
            db.setDatabaseName(dir + "/settings.db");
            if (!db.open())
                return {QStringLiteral("cannot open")};
            QSqlQuery query(db);
            query.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(Key.toHex())));
            QStringList tables;
            query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"));
            while (query.next())
                tables << query.value(0).toString();
            for (const QString &table : std::as_const(tables)) {
                if (table == QLatin1String("cover_image") || table.startsWith(QLatin1String("sqlite_")))
                    continue;
                QSqlQuery rows(db);
                rows.exec(QStringLiteral("SELECT * FROM \"%1\";").arg(table));
                QStringList lines;
                while (rows.next()) {
                    QStringList values;
                    for (int i = 0; i < rows.record().count(); ++i)
                        values << rows.value(i).toString();
                    lines << table + QLatin1String(": ") + values.join(QLatin1Char('|'));
                }
                lines.sort();
                dump << lines;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return dump;
    }

    static void addBook(DataStore *store, int localId, int remoteId, const QString &path, const QByteArray &metadata)
    {
        sql(store, "INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, 1, :p, :m);",
            {{":l", localId},
             {":r", remoteId > 0 ? QVariant(remoteId) : QVariant()},
             {":p", path.isEmpty() ? QVariant() : QVariant(path)},
             {":m", metadata}});
    }

    // The column's library, made on its first row.
    Library *library(const QString &column)
    {
        auto found = m_libraries.find(column);
        if (found != m_libraries.end())
            return &found->second;
        // The program has one connection to its library: the column before
        // closes its own.
        for (auto &[other, open] : m_libraries)
            open.store->closeDatabase();
        m_libraries.clear();
        Library library;
        library.dir = std::make_unique<QTemporaryDir>();
        const QString dir = library.dir->path();
        DataBase::setBooksFolder(dir + "/books");
        QDir(dir).mkpath("books/1");
        library.store.reset(new DataStore());
        DataStore *s = library.store.get();
        s->openDatabase(dir);
        if (!QTest::qWaitFor([&] { return s->ready(); }, 10000))
            return nullptr;
        s->settings()->setUserId(1);
        for (const char *name : {"one.epub", "two.epub", "fifty-seven.epub"}) {
            QFile file(dir + "/books/1/" + name);
            file.open(QIODevice::WriteOnly);
            file.write("not read");
        }
        QFile::copy(SampleBooks::path("epub/moby-dick.epub"), dir + "/added.epub");
        addBook(s, 1, 11, dir + "/books/1/one.epub", R"({"id":11,"title":"One"})");
        addBook(s, 8, 88, dir + "/books/1/one.epub", R"({"id":88,"title":"Shelved","bookshelves":[{"id":-1,"name":"Shelf 1"}]})");
        addBook(s, 2, 22, dir + "/books/1/two.epub", R"({"id":22,"title":"Two"})");
        addBook(s, 3, 33, QString(), R"({"id":33,"title":"Three"})");
        addBook(s, 4, -1, dir + "/books/1/one.epub",
                R"({"title":"Mine","upload":{"state":"pending","digest":"abc"}})");
        addBook(s, 5, 55, dir + "/books/1/two.epub",
                R"({"id":55,"title":"Edited","local_changes":{"fields":{"title":"Edited"},"previous":{"title":"Old"},"edited_at":"2029-01-01T00:00:00.000Z"}})");
        addBook(s, 7, -1, dir + "/books/1/two.epub",
                R"({"title":"Also mine","upload":{"state":"pending","digest":"def"}})");
        addBook(s, 6, 66, dir + "/books/1/two.epub", R"({"id":66,"title":"Reviewed"})");
        sql(s, "INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
               "VALUES (1, 101, 1, 1, 0, 1, '{\"id\":101,\"text\":\"quote\"}'), "
               "(2, 102, 1, 1, 1, 1, '{\"id\":102,\"text\":\"edited\",\"local_changes\":{\"fields\":{\"note\":\"edited\"},\"edited_at\":{\"note\":\"2029-01-01T00:00:00.000Z\"}}}'), "
               "(3, NULL, 1, 1, 1, 1, '{\"text\":\"third\"}');");
        sql(s, "INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) "
               "VALUES (2, 202, 1, 0, '{\"id\":202,\"text\":\"Theirs\"}'), "
               "(6, NULL, 1000, 1, '{\"text\":\"Sent\"}');");
        for (int i = 1; i <= 6; ++i)
            s->addShelf(1, {{"name", QStringLiteral("Shelf %1").arg(i)}});
        for (int i = 1; i <= 3; ++i)
            s->addSeries(1, QStringLiteral("Saga %1").arg(i));
        sql(s, "INSERT INTO series (user_id, remote_id, metadata, sync_status) VALUES "
               "(1, 504, '{\"id\":504,\"title\":\"Fourth\"}', 1), (1, 505, '{\"id\":505,\"title\":\"Fifth\",\"previous_title\":\"Five\"}', 1), "
               "(1, 506, '{\"id\":506,\"title\":\"Sixth\"}', 2);");
        sql(s, "UPDATE shelves SET remote_id = 600 + local_id, sync_status = 1 WHERE local_id IN (4, 5);");
        sql(s, "UPDATE shelves SET remote_id = 606, sync_status = 2 WHERE local_id = 6;");
        sql(s, "INSERT INTO reading_time (user_id, local_book_id, logged_at, duration, online, foreground) "
               "VALUES (0, 1, '2029-01-03T00:00:00.000Z', 5, 0, 1);");
        s->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2029-01-01T00:00:00.000Z"}, {"duration", 30},
                              {"online", false}, {"foreground", true}});
        s->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2029-01-02T00:00:00.000Z"}, {"duration", 30},
                              {"online", true}, {"foreground", true}});
        s->bookmarks()->open(6);
        s->bookmarks()->add(6, {{"title", "Kept mark"}, {"page", 2}});
        s->bookmarks()->open(2);
        s->settings()->setGuestSession(true);
        if (!settle(s))
            return nullptr;
        return &m_libraries.emplace(column, std::move(library)).first->second;
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        FullDisk::install();
        FaultVfs::install();
        DataBase::setKeySource({[] { return std::optional<QByteArray>(Key); },
                                [] { return std::optional<QByteArray>(Key); }, [] { return QByteArray(); }});
    }

    void cleanupTestCase()
    {
        for (auto &[column, library] : m_libraries)
            library.store->closeDatabase();
        m_libraries.clear();
    }

    // A new invokable method of the store is either a row of the table below
    // or named here as one that changes nothing of the library.
    void everyMethodHasARow()
    {
        QSet<QString> withRows;
        for (const Row &row : rows()) {
            if (!QByteArray(row.method).startsWith("bookmarks."))
                withRows.insert(QLatin1String(row.method));
        }
        const QMetaObject &meta = DataStore::staticMetaObject;
        QStringList missing;
        QSet<QString> seen;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod method = meta.method(i);
            if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot)
                continue;
            const QString name = QString::fromLatin1(method.name());
            seen.insert(name);
            if (!withRows.contains(name) && !unchanging().contains(name))
                missing << name;
        }
        QVERIFY2(missing.isEmpty(), qPrintable("No row for: " + missing.join(", ")));
        for (const QString &name : std::as_const(withRows))
            QVERIFY2(seen.contains(name), qPrintable("A row for no method: " + name));
    }

    void changes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");
        for (const char *column : {"full", "unwritable", "failing reads", "writable"}) {
            for (int i = 0; i < rows().size(); ++i)
                QTest::addRow("%s: %s", column, rows().at(i).method) << QString::fromLatin1(column) << i;
        }
    }

    void changes()
    {
        QFETCH(QString, column);
        QFETCH(int, row);
        const Row &r = rows().at(row);
        Library *lib = library(column);
        QVERIFY(lib);
        DataStore *s = lib->store.get();
        const QString dir = lib->dir->path();
        QVERIFY(settle(s));
        const QStringList before = fileContents(dir);

        const bool refusing = column != QLatin1String("writable");
        FullDisk::file = QFile::encodeName(QDir::toNativeSeparators(dir + "/settings.db"));
        FullDisk::journalFull = column == QLatin1String("full");
        FullDisk::noJournal = column == QLatin1String("unwritable");
        if (column == QLatin1String("failing reads"))
            FaultVfs::failReads(dir + "/settings.db");
        const auto restore = qScopeGuard([] {
            FullDisk::journalFull = false;
            FullDisk::noJournal = false;
            FaultVfs::clear();
        });
        QSignalSpy notKept(s, &DataStore::changeNotKept);
        QSignalSpy kept(s, &DataStore::changeKept);
        QSignalSpy notAdded(s, &DataStore::bookFileNotAdded);
        QSignalSpy added(s, &DataStore::bookFileAdded);

        r.change(s, dir);
        QSignalSpy &answers = refusing ? notKept : kept;
        // Every change answers, one way or the other.
        const QStringList expected = refusing || r.keptKinds.isEmpty() ? r.kinds : r.keptKinds;
        QTRY_VERIFY_WITH_TIMEOUT(kept.size() + notKept.size() >= expected.size(), 10000);
        QVERIFY(settle(s));
        QVERIFY(settle(s));

        QStringList kinds;
        for (const QList<QVariant> &answer : std::as_const(answers))
            kinds << answer.at(0).toString();
        QCOMPARE(kinds, expected);
        QCOMPARE((refusing ? kept : notKept).size(), 0);
        // The file is read back as it is, once the disk reads again.
        FaultVfs::clear();
        const QVariantMap subject = answers.first().at(refusing ? 2 : 1).toMap();
        for (auto it = r.subject.cbegin(); it != r.subject.cend(); ++it)
            QVERIFY2(subject.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2, not %3")
                                    .arg(it.key(), subject.value(it.key()).toString(), it.value().toString())));
        const QStringList after = fileContents(dir);
        if (refusing) {
            const QString notice = notKept.first().at(1).toString();
            // Why a failing read refused it is told by the notice's own words.
            const QString why = column == QLatin1String("full")         ? QStringLiteral("the disk is full")
                : column == QLatin1String("unwritable") ? QStringLiteral("the library folder cannot be written")
                                                        : QString();
            QVERIFY2(!notice.isEmpty() && notice.contains(why), qPrintable(notice));
            QCOMPARE(after, before);
            if (QLatin1String(r.method) == QLatin1String("addBookFiles") && !why.isEmpty()) {
                QCOMPARE(added.size(), 0);
                QCOMPARE(notAdded.size(), 1);
                QCOMPARE(notAdded.first().at(1).toString(), column);
                QCOMPARE(notice, QStringLiteral("“added.epub” couldn't be added: %1.")
                                     .arg(column == QLatin1String("full") ? "the disk is full"
                                                                          : "the library folder cannot be written"));
            }
        } else {
            QVERIFY2(after != before, "the file holds nothing of the change");
        }
    }
};

QTEST_GUILESS_MAIN(tst_EveryChange)
#include "tst_everychange.moc"
