#pragma once

// Direct access to a data store's database from tests that run the real
// DataStore: statements run on its own database thread, between its own jobs,
// so they see and change exactly what the program would. Without a store the
// program's one is meant.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <atomic>
#include <future>
#include <memory>

namespace StoreSql {

// Waits until every job queued on the database thread so far has run and
// its queued answers have been posted back.
inline bool settle(DataStore *store)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QObject *receiver = store;
    store->databaseThread()->call([receiver, done](DataBase *) {
        QMetaObject::invokeMethod(receiver, [done] { *done = true; }, Qt::QueuedConnection);
    });
    return QTest::qWaitFor([&] { return done->load(); }, 10000);
}

inline bool settle()
{
    return settle(DataStore::instance());
}

// Runs one statement with named binds; answers its rows (none on failure,
// which is logged, or when the thread does not answer within 10 s).
inline QList<QVariantList> sql(DataStore *store, const QString &statement, const QVariantMap &binds = {})
{
    auto result = std::make_shared<std::promise<QList<QVariantList>>>();
    std::future<QList<QVariantList>> future = result->get_future();
    store->databaseThread()->call([statement, binds, result](DataBase *db) {
        QSqlQuery query(db->connection());
        query.prepare(statement);
        for (auto it = binds.cbegin(); it != binds.cend(); ++it)
            query.bindValue(it.key(), it.value());
        QList<QVariantList> rows;
        if (!query.exec())
            qWarning() << "test SQL failed:" << statement << query.lastError().text();
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
        result->set_value(rows);
    });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return {};
    return future.get();
}

inline QList<QVariantList> sql(const QString &statement, const QVariantMap &binds = {})
{
    return sql(DataStore::instance(), statement, binds);
}

} // namespace StoreSql
