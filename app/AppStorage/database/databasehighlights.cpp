#include "databasebackend.h"

#include "databasenames.h"
#include "databaserows_p.h"
#include "localchanges.h"
#include "models/localannotationsearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <optional>

using namespace DbNames;
using namespace BookRows;
using namespace SyncedRows;
using LocalChanges::datedChangedFields;
using LocalChanges::pendingFields;
using LocalChanges::setOrRemove;

namespace {

const QString LocalChangesKey = QStringLiteral("local_changes");
const QString FieldsKey = QStringLiteral("fields");
const QString PreviousKey = QStringLiteral("previous");
const QString EditedAtKey = QStringLiteral("edited_at");
const QString QuoteImageUrl = QStringLiteral("quote_image_url");

// A highlight is pending while it was removed here, is not known to the
// service yet, or carries an edit not yet sent.
const QString PendingCondition =
    QStringLiteral("(%1 = :removed OR IFNULL(%2, -1) <= 0 OR %3 LIKE :edited)").arg(SyncStatus, RemoteId, Metadata);

void bindPending(QSqlQuery &query)
{
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    query.bindValue(QStringLiteral(":edited"), QStringLiteral("%\"local_changes\":%"));
}



QDateTime timeOf(const QJsonValue &value)
{
    return QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
}

// An unreadable time counts as the start of the epoch: it never wins over a
// readable one.
qint64 msOf(const QJsonValue &value)
{
    const QDateTime time = timeOf(value);
    return time.isValid() ? time.toMSecsSinceEpoch() : 0;
}

qint64 wholeSecondsMsOf(const QJsonValue &value)
{
    const QDateTime time = timeOf(value);
    return time.isValid() ? time.toSecsSinceEpoch() * 1000 : 0;
}

double coordinate(const QJsonObject &metadata, const QString &name)
{
    const QJsonValue value = metadata.value(name);
    return value.isDouble() ? value.toDouble() : -1.0;
}

bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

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
    if (!doc.isObject()) {
        qCWarning(lcDataBase).noquote() << "Error: existing highlight json is not an object";
        return std::nullopt;
    }
    return doc.object();
}

} // namespace

// ---- records ----

bool HighlightEntry::sameHighlight(const HighlightEntry &other) const
{
    return addedAt == other.addedAt
        && fuzzyEqual(coordinate(metadata, QStringLiteral("start_x")), coordinate(other.metadata, QStringLiteral("start_x")))
        && fuzzyEqual(coordinate(metadata, QStringLiteral("start_y")), coordinate(other.metadata, QStringLiteral("start_y")));
}

HighlightEntry toHighlightEntry(const QSqlQuery &query)
{
    HighlightEntry entry;
    entry.localId = query.value(LocalId).toInt();
    entry.remoteId = query.value(RemoteId).isNull() ? 0 : query.value(RemoteId).toInt();
    entry.syncStatus = query.value(SyncStatus).toInt();
    entry.timestamp = query.value(Timestamp).toLongLong();
    entry.addedAt = query.value(AddedAt).toLongLong();
    entry.localBookId = query.value(LocalBookId).toInt();
    entry.metadata = objectOf(query.value(Metadata));
    return entry;
}

HighlightEntry highlightEntryFromServer(const QJsonObject &highlight, int localBookId)
{
    HighlightEntry entry;
    entry.remoteId = highlight.value(QStringLiteral("id")).toInt(-1);
    entry.syncStatus = Utils::Synced;
    entry.timestamp = msOf(highlight.value(QStringLiteral("updated_at")));
    entry.addedAt = wholeSecondsMsOf(highlight.value(QStringLiteral("added_at")));
    entry.localBookId = localBookId;
    entry.metadata = highlight;
    return entry;
}

QString highlightImagesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/books/highlights");
}

