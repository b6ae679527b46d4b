/*
 * Answers which books of a user are downloaded or due for a refresh, and stores reading positions.
 * Each method first passes checkInitialised, then runs prepared queries on the shared connection
 * and answers with a signal. Table and column names come from DbNames and are put into the SQL
 * text, while values are bound. The two id requests only read; storeReadingPosition compares,
 * writes and may then delete, in that order.
 */
#include "databasebackend.h"

#include "databasenames.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcDataBase)

using namespace DbNames;

void DataBase::requestDownloadedBookIds(int userId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    // A book without a service id drops out here, since NULL > 0 is not true in SQL. IFNULL makes
    // a NULL path count as an empty one, so both mean that no file is here.
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :userId AND %1 > 0 AND IFNULL(%4, '') != '';")
                      .arg(RemoteId, Books, UserId, Path));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving downloaded books: " << query.lastError().text();
        return;
    }
    QList<int> ids;
    while (query.next())
        ids << query.value(0).toInt();
    emit downloadedBookIdsReady(userId, ids);
}

void DataBase::requestBooksToSync(int userId, qint64 syncedBefore)
{
    if (!checkInitialised())
        return;
    // A service book is refreshed when something of it is here (its file, a
    // highlight or a reading position the service has not seen) and its
    // record is old, or its file's record predates the current layout.
    QSqlQuery query(m_db);
    // The first arg call fills %1 to %9 and the second one fills %10 and %11, so keep both lists
    // in this order. A book last synced at 500 is due when syncedBefore is 1000. A downloaded book
    // synced at 2000 is due as well if its metadata_version is 1 or absent, as absent counts as 0.
    // The json_valid test comes before json_extract because malformed text would make the whole
    // statement fail.
    query.prepare(QStringLiteral(
        "SELECT b.%1 FROM %2 b WHERE b.%3 = :userId AND b.%1 > 0"
        " AND (IFNULL(b.%4, '') != ''"
        "      OR EXISTS (SELECT 1 FROM %5 h WHERE h.%6 = b.%7"
        "                 AND (h.%8 = 2 OR h.%1 IS NULL OR h.%1 <= 0 OR INSTR(h.%9, '\"local_changes\":') > 0))"
        "      OR EXISTS (SELECT 1 FROM %10 r WHERE r.%7 = b.%7 AND r.%8 != 0))"
        " AND (IFNULL(b.%11, 0) < :syncedBefore"
        "      OR (IFNULL(b.%4, '') != ''"
        "          AND IFNULL(CASE WHEN json_valid(b.%9) THEN json_extract(b.%9, '$.metadata_version') END, 0) < 2))"
        " ORDER BY IFNULL(b.%11, 0) ASC;")
                      .arg(RemoteId, Books, UserId, Path, Highlights, LocalBookId, LocalId, SyncStatus, Metadata)
                      .arg(ReadingPositions, SyncedAt));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":syncedBefore"), syncedBefore);
    QList<int> ids;
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the books to sync: " << query.lastError().text();
        // The empty list still ends the request, so a caller waiting for booksToSyncReady is not
        // left hanging.
        emit booksToSyncReady(userId, ids);
        return;
    }
    while (query.next())
        ids << query.value(0).toInt();
    emit booksToSyncReady(userId, ids);
}

void DataBase::storeReadingPosition(int localBookId, int syncStatus, const QJsonObject &readingPosition)
{
    if (!checkInitialised())
        return;
    // Kept at whole seconds: positions from the service carry no finer time,
    // and two saves within one second must still let the later one win.
    const QDateTime updatedAt =
        QDateTime::fromString(readingPosition.value(QStringLiteral("updated_at")).toString(), Qt::ISODateWithMs);
    // Saves at 10.7 s and then 10.2 s both become 10000 ms. They compare as equal, and the one
    // stored second wins.
    const qint64 timestamp = updatedAt.toSecsSinceEpoch() * 1000;

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :localBookId;").arg(Timestamp, ReadingPositions, LocalId));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving reading position: " << query.lastError().text();
        return;
    }
    // Only a strictly older position is refused, and silently: no row is written and no signal
    // follows. An equal timestamp goes on and replaces the row.
    if (query.next() && timestamp < query.value(0).toLongLong())
        return;
    // Ends the read before the write below starts on the same connection; an open SELECT would
    // keep its hold on the database.
    query.finish();

    qCDebug(lcDataBase).noquote() << "updating reading position entry for book: " << localBookId;
    QSqlQuery write(m_db);
    // REPLACE swaps the whole row and does not merge it, so each column that should survive has to
    // be in this list.
    write.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4, %5) "
                                 "VALUES (:localBookId, :timestamp, :syncStatus, :metadata);")
                      .arg(ReadingPositions, LocalId, Timestamp, SyncStatus, Metadata));
    write.bindValue(QStringLiteral(":localBookId"), localBookId);
    write.bindValue(QStringLiteral(":timestamp"), timestamp);
    write.bindValue(QStringLiteral(":syncStatus"), syncStatus);
    write.bindValue(QStringLiteral(":metadata"), QJsonDocument(readingPosition).toJson(QJsonDocument::Compact));
    if (!write.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in updating reading position: " << write.lastError().text();
        return;
    }

    if (syncStatus == 0) {
        // A confirmed position of a book without a file here is the service's
        // to keep; the row would only go stale.
        QSqlQuery forget(m_db);
        // The inner SELECT finds books with a row and an empty path. A downloaded book is not
        // among them and keeps its position.
        forget.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId AND %2 IN "
                                      "(SELECT %2 FROM %3 WHERE IFNULL(%4, '') = '');")
                           .arg(ReadingPositions, LocalId, Books, Path));
        forget.bindValue(QStringLiteral(":localBookId"), localBookId);
        if (!forget.exec())
            qCWarning(lcDataBase).noquote() << "error: in forgetting a reading position: " << forget.lastError().text();
    }

    // Sent whenever the write succeeded, even if the row has just been deleted again, so listeners
    // learn the confirmed position either way.
    emit readingPositionForBookUpdated(localBookId, QVariantMap{
                                                        {QStringLiteral("local_id"), localBookId},
                                                        {QStringLiteral("timestamp"), timestamp},
                                                        {QStringLiteral("sync_status"), syncStatus},
                                                        {QStringLiteral("metadata"), readingPosition},
                                                    });
}
