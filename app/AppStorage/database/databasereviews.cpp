/*
 * Keeps at most one review for a book, in a row keyed by the book's local id, and reconciles it
 * with the service's copy. Changes made here mark the row as pending or removed and stamp it with
 * a time; requestReviewsToSend hands such rows out, and storeSentReview or forgetSentReview
 * settles them only if that time is still the same. Reviews coming from the service are matched
 * with the local rows by keptReviews and pass through shownLibraryReview, which lets unsent local
 * changes win. Answers leave as signals, with the request's id where there is one.
 */
#include "databasebackend.h"

#include "databasenames.h"
#include "databaserows_p.h"
#include "models/localannotationsearch.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using namespace BookRows;
using namespace SyncedRows;

namespace {

// Keys inside the JSON of the metadata column, which the service's review objects use as well. No
// SQL text contains them.
const QString Text = QStringLiteral("text");
const QString Rating = QStringLiteral("rating");
const QString AddedAtKey = QStringLiteral("added_at");
const QString UpdatedAtKey = QStringLiteral("updated_at");




// Gives JSON null for a missing key. object.value() alone would give Undefined, and inserting
// Undefined into a QJsonObject removes the key instead of setting it.
QJsonValue valueOrNull(const QJsonObject &object, const QString &key)
{
    return object.contains(key) ? object.value(key) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Cuts a review down to the four keys that are stored. The result has all four even for an empty
// object, then as nulls, while ids, the nested book and anything else are dropped.
QJsonObject reviewMetadata(const QJsonObject &review)
{
    return {{Text, valueOrNull(review, Text)},
            {Rating, valueOrNull(review, Rating)},
            {AddedAtKey, valueOrNull(review, AddedAtKey)},
            {UpdatedAtKey, valueOrNull(review, UpdatedAtKey)}};
}

// ---- reviews written here ----

void DataBase::saveReview(int localBookId, const QJsonObject &review)
{
    // Merges the given review into the row already kept and leaves it pending. The row is read
    // first because the write below replaces it whole, so whatever is not carried over would be
    // lost.
    if (!checkInitialised())
        return;
    localBookId = bookInPlaceOf(localBookId, "review");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString nowText = now.toString(Qt::ISODateWithMs);

    // The caller's id wins; without one, the id in the row is used. A review given without an id
    // for a row that holds 57 is written back with 57 and so stays linked to the service's review.
    int remoteId = review.value(QStringLiteral("id")).toInt(-1);
    QJsonObject stored;
    {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :localBookId;").arg(RemoteId, Metadata, Reviews, LocalId));
        query.bindValue(QStringLiteral(":localBookId"), localBookId);
        // A failed read counts as no row.
        if (query.exec() && query.next()) {
            if (remoteId <= 0 && !query.value(0).isNull())
                remoteId = query.value(0).toInt();
            stored = objectOf(query.value(1));
        }
    }
    QJsonObject metadata = reviewMetadata(stored);
    // Only keys that are present overwrite the stored ones. With text "Good" and rating 4 stored,
    // a review of just rating 5 gives "Good" and 5, while a key present with null clears its
    // value.
    for (const QString &key : {Text, Rating}) {
        if (review.contains(key))
            metadata.insert(key, review.value(key));
    }
    // The first date is kept across later saves. It comes from the stored row, then from the given
    // review if that has a text there, and otherwise is the present time.
    if (metadata.value(AddedAtKey).toString().isEmpty())
        metadata.insert(AddedAtKey, review.value(AddedAtKey).isString() ? review.value(AddedAtKey) : QJsonValue(nowText));
    metadata.insert(UpdatedAtKey, nowText);

    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4, %5, %6) VALUES (:localBookId, :remoteId, "
                                 ":timestamp, :status, :metadata);")
                      .arg(Reviews, LocalId, RemoteId, Timestamp, SyncStatus, Metadata));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.bindValue(QStringLiteral(":remoteId"), remoteIdOrNull(remoteId));
    // Taken from the same moment as updated_at. This number also tells one version of the review
    // from the next: storeSentReview and forgetSentReview compare it with the one that was sent.
    query.bindValue(QStringLiteral(":timestamp"), now.toMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":status"), int(Utils::UpdatePending));
    query.bindValue(QStringLiteral(":metadata"), compactJson(metadata));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in keeping a review written here:" << query.lastError().text();
}

