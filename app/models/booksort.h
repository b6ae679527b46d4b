#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

// The order of local books, shared by the local book search and the book
// list model so that local pages and the service's pages agree.

struct BookSortSpec
{
    QString key;
    QString query; // trimmed, lowercased
    bool descending = true;
    bool explicitSort = false;
    int seriesId = 0;
};

struct BookSortValue
{
    bool hasValue = false;
    double number = 0;
    QString text;
};

struct BookSortKey
{
    QJsonObject book;
    BookSortValue value;
    qint64 addedAt = 0;
    int remoteId = 0;
};

BookSortSpec bookSortSpec(const QVariantMap &parameters);
BookSortSpec parseBookSort(const QString &sort, const QString &query);
BookSortValue bookSortValue(const QJsonObject &book, const QString &key, const QString &query, int seriesId);
BookSortKey bookSortKey(const QJsonObject &book, const BookSortSpec &sortSpec);
bool compareBookSortKeys(const BookSortKey &a, const BookSortKey &b, const BookSortSpec &sortSpec);
bool bookSortLessThan(const QJsonObject &a, const QJsonObject &b, const QVariantMap &parameters);
// The same order with the settings read already: a caller that compares many
// books reads them once (bookSortSpec) rather than once per comparison.
bool bookSortLessThan(const QJsonObject &a, const QJsonObject &b, const BookSortSpec &sortSpec);
void sortBooks(QList<QJsonObject> &books, const BookSortSpec &sortSpec);

int textMatchScore(const QJsonObject &book, const QString &query);
QJsonObject seriesEntryOfBook(const QJsonObject &book, int seriesId);
QStringList authorNamesOfBook(const QJsonObject &book);
bool bookInList(const QJsonObject &book, const QString &list);
QDateTime dateFromJson(const QJsonValue &value);

// A JSON number with a whole value that fits 32 bits; anything else is 0.
int jsonInt(const QJsonValue &value);
// A parameter-map value as an integer: a number or numeric text; else 0.
int variantInt(const QVariant &value);
// A parameter-map list, element by element as text; not a list: empty.
QStringList variantStrings(const QVariant &value);
// The book's "type"; "book" when it is missing or not a string.
QString bookTypeOf(const QJsonObject &book);
// One page of a list: the items from perPage × (max(page, 1) − 1), counted
// in 64 bits, cut at the end of the list.
QJsonArray pageItems(const QList<QJsonObject> &items, int perPage, int page);
// The order of facet names: case-insensitive, then by code units.
bool facetNameLess(const QString &a, const QString &b);