void removeHighlightImage(const QJsonObject &oldHighlight, const QJsonObject &newHighlight)
{
    const QString oldText = oldHighlight.value(QuoteImageUrl).toString();
    const QUrl oldUrl(oldText);
    if (!oldUrl.isLocalFile() || newHighlight.value(QuoteImageUrl).toString() == oldText)
        return;
    // Only a picture that the program kept itself: resolved (links too), it
    // lies directly in the pictures' folder and bears a name the program
    // gives, a UUID and ".png". A URL from anywhere else deletes nothing.
    const QString file = QFileInfo(oldUrl.toLocalFile()).canonicalFilePath();
    const QString folder = QDir(highlightImagesFolder()).canonicalPath();
    if (file.isEmpty() || folder.isEmpty())
        return;
    const QFileInfo info(file);
    if (info.absolutePath() != folder || !info.isFile())
        return;
    const QString name = info.fileName();
    if (!name.endsWith(QLatin1String(".png")) || name.size() != 36 + 4)
        return;
    const QString base = name.left(36);
    if (QUuid::fromString(base).isNull() || QUuid::fromString(base).toString(QUuid::WithoutBraces) != base.toLower())
        return;
    QFile::remove(file);
}

QJsonObject freshLocalChanges(QJsonObject localChanges, const QJsonObject &serverRecord)
{
    const QDateTime serverTime = timeOf(serverRecord.value(QStringLiteral("updated_at")));
    QJsonObject fields = localChanges.value(FieldsKey).toObject();
    const QStringList names = fields.keys();
    for (const QString &name : names) {
        const QDateTime editTime = LocalChanges::editTime(localChanges, name);
        if (serverTime.isValid() && editTime.isValid()
            && editTime.toSecsSinceEpoch() * 1000 < serverTime.toMSecsSinceEpoch())
            fields.remove(name);
    }
    localChanges.insert(FieldsKey, fields);
    return localChanges;
}

QJsonObject withLocalChanges(QJsonObject record, const QJsonObject &localChanges)
{
    record.remove(LocalChangesKey);
    const QJsonObject fields = localChanges.value(FieldsKey).toObject();
    if (fields.isEmpty())
        return record;
    const QJsonObject editedAtIn = localChanges.value(EditedAtKey).toObject();
    QJsonObject previous;
    QJsonObject editedAt;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (record.contains(it.key()))
            previous.insert(it.key(), record.value(it.key()));
        if (editedAtIn.contains(it.key()))
            editedAt.insert(it.key(), editedAtIn.value(it.key()));
        setOrRemove(record, it.key(), it.value());
    }
    record.insert(LocalChangesKey, QJsonObject{{FieldsKey, fields}, {PreviousKey, previous}, {EditedAtKey, editedAt}});
    return record;
}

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
    entry.remoteId = -1;
    entry.syncStatus = syncStatus;
    entry.timestamp = wholeSecondsMsOf(highlight.value(QStringLiteral("updated_at")));
    entry.addedAt = wholeSecondsMsOf(highlight.value(QStringLiteral("added_at")));
    entry.localBookId = localBookId;
    entry.metadata = highlight;

    QSqlQuery query(m_db);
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
        const QSqlError failure = query.lastError();
        query.finish();
        // Answered all the same: without a row the highlight is a failure
        // that the store tells apart, and nothing of it is shown.
        notKept(QStringLiteral("highlight"), failure);
    }
    query.finish();

    emit highlightAddedSuccessfully(askedBookId, entry);
    emitHighlightsForSync(localBookId, {{entry.localId, highlight}}, {});
}

void DataBase::requestHighlights(int localBookId)
{
    if (!checkInitialised())
        return;
    emit highlightsReady(localBookId, bookHighlights(localBookId));
}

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
        setOrRemove(entry.metadata, name, previous.value(name));
        fields.remove(name);
        previous.remove(name);
        editedAt.remove(name);
    }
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
    forgetSyncedOffComputer(entry.localBookId);
}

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
    const int remoteId = stored->value(QStringLiteral("id")).toInt(-1);
    if (remoteId == -1) {
        qCDebug(lcDataBase).noquote() << "Highlight removed before it was synced:" << localHighlightId;
        return;
    }
    emit highlightReadyForRemoval(localBookId, localHighlightId, remoteId);
}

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

