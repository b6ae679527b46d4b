// Highlights kept in step with the service: what waits to be sent (the
// uploads and removals of a book the service knows, the books whose
// highlights to ask for), the service's answer to a change sent, and the
// synced highlights of a book off this computer forgotten.
// Takes: the records (databasehighlightrecords.cpp), HighlightRows
// (databasehighlights_p.h). Gives: forgetSyncedOffComputer(),
// emitHighlightsForSync(), requestHighlightsToSync(), storeUpdatedHighlight().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasehighlights_p.h"
#include "databasenames.h"
#include "localchanges.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using namespace BookRows;
using namespace HighlightRows;
using LocalChanges::datedChangedFields;
using LocalChanges::pendingFields;

namespace {

// A highlight is pending while it was removed here, is not known to the
// service yet, or carries an edit not yet sent.
const QString PendingCondition =
    QStringLiteral("(%1 = :removed OR IFNULL(%2, -1) <= 0 OR %3 LIKE :edited)").arg(SyncStatus, RemoteId, Metadata);

// Fills the two placeholders inside PendingCondition, so it must be called for each statement that
// contains the condition, after prepare().
void bindPending(QSqlQuery &query)
{
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    // The match is on the stored JSON text, key with quotes and colon. A note that merely contains
    // these words does not match, because quotes inside a JSON string are written with a
    // backslash. Any row that still has the key counts as pending, whatever the key holds.
    query.bindValue(QStringLiteral(":edited"), QStringLiteral("%\"local_changes\":%"));
}

} // namespace

// ---- sync ----

void DataBase::forgetSyncedOffComputer(int localBookId)
{
    QSqlQuery query(m_db);
    // Deletes only when both hold: the book has no path here, and the highlight has nothing left
    // to send. A highlight with an unsent edit therefore outlives its book's file and goes at a
    // later call, after the edit is answered or dropped.
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId AND NOT %3 AND %2 IN "
                                 "(SELECT %4 FROM %5 WHERE IFNULL(%6, '') = '');")
                      .arg(Highlights, LocalBookId, PendingCondition, LocalId, Books, Path));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    bindPending(query);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in forgetting the highlights of a book off this computer: "
                                        << query.lastError().text();
}

// Takes the highlights by value because it rewrites them for sending. Both uploads and removals
// are held back while the book has no remote id; nothing is lost by that, as the rows stay
// pending.
void DataBase::emitHighlightsForSync(int localBookId, QHash<int, QJsonObject> highlights,
                                     const QMap<int, int> &idsToRemoveRemotely)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :localId;").arg(RemoteId, Books, LocalId));
    query.bindValue(QStringLiteral(":localId"), localBookId);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return; // they wait until the service knows the book
    const int bookRemoteId = query.value(0).toInt();
    query.finish();
    for (auto it = highlights.begin(); it != highlights.end(); ++it) {
        // The service knows the book by its own id, so that id goes into the upload. It also marks
        // the request as a creation: storeUpdatedHighlight() looks for book_id in what was sent.
        it->insert(QStringLiteral("book_id"), bookRemoteId);
        // The bookkeeping of pending edits is for this computer only. The edited values themselves
        // are already in the record's ordinary members, so the upload still carries them.
        it->remove(LocalChangesKey);
    }
    emit highlightsForSyncFound(localBookId, highlights, idsToRemoveRemotely);
}

// Lists books with the point from which to ask for their highlights. With pendingOnly the list
// holds the books that have something to send, even those without a file here; otherwise it holds
// those with a path. In both cases the service must know the book.
void DataBase::requestHighlightsToSync(int userId, const QList<int> &remoteIds, qlonglong requestId, bool pendingOnly)
{
    if (!checkInitialised())
        return;
    const QString condition = pendingOnly
        ? QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)").arg(LocalId, LocalBookId, Highlights, PendingCondition)
        : QStringLiteral("%1 IS NOT NULL AND %1 != ''").arg(Path);
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :userId AND %1 > 0 AND %5;")
                      .arg(RemoteId, HighlightsSince, Books, UserId, condition));
    query.bindValue(QStringLiteral(":userId"), userId);
    // The placeholders exist only in the pendingOnly form of the statement.
    if (pendingOnly)
        bindPending(query);
    QJsonArray books;
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the books whose highlights to sync: "
                                        << query.lastError().text();
        // A failure is answered too, with an empty list under the same request id, so that whoever
        // waits for it is not left waiting.
        emit highlightsToSyncReady(userId, requestId, books);
        return;
    }
    while (query.next()) {
        const int remoteId = query.value(0).toInt();
        // An empty remoteIds means no filter: all the books found are listed.
        if (!remoteIds.isEmpty() && !remoteIds.contains(remoteId))
            continue;
        books.append(QJsonObject{{QStringLiteral("book_id"), remoteId},
                                 {QStringLiteral("since"), query.value(1).isNull() ? QString() : query.value(1).toString()}});
    }
    emit highlightsToSyncReady(userId, requestId, books);
}

