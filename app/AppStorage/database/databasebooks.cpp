/*
 * Keeps the books of a user and their reading positions in SQLite tables, and answers through
 * signals, apart from a few methods that return their result. A book's record is JSON in the
 * metadata column, while its local id, service id and file path are columns of their own that are
 * put back into the record on the way out. Books from the service are matched to rows by service
 * id and user, and reading positions hang on the local id. Pages of search results, edited books
 * and downloads each write rows their own way, but all of them keep the local id of a row that
 * exists.
 */
#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"
#include "localchanges.h"
#include "models/localbooksearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QSet>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <map>

using namespace DbNames;
using namespace BookRows;

namespace {

// Members that repeat a column of the book's row. Readers of a row put the column's value into the
// record again, so the column decides and not a copy inside the stored JSON.
const QString LocalIdKey = QStringLiteral("local_id");
const QString RemoteIdKey = QStringLiteral("remote_id");
const QString PathKey = QStringLiteral("path");
// The name under which the service sends its id. Here the same number is kept as "remote_id", so
// that it cannot be mistaken for the local id.
const QString IdKey = QStringLiteral("id");

// The service's id of a record, taken out of its "id" member.
int takeServiceId(QJsonObject &record)
{
    // toInt() gives 0 when the member is missing or is no number, and the callers turn away every
    // id of 0 or less. A record {"id": 42, "title": "A"} gives 42 and is left as {"title": "A"}.
    const int id = record.value(IdKey).toInt();
    record.remove(IdKey);
    return id;
}

} // namespace

// Takes the record by value, so the caller's own copy keeps its ids and path. The three members
// are left out of the stored JSON because the row has columns for them, and a path changed later
// in its column would contradict a copy.
QJsonObject DataBase::strippedMetadata(QJsonObject record)
{
    record.remove(LocalIdKey);
    record.remove(RemoteIdKey);
    record.remove(PathKey);
    return record;
}

// Writes the JSON alone: path, service id and sync time stay as they are, so a book changed here
// does not count as freshly fetched in requestBooksToSync(). True means that the statement ran; an
// id without a row changes nothing and gives true as well.
bool DataBase::storeMetadata(int localId, const QJsonObject &metadata)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = :metadata WHERE %3 = :localId;").arg(Books, Metadata, LocalId));
    query.bindValue(QStringLiteral(":metadata"), compactJson(strippedMetadata(metadata)));
    query.bindValue(QStringLiteral(":localId"), localId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not store a book's metadata:" << query.lastError().text();
        return false;
    }
    return true;
}

// Reads and parses the rows anew on each call, unlike downloadedBookRecords(). An empty array
// stands both for a user without downloaded books and for a query that failed, which is logged.
QJsonArray DataBase::downloadedBooks(int userId)
{
    QJsonArray books;
    readDownloadedBooks(userId, [&books](QJsonObject &&book) { books.append(book); });
    return books;
}

// Returns the list made by an earlier call as long as the user and the connection's change count
// are the same. With a list kept for user 3 at count 120, a call at 120 returns it without reading
// a book; after one more row is written the count is 121 and the books are read again. Since a
// single list is kept, a call for another user replaces it.
LocalBookRecords DataBase::downloadedBookRecords(int userId)
{
    // Taken before the rows are read: a write in between would make the kept list look outdated,
    // not current.
    const qint64 changes = totalChanges();
    const SearchRecords &kept = m_searchRecords;
    // The records pointer is empty until a list has been kept, and a count of -1 means that the
    // count could not be read, so neither case may match.
    if (kept.records && changes >= 0 && kept.userId == userId && kept.changes == changes)
        return *kept.records;
    LocalBookRecords records;
    readDownloadedBooks(userId, [&records](QJsonObject &&book) { records.append(localBookRecord(book)); });
    // Without a usable count nobody could tell later whether the list still holds, so the kept one
    // is dropped and the next call reads the rows.
    m_searchRecords = changes >= 0 ? SearchRecords{userId, changes, std::make_shared<const LocalBookRecords>(records)}
                                   : SearchRecords{};
    return records;
}

