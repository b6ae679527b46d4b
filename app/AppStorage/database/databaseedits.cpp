/*
 * Works on the edits that a stored book carries inside its own metadata JSON, and on shelves made
 * here, which have negative ids. An edit is merged into the metadata under `local_changes`,
 * stored, and then announced by signals, either as a change to send or as a pending upload when
 * the book has no remote id. Once the service has given a shelf an id, the local id is swapped for
 * it in each place a book mentions it; an edit that is to be undone is taken back member by
 * member. The writing methods share one order: read the row, change the JSON in memory, store it,
 * and emit afterwards.
 */
#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"
#include "localchanges.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <map>

using namespace DbNames;
using namespace BookRows;

namespace {

// `local_changes` holds an object with `fields` (the edited values, which are sent), `previous`
// (the values that a take-back restores) and `edited_at`. The key is also spelled out in the SQL
// text of requestBookChangesForSync(), so both must change together.
const QString LocalChangesKey = QStringLiteral("local_changes");
const QString Fields = QStringLiteral("fields");
const QString Previous = QStringLiteral("previous");
const QString Bookshelves = QStringLiteral("bookshelves");

// Only books that name a negative id somewhere (a shelf made here) are read;
// the stored JSON is compact, so the pattern has no blanks.
const QString NegativeIdPattern = QStringLiteral("%\"id\":-%");

// One array of shelf entries with the entries of `oldId` replaced by the
// service's shelf, or dropped when there is no service shelf or the array
// already holds it. Answers whether anything changed.
bool replaceShelfEntries(QJsonArray &shelves, int oldId, int newId, const QString &name)
{
    // With old id -3 and new id 7, [-3, 5] becomes [7, 5], but [-3, 7] becomes [7], so the shelf
    // is not listed twice. A shelf without an id reads as 0 and therefore drops the entry.
    bool drop = newId <= 0;
    for (const QJsonValue &entry : std::as_const(shelves))
        drop = drop || entry.toObject().value(QStringLiteral("id")).toInt() == newId;
    bool changed = false;
    // Runs from the back, because removeAt() shifts the later entries and a forward loop would
    // skip one.
    for (qsizetype i = shelves.size() - 1; i >= 0; --i) {
        if (shelves.at(i).toObject().value(QStringLiteral("id")).toInt() != oldId)
            continue;
        changed = true;
        if (drop)
            shelves.removeAt(i);
        else
            shelves.replace(i, QJsonObject{{QStringLiteral("id"), newId}, {QStringLiteral("name"), name}});
    }
    return changed;
}

} // namespace

// Builds the list from the books themselves: a shelf is found through the entries that name it. A
// failed query gives an empty array, the same as having no such shelves.
QJsonArray DataBase::localShelves(int userId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :userId AND %2 LIKE :pattern;")
                      .arg(Path, Metadata, Books, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":pattern"), NegativeIdPattern);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not find the shelves of this computer:" << query.lastError().text();
        return {};
    }
    // Keyed by shelf id, so a shelf named by several books becomes one entry, and the result is
    // ordered by ascending id: -5 comes before -2.
    std::map<int, QJsonObject> entries;
    while (query.next()) {
        // A book without a path still makes its shelf appear but adds nothing to the counts. Two
        // books on shelf -2, one an article with a path and one without a path, give count 1 and
        // articleCount 1.
        const bool here = !query.value(0).toString().isEmpty();
        const QJsonObject book = objectOf(query.value(1));
        const bool article = book.value(QStringLiteral("type")).toString() == QLatin1String("article");
        for (const QJsonValue &value : book.value(Bookshelves).toArray()) {
            const QJsonObject shelf = value.toObject();
            const int id = shelf.value(QStringLiteral("id")).toInt();
            // The LIKE pattern matches a negative id anywhere in the metadata, and a matching book
            // can be on the service's shelves too, so each entry is checked again here.
            if (id >= 0)
                continue;
            // The first meeting creates an empty object, whose missing counts read as 0. The name
            // is overwritten by each further book, so the last row read decides it.
            QJsonObject &entry = entries[id];
            entry.insert(QStringLiteral("id"), id);
            entry.insert(QStringLiteral("name"), shelf.value(QStringLiteral("name")));
            entry.insert(QStringLiteral("count"), entry.value(QStringLiteral("count")).toInt() + (here ? 1 : 0));
            entry.insert(QStringLiteral("articleCount"),
                         entry.value(QStringLiteral("articleCount")).toInt() + (here && article ? 1 : 0));
        }
    }
    // Shelves with a row of their own are listed from there.
    for (const QJsonValue &value : offlineShelves(userId))
        entries.erase(value.toObject().value(QStringLiteral("id")).toInt());
    QJsonArray result;
    for (const auto &[id, entry] : entries)
        result.append(entry);
    return result;
}

void DataBase::requestLocalShelves(int userId)
{
    if (!checkInitialised())
        return;
    emit localShelvesReady(userId, localShelves(userId));
}