// Takes in the service's answer to a creation or a change. The row may have moved on while the
// request was out, so it is read again first: it can be marked as removed, edited further, or
// gone, and each case ends differently. sent is what the request carried and decides which pending
// edits are now settled.
void DataBase::storeUpdatedHighlight(int localHighlightId, int syncStatus, const QJsonObject &highlight,
                                     const QJsonObject &sent)
{
    if (!checkInitialised())
        return;
    const QDateTime updatedAt = timeOf(highlight.value(QStringLiteral("updated_at")));
    // An answer without a readable time counts as now: it is the latest news.
    const qint64 timestamp = updatedAt.isValid() ? updatedAt.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    const int remoteId = highlight.value(QStringLiteral("id")).toInt(-1);

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :localHighlightId;")
                      .arg(Metadata, SyncStatus, LocalBookId, RemoteId, Highlights, LocalId));
    query.bindValue(QStringLiteral(":localHighlightId"), localHighlightId);
    QJsonObject record = highlight;
    int status = syncStatus;
    bool created = false;
    QJsonObject remaining;
    if (query.exec() && query.next()) {
        const QJsonObject stored = objectOf(query.value(0));
        const int storedStatus = query.value(1).toInt();
        const int storedBookId = query.value(2).toInt();
        const int storedRemoteId = query.value(3).isNull() ? 0 : query.value(3).toInt();
        query.finish();
        // Done while the stored record is at hand, since the UPDATE replaces the metadata and with
        // it the only mention here of the old picture.
        removeHighlightImage(stored, highlight);
        if (storedStatus == Utils::LocallyRemoved && remoteId > 0) {
            // Removed here while its change was on the way: remove it there.
            QSqlQuery keep(m_db);
            // The status is left alone so that the highlight stays removed. Keeping the id and the
            // service's record lets a later attempt name the highlight to the service if this
            // removal does not get through.
            keep.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = :metadata WHERE %4 = :localHighlightId;")
                             .arg(Highlights, RemoteId, Metadata, LocalId));
            keep.bindValue(QStringLiteral(":remoteId"), remoteId);
            keep.bindValue(QStringLiteral(":metadata"), compactJson(highlight));
            keep.bindValue(QStringLiteral(":localHighlightId"), localHighlightId);
            if (!keep.exec())
                qCWarning(lcDataBase).noquote() << "error: in updating a highlight removed: " << keep.lastError().text();
            emitHighlightsForSync(storedBookId, {}, {{localHighlightId, remoteId}});
            return;
        }
        remaining = pendingFields(stored);
        QJsonObject fields = remaining.value(FieldsKey).toObject();
        for (auto it = sent.begin(); it != sent.end(); ++it) {
            // An edit is settled only if its value is still the one sent. Sent "red" and pending
            // "red" clears it; sent "red" and pending "blue" leaves "blue" to be sent, laid over
            // the service's record.
            if (fields.contains(it.key()) && fields.value(it.key()) == it.value())
                fields.remove(it.key());
        }
        remaining.insert(FieldsKey, fields);
        record = withLocalChanges(highlight, remaining);
        // Whatever the caller asked for, a row with edits left stays UpdatePending.
        status = fields.isEmpty() ? syncStatus : int(Utils::UpdatePending);
        // True only for the answer that first gives the row its id. Edits made before it could not
        // be sent, for want of an id, and are sent at the end of this method.
        created = storedRemoteId <= 0 && remoteId > 0;
        // The object would still hold the key of its empty fields, so it is replaced by an empty
        // one; otherwise the isEmpty() test at the end would not see that nothing is left.
        if (fields.isEmpty())
            remaining = QJsonObject();
    } else {
        query.finish();
        if (sent.contains(QStringLiteral("book_id")) && remoteId > 0) {
            // Created on the service, but gone here meanwhile.
            emit highlightsForSyncFound(-1, {}, {{localHighlightId, remoteId}});
            return;
        }
    }

    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = :syncStatus, %4 = :timestamp, %5 = :metadata "
                                  "WHERE %6 = :localHighlightId RETURNING %7;")
                       .arg(Highlights, RemoteId, SyncStatus, Timestamp, Metadata, LocalId, LocalBookId));
    update.bindValue(QStringLiteral(":remoteId"), remoteId);
    update.bindValue(QStringLiteral(":syncStatus"), status);
    update.bindValue(QStringLiteral(":timestamp"), timestamp);
    update.bindValue(QStringLiteral(":metadata"), compactJson(record));
    update.bindValue(QStringLiteral(":localHighlightId"), localHighlightId);
    if (!update.exec() || !update.next()) {
        qCWarning(lcDataBase).noquote() << "error: in updating highlight: " << update.lastError().text();
        return;
    }
    HighlightEntry entry;
    entry.localId = localHighlightId;
    entry.remoteId = remoteId;
    entry.syncStatus = status;
    entry.timestamp = timestamp;
    entry.addedAt = wholeSecondsMsOf(highlight.value(QStringLiteral("added_at")));
    entry.localBookId = update.value(0).toInt();
    entry.metadata = record;
    // Finishes the RETURNING statement before receivers and the DELETE below use the same
    // database.
    update.finish();
    emit highlightUpdated(entry.localBookId, entry);
    forgetSyncedOffComputer(entry.localBookId);
    // Edits left over after an ordinary change are not sent from here, because
    // updateHighlightEntry() already sent them when they were made. The row is still there at this
    // point: its remaining edits make it pending, so the call above does not delete it.
    if (created && !remaining.isEmpty())
        emit highlightReadyForUpdate(entry.localBookId, localHighlightId, remoteId, datedChangedFields(remaining));
}
