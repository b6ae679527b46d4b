#pragma once

#include "AppStorage/bookmarkstore.h"
#include "AppStorage/database/databasebackend.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <atomic>
#include <future>

// A real encrypted database in a temporary folder behind a running database
// thread, with test keys, for the stores that keep their data through it.
class BookmarkDataBase
{
public:
    BookmarkDataBase()
    {
        static const QByteArray key(32, '\x5a');
        DataBase::setKeySource({[] { return std::optional<QByteArray>(key); },
                                [] { return std::optional<QByteArray>(key); }, [] { return QByteArray(); }});
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.init();
    }
    ~BookmarkDataBase() { thread.stopThread(); }

    // Runs f on the database thread and waits for its result.
    template<typename F>
    auto run(F f)
    {
        using Result = decltype(f(static_cast<DataBase *>(nullptr)));
        auto promise = std::make_shared<std::promise<Result>>();
        std::future<Result> future = promise->get_future();
        thread.call([promise, f](DataBase *db) { promise->set_value(f(db)); });
        return future.get();
    }

    // Waits until the answers of every job posted so far have been delivered
    // on this thread.
    bool settle()
    {
        auto done = std::make_shared<std::atomic<bool>>(false);
        QObject *receiver = &marker;
        thread.call([done, receiver](DataBase *) {
            QMetaObject::invokeMethod(receiver, [done] { *done = true; }, Qt::QueuedConnection);
        });
        return QTest::qWaitFor([done] { return done->load(); }, 5000);
    }

    bool exec(const QString &sql)
    {
        return run([sql](DataBase *db) {
            QSqlQuery query(db->connection());
            const bool ok = query.exec(sql);
            if (!ok)
                qWarning() << sql << query.lastError().text();
            return ok;
        });
    }

    // A book's stored array as the table holds it; undefined without a row.
    QJsonValue row(int userId, int localBookId, const QString &table = QStringLiteral("bookmarks"))
    {
        return run([=](DataBase *db) {
            QSqlQuery query(db->connection());
            query.prepare(QStringLiteral("SELECT bookmarks FROM %1 WHERE user_id = ? AND local_book_id = ?;").arg(table));
            query.addBindValue(userId);
            query.addBindValue(localBookId);
            if (!query.exec() || !query.next())
                return QJsonValue(QJsonValue::Undefined);
            return QJsonValue(QJsonDocument::fromJson(query.value(0).toByteArray()).array());
        });
    }

    void setRow(int userId, int localBookId, const QJsonArray &bookmarks)
    {
        run([=](DataBase *db) {
            db->storeBookmarks(userId, localBookId, bookmarks);
            return true;
        });
    }

    // The database syncs every write to disk; a folder in memory, where there
    // is one, keeps the many small writes of these tests fast.
    QTemporaryDir dir{QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/paperloom-test-XXXXXX")
                                                                 : QDir::tempPath() + QStringLiteral("/paperloom-test-XXXXXX")};
    DataBaseThread thread;
    QObject marker;
};

// The keys of the records of an array, in its order.
inline QStringList keysOf(const BookmarkStore &store, const QJsonValue &bookmarks)
{
    QStringList keys;
    for (const QJsonValue &b : bookmarks.toArray())
        keys << store.key(b.toObject());
    return keys;
}
