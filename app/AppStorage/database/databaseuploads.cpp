/*
 * Serves books that have a local row but no service id yet: it lists them, keeps their upload
 * state in the metadata, and ties a row to the service's record once there is an id. Linking
 * merges any second row holding that id into the imported one within a single transaction; files,
 * signals and the lookups of what is still to send come only after the commit. Links also fill
 * m_foldedBooks, which bookInPlaceOf reads to lead an old local id to the row that survived. The
 * list of pending uploads is emitted anew after each stored state and each link.
 */
#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"
#include "localchanges.h"
#include "models/localbooksearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using namespace BookRows;

// Does not check that the database is initialised; the callers here do so first. A failed query is
// logged and gives an empty array, which a caller cannot tell from having no pending books.
QJsonArray DataBase::pendingUploads(int userId)
{
    QJsonArray books;
    QSqlQuery query(m_db);
    // The LEFT JOIN keeps books without a reading position, and the count leaves out highlights
    // whose sync status is 2. The first arg call fills %1 to %9; Qt reads %10 as one two-digit
    // marker, so it is left for the second call.
    query.prepare(QStringLiteral("SELECT b.%1, b.%2, b.%3, r.%3, "
                                 "(SELECT COUNT(*) FROM %4 h WHERE h.%5 = b.%1 AND h.%6 != 2) "
                                 "FROM %7 b LEFT JOIN %8 r ON r.%1 = b.%1 "
                                 "WHERE b.%9 = :userId AND b.%10 IS NULL ORDER BY b.%1 ASC;")
                      .arg(LocalId, Path, Metadata, Highlights, LocalBookId, SyncStatus, Books, ReadingPositions, UserId)
                      .arg(RemoteId));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the books not uploaded yet: "
                                        << query.lastError().text();
        return books;
    }
    while (query.next()) {
        QJsonObject book = withColumns(objectOf(query.value(2)), query.value(0).toInt(), QVariant(),
                                       query.value(1).toString());
        // Without a reading position the column is NULL, which parses to no object, and the book
        // goes out unmerged.
        const QJsonDocument position = QJsonDocument::fromJson(query.value(3).toByteArray());
        if (position.isObject())
            book = mergeReadingPositionIntoBook(book, position.object());
        book.insert(QStringLiteral("highlights_count"), query.value(4).toInt());
        books.append(book);
    }
    return books;
}

void DataBase::requestPendingUploads(int userId)
{
    if (!checkInitialised())
        return;
    emit pendingUploadsReady(userId, pendingUploads(userId));
}

// Replaces the whole "upload" member rather than merging into it. Only a row without a service id
// qualifies, so a state that arrives after the link is logged and dropped.
void DataBase::setUploadState(int localBookId, const QJsonObject &upload)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :localId AND %5 IS NULL;")
                      .arg(UserId, Metadata, Books, LocalId, RemoteId));
    query.bindValue(QStringLiteral(":localId"), localBookId);
    if (!query.exec() || !query.next()) {
        qCWarning(lcDataBase).noquote() << "No book not uploaded yet" << localBookId << query.lastError().text();
        return;
    }
    const int userId = query.value(0).toInt();
    QJsonObject book = objectOf(query.value(1));
    // Ends the read before storeMetadata writes the book.
    query.finish();
    book.insert(QStringLiteral("upload"), upload);
    if (storeMetadata(localBookId, book))
        emit pendingUploadsReady(userId, pendingUploads(userId));
}

// Gives the id that now stands for localBookId, or the same id when it was never folded. With 7
// folded into 4 and 4 later into 2, asking for 7 gives 2. The text in what serves the log line
// only.
int DataBase::bookInPlaceOf(int localBookId, const char *what) const
{
    // A row folded into one that was folded later in turn: followed to the
    // end, a bounded number of steps.
    int id = localBookId;
    // The bound also ends the walk should the entries ever form a circle.
    for (int step = 0; step < 16; ++step) {
        const auto next = m_foldedBooks.constFind(id);
        if (next == m_foldedBooks.cend())
            break;
        id = next.value();
    }
    if (id != localBookId)
        qCInfo(lcDataBase).noquote() << "Book" << localBookId << "was folded into book" << id << "- kept there:" << what;
    return id;
}

