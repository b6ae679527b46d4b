// Highlight rows of the database: a highlight made in a reader, a book's
// highlights, an edit kept or dropped, a removal marked or done, and the
// user's highlights on this computer for the local search, its colours and
// its facets.
// Takes: the records (databasehighlightrecords.cpp), the sync
// (databasehighlightsync.cpp), HighlightRows (databasehighlights_p.h).
// Gives: addNewHighlight(), requestHighlights(), bookHighlights(),
// dropHighlightEdit(), markHighlightAsDeleted(), removeHighlightEntry(),
// localHighlights(), searchLocalHighlights(), requestLocalHighlightColors(),
// requestLocalHighlightFacets(), updateHighlightEntry().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasehighlights_p.h"
#include "databasenames.h"
#include "localchanges.h"
#include "models/localannotationsearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <optional>

using namespace DbNames;
using namespace BookRows;
using namespace HighlightRows;
using LocalChanges::datedChangedFields;
using LocalChanges::pendingFields;
using LocalChanges::setOrRemove;

namespace {

// Keeps highlight rows and announces by signals what became of them. Edits build up inside a row's
// metadata under LocalChangesKey: updateHighlightEntry() adds to them and dropHighlightEdit()
// takes them back, both leaning on the previous values stored beside them. Removal has two steps,
// since markHighlightAsDeleted() only changes the status and the row stays until
// removeHighlightEntry() deletes it. When an edit or a removal cannot be written, the book's kept
// highlights are sent again so that views return to what is stored. Local search, colours and
// facets are all worked out from localHighlights().
QString failedStatement(const QSqlQuery &query)
{
    return query.lastError().text() + QStringLiteral(" Query: ") + query.lastQuery();
}

// The stored highlight JSON of one row; nothing, after the warning that says
// why, when it cannot be read.
std::optional<QJsonObject> storedHighlight(QSqlDatabase &db, int localHighlightId)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :localHighlightId;").arg(Metadata, Highlights, LocalId));
    query.bindValue(QStringLiteral(":localHighlightId"), localHighlightId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving highlight entry: " << query.lastError().text();
        return std::nullopt;
    }
    if (!query.next()) {
        qCWarning(lcDataBase).noquote() << "No highlight entry found for localHighlightId: " << localHighlightId;
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(query.value(0).toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcDataBase).noquote() << "Error parsing existing highlight json: " << parseError.errorString();
        return std::nullopt;
    }
    // A JSON array parses without an error too, so the kind of document needs its own check.
    if (!doc.isObject()) {
        qCWarning(lcDataBase).noquote() << "Error: existing highlight json is not an object";
        return std::nullopt;
    }
    return doc.object();
}

} // namespace

// ---- highlight rows ----

void DataBase::addNewHighlight(int askedBookId, int syncStatus, const QJsonObject &highlight)
{
    if (!checkInitialised())
        return;
    // Made in a reader still open on a row that a link folded away: the
    // highlight is the row's that took its place, and the reader, which
    // knows the book by the id it asked with, still hears of it.
    const int localBookId = bookInPlaceOf(askedBookId, "new highlight");
    HighlightEntry entry;
    // Any remote id of 0 or less counts as unknown to the service, in the row as in the condition
    // that finds pending highlights.
    entry.remoteId = -1;
    entry.syncStatus = syncStatus;
    entry.timestamp = wholeSecondsMsOf(highlight.value(QStringLiteral("updated_at")));
    // Cut to whole seconds as in highlightEntryFromServer(), because sameHighlight() compares this
    // value exactly: a highlight added at 12:00:05.700 is stored as 12:00:05.000 and matches a
    // service record that says 12:00:05.
    entry.addedAt = wholeSecondsMsOf(highlight.value(QStringLiteral("added_at")));
    entry.localBookId = localBookId;
    entry.metadata = highlight;

    QSqlQuery query(m_db);
    // RETURNING hands back the new row's id from the insert itself, which is why success needs
    // next() as well as exec().
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:remoteId, :syncStatus, :timestamp, "
                                 ":addedAt, :localBookId, :metadata) RETURNING %8;")
                      .arg(Highlights, RemoteId, SyncStatus, Timestamp, AddedAt, LocalBookId, Metadata, LocalId));
    query.bindValue(QStringLiteral(":remoteId"), -1);
    query.bindValue(QStringLiteral(":syncStatus"), syncStatus);
    query.bindValue(QStringLiteral(":timestamp"), entry.timestamp);
    query.bindValue(QStringLiteral(":addedAt"), entry.addedAt);
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.bindValue(QStringLiteral(":metadata"), compactJson(highlight));
    if (query.exec() && query.next()) {
        entry.localId = query.value(0).toInt();
    } else {
        qCWarning(lcDataBase).noquote() << "error in inserting new highlight: " << query.lastError().text();
        // Copied before finish(), so that the cause handed to notKept() does not depend on the
        // state of the query afterwards.
        const QSqlError failure = query.lastError();
        query.finish();
        // Answered all the same: without a row the highlight is a failure
        // that the store tells apart, and nothing of it is shown.
        notKept(QStringLiteral("highlight"), failure);
    }
    // Ends the statement before the signals below: while a RETURNING statement is unfinished,
    // SQLite keeps its implicit transaction open, and receivers may use the database.
    query.finish();

    // Two ids on purpose: the reader is answered with the id it asked with, while the sync gets
    // the row that the highlight really belongs to.
    emit highlightAddedSuccessfully(askedBookId, entry);
    emitHighlightsForSync(localBookId, {{entry.localId, highlight}}, {});
}