// Removes a review at once if no service id is known for it. Otherwise the row stays, marked
// LocallyRemoved, so that requestReviewsToSend can report the removal while the queries that show
// reviews pass over it.
void DataBase::removeReview(int localBookId, int remoteId)
{
    if (!checkInitialised())
        return;
    localBookId = bookInPlaceOf(localBookId, "removed review");
    // The caller may not know the service's id, so the row is asked. If the read fails or the
    // column is NULL, the id stays at 0 or below.
    if (remoteId <= 0) {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :localBookId;").arg(RemoteId, Reviews, LocalId));
        query.bindValue(QStringLiteral(":localBookId"), localBookId);
        if (query.exec() && query.next() && !query.value(0).isNull())
            remoteId = query.value(0).toInt();
    }
    if (remoteId <= 0) {
        // The service never had it.
        deleteReview(localBookId);
        return;
    }
    QSqlQuery query(m_db);
    // Works with or without a row for the book. A new row gets an empty object as metadata; in an
    // existing one only the id, the time and the status change, and the metadata is left as it
    // was.
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (:localBookId, :remoteId, :timestamp, "
                                 ":status, :metadata) ON CONFLICT(%2) DO UPDATE SET %3 = excluded.%3, "
                                 "%4 = excluded.%4, %5 = excluded.%5;")
                      .arg(Reviews, LocalId, RemoteId, Timestamp, SyncStatus, Metadata));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.bindValue(QStringLiteral(":remoteId"), remoteId);
    query.bindValue(QStringLiteral(":timestamp"), QDateTime::currentMSecsSinceEpoch());
    query.bindValue(QStringLiteral(":status"), int(Utils::LocallyRemoved));
    query.bindValue(QStringLiteral(":metadata"), compactJson(QJsonObject()));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in deleting a review here:" << query.lastError().text();
}

// Drops the row of a review once the service has been told, but only if it has not changed since.
// If time 1000 was sent and the review was saved again at 1500, the DELETE matches nothing and the
// newer review survives.
void DataBase::forgetSentReview(int localBookId, qint64 timestamp)
{
    if (!checkInitialised())
        return;
    localBookId = bookInPlaceOf(localBookId, "sent review");
    deleteReview(localBookId, ReviewRowCondition::SentAt, timestamp);
}

// Deletes a book's review, if wanted only while it is still synced or still carries the given
// time. The test is part of the DELETE itself, so it looks at the row as it is now and not as it
// was read earlier. The timestamp matters for SentAt alone. Callers check beforehand that the
// database is initialised.
void DataBase::deleteReview(int localBookId, ReviewRowCondition condition, qint64 timestamp)
{
    QString extra;
    switch (condition) {
    case ReviewRowCondition::Any:
        break;
    case ReviewRowCondition::Synced:
        extra = QStringLiteral(" AND %1 = :synced").arg(SyncStatus);
        break;
    case ReviewRowCondition::SentAt:
        extra = QStringLiteral(" AND %1 = :timestamp").arg(Timestamp);
        break;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId%3;").arg(Reviews, LocalId, extra));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    // The statement holds at most one extra placeholder, so only the value that belongs to the
    // chosen condition is bound.
    if (condition == ReviewRowCondition::Synced)
        query.bindValue(QStringLiteral(":synced"), int(Utils::Synced));
    else if (condition == ReviewRowCondition::SentAt)
        query.bindValue(QStringLiteral(":timestamp"), timestamp);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in removing a book's review:" << query.lastError().text();
}

// Answers with an array of one review or none. It is empty when the query fails, when the book has
// no review or belongs to another user, and when the review was removed here; the signal is sent
// in each of these cases, so the asker gets its requestId back.
void DataBase::requestBookReview(int userId, int localBookId, qint64 requestId)
{
    if (!checkInitialised())
        return;
    QJsonArray reviews;
    QSqlQuery query(m_db);
    // Both tables have a remote_id: value 0 is the review's and value 2 the book's.
    query.prepare(QStringLiteral("SELECT r.%1, r.%2, b.%1 FROM %3 r JOIN %4 b ON b.%5 = r.%5 "
                                 "WHERE r.%5 = :localBookId AND b.%6 = :userId AND r.%7 != :removed;")
                      .arg(RemoteId, Metadata, Reviews, Books, LocalId, UserId, SyncStatus));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving a book's review:" << query.lastError().text();
    } else if (query.next()) {
        QJsonObject review = reviewMetadata(objectOf(query.value(1)));
        // A NULL id reads as 0 and is left out, so a review the service has not numbered yet has
        // no id key.
        if (query.value(0).toInt() > 0)
            review.insert(QStringLiteral("id"), query.value(0).toInt());
        if (!query.value(2).isNull())
            review.insert(QStringLiteral("book_id"), query.value(2).toInt());
        review.insert(QStringLiteral("local_book_id"), localBookId);
        reviews.append(review);
    }
    emit booksReviewsReady(userId, requestId, reviews);
}