// SQLite counts the rows inserted, updated or deleted through this connection since it was opened.
// The count covers every table, so a stored highlight or reading position outdates the search
// records too. -1 cannot be a real count and marks a failure.
qint64 DataBase::totalChanges()
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT total_changes();")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Shared by downloadedBooks() and downloadedBookRecords(): each row is built into one object and
// handed to take at once, so that no list is held here. Rows without a file path are left out, and
// take is not called at all when the query fails.
void DataBase::readDownloadedBooks(int userId, const std::function<void(QJsonObject &&)> &take)
{
    QSqlQuery query(m_db);
    // The left join keeps books that have no reading position; their position column is then null.
    // Highlights with sync status 2 are not counted. The first arg() call fills the markers %1 to
    // %9, and the second fills %10 and %11.
    query.prepare(QStringLiteral(
        "SELECT b.%1, b.%2, b.%3, b.%4, r.%4, b.%5, "
        "(SELECT COUNT(*) FROM %6 h WHERE h.%7 = b.%1 AND h.%8 != 2) "
        "FROM %9 b LEFT JOIN %10 r ON r.%1 = b.%1 WHERE b.%11 = :userId AND IFNULL(b.%3, '') != '';")
                      .arg(LocalId, RemoteId, Path, Metadata, HighlightsSince, Highlights, LocalBookId, SyncStatus, Books)
                      .arg(ReadingPositions, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving local books: " << query.lastError().text();
        return;
    }
    while (query.next()) {
        const QJsonDocument doc = QJsonDocument::fromJson(query.value(3).toByteArray());
        // A row that cannot be read costs that one book; the rest of the list is still delivered.
        if (!doc.isObject()) {
            qCWarning(lcDataBase).noquote() << "Error: a book's metadata is not a json object";
            continue;
        }
        const QVariant remoteId = query.value(1);
        QJsonObject book = withColumns(doc.object(), query.value(0).toInt(), remoteId, query.value(2).toString());
        // A null column parses to an empty document, which is no object, so a book without a
        // position stays as it is.
        const QJsonDocument position = QJsonDocument::fromJson(query.value(4).toByteArray());
        if (position.isObject())
            book = mergeReadingPositionIntoBook(book, position.object());
        // Without a complete listing of the service's highlights the count
        // would be a guess; a book imported here has only its own.
        book.remove(QStringLiteral("highlights_count"));
        // A service book whose highlights column is empty goes out without any count. A book
        // without a service id that has three highlights, one of them with status 2, gets a count
        // of 2.
        if (!query.value(5).toString().isEmpty() || remoteId.isNull())
            book.insert(QStringLiteral("highlights_count"), query.value(6).toInt());
        take(std::move(book));
    }
}

// Stores one page of search results and answers with the same records, completed by local id and
// path. All lookups come before the transaction, and files are deleted only after a commit, so
// that a row undone by a failed commit still finds its cover. requestId is passed back unchanged
// so that the receiver can match the answer to its request. Records skipped on the way are missing
// from the answer, which can therefore be shorter than the page.
void DataBase::storeBooksFromSearch(const QJsonArray &books, int userId, qint64 requestId)
{
    if (!checkInitialised())
        return;

    // 1, 2: the rows already kept for the page's books
    QList<int> pageIds;
    // Both lookups by token are needed only when a record of the page carries one; other pages
    // save the two queries.
    bool anyToken = false;
    for (const QJsonValue &value : books) {
        const QJsonObject record = value.toObject();
        pageIds << record.value(IdKey).toInt();
        anyToken = anyToken || !record.value(QStringLiteral("creation_token")).toString().isEmpty();
    }
    // What an existing row has to add to the service's record of the same book, looked up by
    // service id.
    struct Kept
    {
        int localId = -1;
        QString path;
        QByteArray editedMetadata; // only when edits made here are pending
    };
    QHash<int, Kept> kept;
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %6 = :user_id AND %2 IN (%7);")
                          .arg(LocalId, RemoteId, Path, Metadata, Books, UserId, idList(pageIds)));
        query.bindValue(QStringLiteral(":user_id"), userId);
        // After a failure kept stays empty and the books are treated as new. The unique pair of
        // service id and user, on which storeLocalBookPath() relies too, then refuses a second
        // row, and such a book is answered with local id -1.
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "Error in retrieving books: " << query.lastError().text();
        } else {
            while (query.next()) {
                Kept row{query.value(0).toInt(), query.value(2).toString(), {}};
                const QByteArray metadata = query.value(3).toByteArray();
                // A plain text search spares parsing the metadata of every row; only rows where
                // the word occurs are copied and parsed later.
                if (metadata.contains("local_changes"))
                    row.editedMetadata = metadata;
                kept.insert(query.value(1).toInt(), row);
            }
        }
    }

    // 3: uploads of books imported here, by the token the service echoes
    QHash<QString, int> uploadsByToken;
    // Maps the token of each upload still pending to the local id of the book it was made from,
    // for step 5.1.
    if (anyToken) {
        for (const QJsonValue &value : pendingUploads(userId)) {
            const QJsonObject pending = value.toObject();
            const QString token =
                pending.value(QStringLiteral("upload")).toObject().value(QStringLiteral("creation_token")).toString();
            if (!token.isEmpty())
                uploadsByToken.insert(token, pending.value(LocalIdKey).toInt());
        }
    }

    // Rows of the service's books made from an upload here, by its token: a
    // record of the service with such a token is that row, whatever its id
    // (the service made the book twice when an upload's answer was lost),
    // and never a second card. A row with a file of its own is the one a
    // token names when two rows carry it.
    QHash<QString, int> remoteByToken;
    if (anyToken) {
        QStringList tokens;
        for (const QJsonValue &value : books) {
            const QString token = value.toObject().value(QStringLiteral("creation_token")).toString();
            if (!token.isEmpty() && !tokens.contains(token))
                tokens << token;
        }
        QStringList marks;
        // The tokens come from outside and are bound as values, not written into the statement.
        // Two tokens give the markers ":t0,:t1".
        for (qsizetype i = 0; i < tokens.size(); ++i)
            marks << QStringLiteral(":t%1").arg(i);
        QSqlQuery query(m_db);
        // Metadata is bound as bytes, so it is cast to text for the JSON functions. Malformed JSON
        // makes json_extract() raise an error, hence the json_valid() condition. The order puts
        // rows with a file first, and among equals the lowest local id.
        query.prepare(QStringLiteral("SELECT t.%1, t.token FROM (SELECT %1, %2, %3, "
                                     "json_extract(CAST(%4 AS TEXT), '$.creation_token') AS token FROM %5 "
                                     "WHERE %6 = :user_id AND %1 IS NOT NULL AND INSTR(%4, 'creation_token') > 0 "
                                     "AND json_valid(CAST(%4 AS TEXT))) t WHERE t.token IN (%7) "
                                     "ORDER BY IFNULL(t.%3, '') = '' ASC, t.%2 ASC;")
                          .arg(RemoteId, LocalId, Path, Metadata, Books, UserId, marks.join(QLatin1Char(','))));
        query.bindValue(QStringLiteral(":user_id"), userId);
        for (qsizetype i = 0; i < tokens.size(); ++i)
            query.bindValue(marks.at(i), tokens.at(i));
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "Error in retrieving books: " << query.lastError().text();
        } else {
            while (query.next()) {
                const QString token = query.value(1).toString();
                // The first row of a token wins, as the query sorted them. If row 7 without a file
                // and row 9 with a file carry the same token, row 9 comes first and its service id
                // is kept.
                if (!remoteByToken.contains(token))
                    remoteByToken.insert(token, query.value(0).toInt());
            }
        }
    }

    // 4: one time stamp and two statements for the whole page, in one
    // transaction: with durable writes every statement would be its own sync.
    const qint64 syncedAt = QDateTime::currentMSecsSinceEpoch();
    // Called for the first transaction and again for each one opened after a link. RETURNING hands
    // back the new local id without a second query. The insert sets no sync time, which
    // requestBooksToSync() reads as 0, the oldest there is.
    const auto prepare = [this](QSqlQuery &insert, QSqlQuery &update) {
        insert.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:remoteId, :userId, :localPath, :metadata) "
                                      "RETURNING %6;")
                           .arg(Books, RemoteId, UserId, Path, Metadata, LocalId));
        update.prepare(QStringLiteral("UPDATE %1 SET %2 = :metadata, %3 = :syncedAt WHERE %4 = :localId;")
                           .arg(Books, Metadata, SyncedAt, LocalId));
    };
    QSqlQuery insert(m_db);
    QSqlQuery update(m_db);
    RowsTransaction transaction(m_db);
    if (!transaction.isOpen()) {
        // Unprotected, a failure midway would leave half a page stored while
        // the answer claims it all: nothing is stored.
        qCWarning(lcDataBase).noquote() << "Error in storing books: " << transaction.lastError();
        emit booksFromSearchReady(QJsonArray(), requestId);
        return;
    }
    prepare(insert, update);
    QList<int> insertedAt; // answer indexes whose local id a commit must confirm

    QJsonArray answer;
    // Keyed by local id, so a loan is handled once even if the page names it twice. The files go
    // after the signal at the end.
    std::map<int, QJsonObject> expired;
    // Covers that rows gave up, deleted once the rows that replace them are
    // committed: local id, book path, cover path.
    struct OldCover
    {
        int localId;
        QString path;
        QString cover;
    };
    // Covers replaced in the transaction that is still open. They move to committedCovers when it
    // is committed; if the commit fails they are dropped from the list, because the restored rows
    // still name those files.
    QList<OldCover> oldCovers;
    QList<OldCover> committedCovers;
    // Rows that a failed commit undid are answered as not stored.
    const auto forgetInserted = [&] {
        qCWarning(lcDataBase).noquote() << "Error in storing books: " << transaction.lastError();
        // Only inserted rows lose their local id here: a row that was merely updated existed
        // before and still does. Removal from expired keeps the later clean-up away from ids that
        // no longer exist.
        for (int index : std::as_const(insertedAt)) {
            QJsonObject record = answer.at(index).toObject();
            expired.erase(record.value(LocalIdKey).toInt());
            record.insert(LocalIdKey, -1);
            answer.replace(index, record);
        }
    };
    for (const QJsonValue &value : books) {
        QJsonObject record = value.toObject();

        // 5.1: the service's record of a book uploaded from here
        const auto token = uploadsByToken.constFind(record.value(QStringLiteral("creation_token")).toString());
        if (token != uploadsByToken.cend()) {
            // The link runs its own transaction; what this page wrote so
            // far is committed first.
            insert.finish();
            update.finish();
            if (transaction.commit())
                committedCovers << oldCovers;
            else
                forgetInserted();
            // Emptied whether the commit worked or not, since both lists describe the transaction
            // that has just ended. Otherwise a later failed commit would take back books that are
            // already stored.
            oldCovers.clear();
            insertedAt.clear();
            const QJsonObject linked = linkUploadedBook(token.value(), record, {});
            transaction.begin();
            // The remaining books of the page are neither stored nor answered. What was committed
            // before stays in the answer, as insertedAt is empty by now and forgetInserted() has
            // nothing to take back.
            if (!transaction.isOpen()) {
                qCWarning(lcDataBase).noquote() << "Error in storing books: " << transaction.lastError();
                break;
            }
            prepare(insert, update);
            // An empty result means that no link was made; the record then goes on through the
            // steps below like any other book.
            if (!linked.isEmpty()) {
                answer.append(linked);
                continue;
            }
        }

        // The service's second book of an upload made once here.
        const auto tokenRow = remoteByToken.constFind(record.value(QStringLiteral("creation_token")).toString());
        // With service id 40 noted for a token, a record with id 57 and the same token is left out
        // of both table and answer, while record 40 itself passes.
        if (tokenRow != remoteByToken.cend() && tokenRow.value() != record.value(IdKey).toInt()) {
            qCInfo(lcDataBase).noquote() << "Book" << record.value(IdKey).toInt() << "of the library is book"
                                         << tokenRow.value() << "of this computer by its creation token";
            continue;
        }

        // 5.2
        const int remoteId = takeServiceId(record);
        if (remoteId <= 0) {
            // An id of 0 would become a row that every record without an id
            // then updates; such a record is not kept.
            qCWarning(lcDataBase).noquote() << "A book from the library without its id was not kept:"
                                            << record.value(QStringLiteral("title")).toString();
            continue;
        }
        record.insert(RemoteIdKey, remoteId);

        const auto row = kept.constFind(remoteId);
        if (row != kept.cend()) {
            // 5.3
            record.insert(LocalIdKey, row->localId);
            record.insert(PathKey, row->path);
            const bool edited = !row->editedMetadata.isEmpty();
            // The fresh record would otherwise replace metadata that holds edits still waiting to
            // be sent. The null pointer says that no changes were sent for this record, unlike in
            // storeEditedBook().
            if (edited) {
                const QJsonObject stored = objectOf(row->editedMetadata);
                record = LocalChanges::rebaseLocalChanges(record, stored, nullptr);
            }
            // A row with neither a file nor pending edits is not rewritten: its metadata and sync
            // time stay as they were, and the fresh record goes into the answer alone.
            if (!row->path.isEmpty() || edited) {
                update.bindValue(QStringLiteral(":metadata"), compactJson(record));
                update.bindValue(QStringLiteral(":syncedAt"), syncedAt);
                update.bindValue(QStringLiteral(":localId"), row->localId);
                if (!update.exec()) {
                    qCWarning(lcDataBase).noquote() << "Error in updating book: " << update.lastError().text();
                } else if (edited) {
                    // Compares the cover file named before with the one named after the rebase.
                    // The file is only noted here, because the update can still be undone.
                    const QString oldCover = appOwnedCoverPath(objectOf(row->editedMetadata));
                    if (!oldCover.isEmpty() && oldCover != appOwnedCoverPath(record))
                        oldCovers.append({row->localId, row->path, oldCover});
                }
            }
        } else {
            // 5.4
            record.insert(LocalIdKey, -1);
            record.insert(PathKey, QString());
            insert.bindValue(QStringLiteral(":remoteId"), remoteId);
            insert.bindValue(QStringLiteral(":userId"), userId);
            insert.bindValue(QStringLiteral(":localPath"), QString());
            insert.bindValue(QStringLiteral(":metadata"), compactJson(record));
            if (insert.exec() && insert.next()) {
                record.insert(LocalIdKey, insert.value(0).toInt());
                // The record is appended at the end of this pass, so the present size is the index
                // it will get. Nothing may be appended to the answer in between.
                insertedAt << int(answer.size());
            } else {
                qCWarning(lcDataBase).noquote() << "Error in inserting book: " << insert.lastError().text();
            }
            // The statement returned a row and counts as running until it is finished; SQLite
            // refuses to commit while a writing statement is still running.
            insert.finish();
        }

        // 5.5: an expired loan loses its file once the page is answered
        if (Utils::isDateExpiredCpp(record.value(QStringLiteral("expires_at")).toString())
            && !record.value(PathKey).toString().isEmpty())
            expired[record.value(LocalIdKey).toInt()] = record;
        answer.append(record);
    }
    insert.finish();
    update.finish();
    // The transaction is not open when it could not be reopened after a link; there is nothing to
    // commit then.
    if (transaction.isOpen() && transaction.commit())
        committedCovers << oldCovers;
    else
        forgetInserted();
    for (const OldCover &old : std::as_const(committedCovers)) {
        removeCoverFile(userId, old.localId, old.path, old.cover);
        removeCachedCover(fileUrl(old.cover));
    }

    // Expired loans are still answered with their path; removeLocalBookPath() takes it away
    // afterwards.
    emit booksFromSearchReady(answer, requestId);
    for (const auto &[localId, record] : expired)
        removeLocalBookPath(localId, record, false);
}