void DataBase::requestHighlights(int localBookId)
{
    if (!checkInitialised())
        return;
    emit highlightsReady(localBookId, bookHighlights(localBookId));
}

// Leaves out highlights marked as removed, whose rows still exist while they wait for the service.
// A failed query gives an empty list, which the caller cannot tell from a book without highlights.
// The check for an open database is left to the callers.
QList<HighlightEntry> DataBase::bookHighlights(int localBookId)
{
    QList<HighlightEntry> result;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :localBookId AND %3 != :removed;")
                      .arg(Highlights, LocalBookId, SyncStatus));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving highlights: " << query.lastError().text();
        return result;
    }
    while (query.next())
        result << toHighlightEntry(query);
    return result;
}

// Undoes an edit that was sent, but only where the pending value is still the one in sent. If sent
// holds colour "red" and the row's pending colour is "red", the previous colour returns; if it has
// become "blue" since, "blue" stays pending with its own time and previous value.
void DataBase::dropHighlightEdit(int localHighlightId, const QJsonObject &sent)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :localId;").arg(Highlights, LocalId));
    query.bindValue(QStringLiteral(":localId"), localHighlightId);
    if (!query.exec() || !query.next())
        return;
    HighlightEntry entry = toHighlightEntry(query);
    query.finish();

    QJsonObject changes = pendingFields(entry.metadata);
    QJsonObject fields = changes.value(FieldsKey).toObject();
    QJsonObject previous = changes.value(PreviousKey).toObject();
    QJsonObject editedAt = changes.value(EditedAtKey).toObject();
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        const QString &name = it.key();
        if (!fields.contains(name) || fields.value(name) != it.value())
            continue; // edited again after it went out: that edit stays
        // A name without a previous value was added by the edit itself; previous.value() is then
        // undefined, and that is what setOrRemove() is given.
        setOrRemove(entry.metadata, name, previous.value(name));
        fields.remove(name);
        previous.remove(name);
        editedAt.remove(name);
    }
    // The member has to go entirely once no field is left: the sync finds pending edits by the
    // presence of this key in the stored text, so even an empty one would keep the row pending.
    entry.metadata.remove(LocalChangesKey);
    if (!fields.isEmpty()) {
        changes.insert(FieldsKey, fields);
        changes.insert(PreviousKey, previous);
        changes.insert(EditedAtKey, editedAt);
        entry.metadata.insert(LocalChangesKey, changes);
    } else if (entry.syncStatus == Utils::UpdatePending && entry.remoteId > 0) {
        entry.syncStatus = Utils::Synced;
    }

    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = :metadata, %3 = :syncStatus WHERE %4 = :localId;")
                       .arg(Highlights, Metadata, SyncStatus, LocalId));
    update.bindValue(QStringLiteral(":metadata"), compactJson(entry.metadata));
    update.bindValue(QStringLiteral(":syncStatus"), entry.syncStatus);
    update.bindValue(QStringLiteral(":localId"), localHighlightId);
    if (!update.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in dropping a highlight's edit: " << update.lastError().text();
        return;
    }
    emit highlightUpdated(entry.localBookId, entry);
    // With its last edit dropped the row may no longer be pending, and a book without a file here
    // keeps only pending highlights. The signal has already carried the whole entry, so receivers
    // do not need the row.
    forgetSyncedOffComputer(entry.localBookId);
}

