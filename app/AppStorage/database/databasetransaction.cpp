#include "databasebackend.h"

#include "sqlcipherdriver.h"

#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

Q_DECLARE_LOGGING_CATEGORY(lcDataBase)

namespace {

bool run(QSqlDatabase &db, const char *sql)
{
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(sql)))
        return true;
    qCWarning(lcDataBase).noquote() << "Could not keep the rows together:" << query.lastError().text();
    return false;
}

} // namespace

// The user's colours, series and shelves are written by operations of several
// statements whose answer carries the whole resulting list: a failure midway
// must not leave the rows half written while the answer claims the full list.
// A savepoint, so that the work also nests in a transaction opened by its
// caller (the outer one then decides). Several rows in one also spare a
// durable sync per statement.
bool DataBase::inTransaction(const std::function<void()> &work, bool undoOnFailure)
{
    if (m_batchActive) {
        work();
        return !m_batchFailed;
    }
    const bool outermost = !SqlCipher::inTransaction(m_db);
    if (!run(m_db, "SAVEPOINT db_batch;")) {
        // Unprotected, a failure midway would leave the rows half written
        // while the answer claims the whole change: nothing is done.
        qCWarning(lcDataBase).noquote() << "Not changed: the rows could not be kept together";
        return false;
    }
    m_batchActive = true;
    m_batchFailed = false;
    m_batchSignals.clear();
    work();
    m_batchActive = false;
    QList<std::function<void()>> signalsToEmit;
    signalsToEmit.swap(m_batchSignals);
    const bool failed = undoOnFailure && m_batchFailed;
    m_batchFailed = false;
    // At the outermost level the release is the commit, which a full disk
    // fails while SQLite's transaction stays open; left so, the next
    // operation's changes would nest in it and never reach the disk.
    if (failed || !run(m_db, "RELEASE db_batch;") || (outermost && SqlCipher::inTransaction(m_db))) {
        run(m_db, "ROLLBACK TO db_batch;");
        run(m_db, "RELEASE db_batch;");
        if (outermost && SqlCipher::inTransaction(m_db))
            run(m_db, "ROLLBACK;");
        qCWarning(lcDataBase).noquote() << "Rolled back: nothing of the change was kept";
        return false;
    }
    for (const auto &signal : signalsToEmit)
        signal();
    return true;
}

void DataBase::stepFailed()
{
    if (m_batchActive)
        m_batchFailed = true;
}

void DataBase::announce(std::function<void()> signal)
{
    if (m_batchActive)
        m_batchSignals.append(std::move(signal));
    else
        signal();
}