// Hands out the user's reviews that are not synced, both the pending and the removed ones, oldest
// change first. Reviews of books without a remote id wait, since the service could not tell which
// book they are for.
void DataBase::requestReviewsToSend(int userId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT r.%1, r.%2, r.%3, r.%4, r.%5, b.%2 FROM %6 r JOIN %7 b ON b.%1 = r.%1 "
                                 "WHERE b.%8 = :userId AND b.%2 > 0 AND r.%4 != :synced ORDER BY r.%3 ASC;")
                      .arg(LocalId, RemoteId, Timestamp, SyncStatus, Metadata, Reviews, Books, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":synced"), int(Utils::Synced));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the reviews to send:" << query.lastError().text();
        // An answer all the same: the sender waiting for it goes idle
        // instead of waiting for ever.
        emit reviewsToSendReady(userId, QJsonArray());
        return;
    }
    QJsonArray reviews;
    while (query.next()) {
        const QJsonObject metadata = objectOf(query.value(4));
        // The timestamp goes along so that the sender can give it back to storeSentReview or
        // forgetSentReview, which compare it with the row. The book_id comes from the joined books
        // row, which is the last column of the query.
        QJsonObject review{
            {QStringLiteral("local_book_id"), query.value(0).toInt()},
            {QStringLiteral("book_id"), query.value(5).toInt()},
            {QStringLiteral("timestamp"), query.value(2).toLongLong()},
            {QStringLiteral("removed"), query.value(3).toInt() == Utils::LocallyRemoved},
            {Text, valueOrNull(metadata, Text)},
            {Rating, valueOrNull(metadata, Rating)},
        };
        // Without this key the service has no review of this book as far as the row knows.
        if (query.value(1).toInt() > 0)
            review.insert(QStringLiteral("id"), query.value(1).toInt());
        reviews.append(review);
    }
    emit reviewsToSendReady(userId, reviews);
}

// Reads the reviews of books that have a file here, except those removed, each joined with its
// book's data. It does not check that the database is initialised, so callers do that first. A
// failed query gives an empty list.
QList<QJsonObject> DataBase::localReviews(int userId)
{
    QList<QJsonObject> records;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT r.%1, r.%2, r.%3, b.%2, b.%4, b.%3 FROM %5 r JOIN %6 b ON b.%1 = r.%1 "
                                 "WHERE b.%7 = :userId AND IFNULL(b.%4, '') != '' AND r.%8 != :removed;")
                      .arg(LocalId, RemoteId, Metadata, Path, Reviews, Books, UserId, SyncStatus));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":removed"), int(Utils::LocallyRemoved));
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the reviews on this computer:" << query.lastError().text();
        return records;
    }
    while (query.next()) {
        const int localBookId = query.value(0).toInt();
        const QJsonObject book = withColumns(objectOf(query.value(5)), localBookId, query.value(3), query.value(4).toString());
        // An id that is NULL is passed on as -1.
        records << reviewRecord(localBookId, query.value(1).isNull() ? -1 : query.value(1).toInt(),
                                reviewMetadata(objectOf(query.value(2))), book);
    }
    return records;
}

