#pragma once

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlError>

struct sqlite3;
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

    // The failures kept since watchFailures(), oldest first (see below).
    void watchFailures();
    QList<QSqlError> watchedFailures();

protected:
    void setLastError(const QSqlError &error) override;

private:
    friend class SqlCipherResult;
    bool runSimple(const char *sql, QSqlError::ErrorType type, const QString &what);
    void noteFailure(const QSqlError &error);

    sqlite3 *m_db = nullptr;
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
// most: past that, the statement running ends with SQLITE_INTERRUPT. A
// negative value lifts the bound. Only statements that SQLite steps through
// are bounded (quick_check is; a pragma that does its work as it is
// prepared is not).
void boundStatements(const QSqlDatabase &db, int milliseconds);
// Keeps every failure of the connection from now on: of a statement as it
// is prepared, bound, run or read, and of a transaction begun, committed or
// taken back. Whatever code runs the statements, none of their failures
// escapes the watch. Watching again starts afresh.
void watchFailures(const QSqlDatabase &db);
// The failures kept since watchFailures (at most the first 16), oldest
// first; the watch ends.
QList<QSqlError> watchedFailures(const QSqlDatabase &db);
}