QList<QJsonObject> DataBase::localHighlights(int userId)
{
    QList<QJsonObject> records;
    QSqlQuery query(m_db);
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

// ---- merge and sync ----

void DataBase::mergeHighlights(int localBookId, const QJsonArray &highlights, qint64 fullListTime, bool bookOnComputer)
{
    QHash<int, HighlightEntry> known;      // by the service's id
    QMap<int, HighlightEntry> removedHere; // by local id, never acknowledged
    QMap<int, HighlightEntry> madeHere;    // by local id, never acknowledged
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :localBookId;").arg(Highlights, LocalBookId));
        query.bindValue(QStringLiteral(":localBookId"), localBookId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving highlights: " << query.lastError().text();
            return;
        }
        while (query.next()) {
            const HighlightEntry entry = toHighlightEntry(query);
            if (entry.remoteId > 0)
                known.insert(entry.remoteId, entry);
            else if (entry.syncStatus == Utils::LocallyRemoved)
                removedHere.insert(entry.localId, entry);
            else
                madeHere.insert(entry.localId, entry);
        }
    }

    QSqlQuery deleteRow(m_db);
    deleteRow.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localId;").arg(Highlights, LocalId));
    QSqlQuery updateRow(m_db);
    updateRow.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = :syncStatus, %4 = :timestamp, %5 = :addedAt, "
                                     "%6 = :metadata WHERE %7 = :localId;")
                          .arg(Highlights, RemoteId, SyncStatus, Timestamp, AddedAt, Metadata, LocalId));
    QSqlQuery insertRow(m_db);
    insertRow.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:remoteId, :syncStatus, "
                                     ":timestamp, :addedAt, :localBookId, :metadata) RETURNING %8;")
                          .arg(Highlights, RemoteId, SyncStatus, Timestamp, AddedAt, LocalBookId, Metadata, LocalId));

    const auto remove = [&deleteRow](int localId) {
        deleteRow.bindValue(QStringLiteral(":localId"), localId);
        if (!deleteRow.exec())
            qCWarning(lcDataBase).noquote() << "error: in deleting a highlight: " << deleteRow.lastError().text();
    };
    const auto update = [&updateRow](const HighlightEntry &entry) {
        updateRow.bindValue(QStringLiteral(":remoteId"), entry.remoteId);
        updateRow.bindValue(QStringLiteral(":syncStatus"), entry.syncStatus);
        updateRow.bindValue(QStringLiteral(":timestamp"), entry.timestamp);
        updateRow.bindValue(QStringLiteral(":addedAt"), entry.addedAt);
        updateRow.bindValue(QStringLiteral(":metadata"), compactJson(entry.metadata));
        updateRow.bindValue(QStringLiteral(":localId"), entry.localId);
        if (!updateRow.exec())
            qCWarning(lcDataBase).noquote() << "error: in updating highlights: " << updateRow.lastError().text();
    };
    // The service's record with the local edits made after its last change.
    const auto keepLocalEdits = [](HighlightEntry &server, const HighlightEntry &local, const QJsonObject &record) {
        const QJsonObject changes = freshLocalChanges(pendingFields(local.metadata), record);
        if (!changes.value(FieldsKey).toObject().isEmpty()) {
            server.metadata = withLocalChanges(record, changes);
            server.syncStatus = Utils::UpdatePending;
        }
    };

    QSet<int> seen;
    bool changed = false;
    for (const QJsonValue &value : highlights) {
        const QJsonObject record = value.toObject();
        const int id = record.value(QStringLiteral("id")).toInt(-1);
        if (id <= 0) {
            qCWarning(lcDataBase).noquote() << "A highlight's change without its id: "
                                            << QString::fromUtf8(compactJson(record));
            continue;
        }
        if (record.contains(QStringLiteral("deleted_at"))) {
            const auto row = known.find(id);
            if (row != known.end()) {
                remove(row->localId);
                known.erase(row);
                changed = true;
            }
            continue;
        }
        seen.insert(id);
        HighlightEntry server = highlightEntryFromServer(record, localBookId);

        const auto row = known.find(id);
        if (row != known.end()) {
            if (row->syncStatus == Utils::LocallyRemoved || row->timestamp >= server.timestamp)
                continue; // the local row wins a tie
            keepLocalEdits(server, *row, record);
            server.localId = row->localId;
            update(server);
            *row = server;
            changed = true;
            continue;
        }
        const auto removed = std::find_if(removedHere.begin(), removedHere.end(),
                                          [&server](const HighlightEntry &e) { return e.sameHighlight(server); });
        if (removed != removedHere.end()) {
            // The upload of a highlight then removed here did reach the service.
            removeHighlightImage(removed->metadata, record);
            server.localId = removed->localId;
            server.syncStatus = Utils::LocallyRemoved;
            update(server);
            known.insert(id, server);
            removedHere.erase(removed);
            continue;
        }
        const auto made = std::find_if(madeHere.begin(), madeHere.end(),
                                       [&server](const HighlightEntry &e) { return e.sameHighlight(server); });
        if (made != madeHere.end()) {
            qCDebug(lcDataBase).noquote() << "Found the library's highlight of one made here:" << made->localId;
            removeHighlightImage(made->metadata, record);
            keepLocalEdits(server, *made, record);
            server.localId = made->localId;
            update(server);
            known.insert(id, server);
            madeHere.erase(made);
            changed = true;
            continue;
        }
        if (!bookOnComputer)
            continue;
        insertRow.bindValue(QStringLiteral(":remoteId"), server.remoteId);
        insertRow.bindValue(QStringLiteral(":syncStatus"), server.syncStatus);
        insertRow.bindValue(QStringLiteral(":timestamp"), server.timestamp);
        insertRow.bindValue(QStringLiteral(":addedAt"), server.addedAt);
        insertRow.bindValue(QStringLiteral(":localBookId"), localBookId);
        insertRow.bindValue(QStringLiteral(":metadata"), compactJson(record));
        if (insertRow.exec() && insertRow.next()) {
            server.localId = insertRow.value(0).toInt();
            known.insert(id, server);
            changed = true;
        } else {
            qCWarning(lcDataBase).noquote() << "error: in inserting highlights: " << insertRow.lastError().text() << id;
        }
        insertRow.finish();
    }

    // Removed here before the service acknowledged them, and not on its list:
    // gone for good.
    for (const HighlightEntry &entry : std::as_const(removedHere)) {
        removeHighlightImage(entry.metadata, {});
        remove(entry.localId);
    }
    if (fullListTime != -1) {
        for (auto it = known.begin(); it != known.end();) {
            if (!seen.contains(it.key()) && it->timestamp < fullListTime) {
                remove(it->localId);
                it = known.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
    }
    QHash<int, QJsonObject> uploads;
    for (const HighlightEntry &entry : std::as_const(madeHere))
        uploads.insert(entry.localId, entry.metadata);
    QMap<int, int> removals;
    for (const HighlightEntry &entry : std::as_const(known)) {
        if (entry.syncStatus == Utils::LocallyRemoved) {
            removals.insert(entry.localId, entry.remoteId);
            continue;
        }
        const QJsonObject changes = pendingFields(entry.metadata);
        if (!changes.isEmpty())
            emit highlightReadyForUpdate(localBookId, entry.localId, entry.remoteId, datedChangedFields(changes));
    }

    if (!bookOnComputer)
        forgetSyncedOffComputer(localBookId);
    else if (changed)
        emit highlightsReady(localBookId, bookHighlights(localBookId));
    if (!uploads.isEmpty() || !removals.isEmpty())
        emitHighlightsForSync(localBookId, uploads, removals);
}

void DataBase::forgetSyncedOffComputer(int localBookId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId AND NOT %3 AND %2 IN "
                                 "(SELECT %4 FROM %5 WHERE IFNULL(%6, '') = '');")
                      .arg(Highlights, LocalBookId, PendingCondition, LocalId, Books, Path));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    bindPending(query);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in forgetting the highlights of a book off this computer: "
                                        << query.lastError().text();
}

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
        it->insert(QStringLiteral("book_id"), bookRemoteId);
        it->remove(LocalChangesKey);
    }
    emit highlightsForSyncFound(localBookId, highlights, idsToRemoveRemotely);
}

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
    if (pendingOnly)
        bindPending(query);
    QJsonArray books;
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the books whose highlights to sync: "
                                        << query.lastError().text();
        emit highlightsToSyncReady(userId, requestId, books);
        return;
    }
    while (query.next()) {
        const int remoteId = query.value(0).toInt();
        if (!remoteIds.isEmpty() && !remoteIds.contains(remoteId))
            continue;
        books.append(QJsonObject{{QStringLiteral("book_id"), remoteId},
                                 {QStringLiteral("since"), query.value(1).isNull() ? QString() : query.value(1).toString()}});
    }
    emit highlightsToSyncReady(userId, requestId, books);
}