void DataBase::searchLocalReviews(int userId, const QVariantMap &query, int page, qint64 requestId)
{
    if (!checkInitialised())
        return;
    // All the user's reviews are loaded, and the filtering and paging are done on that list rather
    // than in SQL. The page size and the total in the answer come from the result.
    const LocalReviewsPage result = pageOfReviews(localReviews(userId), query, page);
    emit reviewsPageReady(result.items, page, result.perPage, result.total, requestId);
}

// Looks up what is kept here for the given books, keyed by the book's remote id. A book that is
// here without a review still has an entry, with hasReview false, while a book not here has none;
// shownLibraryReview treats the two differently.
QHash<int, DataBase::KeptReview> DataBase::keptReviews(int userId, const QList<int> &remoteIds)
{
    QHash<int, KeptReview> kept;
    if (remoteIds.isEmpty())
        return kept;
    QSqlQuery query(m_db);
    // The LEFT JOIN keeps books without a review and gives NULL for the review's columns. The ids
    // are written into the text because one placeholder cannot stand for a list.
    query.prepare(QStringLiteral("SELECT b.%1, b.%2, b.%3, r.%1, r.%2, r.%4, r.%5, r.%6 FROM %7 b LEFT JOIN %8 r "
                                 "ON r.%1 = b.%1 WHERE b.%9 = :userId AND b.%2 IN (%10);")
                      .arg(LocalId, RemoteId, Path, SyncStatus, Timestamp, Metadata, Books, Reviews, UserId)
                      .arg(idList(remoteIds)));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving the reviews kept of books:" << query.lastError().text();
        return kept;
    }
    while (query.next()) {
        KeptReview review;
        review.localBookId = query.value(0).toInt();
        review.path = query.value(2).toString();
        // The review's own local_id is NULL only when the join found no review. The status and
        // time then read as 0, so hasReview has to be looked at before them.
        review.hasReview = !query.value(3).isNull();
        review.remoteId = query.value(4).isNull() ? -1 : query.value(4).toInt();
        review.syncStatus = query.value(5).toInt();
        review.timestamp = query.value(6).toLongLong();
        review.metadata = objectOf(query.value(7));
        kept.insert(query.value(1).toInt(), review);
    }
    return kept;
}

// ---- the service's reviews ----

void DataBase::storeLibraryReview(int localBookId, const QJsonObject &review)
{
    // Stores the service's copy as synced, with time 0 when the row is new. An existing row is
    // overwritten only if it is itself still synced: the WHERE after DO UPDATE looks at the row in
    // the table, so a pending change or a removal made here is left alone.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (:localBookId, :remoteId, 0, :synced, "
                                 ":metadata) ON CONFLICT(%2) DO UPDATE SET %3 = excluded.%3, %6 = excluded.%6 "
                                 "WHERE %5 = :stillSynced;")
                      .arg(Reviews, LocalId, RemoteId, Timestamp, SyncStatus, Metadata));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.bindValue(QStringLiteral(":remoteId"), review.value(QStringLiteral("id")).toInt());
    query.bindValue(QStringLiteral(":synced"), int(Utils::Synced));
    query.bindValue(QStringLiteral(":stillSynced"), int(Utils::Synced));
    query.bindValue(QStringLiteral(":metadata"), compactJson(reviewMetadata(review)));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in keeping a book's review:" << query.lastError().text();
}

