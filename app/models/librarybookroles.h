#pragma once

#include "recordvalues.h"

#include <QtCore/QJsonObject>
#include <QtCore/QVariant>

// The roles that the library's highlights and reviews lists both read from
// a record's nested "book" object, in the order both role lists give them.
namespace LibraryBookRoles {

enum Field { LocalId, RemoteId, Title, Author, CoverUrl, Blurhash, IsArticle, OnComputer };

inline QVariant value(const QJsonObject &record, Field field)
{
    const QJsonObject book = record.value(QLatin1String("book")).toObject();
    const QJsonObject cover = book.value(QLatin1String("cover")).toObject();
    switch (field) {
    case LocalId:
        return RecordValues::wholeNumber(book.value(QLatin1String("local_id")), -1);
    case RemoteId:
        return RecordValues::wholeNumber(book.value(QLatin1String("id")), -1);
    case Title:
        return RecordValues::text(book.value(QLatin1String("title")));
    case Author:
        return RecordValues::authorLine(book);
    case CoverUrl:
        return RecordValues::text(cover.value(QLatin1String("url")));
    case Blurhash:
        return RecordValues::text(cover.value(QLatin1String("blurhash")));
    case IsArticle:
        return book.value(QLatin1String("type")).toString() == QLatin1String("article");
    case OnComputer:
        return !RecordValues::text(book.value(QLatin1String("path"))).isEmpty();
    }
    return {};
}

} // namespace LibraryBookRoles