// ---- the service's highlights ----

void DataBase::storeHighlightChanges(int userId, const QList<int> &remoteIds, const QString &since,
                                     const QJsonArray &changes, const QString &nextSince)
{
    if (!checkInitialised())
        return;
    const QDateTime nextSinceTime = QDateTime::fromString(nextSince, Qt::ISODateWithMs);
    if (!nextSinceTime.isValid()) {
        qCWarning(lcDataBase).noquote() << "Highlights synced up to a time that isn't one:" << nextSince;
        return;
    }
    QHash<int, QJsonArray> byBook;
    for (const QJsonValue &change : changes)
        byBook[change.toObject().value(QStringLiteral("book_id")).toInt()].append(change);

    // One transaction over all the books: what the merges wrote is kept.
    inTransaction([&] {
        QSqlQuery book(m_db);
        book.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :userId AND %6 = :remoteId;")
                         .arg(LocalId, HighlightsSince, Path, Books, UserId, RemoteId));
        QSqlQuery keepSince(m_db);
        keepSince.prepare(QStringLiteral("UPDATE %1 SET %2 = :since WHERE %3 = :localId;").arg(Books, HighlightsSince, LocalId));
        // A complete listing removes what it no longer holds; changes since a
        // mark remove nothing by absence.
        const qint64 fullListTime = since.isEmpty() ? nextSinceTime.toMSecsSinceEpoch() : -1;
        for (const int remoteId : remoteIds) {
            book.bindValue(QStringLiteral(":userId"), userId);
            book.bindValue(QStringLiteral(":remoteId"), remoteId);
            if (!book.exec() || !book.next())
                continue;
            const int localBookId = book.value(0).toInt();
            const QString bookSince = book.value(1).toString();
            const QString path = book.value(2).toString();
            book.finish();
            const QJsonArray group = byBook.value(remoteId);
            if (path.isEmpty()) {
                mergeHighlights(localBookId, group, fullListTime, false);
            } else if (since.isEmpty() || !bookSince.isEmpty()) {
                mergeHighlights(localBookId, group, fullListTime, true);
                keepSince.bindValue(QStringLiteral(":since"), nextSince);
                keepSince.bindValue(QStringLiteral(":localId"), localBookId);
                if (!keepSince.exec())
                    qCWarning(lcDataBase).noquote() << "error: in keeping when highlights were synced: "
                                                    << keepSince.lastError().text();
            }
            // A downloaded book that never had a complete listing waits for one.
        }
    }, false);
}

