#pragma once

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLoggingCategory>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

Q_DECLARE_LOGGING_CATEGORY(lcDataBase)

// Small helpers shared by the book operations of DataBase.
namespace BookRows {

inline QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Stored JSON that does not parse reads as an empty object.
inline QJsonObject objectOf(const QVariant &column)
{
    return QJsonDocument::fromJson(column.toByteArray()).object();
}

// A stored book record as the book operations hand it out: the metadata plus
// the three members that live in their own columns.
inline QJsonObject withColumns(QJsonObject book, int localId, const QVariant &remoteId, const QString &path)
{
    book.insert(QStringLiteral("local_id"), localId);
    book.insert(QStringLiteral("remote_id"), remoteId.isNull() ? -1 : remoteId.toInt());
    book.insert(QStringLiteral("path"), path);
    return book;
}

// Integer ids written into SQL text: decimal numbers joined by ",", so no
// outside text ever reaches the statement.
inline QString idList(const QList<int> &ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

inline QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace BookRows