// Returns the linked book, or an empty object when nothing was linked, in which case the rows are
// as before. The book must carry the service's "id"; an empty sent means that it is not known
// which values the service received.
QJsonObject DataBase::linkUploadedBook(int localBookId, QJsonObject book, const QJsonObject &sent)
{
    if (!checkInitialised())
        return {};

    // 1, 2: the imported row and the service's id
    QSqlQuery row(m_db);
    row.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = :localId AND %6 IS NULL;")
                    .arg(UserId, Path, Metadata, Books, LocalId, RemoteId));
    row.bindValue(QStringLiteral(":localId"), localBookId);
    // toInt gives 0 for a missing or non-numeric id, so the test for remoteId <= 0 below covers
    // those too. The member is taken out because the id is kept as "remote_id" from here on.
    const int remoteId = book.value(QStringLiteral("id")).toInt();
    book.remove(QStringLiteral("id"));
    if (!row.exec() || !row.next() || remoteId <= 0) {
        qCWarning(lcDataBase).noquote() << "No book not uploaded yet to link to" << remoteId << row.lastError().text();
        return {};
    }
    const int userId = row.value(0).toInt();
    const QString ourPath = row.value(1).toString();
    const QJsonObject stored = objectOf(row.value(2));
    row.finish();

    // 3
    book.insert(QStringLiteral("remote_id"), remoteId);
    // Edits made during the upload survive here: if title "B" was sent and the user has since
    // typed "C", then "C" stays pending. Without sent values, the update times decide instead.
    book = LocalChanges::rebaseLocalChanges(book, stored, sent.isEmpty() ? nullptr : &sent);

    // 4: every statement of the link, in one transaction. The first one that
    // fails undoes the link: half a merge of two rows would lose data.
    const auto run = [this](const QString &sql, const QVariantMap &binds, bool *ok) {
        // A failure only ever sets ok to false, so one flag can be passed through a chain of
        // statements and tested before each next one. Bind names are given without their colon,
        // which is added here.
        QSqlQuery query(m_db);
        query.prepare(sql);
        for (auto it = binds.begin(); it != binds.end(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "Could not link an uploaded book:" << query.lastError().text()
                                            << query.lastQuery();
            *ok = false;
        }
        return query;
    };
    const QVariantMap ours{{QStringLiteral("ours"), localBookId}};
    RowsTransaction transaction(m_db);
    bool ok = transaction.isOpen();
    if (!ok)
        qCWarning(lcDataBase).noquote() << "Could not link an uploaded book:" << transaction.lastError();

    // 5: theirs, a row that already holds the service's id
    QString theirPath;
    int theirId = -1;
    bool hadTheirs = false;
    // Everything that hangs on the other row is moved or deleted before the row itself, and that
    // row goes before step 6 writes the service's id to ours. So no highlight or reading time is
    // left pointing at a deleted book, and the two rows never hold the same id at once.
    if (ok) {
        QSqlQuery theirs = run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :userId AND %5 = :remoteId;")
                                   .arg(LocalId, Path, Books, UserId, RemoteId),
                               {{QStringLiteral("userId"), userId}, {QStringLiteral("remoteId"), remoteId}}, &ok);
        if (ok && theirs.next()) {
            hadTheirs = true;
            theirId = theirs.value(0).toInt();
            theirPath = theirs.value(1).toString();
            theirs.finish();
            const QVariantMap both{{QStringLiteral("ours"), localBookId}, {QStringLiteral("theirs"), theirId}};
            const QVariantMap onlyTheirs{{QStringLiteral("theirs"), theirId}};

            // 5.1
            run(QStringLiteral("UPDATE %1 SET %2 = :ours WHERE %2 = :theirs;").arg(Highlights, LocalBookId), both, &ok);
            if (ok)
                run(QStringLiteral("UPDATE %1 SET %2 = :ours WHERE %2 = :theirs;").arg(ReadingTime, LocalBookId), both,
                    &ok);

            // 5.2: bookmarks of both rows, ours first
            QJsonArray merged;
            // The comparison in ORDER BY yields 1 for our row and 0 for theirs, so DESC puts ours
            // first. Marks are appended as they are, and one present in both rows appears twice.
            if (ok) {
                QSqlQuery marks = run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (:ours, :theirs) "
                                                     "ORDER BY %3 = :ours DESC;")
                                          .arg(BookmarksColumn, Bookmarks, LocalBookId),
                                      both, &ok);
                while (ok && marks.next()) {
                    const QJsonArray rowMarks = QJsonDocument::fromJson(marks.value(0).toByteArray()).array();
                    for (const QJsonValue &mark : rowMarks)
                        merged.append(mark);
                }
            }
            if (ok)
                run(QStringLiteral("DELETE FROM %1 WHERE %2 = :theirs;").arg(Bookmarks, LocalBookId), onlyTheirs, &ok);
            // With no marks in either row nothing is written, and a row of ours holding an empty
            // list stays as it is.
            if (ok && !merged.isEmpty())
                run(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:userId, :ours, :bookmarks);")
                        .arg(Bookmarks, UserId, LocalBookId, BookmarksColumn),
                    {{QStringLiteral("userId"), userId},
                     {QStringLiteral("ours"), localBookId},
                     {QStringLiteral("bookmarks"), QString::fromUtf8(compactJson(merged))}},
                    &ok);

            // 5.3, 5.4: the later reading position and review; ours on a tie
            for (const QString &table : {ReadingPositions, Reviews}) {
                if (!ok)
                    break;
                // -1 stands for a row that does not exist, so it loses to any row with a timestamp
                // of 0 or more. With ours at 1000 and theirs at 2000, theirs is kept; with neither
                // present, the DELETE below simply matches nothing.
                qint64 ourTime = -1;
                qint64 theirTime = -1;
                QSqlQuery times = run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (:ours, :theirs);")
                                          .arg(LocalId, Timestamp, table),
                                      both, &ok);
                while (ok && times.next())
                    (times.value(0).toInt() == localBookId ? ourTime : theirTime) = times.value(1).toLongLong();
                times.finish();
                if (ok && theirTime > ourTime) {
                    // Ours must go first, or two rows of the table would carry our id after the
                    // UPDATE.
                    run(QStringLiteral("DELETE FROM %1 WHERE %2 = :ours;").arg(table, LocalId), ours, &ok);
                    if (ok)
                        run(QStringLiteral("UPDATE %1 SET %2 = :ours WHERE %2 = :theirs;").arg(table, LocalId), both,
                            &ok);
                } else if (ok) {
                    // Also reached on equal times and when only our row exists.
                    run(QStringLiteral("DELETE FROM %1 WHERE %2 = :theirs;").arg(table, LocalId), onlyTheirs, &ok);
                }
            }

            // 5.5
            if (ok)
                run(QStringLiteral("DELETE FROM %1 WHERE %2 = :theirs;").arg(Books, LocalId), onlyTheirs, &ok);
        }
    }

    // 6
    if (ok)
        run(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = :metadata, %4 = :syncedAt WHERE %5 = :ours;")
                .arg(Books, RemoteId, Metadata, SyncedAt, LocalId),
            {{QStringLiteral("remoteId"), remoteId},
             {QStringLiteral("metadata"), compactJson(strippedMetadata(book))},
             {QStringLiteral("syncedAt"), QDateTime::currentMSecsSinceEpoch()},
             {QStringLiteral("ours"), localBookId}},
            &ok);

    // 7
    if (!ok || !transaction.commit()) {
        // If ok still holds here, the commit itself failed; other failures have been logged where
        // they happened.
        if (ok)
            qCWarning(lcDataBase).noquote() << "Could not link an uploaded book:" << transaction.lastError();
        transaction.rollback();
        return {};
    }

    // Noted only after the commit, so that a link rolled back redirects no id. The map is filled
    // before the signal, so a directly connected slot can already resolve the old id.
    if (hadTheirs) {
        m_foldedBooks.insert(theirId, localBookId);
        emit bookFolded(userId, theirId, localBookId);
    }

    // 8: files, only now that the rows no longer name them
    if (hadTheirs && !theirPath.isEmpty()) {
        // Both rows may have named one file. It is then kept, since our row still points to it.
        const QFileInfo theirFile(theirPath);
        const QFileInfo ourFile(ourPath);
        if (ourPath.isEmpty() || theirFile.absoluteFilePath() != ourFile.absoluteFilePath())
            removeBookFile(userId, theirPath, true, theirId);
    }
    // The cover kept at import goes only when the linked book names a different one or none.
    const QString importedCover = appOwnedCoverPath(stored);
    if (!importedCover.isEmpty() && importedCover != appOwnedCoverPath(book)) {
        removeCoverFile(userId, localBookId, ourPath, importedCover);
        removeCachedCover(fileUrl(importedCover));
    }

    // 9
    book.insert(QStringLiteral("local_id"), localBookId);
    // Set after the metadata was written, for the receivers of the signals and for the caller.
    book.insert(QStringLiteral("path"), ourPath);
    emit bookUpated(book);
    // The linked book is no longer in this list, as its row now has a service id.
    emit pendingUploadsReady(userId, pendingUploads(userId));

    // 10 to 13: what the service still has to receive of the book
    bool read = true;
    // IFNULL makes a missing id count as -1, so both forms of a highlight unknown to the service
    // are found, while an id of 0 is not.
    QSqlQuery highlights = run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :ours AND IFNULL(%5, -1) = -1 "
                                              "AND %6 != 2;")
                                   .arg(LocalId, Metadata, Highlights, LocalBookId, RemoteId, SyncStatus),
                               ours, &read);
    // Gathered in full and the query finished before anything is emitted, so that receivers do not
    // run while it is still open.
    QHash<int, QJsonObject> toSend;
    while (read && highlights.next())
        toSend.insert(highlights.value(0).toInt(), objectOf(highlights.value(1)));
    highlights.finish();
    if (!toSend.isEmpty())
        emitHighlightsForSync(localBookId, toSend, {});

    // The flag is set afresh for each lookup: one that fails is logged and skips its own part,
    // without holding back the others or undoing the link.
    read = true;
    QSqlQuery position = run(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :ours;")
                                 .arg(SyncStatus, Metadata, ReadingPositions, LocalId),
                             ours, &read);
    if (read && position.next() && position.value(0).toInt() != 0)
        emit readingPositionForSyncFound(book, objectOf(position.value(1)));
    position.finish();

    // Present only if rebaseLocalChanges left at least one edit pending.
    if (book.contains(QStringLiteral("local_changes")))
        emit bookChangesForSyncFound(
            userId, book, book.value(QStringLiteral("local_changes")).toObject().value(QStringLiteral("fields")).toObject());

    read = true;
    QSqlQuery review = run(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ours;").arg(SyncStatus, Reviews, LocalId),
                           ours, &read);
    // Copied into a bool so that the query can be finished before requestReviewsToSend runs.
    const bool reviewPending = read && review.next() && review.value(0).toInt() != 0;
    review.finish();
    if (reviewPending)
        requestReviewsToSend(userId);
    return book;
}
