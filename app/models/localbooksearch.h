#pragma once

#include "booksort.h"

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