// Combines one review from the service with what is kept of its book and returns the form to show.
// A removal made here hides it, a pending change lays the local text and rating over it, and a
// synced row is refreshed from it. A review not kept yet is stored only if the book has a file
// here. Hidden is set on each call, and kept may be null for a book that is not here.
QJsonObject DataBase::shownLibraryReview(QJsonObject review, const KeptReview *kept, bool *hidden)
{
    *hidden = false;
    if (!kept)
        return review;
    // toObject() gives a copy, so the changed book has to be put back into the review. A review
    // without a nested book gets none.
    QJsonObject book = review.value(QStringLiteral("book")).toObject();
    if (!book.isEmpty()) {
        book.insert(QStringLiteral("local_id"), kept->localBookId);
        book.insert(QStringLiteral("path"), kept->path);
        review.insert(QStringLiteral("book"), book);
    }
    if (kept->hasReview) {
        if (kept->syncStatus == Utils::LocallyRemoved) {
            *hidden = true;
            return review;
        }
        if (kept->syncStatus == Utils::UpdatePending) {
            // The service's added_at stays, since only these three keys come from the local
            // version.
            for (const QString &key : {Text, Rating, UpdatedAtKey})
                review.insert(key, valueOrNull(kept->metadata, key));
            // The review was written here before its service id was known. If the service's review
            // has id 88, the row takes 88 but stays pending, so the next sending carries that id.
            if (kept->remoteId <= 0) {
                QSqlQuery query(m_db);
                query.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId WHERE %3 = :localBookId;").arg(Reviews, RemoteId, LocalId));
                query.bindValue(QStringLiteral(":remoteId"), review.value(QStringLiteral("id")).toInt());
                query.bindValue(QStringLiteral(":localBookId"), kept->localBookId);
                if (!query.exec())
                    qCWarning(lcDataBase).noquote() << "error: in linking a review to the library's:" << query.lastError().text();
            }
        } else if (kept->syncStatus == Utils::Synced) {
            // The local_id and path added to the book above do not reach the table, because
            // storing goes through reviewMetadata.
            storeLibraryReview(kept->localBookId, review);
        }
        review.insert(QStringLiteral("local_book_id"), kept->localBookId);
    } else if (!kept->path.isEmpty()) {
        storeLibraryReview(kept->localBookId, review);
        review.insert(QStringLiteral("local_book_id"), kept->localBookId);
    }
    return review;
}

// Settles the service's answer for a set of books and sends the outcome in the order of remoteIds.
// A book asked for but absent from the reviews counts as having none at the service, so remoteIds
// must be the books that the answer covers.
void DataBase::storeBooksReviews(int userId, const QList<int> &remoteIds, const QJsonArray &reviews, qlonglong requestId)
{
    if (!checkInitialised())
        return;
    // Indexed by book for the lookups below. If two reviews name the same book, the later one
    // stays.
    QHash<int, QJsonObject> byBook;
    for (const QJsonValue &value : reviews) {
        const QJsonObject review = value.toObject();
        byBook.insert(review.value(QStringLiteral("book_id")).toInt(), review);
    }
    const QHash<int, KeptReview> kept = keptReviews(userId, remoteIds);
    QJsonArray result;
    inTransaction([&] {
        for (const int id : remoteIds) {
            const auto keptReview = kept.constFind(id);
            // A null pointer means that the book is not kept here. The pointer leads into the
            // const hash, which outlives the loop.
            const KeptReview *keptOne = keptReview == kept.constEnd() ? nullptr : &*keptReview;
            const auto review = byBook.constFind(id);
            if (review != byBook.constEnd()) {
                bool hidden = false;
                const QJsonObject shown = shownLibraryReview(*review, keptOne, &hidden);
                if (!hidden)
                    result.append(shown);
            } else if (keptOne && keptOne->hasReview) {
                // The service has no review of this book. A synced row is therefore out of date, a
                // pending one is shown from its local data without an id, and one removed here is
                // not shown.
                if (keptOne->syncStatus == Utils::Synced) {
                    deleteReview(keptOne->localBookId); // the service no longer has it
                } else if (keptOne->syncStatus == Utils::UpdatePending) {
                    QJsonObject local = reviewMetadata(keptOne->metadata);
                    local.insert(QStringLiteral("book_id"), id);
                    local.insert(QStringLiteral("local_book_id"), keptOne->localBookId);
                    result.append(local);
                }
            }
        }
    }, false);
    emit booksReviewsReady(userId, requestId, result);
}

