// Bookmarks in the database: each book's bookmarks kept as one list per
// user, loaded for one book or for all of a user's books, and written.
// Takes: an initialised database (databaseschema.cpp). Gives:
// loadAllBookmarks(), loadBookmarks(), storedBookmarks(), storeBookmarks().

#include "databasebackend.h"

#include "bookmarkkey.h"
#include "databasebooks_p.h"
#include "databasenames.h"

#include <QtCore/QJsonDocument>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using BookRows::compactJson;

namespace {

QJsonArray arrayOf(const QByteArray &bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isArray() ? doc.array() : QJsonArray();
}

} // namespace

void DataBase::loadAllBookmarks(int userId)
{
    QJsonObject result;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT m.%1, IFNULL(b.%2, -1), m.%3 FROM %4 m LEFT JOIN %5 b ON b.%6 = m.%1 "
                                 "WHERE m.%7 = :user;")
                      .arg(LocalBookId, RemoteId, BookmarksColumn, Bookmarks, Books, LocalId, UserId));
    query.bindValue(QStringLiteral(":user"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not load bookmarks:" << query.lastError().text();
    } else {
        while (query.next()) {
            result.insert(QString::number(query.value(0).toLongLong()),
                          QJsonObject{{QStringLiteral("remote_id"), query.value(1).toInt()},
                                      {QStringLiteral("bookmarks"), arrayOf(query.value(2).toByteArray())}});
        }
    }
    emit allBookmarksLoaded(userId, result);
}

void DataBase::loadBookmarks(int userId, int localBookId)
{
    if (const std::optional<QJsonArray> bookmarks = storedBookmarks(userId, localBookId))
        emit bookmarksLoaded(userId, localBookId, *bookmarks);
    else
        emit bookmarksNotLoaded(userId, localBookId);
}

std::optional<QJsonArray> DataBase::storedBookmarks(int userId, int localBookId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :user AND %4 = :book;")
                      .arg(BookmarksColumn, Bookmarks, UserId, LocalBookId));
    query.bindValue(QStringLiteral(":user"), userId);
    query.bindValue(QStringLiteral(":book"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not load bookmarks:" << query.lastError().text();
        return std::nullopt;
    }
    return query.next() ? arrayOf(query.value(0).toByteArray()) : QJsonArray();
}

bool DataBase::storeBookmarks(int userId, int localBookId, const QJsonArray &written)
{
    QJsonArray bookmarks = written;
    // The array of a row that a link folded away holds that row's bookmarks
    // only; the row that took its place holds the others of the book too,
    // which stay beside them. The array written wins for a bookmark in both.
    if (const int inPlace = bookInPlaceOf(localBookId, "bookmarks"); inPlace != localBookId) {
        const std::optional<QJsonArray> stored = storedBookmarks(userId, inPlace);
        if (!stored)
            return false;
        QSet<QString> keys;
        for (const QJsonValue &bookmark : written)
            keys.insert(bookmarkKey(bookmark.toObject()));
        for (const QJsonValue &bookmark : *stored) {
            if (!keys.contains(bookmarkKey(bookmark.toObject())))
                bookmarks.append(bookmark);
        }
        localBookId = inPlace;
    }
    QSqlQuery query(m_db);
    // A book whose last bookmark was removed keeps no row.
    if (bookmarks.isEmpty()) {
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :user AND %3 = :book;")
                          .arg(Bookmarks, UserId, LocalBookId));
    } else {
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:user, :book, :bookmarks);")
                          .arg(Bookmarks, UserId, LocalBookId, BookmarksColumn));
        query.bindValue(QStringLiteral(":bookmarks"), QString::fromUtf8(compactJson(bookmarks)));
    }
    query.bindValue(QStringLiteral(":user"), userId);
    query.bindValue(QStringLiteral(":book"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not store bookmarks:" << query.lastError().text();
        notKept(QStringLiteral("bookmark"), query.lastError());
        return false;
    }
    return true;
}
