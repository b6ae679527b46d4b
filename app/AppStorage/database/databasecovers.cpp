// The cover cache in the database: a cover's picture by its address,
// answered, stored and removed.
// Takes: an initialised database (databaseschema.cpp). Gives:
// requestCover(), storeCover(), removeCachedCover().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasenames.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;

void DataBase::requestCover(const QString &url)
{
    // Whoever waits for the cover is answered also when it cannot be read:
    // with no bytes, as for a missing row, so the image is fetched instead.
    if (!checkInitialised()) {
        emit coverReady(url, QByteArray());
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id;").arg(Cover, CoverImage, Url));
    query.bindValue(QStringLiteral(":id"), url);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving cover: " << query.lastError().text();
        emit coverReady(url, QByteArray());
        return;
    }
    QByteArray bytes;
    if (query.next()) {
        bytes = query.value(0).toByteArray();
        query.finish();
        QSqlQuery touch(m_db);
        touch.prepare(QStringLiteral("UPDATE %1 SET %2 = CURRENT_TIMESTAMP WHERE %3 = :id;").arg(CoverImage, AccessedAt, Url));
        touch.bindValue(QStringLiteral(":id"), url);
        if (!touch.exec())
            qCWarning(lcDataBase).noquote() << "error: in updating accessed_at: " << touch.lastError().text();
    }
    emit coverReady(url, bytes);
}

void DataBase::storeCover(const QString &url, const QByteArray &image)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:url, :cover);").arg(CoverImage, Url, Cover));
    query.bindValue(QStringLiteral(":url"), url);
    query.bindValue(QStringLiteral(":cover"), image);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in storing cover: " << query.lastError().text();
}

void DataBase::removeCachedCover(const QString &url)
{
    if (url.isEmpty())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :url;").arg(CoverImage, Url));
    query.bindValue(QStringLiteral(":url"), url);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not remove a cover:" << query.lastError().text();
}