// Writes the status first and reads the service's id after, so the removal is on record even when
// nothing can be sent now.
void DataBase::markHighlightAsDeleted(int localBookId, int localHighlightId, int syncStatus)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = :syncStatus WHERE %3 = :localId;").arg(Highlights, SyncStatus, LocalId));
    query.bindValue(QStringLiteral(":syncStatus"), syncStatus);
    query.bindValue(QStringLiteral(":localId"), localHighlightId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not execute query: " << failedStatement(query);
        const QSqlError failure = query.lastError();
        query.finish();
        notKept(QStringLiteral("highlight removal"), failure);
        // The highlight the reader took off its list is still kept: it
        // comes back.
        emit highlightsReady(localBookId, bookHighlights(localBookId));
        return;
    }
    query.finish();
    const std::optional<QJsonObject> stored = storedHighlight(m_db, localHighlightId);
    if (!stored)
        return;
    // The id is taken from the stored record, not from the remote id column. A highlight whose
    // creation is still on its way has none yet; its row stays marked, and storeUpdatedHighlight()
    // asks for the removal when the answer brings the id.
    const int remoteId = stored->value(QStringLiteral("id")).toInt(-1);
    if (remoteId == -1) {
        qCDebug(lcDataBase).noquote() << "Highlight removed before it was synced:" << localHighlightId;
        return;
    }
    emit highlightReadyForRemoval(localBookId, localHighlightId, remoteId);
}

// Deletes the row whatever its status, without a signal. Pending edits in it are lost, so the
// service must already have been dealt with.
void DataBase::removeHighlightEntry(int localHighlightId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localId;").arg(Highlights, LocalId));
    query.bindValue(QStringLiteral(":localId"), localHighlightId);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not execute query: " << failedStatement(query);
}

// Gives the user's highlights in books that have a path on this computer, each joined with its
// book's data. Null and empty paths both count as no path, and highlights marked as removed are
// left out.
QList<QJsonObject> DataBase::localHighlights(int userId)
{
    QList<QJsonObject> records;
    QSqlQuery query(m_db);
    // The book's columns get names of their own because both tables have a remote id and a
    // metadata column; toHighlightEntry() looks up by name and must find the highlight's.
    query.prepare(QStringLiteral("SELECT h.*, b.%1 AS book_remote_id, b.%2 AS book_local_path, b.%3 AS book_metadata "
                                 "FROM %4 h JOIN %5 b ON b.%6 = h.%7 WHERE b.%8 = :userId AND IFNULL(b.%2, '') != '' "
                                 "AND h.%9 != :removed;")
                      .arg(RemoteId, Path, Metadata, Highlights, Books, LocalId, LocalBookId, UserId, SyncStatus));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the highlights on this computer:" << query.lastError().text();
        return records;
    }
    QHash<int, QJsonObject> books;
    while (query.next()) {
        const HighlightEntry entry = toHighlightEntry(query);
        auto book = books.find(entry.localBookId);
        // Each book's JSON is parsed once, at its first highlight, and reused for the others: 200
        // highlights in 3 books mean 3 parses of book metadata, not 200.
        if (book == books.end()) {
            book = books.insert(entry.localBookId,
                                withColumns(objectOf(query.value(QStringLiteral("book_metadata"))), entry.localBookId,
                                            query.value(QStringLiteral("book_remote_id")),
                                            query.value(QStringLiteral("book_local_path")).toString()));
        }
        records << highlightRecord(entry, *book);
    }
    return records;
}

// Builds the full list for each request and cuts the page from it, so the cost grows with the
// user's highlights and not with the page. The request id goes back unchanged, which lets the
// caller tell answers apart.
void DataBase::searchLocalHighlights(int userId, const QVariantMap &query, int page, qlonglong requestId)
{
    if (!checkInitialised())
        return;
    const LocalHighlightsPage result = pageOfHighlights(localHighlights(userId), query, page);
    emit highlightsPageReady(result.items, page, result.perPage, result.total, requestId);
}