void DataBase::storeHighlightsFromSearch(int userId, const QJsonArray &highlights, const QVariantMap &query, int page,
                                         int perPage, int total, qlonglong requestId)
{
    if (!checkInitialised())
        return;
    QList<int> highlightIds;
    QList<int> bookIds;
    for (const QJsonValue &value : highlights) {
        const QJsonObject highlight = value.toObject();
        highlightIds << highlight.value(QStringLiteral("id")).toInt();
        bookIds << highlight.value(QStringLiteral("book")).toObject().value(QStringLiteral("id")).toInt();
    }

    QHash<int, HighlightEntry> stored;
    QHash<int, QPair<int, QString>> books;
    if (!highlightIds.isEmpty()) {
        QSqlQuery rows(m_db);
        rows.prepare(QStringLiteral("SELECT h.* FROM %1 h JOIN %2 b ON b.%3 = h.%4 WHERE b.%5 = :userId AND h.%6 IN (%7);")
                         .arg(Highlights, Books, LocalId, LocalBookId, UserId, RemoteId, idList(highlightIds)));
        rows.bindValue(QStringLiteral(":userId"), userId);
        if (!rows.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving the highlights found kept here:" << rows.lastError().text();
        } else {
            while (rows.next()) {
                const HighlightEntry entry = toHighlightEntry(rows);
                stored.insert(entry.remoteId, entry);
            }
        }
        QSqlQuery bookRows(m_db);
        bookRows.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :userId AND %2 IN (%6);")
                             .arg(LocalId, RemoteId, Path, Books, UserId, idList(bookIds)));
        bookRows.bindValue(QStringLiteral(":userId"), userId);
        if (!bookRows.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving the books of the highlights found:"
                                            << bookRows.lastError().text();
        } else {
            while (bookRows.next())
                books.insert(bookRows.value(1).toInt(), {bookRows.value(0).toInt(), bookRows.value(2).toString()});
        }
    }

    QJsonArray answer;
    if (page <= 1) {
        QList<QJsonObject> madeHere;
        for (const QJsonObject &record : localHighlights(userId)) {
            if (!record.contains(QStringLiteral("id")))
                madeHere << record;
        }
        for (const QJsonObject &record : matchingHighlights(madeHere, query))
            answer.append(record);
    }
    for (const QJsonValue &value : highlights) {
        QJsonObject highlight = value.toObject();
        const auto row = stored.constFind(highlight.value(QStringLiteral("id")).toInt());
        if (row != stored.constEnd()) {
            if (row->syncStatus == Utils::LocallyRemoved)
                continue;
            highlight = withLocalChanges(highlight, pendingFields(row->metadata));
            highlight.remove(LocalChangesKey);
            highlight.insert(QStringLiteral("local_id"), row->localId);
            highlight.insert(QStringLiteral("local_book_id"), row->localBookId);
        }
        QJsonObject book = highlight.value(QStringLiteral("book")).toObject();
        const auto kept = books.constFind(book.value(QStringLiteral("id")).toInt());
        if (kept != books.constEnd()) {
            book.insert(QStringLiteral("local_id"), kept->first);
            book.insert(QStringLiteral("path"), kept->second);
            highlight.insert(QStringLiteral("book"), book);
        }
        answer.append(highlight);
    }
    emit highlightsPageReady(answer, page, perPage, total, requestId);
}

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
        if (!fields.contains(name) && record.contains(name))
            previous.insert(name, record.value(name));
        fields.insert(name, it.value());
        editedAt.insert(name, now);
        olderFields.remove(name);
        record.insert(name, it.value());
    }
    const QJsonObject localChanges{{FieldsKey, fields}, {PreviousKey, previous}, {EditedAtKey, editedAt}};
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
    if (id.isDouble() && id.toInt() > 0) {
        if (!olderFields.isEmpty()) {
            QJsonObject older = localChanges;
            older.insert(FieldsKey, olderFields);
            emit highlightReadyForUpdate(localBookId, localHighlightId, id.toInt(), datedChangedFields(older));
        }
        emit highlightReadyForUpdate(localBookId, localHighlightId, id.toInt(), highlightDelta);
    }
}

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
        removeHighlightImage(stored, highlight);
        if (storedStatus == Utils::LocallyRemoved && remoteId > 0) {
            // Removed here while its change was on the way: remove it there.
            QSqlQuery keep(m_db);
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
            if (fields.contains(it.key()) && fields.value(it.key()) == it.value())
                fields.remove(it.key());
        }
        remaining.insert(FieldsKey, fields);
        record = withLocalChanges(highlight, remaining);
        status = fields.isEmpty() ? syncStatus : int(Utils::UpdatePending);
        created = storedRemoteId <= 0 && remoteId > 0;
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
    update.finish();
    emit highlightUpdated(entry.localBookId, entry);
    forgetSyncedOffComputer(entry.localBookId);
    if (created && !remaining.isEmpty())
        emit highlightReadyForUpdate(entry.localBookId, localHighlightId, remoteId, datedChangedFields(remaining));
}

