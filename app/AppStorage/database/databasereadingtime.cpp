/*
 * Queues stretches of reading time in the database until they have been sent. addReadingTime adds
 * a row, and requestReadingTimeForSync answers through a signal with the oldest rows whose books
 * the service knows. The row ids in that answer are what removeReadingTime and
 * markReadingTimeOffline take afterwards. A batch starts at the lowest id each time, so the next
 * one moves on only once the rows of the last have been removed.
 */
#include "databasebackend.h"

#include "databasenames.h"
#include "databaserows_p.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

using namespace DbNames;
using namespace BookRows;
using namespace SyncedRows;

namespace {

// The most rows one answer holds. With 250 rows waiting, the first answer has 100, and the others
// follow in later requests after the sent ones are removed.
constexpr int ReadingTimeBatch = 100;

} // namespace

// ---- reading time ----

void DataBase::addReadingTime(int userId, const QJsonObject &record)
{
    if (!checkInitialised())
        return;
    // A missing or non-text value becomes an empty string here, which is stored as NULL further
    // down.
    const QString listening = record.value(QStringLiteral("listening")).toString();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES (:userId, :localBookId, :loggedAt, "
                                 ":duration, :online, :foreground, :listening);")
                      .arg(ReadingTime, UserId, LocalBookId, LoggedAt, Duration, Online, Foreground, Listening));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":localBookId"),
                    bookInPlaceOf(record.value(QStringLiteral("local_book_id")).toInt(0), "reading time"));
    query.bindValue(QStringLiteral(":loggedAt"), record.value(QStringLiteral("logged_at")).toString());
    query.bindValue(QStringLiteral(":duration"), record.value(QStringLiteral("duration")).toInt(0));
    query.bindValue(QStringLiteral(":online"), record.value(QStringLiteral("online")).toBool(false) ? 1 : 0);
    query.bindValue(QStringLiteral(":foreground"), record.value(QStringLiteral("foreground")).toBool(false) ? 1 : 0);
    // The null QVariant keeps the string type and is written as SQL NULL, so that reading the row
    // back can give a JSON null and not an empty text.
    query.bindValue(QStringLiteral(":listening"), listening.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(listening));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not keep reading time:" << query.lastError().text();
}

void DataBase::requestReadingTimeForSync(int userId)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    // Rows whose book has left the books table could never pass the join below and would stay for
    // good, so they go first. A failure here is only logged, and the read goes on.
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :userId AND %3 NOT IN (SELECT %4 FROM %5);")
                      .arg(ReadingTime, UserId, LocalBookId, LocalId, Books));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not drop the reading time of books gone:" << query.lastError().text();

    // Time spent on a book without a remote id stays in the table until the book gets one. The
    // first arg call fills %1 to %9 and the second takes the markers left, %10 to %13; the limit
    // is turned into text because this form of arg takes strings only.
    query.prepare(QStringLiteral("SELECT r.%1, b.%2, r.%3, r.%4, r.%5, r.%6, r.%7 FROM %8 r JOIN %9 b ON b.%10 = r.%11 "
                                 "WHERE r.%12 = :userId AND b.%2 > 0 ORDER BY r.%1 LIMIT %13;")
                      .arg(Id, RemoteId, LoggedAt, Duration, Online, Foreground, Listening, ReadingTime, Books)
                      .arg(LocalId, LocalBookId, UserId, QString::number(ReadingTimeBatch)));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not read the reading time to send:" << query.lastError().text();
        // An empty batch ends the sender's run rather than leaving it busy.
        emit readingTimeForSyncFound(userId, QJsonArray());
        return;
    }
    QJsonArray records;
    while (query.next()) {
        // The id is the row's own number in reading_time, while book_id is the service's number
        // for the book, taken from the joined row.
        records.append(QJsonObject{
            {QStringLiteral("id"), query.value(0).toInt()},
            {QStringLiteral("book_id"), query.value(1).toInt()},
            {QStringLiteral("logged_at"), query.value(2).toString()},
            {QStringLiteral("duration"), query.value(3).toInt()},
            {QStringLiteral("online"), query.value(4).toInt() != 0},
            {QStringLiteral("foreground"), query.value(5).toInt() != 0},
            {QStringLiteral("listening"), query.value(6).isNull() ? QJsonValue(QJsonValue::Null)
                                                                 : QJsonValue(query.value(6).toString())},
        });
    }
    emit readingTimeForSyncFound(userId, records);
}

void DataBase::removeReadingTime(const QList<int> &ids)
{
    if (!checkInitialised())
        return;
    updateReadingTime(ids, QStringLiteral("DELETE FROM %1 WHERE %2 = :id;").arg(ReadingTime, Id),
                      QStringLiteral("Could not remove reading time sent:"));
}

void DataBase::markReadingTimeOffline(const QList<int> &ids)
{
    if (!checkInitialised())
        return;
    // Only the online flag changes. The row stays queued and comes up in the next request with
    // online false.
    updateReadingTime(ids, QStringLiteral("UPDATE %1 SET %2 = 0 WHERE %3 = :id;").arg(ReadingTime, Online, Id),
                      QStringLiteral("Could not mark reading time offline:"));
}

// One prepared statement bound again for each id, in one transaction; a
// failed id does not stop the others.
void DataBase::updateReadingTime(const QList<int> &ids, const QString &statement, const QString &failureText)
{
    // With no ids there is nothing to do, so no transaction is opened.
    if (ids.isEmpty())
        return;
    inTransaction(
        [&] {
            QSqlQuery query(m_db);
            query.prepare(statement);
            for (const int id : ids) {
                // Binding again replaces the value of the round before, so the statement is
                // prepared only once.
                query.bindValue(QStringLiteral(":id"), id);
                if (!query.exec())
                    qCWarning(lcDataBase).noquote() << failureText << query.lastError().text();
            }
        },
        false);
}