void DataBase::storeReviewsFromSearch(int userId, const QJsonArray &reviews, const QVariantMap &query, int page,
                                      int perPage, int total, qlonglong requestId)
{
    if (!checkInitialised())
        return;
    // Runs parallel to reviews, so ids.at(i) belongs to reviews.at(i). A review without a book
    // adds 0 instead of being skipped, which keeps the positions equal. The id comes from the
    // nested book, not from book_id.
    QList<int> ids;
    for (const QJsonValue &value : reviews)
        ids << value.toObject().value(QStringLiteral("book")).toObject().value(QStringLiteral("id")).toInt();
    const QHash<int, KeptReview> kept = keptReviews(userId, ids);
    QJsonArray result;
    inTransaction([&] {
        // The service's search cannot find reviews it has not received, so those without an id
        // that match the query are put in front, on the first page only. With 20 found and 2 made
        // here, page 1 holds 22 and page 2 just what the service gave.
        if (page <= 1) {
            QList<QJsonObject> madeHere;
            for (const QJsonObject &record : localReviews(userId)) {
                if (!record.contains(QStringLiteral("id")))
                    madeHere << record;
            }
            for (const QJsonObject &record : matchingReviews(madeHere, query))
                result.append(record);
        }
        for (int i = 0; i < reviews.size(); ++i) {
            const auto keptReview = kept.constFind(ids.at(i));
            bool hidden = false;
            const QJsonObject shown = shownLibraryReview(reviews.at(i).toObject(),
                                                         keptReview == kept.constEnd() ? nullptr : &*keptReview, &hidden);
            if (!hidden)
                result.append(shown);
        }
    }, false);
    emit reviewsPageReady(result, page, perPage, total, requestId);
}

// Records that the service accepted a review. The id is taken over in any case, but the row
// becomes synced and takes the service's text only if its time is still the one that was sent.
void DataBase::storeSentReview(int localBookId, qlonglong timestamp, const QJsonObject &review)
{
    if (!checkInitialised())
        return;
    localBookId = bookInPlaceOf(localBookId, "sent review");
    QSqlQuery query(m_db);
    // The comparison is made inside the UPDATE, against the row as it stands. If 1000 was sent and
    // the user saved again at 1500, the row gets the id, keeps its newer text and its pending
    // status, and is sent again later.
    query.prepare(QStringLiteral("UPDATE %1 SET %2 = :remoteId, %3 = CASE WHEN %4 = :timestamp THEN :synced ELSE %3 END, "
                                 "%5 = CASE WHEN %4 = :sameTimestamp THEN :metadata ELSE %5 END WHERE %6 = :localBookId;")
                      .arg(Reviews, RemoteId, SyncStatus, Timestamp, Metadata, LocalId));
    query.bindValue(QStringLiteral(":remoteId"), review.value(QStringLiteral("id")).toInt());
    query.bindValue(QStringLiteral(":timestamp"), timestamp);
    query.bindValue(QStringLiteral(":sameTimestamp"), timestamp);
    query.bindValue(QStringLiteral(":synced"), int(Utils::Synced));
    query.bindValue(QStringLiteral(":metadata"), compactJson(reviewMetadata(review)));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in keeping a review sent:" << query.lastError().text();
        return;
    }
    // A synced review of a book without a file here is the service's to keep.
    QSqlQuery forget(m_db);
    // Has to come after the UPDATE, which may just have made the row synced. The status test
    // spares a review that was changed while it was being sent.
    forget.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId AND %3 = :synced AND %2 IN "
                                  "(SELECT %2 FROM %4 WHERE IFNULL(%5, '') = '');")
                       .arg(Reviews, LocalId, SyncStatus, Books, Path));
    forget.bindValue(QStringLiteral(":localBookId"), localBookId);
    forget.bindValue(QStringLiteral(":synced"), int(Utils::Synced));
    if (!forget.exec())
        qCWarning(lcDataBase).noquote() << "error: in removing a review sent:" << forget.lastError().text();
}
