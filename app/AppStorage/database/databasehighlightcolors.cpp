// The user's highlight colours: the service's list with the ones kept here,
// the latest use of each, topped up with the default ones and cut to as many
// as are shown.
// Takes: HighlightRows (databasehighlights_p.h). Gives: storeHighlightColors().

#include "databasebackend.h"

#include "databasebooks_p.h"
#include "databasehighlights_p.h"
#include "databasenames.h"

#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>

using namespace DbNames;
using namespace HighlightRows;

// ---- colours ----

void DataBase::storeHighlightColors(int userId, const QJsonArray &colors)
{
    if (!checkInitialised())
        return;
    // One colour with its latest use. For a default colour added below, time holds its index in
    // the default list instead of a real time.
    struct Used
    {
        qint64 time;
        QString color;
    };
    // Declared outside the transaction's lambda because the answer at the end is built from the
    // same list that was written.
    QList<Used> kept;
    const bool written = inTransaction([&] {
        // Keyed by colour, so a colour known both here and to the service ends up once, with a
        // single time.
        QHash<QString, qint64> table;
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :user_id;").arg(Timestamp, Color, HighlightColors, UserId));
        query.bindValue(QStringLiteral(":user_id"), userId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in retrieving highlight colors: " << query.lastError().text();
            stepFailed();
        } else {
            while (query.next())
                table.insert(query.value(1).toString(), query.value(0).toLongLong());
        }
        // The same query object is prepared again for the delete, so the select's result is
        // released first.
        query.finish();
        // All of the user's rows go and the merged list is inserted afresh below. The old rows
        // must have been read into the table before this.
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :user_id;").arg(HighlightColors, UserId));
        query.bindValue(QStringLiteral(":user_id"), userId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << "error: in deleting highlight colors: " << query.lastError().text();
            stepFailed();
        }
        for (const QJsonValue &value : colors) {
            if (!value.isObject()) {
                qCWarning(lcDataBase).noquote() << "Expected json object, got: " << value;
                continue;
            }
            const QJsonObject color = value.toObject();
            const QString text = color.value(QStringLiteral("color")).toString();
            const qint64 time = msOf(color.value(QStringLiteral("used_at")));
            // The later use wins, whichever side it comes from: kept here at 5000 and sent with
            // 7000 gives 7000, sent with 3000 stays at 5000. A colour repeated in the service's
            // list is settled the same way.
            const auto stored = table.find(text);
            if (stored == table.end())
                table.insert(text, time);
            else if (time > *stored)
                *stored = time;
        }
        const QStringList defaults = Utils::defaultHighlightColorsList();
        if (table.size() < Utils::highlightsColorsCount()) {
            // Each missing default goes in, even beyond the limit, since the cut comes after
            // sorting. Indexes 0, 1, 2 as times put them behind colours with real millisecond
            // times, and among themselves the later default comes first.
            for (int i = 0; i < defaults.size(); ++i) {
                if (!table.contains(defaults.at(i)))
                    table.insert(defaults.at(i), i);
            }
        }
        for (auto it = table.begin(); it != table.end(); ++it)
            kept.append({it.value(), it.key()});
        // Newest first, so that the cut below drops the colours unused for longest.
        std::stable_sort(kept.begin(), kept.end(), [](const Used &a, const Used &b) { return a.time > b.time; });
        if (kept.size() > Utils::highlightsColorsCount())
            kept.resize(Utils::highlightsColorsCount());
        query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:user_id, :timestamp, :color_hex);")
                          .arg(HighlightColors, UserId, Timestamp, Color));
        for (const Used &used : std::as_const(kept)) {
            query.bindValue(QStringLiteral(":user_id"), userId);
            query.bindValue(QStringLiteral(":timestamp"), used.time);
            query.bindValue(QStringLiteral(":color_hex"), used.color);
            if (!query.exec()) {
                qCWarning(lcDataBase).noquote() << "error: in inserting highlight colors: " << query.lastError().text();
                stepFailed();
            }
        }
    });
    // The lambda may already have filled the list before a step failed, so it is emptied before
    // being read again. The descending order matches that of the sorted list.
    if (!written) {
        // Nothing was changed: answer with the colours that are still stored.
        kept.clear();
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :user_id ORDER BY %1 DESC;")
                          .arg(Timestamp, Color, HighlightColors, UserId));
        query.bindValue(QStringLiteral(":user_id"), userId);
        if (query.exec()) {
            while (query.next())
                kept.append({query.value(0).toLongLong(), query.value(1).toString()});
        }
    }
    QJsonArray answer;
    for (const Used &used : std::as_const(kept))
        answer.append(QJsonObject{{QStringLiteral("color"), used.color}, {QStringLiteral("timestamp"), used.time}});
    // Sent after success and failure alike; only an uninitialised database gives no answer.
    emit highlightColorsReady(userId, answer);
}
