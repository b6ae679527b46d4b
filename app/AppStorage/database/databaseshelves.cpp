/*
 * Keeps each user's shelves as rows that can be edited offline, and reconciles them with what the
 * service reports. An edit marks its row as pending or removed; requestShelvesForSync() hands such
 * rows out, and storeSavedShelf(), forgetShelf() or dropShelfChange() settles them one by one,
 * while storeLibraryShelves() merges a whole list from the service. Until the service has numbered
 * a shelf, its id is its local id negated, and once a plain shelf gets its number, replaceShelf()
 * is announced to swap the id in the books. Writes run inside inTransaction(), where stepFailed()
 * reports a step that went wrong, and the current list is emitted afterwards whether or not they
 * succeeded.
 */
#include "databasebackend.h"

#include "databasenames.h"
#include "databaserows_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRandomGenerator64>
#include <QtCore/QSet>
#include <QtCore/QUuid>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>

using namespace DbNames;
using namespace BookRows;
using namespace SyncedRows;

namespace {

const QString NameKey = QStringLiteral("name");
const QString SmartQuery = QStringLiteral("smart_query");
const QString GroupBy = QStringLiteral("group_by");
// Made once in addShelf() and sent along with the shelf. When the service's list carries it back,
// storeLibraryShelves() can recognise a shelf made here whose number never arrived, instead of
// inserting it a second time.
const QString CreationToken = QStringLiteral("creation_token");
const QString UpdatedAtKey = QStringLiteral("updated_at");
// The fields as the service last had them, kept inside the metadata while a local edit waits.
// dropShelfChange() goes back to them; they are removed once the row is in step again.
const QString PreviousKey = QStringLiteral("previous");
const QString IdKey = QStringLiteral("id");

using ShelfRow = SyncedRow;

// A smart shelf carries a query; books list only plain ones.
bool isSmartShelf(const ShelfRow &row)
{
    return !row.metadata.value(SmartQuery).toString().isEmpty();
}

// The three members that the user edits, as strings.
QJsonObject shelfFields(const QJsonObject &object)
{
    // A member that is missing or not a string becomes "", so two results can be compared
    // directly: a shelf without a query equals one with an empty query.
    return {{NameKey, object.value(NameKey).toString()},
            {SmartQuery, object.value(SmartQuery).toString()},
            {GroupBy, object.value(GroupBy).toString()}};
}

// Overwrites just the three editable members; the creation token, the update time and the previous
// fields in target survive. A member missing from source is blanked, not kept: a source with only
// a name clears the query and the grouping.
QJsonObject withShelfFields(QJsonObject target, const QJsonObject &source)
{
    const QJsonObject fields = shelfFields(source);
    for (auto it = fields.begin(); it != fields.end(); ++it)
        target.insert(it.key(), it.value());
    return target;
}

QList<ShelfRow> shelfRows(QSqlDatabase &db, int userId, bool *ok = nullptr)
{
    return readRows(db, Shelves, userId, QStringLiteral("Could not read the shelves:"), ok);
}

// Gives the new row's local id; callers take 0 as a failure.
int insertShelfRow(QSqlDatabase &db, int userId, const ShelfRow &row)
{
    return insertRow(db, Shelves, userId, row, QStringLiteral("Could not keep a new shelf:"));
}

bool storeShelfRow(QSqlDatabase &db, const ShelfRow &row)
{
    return storeRow(db, Shelves, row, QStringLiteral("Could not keep a shelf:"));
}

bool removeShelfRow(QSqlDatabase &db, int localId)
{
    return removeRow(db, Shelves, localId, QStringLiteral("Could not remove a shelf:"));
}

// Stores each of the user's rows that change() changed (it answers true);
// false when a row could not be stored.
bool changeRows(QSqlDatabase &db, int userId, const std::function<bool(ShelfRow &)> &change)
{
    bool ok = true;
    for (ShelfRow row : shelfRows(db, userId, &ok)) {
        // change() works on a copy, and what it did is lost unless it answers true. A failed write
        // doesn't end the loop: the other rows are still tried, and the false result lets the
        // caller fail the whole transaction.
        if (change(row) && !storeShelfRow(db, row))
            ok = false;
    }
    return ok;
}

} // namespace

QJsonArray DataBase::shelvesList(int userId)
{
    QList<ShelfRow> rows = shelfRows(m_db, userId);
    // A removed shelf disappears from the list at once, though its row stays until the service has
    // been told.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const ShelfRow &r) { return r.syncStatus == Utils::LocallyRemoved; }),
               rows.end());
    std::sort(rows.begin(), rows.end(), [](const ShelfRow &a, const ShelfRow &b) {
        return QString::localeAwareCompare(a.metadata.value(NameKey).toString(), b.metadata.value(NameKey).toString()) < 0;
    });
    QJsonArray list;
    for (const ShelfRow &row : std::as_const(rows)) {
        QJsonObject entry = shelfFields(row.metadata);
        entry.insert(IdKey, row.publicId());
        entry.insert(QStringLiteral("local_id"), row.localId);
        entry.insert(QStringLiteral("smart"), isSmartShelf(row));
        entry.insert(QStringLiteral("pending"), row.syncStatus != Utils::Synced);
        list.append(entry);
    }
    return list;
}

