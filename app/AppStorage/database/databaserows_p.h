#pragma once

#include "databasebooks_p.h"

#include <QtCore/QJsonObject>
#include <QtCore/QMetaType>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>

// Helpers shared by the highlight, review, series and shelf rows.
namespace SyncedRows {

// A service id of a row: NULL in the column while the service has none.
inline QVariant remoteIdOrNull(int remoteId)
{
    return remoteId > 0 ? QVariant(remoteId) : QVariant(QMetaType::fromType<int>());
}

// One row of a table that the user's series or shelves keep in step with the
// service: local_id, user_id, remote_id, metadata, sync_status, synced_at.
struct SyncedRow
{
    int localId = 0;
    int remoteId = 0; // 0 while the service has none
    QJsonObject metadata;
    int syncStatus = 0;
    qint64 syncedAt = 0;

    // The id that books and callers use: the service's, else minus the
    // local one (0 names nothing).
    int publicId() const { return remoteId > 0 ? remoteId : -localId; }
};

// The statements on such a table; each logs its failure as failureText
// followed by the driver's text.
QList<SyncedRow> readRows(QSqlDatabase &db, const QString &table, int userId, const QString &failureText,
                          bool *ok = nullptr);
// The new row's local id, 0 when it could not be kept.
int insertRow(QSqlDatabase &db, const QString &table, int userId, const SyncedRow &row, const QString &failureText);
bool storeRow(QSqlDatabase &db, const QString &table, const SyncedRow &row, const QString &failureText);
bool removeRow(QSqlDatabase &db, const QString &table, int localId, const QString &failureText);

} // namespace SyncedRows