// Stores the service's record of a book after an edit, whether or not a row exists for it. The
// order matters: rebase on the stored row, write, delete the replaced cover, then emit. If
// anything fails before the write is done, no signal is sent and no cover is touched.
void DataBase::storeEditedBook(int userId, QJsonObject book, const QJsonObject &sent)
{
    if (!checkInitialised())
        return;
    const int remoteId = takeServiceId(book);
    if (remoteId <= 0) {
        qCWarning(lcDataBase).noquote() << "An edited book from the library without its id was not kept";
        return;
    }
    book.insert(RemoteIdKey, remoteId);

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :userId AND %6 = :remoteId;")
                      .arg(LocalId, Path, Metadata, Books, UserId, RemoteId));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":remoteId"), remoteId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not find an edited book:" << query.lastError().text();
        return;
    }
    // -1 means that no row was found. It later decides whether an id has to be read back from the
    // insert.
    int localId = -1;
    QString path;
    QString replacedUrl;
    QString replacedCover;
    QSqlQuery write(m_db);
    if (query.next()) {
        localId = query.value(0).toInt();
        path = query.value(1).toString();
        const QJsonObject stored = objectOf(query.value(2));
        // Everything needed from the row has been read by now; its values are gone after this
        // call, and the read no longer stands open during the write.
        query.finish();
        // The changes that were sent go along, so that the rebase can tell them from edits that
        // are still pending.
        book = LocalChanges::rebaseLocalChanges(book, stored, &sent);
        const QString storedUrl = stored.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")).toString();
        const QString newUrl = book.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")).toString();
        // Same address, same picture: cached cover and cover file both stay. With a new address
        // the cached picture goes, but a cover file that still waits in the pending changes is
        // kept.
        if (storedUrl != newUrl) {
            replacedUrl = storedUrl;
            const QString oldCover = appOwnedCoverPath(stored);
            if (!oldCover.isEmpty() && !coverFileIsPending(book, oldCover))
                replacedCover = oldCover;
        }
        write.prepare(QStringLiteral("UPDATE %1 SET %2 = :metadata, %3 = :syncedAt WHERE %4 = :localId;")
                          .arg(Books, Metadata, SyncedAt, LocalId));
        write.bindValue(QStringLiteral(":localId"), localId);
    } else {
        query.finish();
        write.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) "
                                     "VALUES (:remoteId, :userId, '', :metadata, :syncedAt) RETURNING %7;")
                          .arg(Books, RemoteId, UserId, Path, Metadata, SyncedAt, LocalId));
        write.bindValue(QStringLiteral(":remoteId"), remoteId);
        write.bindValue(QStringLiteral(":userId"), userId);
    }
    write.bindValue(QStringLiteral(":metadata"), compactJson(strippedMetadata(book)));
    write.bindValue(QStringLiteral(":syncedAt"), QDateTime::currentMSecsSinceEpoch());
    if (!write.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not store an edited book:" << write.lastError().text();
        return;
    }
    // Only the insert returns a row. After an update the id is known already and next() is not
    // called.
    if (localId == -1 && write.next())
        localId = write.value(0).toInt();
    write.finish();
    // The old cover goes only now that the row no longer names it.
    if (!replacedUrl.isEmpty())
        removeCachedCover(replacedUrl);
    if (!replacedCover.isEmpty())
        removeCoverFile(userId, localId, path, replacedCover);
    // Both were stripped for storing, but the receivers of the signals need them to find the book.
    book.insert(LocalIdKey, localId);
    book.insert(PathKey, path);
    emit bookUpated(book);
    // Whatever is left in "local_changes" after the rebase has not reached the service yet, so it
    // is announced for another sync.
    const QJsonObject changes = book.value(QStringLiteral("local_changes")).toObject();
    if (book.contains(QStringLiteral("local_changes")))
        emit bookChangesForSyncFound(userId, book, changes.value(QStringLiteral("fields")).toObject());
}

