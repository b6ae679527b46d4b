/*
 * Reads, adds, changes and deletes rows in tables that share the columns local_id, user_id,
 * remote_id, metadata, sync_status and synced_at. The caller names the table, which goes into the
 * SQL text unchecked by these functions, and gives the text to log on failure. Errors are logged
 * and show in the result, and transactions are left to the caller.
 */
#include "databaserows_p.h"

#include "databasenames.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;

namespace SyncedRows {

namespace {

// Shared by insertRow and storeRow, so both statements must use these four placeholder names. The
// user id and the local id are bound by the callers.
void bindRow(QSqlQuery &query, const SyncedRow &row)
{
    query.bindValue(QStringLiteral(":remoteId"), remoteIdOrNull(row.remoteId));
    query.bindValue(QStringLiteral(":metadata"), BookRows::compactJson(row.metadata));
    query.bindValue(QStringLiteral(":status"), row.syncStatus);
    query.bindValue(QStringLiteral(":syncedAt"), row.syncedAt);
}

} // namespace

// Gives a user's rows in the order of their local ids. An empty list can mean no rows or a failed
// read; only ok tells them apart, and it may be null if the caller does not care.
QList<SyncedRow> readRows(QSqlDatabase &db, const QString &table, int userId, const QString &failureText, bool *ok)
{
    QList<SyncedRow> rows;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 WHERE %7 = :userId ORDER BY %1;")
                      .arg(LocalId, RemoteId, Metadata, SyncStatus, SyncedAt, table, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    const bool read = query.exec();
    if (ok)
        *ok = read;
    if (!read) {
        qCWarning(lcDataBase).noquote() << failureText << query.lastError().text();
        return rows;
    }
    while (query.next()) {
        SyncedRow row;
        row.localId = query.value(0).toInt();
        // In memory, 0 stands for a row without a remote id.
        row.remoteId = query.value(1).isNull() ? 0 : query.value(1).toInt();
        row.metadata = BookRows::objectOf(query.value(2));
        row.syncStatus = query.value(3).toInt();
        row.syncedAt = query.value(4).toLongLong();
        rows << row;
    }
    return rows;
}

// Returns the local id the database gave the new row, or 0 on failure. RETURNING delivers it as a
// result row of the INSERT, which is why next() is needed. The localId in the given row is not
// used.
int insertRow(QSqlDatabase &db, const QString &table, int userId, const SyncedRow &row, const QString &failureText)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (:userId, :remoteId, :metadata, :status, "
                                 ":syncedAt) RETURNING %7;")
                      .arg(table, UserId, RemoteId, Metadata, SyncStatus, SyncedAt, LocalId));
    query.bindValue(QStringLiteral(":userId"), userId);
    bindRow(query, row);
    if (!query.exec() || !query.next()) {
        qCWarning(lcDataBase).noquote() << failureText << query.lastError().text();
        return 0;
    }
    return query.value(0).toInt();
}

// Writes the row over the one with the same localId and leaves its user as it is. True means that
// the statement ran, even if no row had that id.
bool storeRow(QSqlDatabase &db, const QString &table, const SyncedRow &row, const QString &failureText)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = :metadata, %4 = :status, %5 = :syncedAt "
                                 "WHERE %6 = :localId;")
                      .arg(table, RemoteId, Metadata, SyncStatus, SyncedAt, LocalId));
    bindRow(query, row);
    query.bindValue(QStringLiteral(":localId"), row.localId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << failureText << query.lastError().text();
        return false;
    }
    return true;
}

// Deleting an id that is not in the table also counts as success.
bool removeRow(QSqlDatabase &db, const QString &table, int localId, const QString &failureText)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localId;").arg(table, LocalId));
    query.bindValue(QStringLiteral(":localId"), localId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << failureText << query.lastError().text();
        return false;
    }
    return true;
}

} // namespace SyncedRows
