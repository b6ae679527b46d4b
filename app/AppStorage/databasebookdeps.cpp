// Stand-ins for the highlight, review, series and shelf operations that the
// book rows call, until those operations land: then this file goes, together
// with the declarations marked "operations of the highlight, review, series
// and shelf rows" in databasebackend.h.
#include "databasebackend.h"

#include "databasenames.h"

#include <QtSql/QSqlQuery>

void DataBase::emitHighlightsForSync(int localBookId, QHash<int, QJsonObject> highlights,
                                     const QMap<int, int> &idsToRemoveRemotely)
{
    emit highlightsForSyncFound(localBookId, highlights, idsToRemoveRemotely);
}

void DataBase::requestReviewsToSend(int userId)
{
    emit reviewsToSendReady(userId, {});
}

void DataBase::deleteReview(int localBookId, ReviewRowCondition condition, qint64)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :localBookId%3;")
                      .arg(DbNames::Reviews, DbNames::LocalId,
                           condition == ReviewRowCondition::Synced ? QStringLiteral(" AND sync_status = 0") : QString()));
    query.bindValue(QStringLiteral(":localBookId"), localBookId);
    query.exec();
}

QJsonArray DataBase::seriesList(int)
{
    return {};
}

QJsonArray DataBase::withStoredSeries(int, QJsonArray series)
{
    return series;
}

QJsonArray DataBase::offlineShelves(int)
{
    return {};
}

QJsonArray DataBase::withShelfIds(int, QJsonArray shelves)
{
    return shelves;
}
