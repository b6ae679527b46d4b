#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

// What tells one bookmark record from the others of its book: the service's
// id once it has one, its local UUID before. The bookmark store and the
// database's merges of two arrays of a book go by it.
inline QString bookmarkKey(const QJsonObject &bookmark)
{
    const int id = bookmark.value(QStringLiteral("id")).toInt(-1);
    return id > 0 ? QString::number(id) : bookmark.value(QStringLiteral("key")).toString();
}