// Plain shelves that the service has not numbered yet, under the ids the books use for them: local
// id 5 is listed as -5. Smart shelves are left out, since books don't list them.
QJsonArray DataBase::offlineShelves(int userId)
{
    QJsonArray shelves;
    for (const ShelfRow &row : shelfRows(m_db, userId)) {
        if (row.remoteId == 0 && !isSmartShelf(row) && row.syncStatus != Utils::LocallyRemoved)
            shelves.append(QJsonObject{{IdKey, -row.localId}, {NameKey, row.metadata.value(NameKey)}});
    }
    return shelves;
}

// Gives an id to each entry that has none or 0; entries with an id pass unchanged. A name that is
// already known takes that shelf's id, and any other gets a random negative one.
QJsonArray DataBase::withShelfIds(int userId, QJsonArray shelves)
{
    QJsonArray known = localShelves(userId);
    QSet<int> used;
    for (const QJsonValue &value : std::as_const(known))
        used.insert(value.toObject().value(IdKey).toInt());
    for (const QJsonValue &value : offlineShelves(userId)) {
        const int id = value.toObject().value(IdKey).toInt();
        // An id that localShelves() already gave is not added again, so its entry there wins over
        // the offline one.
        if (!used.contains(id)) {
            known.append(value);
            used.insert(id);
        }
    }
    for (qsizetype i = 0; i < shelves.size(); ++i) {
        const QJsonObject entry = shelves.at(i).toObject();
        if (entry.value(IdKey).toInt() != 0)
            continue;
        const QString name = entry.value(NameKey).toString().trimmed();
        int id = 0;
        // The match is exact and minds case, but the entry's name was trimmed first: " Poetry "
        // takes the id of "Poetry", while "poetry" does not.
        const auto found = std::find_if(known.begin(), known.end(), [&name](const QJsonValue &shelf) {
            return shelf.toObject().value(NameKey).toString() == name;
        });
        if (found != known.end())
            id = (*found).toObject().value(IdKey).toInt();
        if (id == 0) {
            // Kept only in the books until the service names the shelf.
            do {
                // bounded() gives 0 to 2147483645, so the id lies between -1 and -2147483646:
                // always negative, and within the range of int. The loop draws again on an id in
                // use, which may be the negated local id of an offline shelf.
                id = -1 - int(QRandomGenerator64::global()->bounded(quint64(2147483646)));
            } while (!used.isEmpty() && used.contains(id));
        }
        used.insert(id);
        shelves.replace(i, QJsonObject{{IdKey, id}, {NameKey, name}});
    }
    return shelves;
}

void DataBase::requestShelves(int userId)
{
    if (!checkInitialised())
        return;
    emit shelvesReady(userId, shelvesList(userId));
}

void DataBase::requestShelvesForSync(int userId)
{
    if (!checkInitialised())
        return;
    QJsonArray list;
    for (const ShelfRow &row : shelfRows(m_db, userId)) {
        // A shelf both made and deleted here before the service numbered it has nothing to delete
        // there, so it is not handed out; storeLibraryShelves() removes its row.
        if (row.syncStatus == Utils::Synced || (row.syncStatus == Utils::LocallyRemoved && row.remoteId == 0))
            continue;
        QJsonObject entry = shelfFields(row.metadata);
        entry.insert(QStringLiteral("local_id"), row.localId);
        entry.insert(QStringLiteral("remote_id"), row.remoteId);
        // Only rows made by addShelf() have a token; those inserted from the service's list go
        // without.
        if (row.metadata.contains(CreationToken))
            entry.insert(CreationToken, row.metadata.value(CreationToken));
        entry.insert(QStringLiteral("smart"), isSmartShelf(row));
        entry.insert(QStringLiteral("deleted"), row.syncStatus == Utils::LocallyRemoved);
        list.append(entry);
    }
    emit shelvesForSyncFound(userId, list);
}

void DataBase::addShelf(int userId, const QJsonObject &shelf)
{
    if (!checkInitialised())
        return;
    int localId = 0;
    const bool written = inTransaction([&] {
        ShelfRow row;
        row.syncStatus = Utils::UpdatePending;
        row.metadata = shelfFields(shelf);
        row.metadata.insert(CreationToken, QUuid::createUuid().toString(QUuid::WithoutBraces));
        localId = insertShelfRow(m_db, userId, row);
        if (localId == 0)
            stepFailed();
    });
    emit shelvesReady(userId, shelvesList(userId));
    // Sent only if the row was really written, and after the list, so that a receiver already has
    // the shelf the id names. Row 12 is announced as -12.
    if (written && localId != 0)
        emit shelfAdded(userId, -localId);
}

