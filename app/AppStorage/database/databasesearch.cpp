#include "databasebackend.h"

#include "models/localbooksearch.h"

// The search over the books with a file here is the smart-query code's: the
// database only reads the books and passes the request id through, so that
// the receiver can drop an answer that a newer request overtook.

void DataBase::searchLocalBooks(int userId, QVariantMap query, int page, qint64 requestId)
{
    if (!checkInitialised())
        return;
    const LocalBooksPage result = localBooksPage(downloadedBookRecords(userId), query, page);
    emit localBooksFound(result.items, page, result.perPage, result.total, requestId);
}

void DataBase::requestLocalFacets(int userId)
{
    if (!checkInitialised())
        return;
    // From the records a search of the same books read, while the library
    // is as it was then: the books are not read from the disk again.
    QJsonArray books;
    for (const LocalBookRecord &record : downloadedBookRecords(userId))
        books.append(record.book);
    emit localFacetsReady(userId, facetsOfBooks(books));
}

void DataBase::requestLocalGroups(int userId, QVariantMap query, qint64 requestId)
{
    if (!checkInitialised())
        return;
    emit localGroupsFound(localGroups(downloadedBookRecords(userId), query), requestId);
}
