#include "databasebackend.h"

#include "sqlcipherdriver.h"

#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcDataBase)

namespace {

// The failure that tells most of why a change was refused: a statement's
// own plain error (a rollback of nothing, say) tells less than the disk's.
QSqlError tellingFailure(const QList<QSqlError> &failures)
{
    for (const QSqlError &failure : failures) {
        bool known = false;
        const int code = failure.nativeErrorCode().toInt(&known) & 0xff;
        if (known && code != 1) // SQLITE_ERROR
            return failure;
    }
    return failures.value(0);
}

bool run(QSqlDatabase &db, const char *sql)
{
    QSqlQuery query(db);
    if (query.exec(QString::fromLatin1(sql)))
        return true;
    qCWarning(lcDataBase).noquote() << "Could not keep the rows together:" << query.lastError().text();
    return false;
}

// The changes whose work keeps files beside its rows (a book's copy added,
// a book's file let go, an edited book's file): the work holds its rows in
// a transaction of its own, whose commit the files follow, so that a
// program ended between the two leaves no file without its row and no row
// without its file. The change's own savepoint would put that commit off
// past the files, and is not taken for them.
bool keepsFilesBesideItsRows(const QString &what)
{
    return what == QLatin1String("book") || what == QLatin1String("book removal")
           || what == QLatin1String("book edit");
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

// Every change the library is asked for comes here, so that a refused write
// of any kind is said, and said once, and only a committed one is told as
// kept. The statements are watched in the driver rather than at each call
// site: a site that forgot to look at one failure would otherwise lose the
// change without a word.
QVariantMap changeSubject(std::initializer_list<std::pair<const char *, QVariant>> ids)
{
    QVariantMap subject;
    for (const auto &[key, value] : ids)
        subject.insert(QLatin1String(key), value);
    return subject;
}

bool DataBase::keepChange(const QString &what, const QVariantMap &subject, const std::function<void()> &work)
{
    if (m_change.active) {
        work();
        return !m_change.refused;
    }
    m_change = ChangeUnderWay{true, false, {}, {}};
    SqlCipher::watchFailures(m_db);
    // Every step of the change counts, its reads as its writes: the change
    // runs in a savepoint of its own, so that a step that fails takes back
    // what the steps before it wrote, and the change is kept whole or not
    // at all. Its own transactions nest in it.
    const bool held = m_initialised && m_db.isOpen() && !SqlCipher::inTransaction(m_db)
                      && !keepsFilesBesideItsRows(what) && run(m_db, "SAVEPOINT keep_change;");
    // Run even before the library is open: the work's own guard answers
    // and tidies up what it was handed (an import's copy).
    work();
    QList<QSqlError> failures = m_change.earlier + SqlCipher::watchedFailures(m_db);
    if (held) {
        if (failures.isEmpty() && !m_change.refused) {
            // The release is the commit, which a full disk can refuse.
            QSqlQuery release(m_db);
            if (!release.exec(QStringLiteral("RELEASE keep_change;")))
                failures.append(release.lastError());
        }
        if (!failures.isEmpty() || m_change.refused) {
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK TO keep_change;"));
            QSqlQuery(m_db).exec(QStringLiteral("RELEASE keep_change;"));
            if (SqlCipher::inTransaction(m_db))
                QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK;"));
        }
    }
    if (m_db.isOpen() && SqlCipher::inTransaction(m_db)) {
        // A commit refused leaves SQLite's transaction open: what ran in it
        // is not on the disk, and the next change would nest in it.
        qCWarning(lcDataBase).noquote() << "A change left its transaction open; it is taken back";
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK;"));
        failures.append(QSqlError(QString(), QStringLiteral("the change's transaction was left open"),
                                  QSqlError::TransactionError, QStringLiteral("1")));
    }
    if (!m_change.refused) {
        if (!m_initialised)
            notKept(what, QSqlError(QString(), QStringLiteral("the library is not open"),
                                    QSqlError::ConnectionError));
        else if (!failures.isEmpty())
            notKept(what, tellingFailure(failures));
    }
    const ChangeUnderWay ended = std::exchange(m_change, ChangeUnderWay{});
    if (ended.refused) {
        emit changeNotKept(ended.what, ended.why, subject);
        return false;
    }
    emit changeKept(what, subject);
    return true;
}

void DataBase::refused(const QString &what, const QString &why)
{
    if (!m_change.active) {
        emit changeNotKept(what, why, QVariantMap());
        return;
    }
    if (m_change.refused)
        return;
    m_change.refused = true;
    m_change.what = what;
    m_change.why = why;
}

void DataBase::failuresHandled()
{
    if (!m_change.active)
        return;
    m_change.earlier.clear();
    SqlCipher::watchFailures(m_db);
}

bool DataBase::changeFailedSoFar()
{
    if (!m_change.active)
        return false;
    m_change.earlier += SqlCipher::watchedFailures(m_db);
    SqlCipher::watchFailures(m_db);
    return m_change.refused || !m_change.earlier.isEmpty();
}

void DataBase::changeCommitted()
{
    if (!m_change.active)
        return;
    m_change.earlier.clear();
    SqlCipher::watchedFailures(m_db); // the watch ends here
}
