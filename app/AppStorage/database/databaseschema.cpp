// The tables made at start: the version, every table and index the
// program uses made where it is missing, the columns and layouts of older
// versions brought up to date, and what the start does once they are there
// (the books folder followed, black covers mended, the settings loaded).
// Takes: an open connection (databasebackend.cpp). Gives: init(),
// execStep().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"
#include "databaseopening_p.h"

#include <QtCore/QScopeGuard>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

using namespace DbNames;
using namespace DataBaseOpening;

// Runs one statement and turns a failure into a log line, plus the error signal when emitError is
// set. A failed step does not stop init() by itself: the caller decides by using or ignoring the
// returned bool.
bool DataBase::execStep(QSqlQuery &query, const QString &sql, const QString &failureText, bool emitError)
{
    if (query.exec(sql))
        return true;
    // Copied before anything else uses the query, since the next exec() replaces its lastError().
    const QString text = query.lastError().text();
    qCWarning(lcDataBase).noquote() << failureText << text;
    if (emitError)
        emit error(text);
    return false;
}

// Brings the database from whatever it finds to the current layout, step by step. What is missing
// is judged by the tables and columns present, not by the stored version number, so a start that
// was cut short picks up what is still undone. A failure in the version, settings or cover table
// ends the start with m_initialised still false; later steps report their failure and the start
// goes on.
void DataBase::init()
{
    if (m_initialised) {
        qCDebug(lcDataBase).noquote() << "DB already initialized";
        return;
    }
    // Runs on every way out below, the early returns after a failure included, so startRead() is
    // called whether or not the tables could be made. The return above for a second call comes
    // before the guard and does not trigger it.
    const auto read = qScopeGuard([this] { startRead(); });
    // A snapshot taken before any table is made. absent() therefore keeps answering for the state
    // at the start, even after a CREATE further down has succeeded.
    const QStringList tables = m_db.tables(QSql::Tables);
    const auto absent = [&tables](const QString &name) { return !tables.contains(name); };
    const QString createFailed = QStringLiteral("Failed to create table:");
    const QString indexFailed = QStringLiteral("Failed to create index:");
    const QString columnFailed = QStringLiteral("Failed to add column:");

    QSqlQuery query(m_db);

    // 3, 4: the version
    if (absent(Version)
        && !execStep(query, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER PRIMARY KEY NOT NULL);")
                                .arg(Version, CurrentVersion), createFailed, true))
        return;
    // -1 stands for "no version row found". It stays -1 when the row is inserted below, which
    // keeps the update near the end from running on a row that is already current.
    int storedVersion = -1;
    if (!execStep(query, QStringLiteral("SELECT %1 FROM %2 LIMIT 1;").arg(CurrentVersion, Version),
                  QStringLiteral("Failed to select version:"), true))
        return;
    if (query.next()) {
        storedVersion = query.value(0).toInt();
        qCDebug(lcDataBase).noquote() << "db version:" << storedVersion;
        // Ends the SELECT: SQLite can refuse to alter or drop tables while a read statement is
        // still open.
        query.finish();
    } else {
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (:value);").arg(Version, CurrentVersion));
        query.bindValue(QStringLiteral(":value"), SchemaVersion);
        if (!query.exec()) {
            const QString text = query.lastError().text();
            qCWarning(lcDataBase).noquote() << "Failed to insert version:" << text;
            emit error(text);
            return;
        }
    }

    // 5, 6, 7: settings, the cover cache, accounts
    if (absent(Settings)
        && !execStep(query, QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY NOT NULL, %3 BLOB);")
                                .arg(Settings, Key, Metadata), createFailed, true))
        return;
    if (absent(CoverImage)) {
        // The index is made only together with a new table, and its failure is reported without
        // ending the start. The UNIQUE on the url column already keeps duplicates out.
        if (!execStep(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                            "%3 TEXT NOT NULL UNIQUE, %4 DATETIME DEFAULT CURRENT_TIMESTAMP, "
                                            "%5 DATETIME DEFAULT CURRENT_TIMESTAMP, %6 BLOB);")
                                 .arg(CoverImage, Id, Url, CreatedAt, AccessedAt, Cover), createFailed, true))
            return;
        execStep(query, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(UrlIndex, CoverImage, Url),
                 indexFailed, true);
    }
    if (absent(UserMetadata)) {
        // Unlike the two tables above, a failure here is reported but does not end the start.
        execStep(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY NOT NULL, %3 TEXT NOT NULL UNIQUE, %4 BLOB);")
                            .arg(UserMetadata, UserId, Token, Metadata), createFailed, true);
        execStep(query, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(UserIdByToken, UserMetadata, Token),
                 indexFailed, true);
    }

    // 8: the other tables, in this order
    const QList<QPair<QString, QString>> created = {
        {Books, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, %3 INTEGER, %4 INTEGER NOT NULL, "
                               "%5 TEXT, %6 TEXT, %7 INTEGER, %8 TEXT, UNIQUE (%3, %4));")
                    .arg(Books, LocalId, RemoteId, UserId, Path, Metadata, SyncedAt, HighlightsSince)},
        {ReadingPositions, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 INTEGER NOT NULL, %4 INTEGER, "
                                          "%5 TEXT, FOREIGN KEY (%2) REFERENCES %6 (%2));")
                               .arg(ReadingPositions, LocalId, Timestamp, SyncStatus, Metadata, Books)},
        {Highlights, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 INTEGER, %4 INTEGER, %5 INTEGER, "
                                    "%6 INTEGER, %7 INTEGER NOT NULL, %8 TEXT, FOREIGN KEY (%7) REFERENCES %9 (%2));")
                         .arg(Highlights, LocalId, RemoteId, Timestamp, AddedAt, SyncStatus, LocalBookId, Metadata, Books)},
        {Reviews, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 INTEGER, %4 INTEGER NOT NULL, "
                                 "%5 INTEGER NOT NULL, %6 TEXT, FOREIGN KEY (%2) REFERENCES %7 (%2));")
                      .arg(Reviews, LocalId, RemoteId, Timestamp, SyncStatus, Metadata, Books)},
        {HighlightColors, QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 INTEGER, %4 TEXT);")
                              .arg(HighlightColors, UserId, Timestamp, Color)},
        {Bookmarks, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, %4 TEXT NOT NULL, "
                                   "PRIMARY KEY (%2, %3));")
                        .arg(Bookmarks, UserId, LocalBookId, BookmarksColumn)},
        {ReaderSettings, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, %4 TEXT, "
                                        "PRIMARY KEY (%2, %3));")
                             .arg(ReaderSettings, UserId, ReaderType, Metadata)},
        {ReadingTime, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, %3 INTEGER NOT NULL, "
                                     "%4 INTEGER NOT NULL, %5 TEXT NOT NULL, %6 INTEGER NOT NULL, %7 INTEGER NOT NULL, "
                                     "%8 INTEGER NOT NULL, %9 TEXT);")
                          .arg(ReadingTime, Id, UserId, LocalBookId, LoggedAt, Duration, Online, Foreground, Listening)},        // The files the program wrote for a book row, by their clean absolute
        // path: what may go with the row.
        {MadeFiles, QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY NOT NULL, %3 INTEGER NOT NULL);")
                        .arg(MadeFiles, Path, LocalBookId)},
    };
    // Each missing table is made on its own, so one failure does not keep the rest from being
    // tried. Books stands first because the foreign keys of later tables name it. Its UNIQUE pair
    // of service id and user still lets one user have many books without a service id, as SQLite
    // treats NULLs as distinct.
    for (const auto &[table, sql] : created) {
        if (absent(table))
            execStep(query, sql, createFailed, true);
    }

    // 9, 10: shelves and series
    createShelvesTable(tables);
    // Remembered until the books' columns are up to date: keepNamedSeries() fills the new table
    // from the book records, and is wanted just on the start that found no series table.
    const bool seriesWasAbsent = absent(Series);
    if (seriesWasAbsent)
        execStep(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, %3 INTEGER NOT NULL, "
                                       "%4 INTEGER, %5 TEXT NOT NULL, %6 INTEGER NOT NULL DEFAULT 0, %7 INTEGER);")
                            .arg(Series, LocalId, UserId, RemoteId, Metadata, SyncStatus, SyncedAt),
                 createFailed, true);

    // 11 to 14: columns and layouts of older versions
    if (!m_db.record(Books).contains(SyncedAt))
        execStep(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER;").arg(Books, SyncedAt), columnFailed, true);
    // A failure is logged but not signalled: a plain index affects the speed of lookups, not their
    // results.
    execStep(query, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(HighlightsByBook, Highlights, LocalBookId),
             indexFailed, false);
    // For a table made above the column is already there, so the ALTER is reached just for a Books
    // table of an older layout.
    if (!m_db.record(Books).contains(HighlightsSince))
        execStep(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT;").arg(Books, HighlightsSince), columnFailed, true);
    // A book id column marks the old layout, keyed by the service's id. The table made above has
    // local book ids instead, so a new database skips this.
    if (m_db.record(Bookmarks).contains(BookId)) {
        // Releases the shared query before the bookmarks table is dropped and replaced.
        query.finish();
        if (!keepBookmarksByLocalId(m_db))
            emit error(m_db.lastError().text());
    }

    // 15: books named their series before the series had rows
    if (seriesWasAbsent)
        keepNamedSeries();

    // 16: the version, for the record
    if (storedVersion != -1 && storedVersion < SchemaVersion) {
        // Raises the number and never lowers it: a stored 3 with a SchemaVersion of 5 becomes 5,
        // while a stored 6 stays. There is no WHERE because init() adds a row just when the table
        // is empty. A failure is merely logged, since no step above depends on the number.
        query.prepare(QStringLiteral("UPDATE %1 SET %2 = :value;").arg(Version, CurrentVersion));
        query.bindValue(QStringLiteral(":value"), SchemaVersion);
        if (!query.exec())
            qCWarning(lcDataBase).noquote() << "Failed to update version:" << query.lastError().text();
    }
    query.finish();

    // 17
    m_initialised = true;
    // From here the flag is set, so these steps run on a database that counts as ready, with
    // tables and columns in their current form.
    followBooksFolder();
    sweepUnfinishedImports();
    sweepUnfinishedDownloads();
    mendBlackCovers();
    // The flag is read again after the four steps: settings are loaded if it still stands,
    // otherwise the start ends with an error.
    if (m_initialised)
        loadSettings();
    else
        emit error(NotInitialised);
}

// Re-keys the bookmarks from the service's book id to the local one by filling a new table and
// giving it the old name. With a book of local id 7 and service id 50 for user 3, the old row (3,
// 50) becomes (3, 7). The inner join leaves out bookmarks whose book has no row for that user.
bool DataBase::keepBookmarksByLocalId(QSqlDatabase &db)
{
    // SQLite rolls back table changes too, so a failure at any statement leaves the old table in
    // place, its old column included, and the next start tries again.
    db.transaction();
    const QStringList statements = {
        QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, %4 TEXT NOT NULL, PRIMARY KEY (%2, %3));")
            .arg(BookmarksByBook, UserId, LocalBookId, BookmarksColumn),
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT o.%2, b.%5, o.%4 FROM %6 o JOIN %7 b "
                       "ON b.%8 = o.%9 AND b.%2 = o.%2;")
            .arg(BookmarksByBook, UserId, LocalBookId, BookmarksColumn, LocalId, Bookmarks, Books, RemoteId, BookId),
        QStringLiteral("DROP TABLE %1;").arg(Bookmarks),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(BookmarksByBook, Bookmarks),
    };
    for (const QString &sql : statements) {
        // A fresh query for each statement, finished before the rollback so that no open statement
        // stands in its way.
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            qCWarning(lcDataBase).noquote() << "Failed to keep the bookmarks by the books' local ids:" << query.lastError().text();
            query.finish();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        qCWarning(lcDataBase).noquote() << "Failed to keep the bookmarks by the books' local ids:" << db.lastError().text();
        // A failed COMMIT can leave the transaction open; this ends it.
        db.rollback();
        return false;
    }
    return true;
}

// Gets the shelves table by renaming the older one where just that exists, which keeps its rows,
// and by creating it otherwise. tables is the snapshot from init().
void DataBase::createShelvesTable(const QStringList &tables)
{
    QSqlQuery query(m_db);
    if (tables.contains(SmartShelves) && !tables.contains(Shelves)) {
        if (!query.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(SmartShelves, Shelves))) {
            const QString text = query.lastError().text();
            qCWarning(lcDataBase).noquote() << "Failed to rename table:" << text;
            emit error(text);
        }
        // Returns after a failed rename as well. Creating an empty shelves table here would make
        // the condition above false on the next start, and the old rows would not be taken over.
        return;
    }
    // The same columns as the series table, as the row helpers shared by both expect.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "%3 INTEGER NOT NULL, %4 INTEGER, %5 TEXT NOT NULL, "
                                   "%6 INTEGER NOT NULL DEFAULT 0, %7 INTEGER);")
                        .arg(Shelves, LocalId, UserId, RemoteId, Metadata, SyncStatus, SyncedAt))) {
        const QString text = query.lastError().text();
        qCWarning(lcDataBase).noquote() << "Failed to create table:" << text;
        emit error(text);
    }
}
