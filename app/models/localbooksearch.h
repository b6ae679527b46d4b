#pragma once

#include "booksort.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QVariantMap>

class SmartQueryFilter;

// The bookshelf's search answered from the book records on this computer:
// while offline, and always for shelves made here. Stateless functions over
// book records and the bookshelf's search parameter map.

struct LocalBooksPage
{
    QJsonArray items;
    int perPage = 25;
    int total = 0;
};

// One book as the local search reads it: the record converted once when the
// books are read, with what every search asks of it worked out then, so that
// a page of a search costs filtering, sorting and paging only.
struct LocalBookRecord
{
    QJsonObject book;
    // "expires_at" read as a date; invalid when the book does not expire.
    QDateTime expiresAt;
    // The texts a text query looks in, lower-cased: the title, then the
    // others in the order textMatchScore tries them.
    QString titleLower;
    QStringList otherTextsLower;
};
using LocalBookRecords = QList<LocalBookRecord>;

LocalBookRecord localBookRecord(const QJsonObject &book);
LocalBookRecords localBookRecords(const QJsonArray &books);
// textMatchScore of the record's book, from its lower-cased texts.
int recordTextMatchScore(const LocalBookRecord &record, const QString &query);

// Searches over books read once: the same answers as over their JSON.
QList<QJsonObject> matchingBooks(const LocalBookRecords &records, const QVariantMap &parameters);
LocalBooksPage localBooksPage(const LocalBookRecords &records, const QVariantMap &parameters, int page);
QJsonArray localGroups(const LocalBookRecords &records, const QVariantMap &parameters);

QList<QJsonObject> matchingBooks(const QJsonArray &books, const QVariantMap &parameters);
LocalBooksPage localBooksPage(const QJsonArray &books, const QVariantMap &parameters, int page);
bool bookMatchesQuery(const QJsonObject &book, const QVariantMap &parameters, const QString &query,
                      const SmartQueryFilter *filter);
bool bookMatchesAuthor(const QJsonObject &book, const QString &authorQuery);
bool bookPassesList(const QJsonObject &book, const QString &list);
bool isBookExpired(const QJsonObject &book);
QJsonObject mergeReadingPositionIntoBook(QJsonObject book, const QJsonObject &position);

// Lists for the filters and the sidebar, and the groups of a grouped search.
QJsonObject facetsOfBooks(const QJsonArray &books);
QJsonArray localGroups(const QJsonArray &books, const QVariantMap &parameters);