void DataBase::changeShelf(int userId, int id, const QJsonObject &shelf)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        if (!changeRows(m_db, userId, [id, &shelf](ShelfRow &row) {
                // A late edit must not bring back a shelf that waits to be deleted: setting it to
                // pending would lose the deletion.
                if (row.publicId() != id || row.syncStatus == Utils::LocallyRemoved)
                    return false;
                // Taken only on the first edit after a sync. If the service has "A" and the user
                // renames it to "B" and then "C", the previous name stays "A"; taking it again
                // would make "B", which the service never had, the name to go back to.
                if (row.syncStatus == Utils::Synced)
                    row.metadata.insert(PreviousKey, shelfFields(row.metadata));
                row.metadata = withShelfFields(row.metadata, shelf);
                row.syncStatus = Utils::UpdatePending;
                return true;
            }))
            stepFailed();
    });
    emit shelvesReady(userId, shelvesList(userId));
}

void DataBase::deleteShelf(int userId, int id)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        if (!changeRows(m_db, userId, [id](ShelfRow &row) {
                // Set on the copy of every row, but stored only for the row whose id matches, as
                // changeRows() discards the others. The row itself has to stay, since it is what
                // tells requestShelvesForSync() to ask for the deletion.
                row.syncStatus = Utils::LocallyRemoved;
                return row.publicId() == id;
            }))
            stepFailed();
    });
    emit shelvesReady(userId, shelvesList(userId));
}

// Gives up the local change of one shelf. One the service knows goes back to its previous fields
// and counts as synced, which also takes back a deletion; one it never had is removed altogether.
void DataBase::dropShelfChange(int userId, int localId)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        for (ShelfRow row : shelfRows(m_db, userId)) {
            if (row.localId != localId)
                continue;
            if (row.remoteId != 0) {
                // A shelf that was deleted without being edited first has no previous fields, and
                // its metadata is right as it stands.
                if (row.metadata.contains(PreviousKey)) {
                    row.metadata = withShelfFields(row.metadata, row.metadata.value(PreviousKey).toObject());
                    row.metadata.remove(PreviousKey);
                }
                row.syncStatus = Utils::Synced;
                if (!storeShelfRow(m_db, row))
                    stepFailed();
            } else {
                // The service never had it: it goes, and so do the books'
                // entries of a plain shelf (once the row is surely gone).
                if (!removeShelfRow(m_db, row.localId))
                    stepFailed();
                if (!isSmartShelf(row))
                    announce([this, userId, localId] { replaceShelf(userId, -localId, QJsonObject()); });
            }
        }
    });
    emit shelvesReady(userId, shelvesList(userId));
}

// Removes the row whatever its status, and leaves the shelf's entries in the books alone.
void DataBase::forgetShelf(int userId, int localId)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        if (!removeShelfRow(m_db, localId))
            stepFailed();
    });
    emit shelvesReady(userId, shelvesList(userId));
}

// Takes the service's answer for one shelf. Comparing what was sent with what the row holds now
// shows whether the user edited it again while the request was under way.
void DataBase::storeSavedShelf(int userId, int localId, const QJsonObject &shelf, const QJsonObject &sent)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        for (ShelfRow row : shelfRows(m_db, userId)) {
            if (row.localId != localId)
                continue;
            // Has to be worked out before the next line sets remoteId, after which a new shelf
            // looks like any other.
            const bool newPlainShelf = row.remoteId == 0 && !isSmartShelf(row);
            row.remoteId = shelf.value(IdKey).toInt();
            row.syncedAt = QDateTime::currentMSecsSinceEpoch();
            row.metadata.insert(UpdatedAtKey, shelf.value(UpdatedAtKey));
            // Sent "B" and the row still says "B": the service's version is taken and the row is
            // synced. If the row says "C" by now, it stays pending with the service's fields as
            // its previous ones. A row deleted meanwhile enters neither branch: it stays removed
            // but now has a remote id, so the next sync asks for its deletion.
            if (row.syncStatus == Utils::UpdatePending && shelfFields(sent) == shelfFields(row.metadata)) {
                row.metadata = withShelfFields(row.metadata, shelf);
                row.metadata.remove(PreviousKey);
                row.syncStatus = Utils::Synced;
            } else if (row.syncStatus == Utils::UpdatePending) {
                row.metadata.insert(PreviousKey, shelfFields(shelf)); // the newer change keeps waiting
            }
            if (!storeShelfRow(m_db, row))
                stepFailed();
            if (newPlainShelf) {
                const QJsonObject entry{{IdKey, row.remoteId}, {NameKey, shelf.value(NameKey).toString()}};
                announce([this, userId, localId, entry] { replaceShelf(userId, -localId, entry); });
            }
        }
    });
    emit shelvesReady(userId, shelvesList(userId));
}