// Puts the service's `shelf` in the place of `localShelfId` in the user's books, including their
// unsent edits. All rows are written in one transaction, and signals about single books wait until
// it is committed.
void DataBase::replaceShelf(int userId, int localShelfId, const QJsonObject &shelf)
{
    if (!checkInitialised())
        return;
    const int newId = shelf.value(QStringLiteral("id")).toInt();
    const QString name = shelf.value(QStringLiteral("name")).toString();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :userId AND %4 LIKE :pattern;")
                      .arg(LocalId, RemoteId, Path, Metadata, Books, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":pattern"), NegativeIdPattern);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not find the books of a shelf:" << query.lastError().text();
        return;
    }
    struct Row
    {
        int localId;
        QVariant remoteId;
        QString path;
        QJsonObject book;
    };
    QList<Row> rows;
    while (query.next())
        rows.append({query.value(0).toInt(), query.value(1), query.value(2).toString(), objectOf(query.value(3))});
    // The rows were copied out first, so the reading statement is finished before the same table
    // is updated.
    query.finish();

    bool pendingUploadChanged = false;
    QList<Row> changedRows;
    RowsTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        qCWarning(lcDataBase).noquote() << "Could not store a book's metadata:" << transaction.lastError();
        return;
    }
    for (Row &row : rows) {
        QJsonObject &book = row.book;
        bool changed = false;
        if (book.value(Bookshelves).isArray()) {
            QJsonArray shelves = book.value(Bookshelves).toArray();
            if (replaceShelfEntries(shelves, localShelfId, newId, name)) {
                changed = true;
                book.insert(Bookshelves, shelves);
            }
        }
        if (book.contains(LocalChangesKey)) {
            // The change that is sent must name the service's shelf, and a
            // take-back must not bring the local id back.
            QJsonObject changes = book.value(LocalChangesKey).toObject();
            // An edit that did not touch the shelves has no such array in either part and is left
            // as it is, so no shelf change is invented for it.
            for (const QString &part : {Fields, Previous}) {
                QJsonObject members = changes.value(part).toObject();
                if (!members.value(Bookshelves).isArray())
                    continue;
                QJsonArray shelves = members.value(Bookshelves).toArray();
                if (replaceShelfEntries(shelves, localShelfId, newId, name)) {
                    changed = true;
                    members.insert(Bookshelves, shelves);
                    changes.insert(part, members);
                }
            }
            book.insert(LocalChangesKey, changes);
        }
        // `book` refers into `row`, so the copy kept for the signals already has the new shelves.
        // A row that could not be stored is left out of them.
        if (!changed || !storeMetadata(row.localId, book))
            continue;
        changedRows.append(row);
    }
    if (!transaction.commit()) {
        qCWarning(lcDataBase).noquote() << "Could not store a book's metadata:" << transaction.lastError();
        // Nothing was kept, so no book may be announced as changed. The shelf list below is still
        // sent, read afresh from what is stored.
        changedRows.clear();
    }
    // Announced once they are kept.
    for (const Row &row : std::as_const(changedRows)) {
        const QJsonObject out = withColumns(row.book, row.localId, row.remoteId, row.path);
        emit bookUpated(out);
        const QJsonObject fields = row.book.value(LocalChangesKey).toObject().value(Fields).toObject();
        // A book the service knows sends its pending fields. One without a remote id is uploaded
        // as a whole, so it just sets the flag, and the list of uploads goes out once after the
        // loop.
        if (!row.remoteId.isNull() && !fields.isEmpty())
            emit bookChangesForSyncFound(userId, out, fields);
        pendingUploadChanged = pendingUploadChanged || row.remoteId.isNull();
    }
    if (pendingUploadChanged)
        emit pendingUploadsReady(userId, pendingUploads(userId));
    emit localShelvesReady(userId, localShelves(userId));
}