// ---- colours ----

void DataBase::storeHighlightColors(int userId, const QJsonArray &colors)
{
    if (!checkInitialised())
        return;
    struct Used
    {
        qint64 time;
        QString color;
    };
    QList<Used> kept;
    const bool written = inTransaction([&] {
        QHash<QString, qint64> table;
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :user_id;").arg(Timestamp, Color, HighlightColors, UserId));
        query.bindValue(QStringLiteral(":user_id"), userId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving highlight colors: " << query.lastError().text();
            stepFailed();
        } else {
            while (query.next())
                table.insert(query.value(1).toString(), query.value(0).toLongLong());
        }
        query.finish();
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :user_id;").arg(HighlightColors, UserId));
        query.bindValue(QStringLiteral(":user_id"), userId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in deleting highlight colors: " << query.lastError().text();
            stepFailed();
        }
        for (const QJsonValue &value : colors) {
            if (!value.isObject()) {
                qCWarning(lcDataBase).noquote() << "Expected json object, got: " << value;
                continue;
            }
            const QJsonObject color = value.toObject();
            const QString text = color.value(QStringLiteral("color")).toString();
            const qint64 time = msOf(color.value(QStringLiteral("used_at")));
            const auto stored = table.find(text);
            if (stored == table.end())
                table.insert(text, time);
            else if (time > *stored)
                *stored = time;
        }
        const QStringList defaults = Utils::defaultHighlightColorsList();
        if (table.size() < Utils::highlightsColorsCount()) {
            for (int i = 0; i < defaults.size(); ++i) {
                if (!table.contains(defaults.at(i)))
                    table.insert(defaults.at(i), i);
            }
        }
        for (auto it = table.begin(); it != table.end(); ++it)
            kept.append({it.value(), it.key()});
        std::stable_sort(kept.begin(), kept.end(), [](const Used &a, const Used &b) { return a.time > b.time; });
        if (kept.size() > Utils::highlightsColorsCount())
            kept.resize(Utils::highlightsColorsCount());
        query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:user_id, :timestamp, :color_hex);")
                          .arg(HighlightColors, UserId, Timestamp, Color));
        for (const Used &used : std::as_const(kept)) {
            query.bindValue(QStringLiteral(":user_id"), userId);
            query.bindValue(QStringLiteral(":timestamp"), used.time);
            query.bindValue(QStringLiteral(":color_hex"), used.color);
            if (!query.exec()) {
                qCWarning(lcDataBase).noquote() << "error: in inserting highlight colors: " << query.lastError().text();
                stepFailed();
            }
        }
    });
    if (!written) {
        // Nothing was changed: answer with the colours that are still stored.
        kept.clear();
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :user_id ORDER BY %1 DESC;")
                          .arg(Timestamp, Color, HighlightColors, UserId));
        query.bindValue(QStringLiteral(":user_id"), userId);
        if (query.exec()) {
            while (query.next())
                kept.append({query.value(0).toLongLong(), query.value(1).toString()});
        }
    }
    QJsonArray answer;
    for (const Used &used : std::as_const(kept))
        answer.append(QJsonObject{{QStringLiteral("color"), used.color}, {QStringLiteral("timestamp"), used.time}});
    emit highlightColorsReady(userId, answer);
}