// Records a finished download, for a new book or one that already has a row. The metadata is taken
// by value because path and local id are added to it for the signal.
void DataBase::storeLocalBookPath(int remoteBookId, int userId, const QString &localPath, QJsonObject metadata)
{
    if (!checkInitialised())
        return;
    if (remoteBookId <= 0) {
        qCWarning(lcDataBase).noquote() << "A downloaded book without its library id was not kept";
        return;
    }
    QSqlQuery query(m_db);
    // A second download of book 42 by the same user updates path, metadata and sync time in the
    // existing row. The local id stays, and with it the highlights, bookmarks and reading position
    // that refer to it.
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (:bookId, :userId, :localPath, :metadata, "
                                 ":syncedAt) ON CONFLICT (%2, %3) DO UPDATE SET %4 = excluded.%4, %5 = excluded.%5, "
                                 "%6 = excluded.%6 RETURNING %4, %7;")
                      .arg(Books, RemoteId, UserId, Path, Metadata, SyncedAt, LocalId));
    query.bindValue(QStringLiteral(":bookId"), remoteBookId);
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":localPath"), localPath);
    query.bindValue(QStringLiteral(":metadata"), compactJson(metadata));
    query.bindValue(QStringLiteral(":syncedAt"), QDateTime::currentMSecsSinceEpoch());
    if (!query.exec() || !query.next()) {
        qCWarning(lcDataBase).noquote() << "Could not execute query. Error: " << query.lastError().text() << " Query: "
                                        << query.lastQuery();
        return;
    }
    // Path and id are read back from the row as written, so the signal shows what the table holds
    // in both the insert and the update case.
    metadata.insert(PathKey, query.value(0).toString());
    metadata.insert(LocalIdKey, query.value(1).toInt());
    query.finish();
    // The downloaded file was written for this row: it goes with it.
    recordMadeFile(localPath, metadata.value(LocalIdKey).toInt());
    emit bookUpated(metadata);
}

