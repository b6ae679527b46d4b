// The service's highlights merged with the rows kept here: a book's changes
// or complete listing over its rows (the local edits made since kept, the
// highlights made or removed here found in it), the changes of several books
// stored at once, and a page of the service's search shown with what this
// computer keeps of it.
// Takes: the records (databasehighlightrecords.cpp), the rows
// (databasehighlights.cpp), the sync (databasehighlightsync.cpp),
// HighlightRows (databasehighlights_p.h). Gives: mergeHighlights(),
// storeHighlightChanges(), storeHighlightsFromSearch().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasehighlights_p.h"
#include "databasenames.h"
#include "localchanges.h"
#include "models/localannotationsearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>

using namespace DbNames;
using namespace BookRows;
using namespace HighlightRows;
using LocalChanges::datedChangedFields;
using LocalChanges::pendingFields;

// ---- merge ----

void DataBase::mergeHighlights(int localBookId, const QJsonArray &highlights, qint64 fullListTime, bool bookOnComputer)
{
    // Each row of the book lands in exactly one of these three groups. Rows with a service id are
    // matched by it; the others can only be matched by comparing the highlights themselves.
    QHash<int, HighlightEntry> known;      // by the service's id
    QMap<int, HighlightEntry> removedHere; // by local id, never acknowledged
    QMap<int, HighlightEntry> madeHere;    // by local id, never acknowledged
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :localBookId;").arg(Highlights, LocalBookId));
        query.bindValue(QStringLiteral(":localBookId"), localBookId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving highlights: " << query.lastError().text();
            // Without the stored rows each record would look new, so the merge stops before
            // writing or sending anything.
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

    // The three statements are prepared once and run again for each record with new values bound.
    QSqlQuery deleteRow(m_db);
    deleteRow.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localId;").arg(Highlights, LocalId));
    QSqlQuery updateRow(m_db);
    updateRow.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = :syncStatus, %4 = :timestamp, %5 = :addedAt, "
                                     "%6 = :metadata WHERE %7 = :localId;")
                          .arg(Highlights, RemoteId, SyncStatus, Timestamp, AddedAt, Metadata, LocalId));
    QSqlQuery insertRow(m_db);
    // RETURNING hands back the new row's local id, which is read with next() after the insert.
    insertRow.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:remoteId, :syncStatus, "
                                     ":timestamp, :addedAt, :localBookId, :metadata) RETURNING %8;")
                          .arg(Highlights, RemoteId, SyncStatus, Timestamp, AddedAt, LocalBookId, Metadata, LocalId));

    const auto remove = [&deleteRow](int localId) {
        deleteRow.bindValue(QStringLiteral(":localId"), localId);
        if (!deleteRow.exec())
            qCWarning(lcDataBase).noquote() << "error: in deleting a highlight: " << deleteRow.lastError().text();
    };
    // Finds the row by the entry's localId, so callers copy the stored row's local id into the
    // service's entry first. The book's id is not written: a row stays with its book.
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
        // When no edit is left after the comparison with the record, the entry stays as the
        // service sent it and is not marked as pending.
        const QJsonObject changes = freshLocalChanges(pendingFields(local.metadata), record);
        if (!changes.value(FieldsKey).toObject().isEmpty()) {
            server.metadata = withLocalChanges(record, changes);
            server.syncStatus = Utils::UpdatePending;
        }
    };

    // The service's ids present in this batch and not deleted. Used further down to find which
    // rows a complete listing no longer holds.
    QSet<int> seen;
    bool changed = false;
    for (const QJsonValue &value : highlights) {
        const QJsonObject record = value.toObject();
        // A missing or non-numeric id becomes -1 and is skipped together with 0, since only ids
        // above 0 mark a row as known to the service.
        const int id = record.value(QStringLiteral("id")).toInt(-1);
        if (id <= 0) {
            qCWarning(lcDataBase).noquote() << "A highlight's change without its id: "
                                            << QString::fromUtf8(compactJson(record));
            continue;
        }
        // A deletion by the service removes the row whatever its timestamp or pending edits. One
        // for an id not kept here changes nothing, so receiving it twice does no harm.
        if (record.contains(QStringLiteral("deleted_at"))) {
            const auto row = known.find(id);
            if (row != known.end()) {
                remove(row->localId);
                known.erase(row);
                changed = true;
            }
            continue;
        }
        // Noted before the comparison with the local row, so that a record whose local row wins
        // still counts as listed and its row is not dropped as absent.
        seen.insert(id);
        HighlightEntry server = highlightEntryFromServer(record, localBookId);

        const auto row = known.find(id);
        if (row != known.end()) {
            // A row removed here is left alone, so its removal can still be sent at the end.
            // Otherwise only a strictly newer record replaces the row: with the row at 5000, a
            // record at 5000 is skipped and one at 5001 is merged. A skipped row keeps its pending
            // edits, which are sent below.
            if (row->syncStatus == Utils::LocallyRemoved || row->timestamp >= server.timestamp)
                continue; // the local row wins a tie
            keepLocalEdits(server, *row, record);
            // The stored row is overwritten in place, and its copy in the hash too, because the
            // loops after this one read the status and pending edits from there.
            server.localId = row->localId;
            update(server);
            *row = server;
            changed = true;
            continue;
        }
        // An unknown id may belong to a highlight uploaded from here whose id was never stored.
        // Those removed here are tried before those made here, so a record matching both is taken
        // as removed.
        const auto removed = std::find_if(removedHere.begin(), removedHere.end(),
                                          [&server](const HighlightEntry &e) { return e.sameHighlight(server); });
        if (removed != removedHere.end()) {
            // The upload of a highlight then removed here did reach the service.
            removeHighlightImage(removed->metadata, record);
            // The row takes the service's id but stays marked as removed. Moving it to the known
            // ones spares it the deletion below and puts it among the removals to send, which need
            // that id.
            server.localId = removed->localId;
            server.syncStatus = Utils::LocallyRemoved;
            update(server);
            known.insert(id, server);
            removedHere.erase(removed);
            continue;
        }
        // The row made here takes over the service's id instead of a second row being inserted.
        // Once out of this map it is not uploaded again; edits still pending on it go out as an
        // update.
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
        // For a book that isn't on this computer, rows already kept are brought up to date above,
        // but no new ones are added.
        if (!bookOnComputer)
            continue;
        insertRow.bindValue(QStringLiteral(":remoteId"), server.remoteId);
        insertRow.bindValue(QStringLiteral(":syncStatus"), server.syncStatus);
        insertRow.bindValue(QStringLiteral(":timestamp"), server.timestamp);
        insertRow.bindValue(QStringLiteral(":addedAt"), server.addedAt);
        insertRow.bindValue(QStringLiteral(":localBookId"), localBookId);
        insertRow.bindValue(QStringLiteral(":metadata"), compactJson(record));
        // Only a row that was really inserted joins the known ones, with the local id the database
        // gave it.
        if (insertRow.exec() && insertRow.next()) {
            server.localId = insertRow.value(0).toInt();
            known.insert(id, server);
            changed = true;
        } else {
            qCWarning(lcDataBase).noquote() << "error: in inserting highlights: " << insertRow.lastError().text() << id;
        }
        // Resets the statement, which still holds its returned row, before the next record binds
        // to it.
        insertRow.finish();
    }

    // Removed here before the service acknowledged them, and not on its list:
    // gone for good.
    for (const HighlightEntry &entry : std::as_const(removedHere)) {
        removeHighlightImage(entry.metadata, {});
        remove(entry.localId);
    }
    // With a complete listing, a known row missing from it was deleted at the service, unless it
    // changed at or after the listing's time. For a listing at 10000, an absent row at 9000 is
    // deleted and one at 11000 stays. Rows without a service id are not in this hash and so are
    // not touched.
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
    // What is left in this map matched no record, so the service is taken not to have it yet. It
    // is filled after the loop because matches take entries out of the map.
    QHash<int, QJsonObject> uploads;
    for (const HighlightEntry &entry : std::as_const(madeHere))
        uploads.insert(entry.localId, entry.metadata);
    // Local id to service id, for the rows whose removal the service has yet to be told of.
    QMap<int, int> removals;
    for (const HighlightEntry &entry : std::as_const(known)) {
        if (entry.syncStatus == Utils::LocallyRemoved) {
            removals.insert(entry.localId, entry.remoteId);
            // A removed highlight sends only its removal, not its pending edits as well.
            continue;
        }
        // Covers every known row that isn't removed, including those the batch didn't mention, so
        // edits that were not sent earlier are offered again with each merge.
        const QJsonObject changes = pendingFields(entry.metadata);
        if (!changes.isEmpty())
            emit highlightReadyForUpdate(localBookId, entry.localId, entry.remoteId, datedChangedFields(changes));
    }

    // The book's list is announced only when the book is on this computer and a row was added,
    // replaced or deleted. The rows are read again from the database, so this has to follow all
    // the writes above.
    if (!bookOnComputer)
        forgetSyncedOffComputer(localBookId);
    else if (changed)
        emit highlightsReady(localBookId, bookHighlights(localBookId));
    // Uploads and removals go out even when nothing changed in the rows, as they come from local
    // work still waiting.
    if (!uploads.isEmpty() || !removals.isEmpty())
        emitHighlightsForSync(localBookId, uploads, removals);
}

