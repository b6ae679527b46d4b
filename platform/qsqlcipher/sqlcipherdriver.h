#pragma once

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>

#include <memory>

struct sqlite3;
struct ReadWatch;
class SqlCipherResult;

// Qt SQL driver over SQLCipher (see README.md). Instances are made by
// QSqlDatabase once SqlCipher::registerDriver() has run.
class SqlCipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    explicit SqlCipherDriver(QObject *parent = nullptr);
    ~SqlCipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password,
              const QString &host, int port, const QString &connectOptions) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlRecord record(const QString &tableName) const override;
    QString escapeIdentifier(const QString &identifier, IdentifierType type) const override;
    QVariant handle() const override;

    sqlite3 *connection() const { return m_db; }
    // What the reads of the connection's file came to; null for a database
    // in memory or a closed connection.
    ReadWatch *readWatch() const { return m_watch.get(); }

    // The failures kept since watchFailures(), oldest first (see below).
    void watchFailures();
    QList<QSqlError> watchedFailures();

signals:
    // A statement or a transaction of the connection failed for the disk
    // (SQLITE_IOERR or one of its extended codes): the file could not be
    // read or written. Emitted on the connection's thread, every time. A
    // statement that failed while a read of the main file failed carries
    // that read's code (SQLite itself answers a read the system failed with
    // EIO as a damaged file).
    void diskFailed(const QSqlError &error);

protected:
    void setLastError(const QSqlError &error) override;

private:
    friend class SqlCipherResult;
    void statementBegins();
    QSqlError toldFailure(const QSqlError &error);
    void watchReads();
    void unwatchReads();
    bool runSimple(const char *sql, QSqlError::ErrorType type, const QString &what);
    void noteFailure(const QSqlError &error);

    sqlite3 *m_db = nullptr;
    std::unique_ptr<ReadWatch> m_watch;
    bool m_watching = false;
    QList<QSqlError> m_watched;
    mutable QList<SqlCipherResult *> m_results;
};

namespace SqlCipher {
// The driver name that QSqlDatabase::addDatabase takes.
inline constexpr char DriverName[] = "QSQLCIPHER";
// Registers the driver with QSqlDatabase; safe to call any number of times.
void registerDriver();
// True when the connection's main database was opened for reading only (the
// file or its folder cannot be written).
bool isReadOnly(const QSqlDatabase &db);
// True while the connection holds a transaction open (SQLite is not in its
// autocommit mode): after a failed COMMIT or outermost RELEASE, SQLite may
// keep the transaction, and whatever runs next would then nest in it and
// never reach the disk.
bool inTransaction(const QSqlDatabase &db);
// Lets what runs on the connection from now on run for `milliseconds` at
// most: past that, the statement running ends with SQLITE_INTERRUPT, and so
// does every read of the connection's file, however slow the disk: a check
// that does all its reading inside one step or while it is prepared ends one
// read after the deadline too. A negative value lifts the bound. The
// connection must be used on the thread that bounds it, and unbounded
// before it is closed.
void boundStatements(const QSqlDatabase &db, int milliseconds);
// Bounds the reads of the connection's file alone, as boundStatements does,
// and lets the statements run on: a statement whose reads are refused past
// the deadline still gives all the rows it made.
void boundReads(const QSqlDatabase &db, int milliseconds);
// What became of the reads of the file since the bound was set: whether the
// bound refused one (the deadline had passed), and the first failure of the
// disk (an SQLITE_IOERR code; 0 when every read was answered).
struct BoundReads
{
    bool refused = false;
    int failure = 0;
};
BoundReads boundedReads(const QSqlDatabase &db);
// Lets a read of the connection's file that the disk failed (an
// SQLITE_IOERR code) be tried again up to `times` times before the failure
// is answered (0, as at first: answered at once); readsRecovered tells how
// many reads since the connection opened were answered on a try again.
void retryFailedReads(const QSqlDatabase &db, int times);
int readsRecovered(const QSqlDatabase &db);
// Lets a read of a page of the connection's file read the whole piece of
// `bytes` it lies in (0, as at first: each read reads what it asks), the
// next reads within that piece answered from it while the connection holds
// its lock and writes nothing: on a disk slow to answer each read, a pass
// over many pages takes a read of each piece, not of each page. readsAhead
// tells how many pieces were read since the connection opened.
void readAhead(const QSqlDatabase &db, int bytes);
int readsAhead(const QSqlDatabase &db);
// Keeps every failure of the connection from now on: of a statement as it
// is prepared, bound, run or read, and of a transaction begun, committed or
// taken back. Whatever code runs the statements, none of their failures
// escapes the watch. Watching again starts afresh.
void watchFailures(const QSqlDatabase &db);
// The failures kept since watchFailures (at most the first 16), oldest
// first; the watch ends.
QList<QSqlError> watchedFailures(const QSqlDatabase &db);
}