void DataBase::requestLocalHighlightColors(int userId)
{
    if (!checkInitialised())
        return;
    emit localHighlightColorsReady(userId, localHighlightColors(localHighlights(userId)));
}

void DataBase::requestLocalHighlightFacets(int userId)
{
    if (!checkInitialised())
        return;
    emit localHighlightFacetsReady(userId, localHighlightFacets(localHighlights(userId)));
}

// Merges the delta into the edits already pending instead of replacing them. With a note pending
// and a delta that changes the colour, fields ends up with both, while olderFields keeps only the
// note.
void DataBase::updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus, const QJsonObject &highlightDelta)
{
    if (!checkInitialised())
        return;
    const std::optional<QJsonObject> stored = storedHighlight(m_db, localHighlightId);
    if (!stored)
        return;
    QJsonObject record = *stored;
    const QJsonObject changes = pendingFields(record);
    QJsonObject fields = changes.value(FieldsKey).toObject();
    QJsonObject previous = changes.value(PreviousKey).toObject();
    QJsonObject editedAt = changes.value(EditedAtKey).toObject();
    QJsonObject olderFields = fields;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (auto it = highlightDelta.begin(); it != highlightDelta.end(); ++it) {
        const QString &name = it.key();
        // Only the first pending edit of a field records its previous value. Going from "red" to
        // "blue" to "green" keeps "red", the value from before any pending edit; taking "blue" at
        // the second step would make a dropped edit return to a value that was itself only
        // pending.
        if (!fields.contains(name) && record.contains(name))
            previous.insert(name, record.value(name));
        fields.insert(name, it.value());
        editedAt.insert(name, now);
        // What stays in olderFields is pending from before and not overwritten now; it is sent
        // apart from the delta further down.
        olderFields.remove(name);
        record.insert(name, it.value());
    }
    const QJsonObject localChanges{{FieldsKey, fields}, {PreviousKey, previous}, {EditedAtKey, editedAt}};
    // Stored inside the metadata, so the edited values and what is needed to undo or resend them
    // are written by one UPDATE and cannot come apart.
    record.insert(LocalChangesKey, localChanges);

    HighlightEntry entry;
    entry.localId = localHighlightId;
    entry.remoteId = 0;
    entry.syncStatus = syncStatus;
    entry.timestamp = QDateTime::currentSecsSinceEpoch() * 1000;
    entry.addedAt = wholeSecondsMsOf(record.value(QStringLiteral("added_at")));
    entry.localBookId = localBookId;
    entry.metadata = record;

    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("UPDATE %1 SET %2 = :metadata, %3 = :syncStatus WHERE %4 = :localHighlightId;")
                       .arg(Highlights, Metadata, SyncStatus, LocalId));
    update.bindValue(QStringLiteral(":metadata"), compactJson(record));
    update.bindValue(QStringLiteral(":syncStatus"), syncStatus);
    update.bindValue(QStringLiteral(":localHighlightId"), localHighlightId);
    if (!update.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not execute query: " << failedStatement(update);
        const QSqlError failure = update.lastError();
        update.finish();
        notKept(QStringLiteral("highlight change"), failure);
        // Whoever shows the highlight shows it as kept, and the service is
        // not sent what this computer does not keep.
        emit highlightsReady(localBookId, bookHighlights(localBookId));
        return;
    }
    emit highlightUpdated(localBookId, entry);

    const QJsonValue id = record.value(QStringLiteral("id"));
    // Without an id from the service there is nothing to update there. The edit waits in the row,
    // and storeUpdatedHighlight() sends what is left of it once the creation is answered.
    if (id.isDouble() && id.toInt() > 0) {
        // Older edits go out first and through datedChangedFields(), as they were made before this
        // one; the new delta follows in a signal of its own.
        if (!olderFields.isEmpty()) {
            QJsonObject older = localChanges;
            older.insert(FieldsKey, olderFields);
            emit highlightReadyForUpdate(localBookId, localHighlightId, id.toInt(), datedChangedFields(older));
        }
        emit highlightReadyForUpdate(localBookId, localHighlightId, id.toInt(), highlightDelta);
    }
}