// Merges the service's full list into the rows. Each element is matched by remote id, then by
// creation token, and inserted if neither fits; rows the list no longer has are removed
// afterwards. askedAt is in milliseconds since the epoch, like syncedAt.
void DataBase::storeLibraryShelves(int userId, const QJsonArray &shelves, qlonglong askedAt)
{
    if (!checkInitialised())
        return;
    inTransaction([&] {
        bool ok = true;
        QList<ShelfRow> rows = shelfRows(m_db, userId, &ok);
        // Going on with no rows after a failed read would insert every shelf of the service as a
        // new one.
        if (!ok) {
            stepFailed();
            return;
        }
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        QSet<int> seen;
        QList<QPair<int, QJsonObject>> linked;
        for (const QJsonValue &value : shelves) {
            const QJsonObject element = value.toObject();
            const int id = element.value(IdKey).toInt();
            // Elements without a usable id are skipped, and of two with the same id only the first
            // counts.
            if (id < 1 || seen.contains(id))
                continue;
            seen.insert(id);
            const QJsonObject fields = shelfFields(element);
            const QString token = element.value(CreationToken).toString();
            auto row = std::find_if(rows.begin(), rows.end(), [id](const ShelfRow &r) { return r.remoteId == id; });
            if (row == rows.end() && !token.isEmpty()) {
                row = std::find_if(rows.begin(), rows.end(), [&token](const ShelfRow &r) {
                    return r.remoteId == 0 && r.metadata.value(CreationToken).toString() == token;
                });
            }
            if (row == rows.end()) {
                ShelfRow fresh;
                fresh.remoteId = id;
                fresh.metadata = withShelfFields(QJsonObject{{UpdatedAtKey, element.value(UpdatedAtKey)}}, fields);
                fresh.syncStatus = Utils::Synced;
                fresh.syncedAt = now;
                fresh.localId = insertShelfRow(m_db, userId, fresh);
                if (fresh.localId == 0)
                    stepFailed();
                else
                    rows << fresh;
                continue;
            }
            // Noted before remoteId is overwritten below. The books still list this shelf under
            // its negated local id and need the new one; a shelf already deleted here needs no
            // such swap.
            if (row->remoteId == 0 && !isSmartShelf(*row) && row->syncStatus != Utils::LocallyRemoved)
                linked.append({row->localId, QJsonObject{{IdKey, id}, {NameKey, element.value(NameKey).toString()}}});
            row->remoteId = id;
            row->syncedAt = now;
            row->metadata.insert(UpdatedAtKey, element.value(UpdatedAtKey));
            if (row->syncStatus == Utils::Synced) {
                row->metadata = withShelfFields(row->metadata, fields);
                row->metadata.remove(PreviousKey);
            } else if (row->syncStatus == Utils::UpdatePending && shelfFields(row->metadata) == fields) {
                row->metadata = withShelfFields(row->metadata, fields);
                row->metadata.remove(PreviousKey);
                row->syncStatus = Utils::Synced;
            } else if (row->syncStatus == Utils::UpdatePending) {
                row->metadata.insert(PreviousKey, fields);
            }
            if (!storeShelfRow(m_db, *row))
                stepFailed();
        }
        // Gone from the service: only rows matched more than a minute before
        // the list was asked for, and never one whose change waits.
        for (const ShelfRow &row : std::as_const(rows)) {
            // With askedAt at 1000000, a row matched at 930000 goes, while one matched at 950000
            // stays, since a shelf saved shortly before the request may not be in the list yet. A
            // row waiting for its deletion goes as well: the service no longer has it.
            const bool missing = row.remoteId > 0 && !seen.contains(row.remoteId)
                && row.syncStatus != Utils::UpdatePending && row.syncedAt < askedAt - 60000;
            // Made and deleted here without ever getting a number. Matching by token came first,
            // so a shelf that did reach the service has its remote id by now and is kept until its
            // deletion is sent.
            const bool neverSent = row.remoteId == 0 && row.syncStatus == Utils::LocallyRemoved;
            if ((missing || neverSent) && !removeShelfRow(m_db, row.localId))
                stepFailed();
        }
        for (const auto &[localId, entry] : std::as_const(linked)) {
            // Copied into plain variables because the announced call needs its own values: the
            // rows and this list are gone when the method ends, and C++17 lambdas can't capture
            // structured bindings.
            const int oldId = -localId;
            const QJsonObject shelf = entry;
            announce([this, userId, oldId, shelf] { replaceShelf(userId, oldId, shelf); });
        }
    });
    emit shelvesReady(userId, shelvesList(userId));
}