// A book without a stored position gets a signal of its own. A failed query or unreadable JSON is
// only logged, so a caller must not count on an answer.
void DataBase::requestReadingPositionForBook(int localBookId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3, %4 FROM %5 WHERE %1 = :localBookId;")
                      .arg(LocalId, Timestamp, SyncStatus, Metadata, ReadingPositions));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving reading position: " << query.lastError().text();
        return;
    }
    if (!query.next()) {
        qCDebug(lcDataBase).noquote() << "No reading position found for book: " << localBookId;
        emit readingPositionForBookDoesNotExist(localBookId);
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(query.value(3).toByteArray(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
        return;
    }
    if (!doc.isObject()) {
        qCWarning(lcDataBase).noquote() << "Error: json is not an object";
        return;
    }
    // Sent without the "written" member that storeReadingPosition() adds, which lets receivers
    // tell a position read back from a newly stored one.
    emit readingPositionForBookUpdated(localBookId, QVariantMap{
                                                        {QStringLiteral("local_id"), localBookId},
                                                        {QStringLiteral("timestamp"), query.value(1).toLongLong()},
                                                        {QStringLiteral("sync_status"), query.value(2).toInt()},
                                                        {QStringLiteral("metadata"), doc.object()},
                                                    });
}

// Sends one signal for each position the service has not confirmed, and none when there is nothing
// to sync. Status 0 is the confirmed state, and books without a service id are left out since the
// service does not know them.
void DataBase::requestReadingPositionsForSync(int userId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT b.%1, b.%2, b.%3, p.%3 FROM %4 p JOIN %5 b ON p.%1 = b.%1 "
                                 "WHERE b.%6 = :userId AND b.%2 > 0 AND p.%7 != :synced;")
                      .arg(LocalId, RemoteId, Metadata, ReadingPositions, Books, UserId, SyncStatus));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":synced"), 0);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the reading positions to sync: "
                                        << query.lastError().text();
        return;
    }
    while (query.next()) {
        QJsonObject book = objectOf(query.value(2));
        book.insert(LocalIdKey, query.value(0).toInt());
        book.insert(RemoteIdKey, query.value(1).toInt());
        emit readingPositionForSyncFound(book, objectOf(query.value(3)));
    }
}