// ---- the service's highlights ----

void DataBase::storeHighlightChanges(int userId, const QList<int> &remoteIds, const QString &since,
                                     const QJsonArray &changes, const QString &nextSince)
{
    if (!checkInitialised())
        return;
    // Nothing is stored without a valid time, since it serves both as the mark kept for each book
    // and as the age limit for a complete listing.
    const QDateTime nextSinceTime = QDateTime::fromString(nextSince, Qt::ISODateWithMs);
    if (!nextSinceTime.isValid()) {
        qCWarning(lcDataBase).noquote() << "Highlights synced up to a time that isn't one:" << nextSince;
        return;
    }
    // Grouped by the service's book id. Only the books named in remoteIds are merged below, so a
    // change for another book is left out.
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
            // A book this user doesn't have here is passed over, and the others go on.
            if (!book.exec() || !book.next())
                continue;
            const int localBookId = book.value(0).toInt();
            const QString bookSince = book.value(1).toString();
            const QString path = book.value(2).toString();
            // The values are copied out and the select is closed before the merge writes, and the
            // same query is used again for the next book.
            book.finish();
            // Empty when the service sent nothing for the book. The merge still runs: it sends out
            // waiting local work, and with a complete listing it drops synced rows older than it.
            const QJsonArray group = byBook.value(remoteId);
            // An empty path means that the book isn't on this computer. Its highlights are merged
            // without adding new ones, and no mark is kept.
            if (path.isEmpty()) {
                // A complete listing is always taken. Changes are taken only when the book already
                // has a mark, since they add to an earlier listing: since given and an empty
                // bookSince leaves the book as it is.
                mergeHighlights(localBookId, group, fullListTime, false);
            } else if (since.isEmpty() || !bookSince.isEmpty()) {
                mergeHighlights(localBookId, group, fullListTime, true);
                // The mark moves after the merge, so that the next sync can ask for changes from
                // this time on.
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

// Builds the page to show from the service's results and the rows kept here, and writes nothing to
// the database. Local rows are looked up first in two queries for the whole page, then laid over
// each result by its id. The page numbers, total and requestId go back as they came, so the
// receiver can match the answer to its request.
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

    // Both are keyed by the service's id. The books' value is the local id with the path.
    QHash<int, HighlightEntry> stored;
    QHash<int, QPair<int, QString>> books;
    if (!highlightIds.isEmpty()) {
        QSqlQuery rows(m_db);
        // A highlight's row names only its book, so the join is what limits the result to this
        // user.
        rows.prepare(QStringLiteral("SELECT h.* FROM %1 h JOIN %2 b ON b.%3 = h.%4 WHERE b.%5 = :userId AND h.%6 IN (%7);")
                         .arg(Highlights, Books, LocalId, LocalBookId, UserId, RemoteId, idList(highlightIds)));
        rows.bindValue(QStringLiteral(":userId"), userId);
        if (!rows.exec()) {
            // A failed lookup doesn't stop the answer: the results are then shown without what is
            // kept here.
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
    // Highlights the service has no id for cannot be among its results, so they are searched here
    // with the same query. They go on the first page only, ahead of the service's, or they would
    // repeat on each page. With perPage at 20 and two matches here, that page can hold 22.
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
            // The service still finds a highlight whose removal it hasn't taken in yet, so it is
            // hidden here.
            if (row->syncStatus == Utils::LocallyRemoved)
                continue;
            // Pending edits are laid over the result so that the user sees their own version. The
            // record of those edits is then taken out, as the answer needs only the resulting
            // fields.
            highlight = withLocalChanges(highlight, pendingFields(row->metadata));
            highlight.remove(LocalChangesKey);
            highlight.insert(QStringLiteral("local_id"), row->localId);
            highlight.insert(QStringLiteral("local_book_id"), row->localBookId);
        }
        // This is a copy, so it has to be put back into the highlight after the local id and path
        // are added. A book not kept here is passed on as the service sent it.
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