void DataBase::editBook(int localBookId, const QJsonObject &changes)
{
    if (!checkInitialised())
        return;
    // The id answered here replaces the caller's for the lookup, the store and the signals below.
    localBookId = bookInPlaceOf(localBookId, "edit");
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :localId;")
                      .arg(UserId, Path, Metadata, RemoteId, Books, LocalId));
    query.bindValue(QStringLiteral(":localId"), localBookId);
    if (!query.exec() || !query.next()) {
        qCWarning(lcDataBase).noquote() << "No book to edit" << localBookId << query.lastError().text();
        return;
    }
    const int userId = query.value(0).toInt();
    const QString path = query.value(1).toString();
    QJsonObject book = objectOf(query.value(2));
    const QVariant remoteId = query.value(3);
    query.finish();

    // Read before the edit is applied, since `book` is changed in place and the old path could not
    // be found afterwards.
    const QString oldCover = appOwnedCoverPath(book);
    QJsonObject edit = changes;
    const bool shelvesEdited = edit.contains(Bookshelves);
    const bool seriesEdited = edit.contains(QStringLiteral("series"));
    if (shelvesEdited)
        edit.insert(Bookshelves, withShelfIds(userId, edit.value(Bookshelves).toArray()));
    if (seriesEdited)
        edit.insert(QStringLiteral("series"), withStoredSeries(userId, edit.value(QStringLiteral("series")).toArray()));
    LocalChanges::applyLocalChanges(book, edit);
    // Stored before any file is removed: if this fails, the stored metadata still names the old
    // cover, and that file must remain.
    if (!storeMetadata(localBookId, book))
        return;

    if (!oldCover.isEmpty() && oldCover != appOwnedCoverPath(book) && !coverFileIsPending(book, oldCover)) {
        removeCoverFile(userId, localBookId, path, oldCover);
        // Cached pictures are keyed by address, so the path is turned into its file URL to find
        // the row.
        removeCachedCover(fileUrl(oldCover));
    }
    // Added after storing, so that the three column values do not end up inside the stored
    // metadata.
    book = withColumns(book, localBookId, remoteId, path);
    emit bookUpated(book);
    if (remoteId.isNull())
        emit pendingUploadsReady(userId, pendingUploads(userId));
    else
        emit bookChangesForSyncFound(userId, book, book.value(LocalChangesKey).toObject().value(Fields).toObject());
    if (shelvesEdited)
        emit localShelvesReady(userId, localShelves(userId));
    if (seriesEdited)
        emit seriesReady(userId, seriesList(userId));
}

// Takes back the members in `sent`. With title "A" edited to "B", sending back "B" restores "A";
// if the title has since become "C", the values differ and "C" stays pending with its previous
// value.
void DataBase::dropBookChanges(int localBookId, const QJsonObject &sent)
{
    if (!checkInitialised())
        return;
    localBookId = bookInPlaceOf(localBookId, "sent edit");
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :localId;")
                      .arg(RemoteId, Path, Metadata, UserId, Books, LocalId));
    query.bindValue(QStringLiteral(":localId"), localBookId);
    if (!query.exec() || !query.next()) {
        qCWarning(lcDataBase).noquote() << "No book to take changes back from" << localBookId
                                        << query.lastError().text();
        return;
    }
    const QVariant remoteId = query.value(0);
    const QString path = query.value(1).toString();
    QJsonObject book = objectOf(query.value(2));
    const int userId = query.value(3).toInt();
    query.finish();

    const QString oldCover = appOwnedCoverPath(book);
    QJsonObject changes = book.value(LocalChangesKey).toObject();
    QJsonObject fields = changes.value(Fields).toObject();
    QJsonObject previous = changes.value(Previous).toObject();
    for (auto it = sent.begin(); it != sent.end(); ++it) {
        // A member edited again after it was sent stays pending.
        if (!fields.contains(it.key()) || fields.value(it.key()) != it.value())
            continue;
        LocalChanges::setOrRemove(book, it.key(), previous.value(it.key()));
        fields.remove(it.key());
        previous.remove(it.key());
    }
    // Without the key, requestBookChangesForSync() no longer selects the book. Otherwise the
    // object is rebuilt, and `edited_at` has to be carried over by hand.
    if (fields.isEmpty()) {
        book.remove(LocalChangesKey);
    } else {
        book.insert(LocalChangesKey,
                    QJsonObject{{Fields, fields}, {Previous, previous}, {QStringLiteral("edited_at"),
                                                                         changes.value(QStringLiteral("edited_at"))}});
    }
    if (!storeMetadata(localBookId, book))
        return;
    // Taking back a cover edit can leave the edited cover's file unused, so it goes the same way
    // as in editBook(), again after the store.
    if (!oldCover.isEmpty() && oldCover != appOwnedCoverPath(book) && !coverFileIsPending(book, oldCover)) {
        removeCoverFile(userId, localBookId, path, oldCover);
        removeCachedCover(fileUrl(oldCover));
    }
    emit bookUpated(withColumns(book, localBookId, remoteId, path));
}

void DataBase::requestBookChangesForSync(int userId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    // INSTR is a cheap text filter that spares parsing books without edits; the parsed `fields`
    // decide below. Books without a remote id are excluded, as they go out through
    // pendingUploads().
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :userId AND %2 IS NOT NULL "
                                 "AND INSTR(%4, '\"local_changes\"') > 0;")
                      .arg(LocalId, RemoteId, Path, Metadata, Books, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not find the books' changes:" << query.lastError().text();
        return;
    }
    while (query.next()) {
        const QJsonObject book = objectOf(query.value(3));
        const QJsonObject fields = book.value(LocalChangesKey).toObject().value(Fields).toObject();
        if (fields.isEmpty())
            continue;
        emit bookChangesForSyncFound(
            userId, withColumns(book, query.value(0).toInt(), query.value(1), query.value(2).toString()), fields);
    }
}