// Gives service ids, not local ones. A book imported here has a null id, which fails the "> 0"
// test, so it is missing from the list even though its file is here. A failed query sends no
// signal.
void DataBase::requestDownloadedBookIds(int userId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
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
    // With syncedBefore 1000, a book with a file synced at 900 is listed. Synced at 1200 it is
    // listed only if its metadata_version is below 2, and a missing version or malformed JSON
    // counts as 0. A book without file, unseen highlight or unseen position is not listed, however
    // old. The longest unsynced come first.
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
        // Unlike requestDownloadedBookIds(), a failed query is answered with an empty list, so a
        // receiver waiting for the ids can go on.
        emit booksToSyncReady(userId, ids);
        return;
    }
    while (query.next())
        ids << query.value(0).toInt();
    emit booksToSyncReady(userId, ids);
}

// Stores a position unless a later one is held already. syncStatus 0 means confirmed by the
// service; any other value makes requestReadingPositionsForSync() pick the position up.
void DataBase::storeReadingPosition(int localBookId, int syncStatus, const QJsonObject &readingPosition)
{
    if (!checkInitialised())
        return;
    // The row asked for may have been folded into the row of the same book
    // that a guest brought to the account: the position is that row's now,
    // and competes with its own by time as any other.
    localBookId = bookInPlaceOf(localBookId, "reading position");
    // Kept at whole seconds: positions from the service carry no finer time,
    // and two saves within one second must still let the later one win.
    const QDateTime updatedAt =
        QDateTime::fromString(readingPosition.value(QStringLiteral("updated_at")).toString(), Qt::ISODateWithMs);
    // Cuts the milliseconds but keeps the unit: 5900 ms becomes 5 s and then 5000.
    const qint64 timestamp = updatedAt.toSecsSinceEpoch() * 1000;

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :localBookId;").arg(Timestamp, ReadingPositions, LocalId));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving reading position: " << query.lastError().text();
        return;
    }
    // Strictly earlier positions are dropped without a signal. Equal times pass: with 5000 held, a
    // save at 5900 ms is also 5000 and replaces it.
    if (query.next() && timestamp < query.value(0).toLongLong())
        return;
    query.finish();

    qCDebug(lcDataBase).noquote() << "updating reading position entry for book: " << localBookId;
    QSqlQuery write(m_db);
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
        // The condition on the path sits in the statement itself, so for a book with a file
        // nothing is deleted. The signal below is sent in either case, and carries the position
        // even if its row has just gone.
        forget.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId AND %2 IN "
                                      "(SELECT %2 FROM %3 WHERE IFNULL(%4, '') = '');")
                           .arg(ReadingPositions, LocalId, Books, Path));
        forget.bindValue(QStringLiteral(":localBookId"), localBookId);
        if (!forget.exec())
            qCWarning(lcDataBase).noquote() << "error: in forgetting a reading position: " << forget.lastError().text();
    }

    // Marked as written: within one second of the position held so far it
    // took that one's place here, and whoever mirrors the rows must do the
    // same (a position read back is no such news).
    emit readingPositionForBookUpdated(localBookId, QVariantMap{
                                                        {QStringLiteral("local_id"), localBookId},
                                                        {QStringLiteral("timestamp"), timestamp},
                                                        {QStringLiteral("sync_status"), syncStatus},
                                                        {QStringLiteral("metadata"), readingPosition},
                                                        {QStringLiteral("written"), true},
                                                    });
}
