#include "sqlcipherdriver.h"

#include <sqlite3.h>

#include <QtCore/QDateTime>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QLoggingCategory>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriverCreator>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtSql/QSqlResult>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <utility>

// What the reads of a connection's main file came to: each read passes
// through it, as the file points at the watch's copy of its methods whose
// read is the watch's own.
struct ReadWatch
{
    sqlite3_io_methods methods{};
    sqlite3_file *file = nullptr;
    const sqlite3_io_methods *original = nullptr;
    // The first read the disk failed since the statement running began (an
    // SQLITE_IOERR code), 0 when none did.
    int failure = 0;
    // While bounded: past the deadline every read answers SQLITE_INTERRUPT
    // unread (refused is then true); boundFailure is the first read the disk
    // failed since the bound was set.
    bool bounded = false;
    QDeadlineTimer deadline;
    bool refused = false;
    int boundFailure = 0;
    // How many times a read the disk failed is tried again before its
    // failure is answered, and how many reads were answered on a try again.
    int retries = 0;
    int recovered = 0;
    // Reading ahead (aheadBytes > 0): a read of a page reads the whole piece
    // of the file of that size it lies in, and the next reads within it
    // come from that copy. What was read ahead is let go as soon as the
    // file may change: at a write or truncation through this connection,
    // and when the connection lets go of its lock (another connection may
    // then change the file).
    int aheadBytes = 0;
    QByteArray ahead;
    sqlite3_int64 aheadAt = -1;
    int aheadReads = 0;
};

namespace {

QSqlError makeError(sqlite3 *db, const QString &what, QSqlError::ErrorType type, int code = -1)
{
    const int native = db ? sqlite3_extended_errcode(db) : code;
    const QString text = db ? QString::fromUtf8(sqlite3_errmsg(db))
                            : QString::fromUtf8(sqlite3_errstr(code));
    return QSqlError(what, text, type, QString::number(native));
}

QMetaType typeOfDeclared(const char *declared, int storedType)
{
    if (declared) {
        const QByteArray t = QByteArray(declared).toUpper();
        if (t.contains("INT"))
            return QMetaType(QMetaType::LongLong);
        if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT"))
            return QMetaType(QMetaType::QString);
        if (t.contains("BLOB"))
            return QMetaType(QMetaType::QByteArray);
        if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB"))
            return QMetaType(QMetaType::Double);
    }
    switch (storedType) {
    case SQLITE_INTEGER: return QMetaType(QMetaType::LongLong);
    case SQLITE_FLOAT: return QMetaType(QMetaType::Double);
    case SQLITE_BLOB: return QMetaType(QMetaType::QByteArray);
    case SQLITE_TEXT: return QMetaType(QMetaType::QString);
    default: return QMetaType(QMetaType::QVariant);
    }
}

int pastDeadline(void *deadline)
{
    return static_cast<QDeadlineTimer *>(deadline)->hasExpired() ? 1 : 0;
}

// The watch of a file is found from the methods the file points at, which
// are the watch's own copy.
ReadWatch *watchOf(sqlite3_file *file)
{
    static_assert(offsetof(ReadWatch, methods) == 0);
    return reinterpret_cast<ReadWatch *>(const_cast<sqlite3_io_methods *>(file->pMethods));
}

void letGoOfWhatWasReadAhead(ReadWatch *watch)
{
    watch->ahead.clear();
    watch->aheadAt = -1;
}

// A read of the file as the system answers it, a read the disk failed
// tried again as the watch says.
int readOf(ReadWatch *watch, sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    // A short read is the end of the file, which SQLite fills with zeros.
    const auto failed = [](int rc) { return (rc & 0xff) == SQLITE_IOERR && rc != SQLITE_IOERR_SHORT_READ; };
    int rc = watch->original->xRead(file, buffer, amount, offset);
    for (int again = 0; again < watch->retries && failed(rc); ++again) {
        rc = watch->original->xRead(file, buffer, amount, offset);
        if (!failed(rc))
            ++watch->recovered;
    }
    if (failed(rc)) {
        if (watch->failure == 0)
            watch->failure = rc;
        if (watch->bounded && watch->boundFailure == 0)
            watch->boundFailure = rc;
    }
    return rc;
}

// The read answered from the piece of the file read ahead that holds it,
// the piece read first when it is not at hand: SQLITE_OK, or the failure of
// the piece's read (the read fails as the disk failed it, not tried again
// on its own); SQLITE_NOTFOUND when the read is to be made on its own (it
// reaches past the piece or the file's end).
int readFromAhead(ReadWatch *watch, sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    const sqlite3_int64 piece = watch->aheadBytes;
    if (piece <= 0 || amount <= 0 || amount > piece || offset < 0)
        return SQLITE_NOTFOUND;
    const auto holds = [&] {
        return watch->aheadAt >= 0 && offset >= watch->aheadAt
            && offset + amount <= watch->aheadAt + watch->ahead.size();
    };
    if (!holds()) {
        letGoOfWhatWasReadAhead(watch);
        sqlite3_int64 size = 0;
        if (watch->original->xFileSize(file, &size) != SQLITE_OK)
            return SQLITE_NOTFOUND;
        const sqlite3_int64 at = offset - offset % piece;
        const int length = int(std::min(piece, size - at));
        if (length <= 0 || offset + amount > at + length)
            return SQLITE_NOTFOUND;
        QByteArray read(length, Qt::Uninitialized);
        const int rc = readOf(watch, file, read.data(), length, at);
        if (rc == SQLITE_IOERR_SHORT_READ)
            return SQLITE_NOTFOUND; // the file is shorter than it said
        if (rc != SQLITE_OK)
            return rc;
        ++watch->aheadReads;
        watch->ahead = std::move(read);
        watch->aheadAt = at;
    }
    std::memcpy(buffer, watch->ahead.constData() + (offset - watch->aheadAt), size_t(amount));
    return SQLITE_OK;
}

int watchedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    ReadWatch *watch = watchOf(file);
    if (watch->bounded && watch->deadline.hasExpired()) {
        watch->refused = true;
        return SQLITE_INTERRUPT;
    }
    const int rc = readFromAhead(watch, file, buffer, amount, offset);
    return rc == SQLITE_NOTFOUND ? readOf(watch, file, buffer, amount, offset) : rc;
}

int watchedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    ReadWatch *watch = watchOf(file);
    letGoOfWhatWasReadAhead(watch);
    return watch->original->xWrite(file, buffer, amount, offset);
}

int watchedTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    ReadWatch *watch = watchOf(file);
    letGoOfWhatWasReadAhead(watch);
    return watch->original->xTruncate(file, size);
}

int watchedUnlock(sqlite3_file *file, int lock)
{
    ReadWatch *watch = watchOf(file);
    letGoOfWhatWasReadAhead(watch);
    return watch->original->xUnlock(file, lock);
}

bool isNullValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    default: return false;
    }
}

} // namespace

// One prepared statement. Rows are read forward only; the current row is
// copied out of SQLite so that fetchLast() can look one row ahead.
class SqlCipherResult : public QSqlResult
{
public:
    explicit SqlCipherResult(const SqlCipherDriver *driver)
        : QSqlResult(driver), m_driver(const_cast<SqlCipherDriver *>(driver))
    {
        m_driver->m_results.append(this);
    }
    ~SqlCipherResult() override
    {
        finalize();
        if (m_driver)
            m_driver->m_results.removeOne(this);
    }

    void detachFromDriver()
    {
        finalize();
        m_driver = nullptr;
    }

    QVariant handle() const override
    {
        return QVariant::fromValue<void *>(m_stmt);
    }

protected:
    // Every failure of a statement passes here, whatever step it came from:
    // told as the disk's where a read failed, and kept by the watch of the
    // change running.
    void setLastError(const QSqlError &error) override
    {
        const QSqlError told = m_driver ? m_driver->toldFailure(error) : error;
        QSqlResult::setLastError(told);
        if (m_driver)
            m_driver->noteFailure(told);
    }

    bool prepare(const QString &query) override
    {
        finalize();
        resetState();
        if (m_driver)
            m_driver->statementBegins();
        if (!m_driver || !m_driver->m_db) {
            setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
                                   QStringLiteral("the connection is closed"),
                                   QSqlError::StatementError));
            return false;
        }
        const QByteArray sql = query.toUtf8();
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_driver->m_db, sql.constData(), int(sql.size()), &m_stmt, &tail);
        if (rc != SQLITE_OK) {
            setLastError(makeError(m_driver->m_db, QStringLiteral("Unable to prepare statement"),
                                   QSqlError::StatementError));
            finalize();
            return false;
        }
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            // Only whitespace and a closing semicolon may follow.
            const QByteArray rest = QByteArray(tail).trimmed();
            bool onlySemicolons = true;
            for (char c : rest)
                if (c != ';' && !QChar::isSpace(uchar(c)))
                    onlySemicolons = false;
            if (!onlySemicolons) {
                setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
                                       QStringLiteral("only one statement can be run at a time"),
                                       QSqlError::StatementError));
                finalize();
                return false;
            }
        }
        if (!m_stmt) {
            // Whitespace or a comment only: nothing to run.
            setLastError(QSqlError(QStringLiteral("Unable to prepare statement"),
                                   QStringLiteral("the statement is empty"),
                                   QSqlError::StatementError));
            return false;
        }
        return true;
    }

    bool reset(const QString &query) override
    {
        if (!prepare(query))
            return false;
        return exec();
    }

    bool exec() override
    {
        if (!m_stmt) {
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                   QStringLiteral("no statement prepared"),
                                   QSqlError::StatementError));
            return false;
        }
        if (!m_driver || !m_driver->m_db) {
            setLastError(QSqlError(QStringLiteral("Unable to execute statement"),
                                   QStringLiteral("the connection is closed"),
                                   QSqlError::StatementError));
            return false;
        }
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        resetState();
        m_driver->statementBegins();
        setActive(false);
        setAt(QSql::BeforeFirstRow);

        const QList<QVariant> values = boundValues();
        const int params = sqlite3_bind_parameter_count(m_stmt);
        if (values.size() != params) {
            setLastError(QSqlError(QStringLiteral("Unable to bind parameters"),
                                   QStringLiteral("%1 values for %2 parameters").arg(values.size()).arg(params),
                                   QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < params; ++i) {
            if (!bind(i + 1, values.at(i))) {
                setLastError(makeError(m_driver->m_db, QStringLiteral("Unable to bind parameters"),
                                       QSqlError::StatementError));
                sqlite3_reset(m_stmt);
                return false;
            }
        }

        const int rc = sqlite3_step(m_stmt);
        m_changes = sqlite3_changes(m_driver->m_db);
        m_lastRowId = sqlite3_last_insert_rowid(m_driver->m_db);
        m_columnCount = sqlite3_column_count(m_stmt);
        if (rc == SQLITE_ROW) {
            readRow(m_pending);
            m_hasPending = true;
            m_record = currentRecord();
            setSelect(true);
            setActive(true);
            return true;
        }
        if (rc == SQLITE_DONE) {
            m_record = m_columnCount > 0 ? currentRecord() : QSqlRecord();
            m_done = true;
            setSelect(m_columnCount > 0);
            setActive(true);
            sqlite3_reset(m_stmt);
            return true;
        }
        setLastError(makeError(m_driver->m_db, QStringLiteral("Unable to fetch row"),
                               QSqlError::StatementError));
        sqlite3_reset(m_stmt);
        return false;
    }

    QVariant data(int i) override
    {
        if (i < 0 || i >= m_row.size())
            return QVariant();
        return m_row.at(i);
    }

    bool isNull(int i) override
    {
        return i < 0 || i >= m_row.size() || !m_row.at(i).isValid() || m_row.at(i).isNull();
    }

    bool fetchNext() override
    {
        if (m_hasPending) {
            m_row = std::move(m_pending);
            m_pending.clear();
            m_hasPending = false;
            setAt(at() < 0 ? 0 : at() + 1);
            return true;
        }
        if (!step(m_row))
            return false;
        setAt(at() < 0 ? 0 : at() + 1);
        return true;
    }

    bool fetchFirst() override
    {
        if (at() == 0)
            return true;
        if (at() != QSql::BeforeFirstRow)
            return false;
        return fetchNext();
    }

    bool fetch(int index) override
    {
        if (index < 0)
            return false;
        if (index == at())
            return true;
        if (at() != QSql::BeforeFirstRow && index < at())
            return false;
        while (at() < index || at() == QSql::BeforeFirstRow) {
            if (!fetchNext())
                return false;
        }
        return true;
    }

    bool fetchLast() override
    {
        if (at() == QSql::AfterLastRow)
            return false;
        int last = at();
        while (fetchNext())
            last = at();
        if (last < 0)
            return false;
        // The failed step at the end leaves the last row read in place.
        setAt(last);
        return true;
    }

    bool fetchPrevious() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return m_changes; }
    QSqlRecord record() const override { return isSelect() ? m_record : QSqlRecord(); }

    QVariant lastInsertId() const override
    {
        if (m_lastRowId > 0)
            return QVariant(qlonglong(m_lastRowId));
        return QVariant();
    }

    void detachFromResultSet() override
    {
        if (m_stmt)
            sqlite3_reset(m_stmt);
        m_hasPending = false;
        m_done = true;
    }

private:
    bool bind(int index, const QVariant &v)
    {
        int rc = SQLITE_OK;
        if (isNullValue(v)) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
                rc = sqlite3_bind_int64(m_stmt, index, v.toLongLong());
                break;
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(m_stmt, index, qint64(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, index, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime:
                rc = bindText(index, v.toDateTime().toString(Qt::ISODateWithMs));
                break;
            default:
                rc = bindText(index, v.toString());
                break;
            }
        }
        return rc == SQLITE_OK;
    }

    int bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    bool step(QList<QVariant> &row)
    {
        if (!m_stmt || m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            readRow(row);
            return true;
        }
        m_done = true;
        if (rc != SQLITE_DONE)
            setLastError(makeError(m_driver ? m_driver->m_db : nullptr,
                                   QStringLiteral("Unable to fetch row"), QSqlError::StatementError, rc));
        sqlite3_reset(m_stmt);
        return false;
    }

    void readRow(QList<QVariant> &row) const
    {
        row.clear();
        row.reserve(m_columnCount);
        for (int c = 0; c < m_columnCount; ++c) {
            switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                row.append(QVariant(qlonglong(sqlite3_column_int64(m_stmt, c))));
                break;
            case SQLITE_FLOAT:
                row.append(QVariant(sqlite3_column_double(m_stmt, c)));
                break;
            case SQLITE_TEXT: {
                const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, c));
                const int bytes = sqlite3_column_bytes(m_stmt, c);
                row.append(QVariant(QString::fromUtf8(text, bytes)));
                break;
            }
            case SQLITE_BLOB: {
                const char *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, c));
                const int bytes = sqlite3_column_bytes(m_stmt, c);
                row.append(QVariant(QByteArray(data, bytes)));
                break;
            }
            default:
                row.append(QVariant());
                break;
            }
        }
    }

    QSqlRecord currentRecord() const
    {
        QSqlRecord rec;
        for (int c = 0; c < m_columnCount; ++c) {
            const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
            QSqlField field(name, typeOfDeclared(sqlite3_column_decltype(m_stmt, c),
                                                 sqlite3_column_type(m_stmt, c)));
            rec.append(field);
        }
        return rec;
    }

    void resetState()
    {
        m_row.clear();
        m_pending.clear();
        m_hasPending = false;
        m_done = false;
        m_changes = 0;
        m_lastRowId = 0;
        m_columnCount = m_stmt ? sqlite3_column_count(m_stmt) : 0;
        m_record = QSqlRecord();
    }

    void finalize()
    {
        if (m_stmt) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }

    SqlCipherDriver *m_driver = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QList<QVariant> m_row;
    QList<QVariant> m_pending;
    QSqlRecord m_record;
    bool m_hasPending = false;
    bool m_done = false;
    int m_changes = 0;
    sqlite3_int64 m_lastRowId = 0;
    int m_columnCount = 0;
};

SqlCipherDriver::SqlCipherDriver(QObject *parent)
    : QSqlDriver(parent)
{
}

SqlCipherDriver::~SqlCipherDriver()
{
    close();
}

bool SqlCipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case BLOB:
    case Unicode:
    case SimpleLocking:
    case LowPrecisionNumbers:
        return true;
    default:
        return false;
    }
}

bool SqlCipherDriver::open(const QString &db, const QString &, const QString &, const QString &, int,
                           const QString &)
{
    if (isOpen())
        close();
    const QByteArray name = db.toUtf8();
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        setLastError(makeError(handle, QStringLiteral("Error opening database"),
                               QSqlError::ConnectionError, rc));
        if (handle)
            sqlite3_close_v2(handle);
        setOpenError(true);
        return false;
    }
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, 5000);
    m_db = handle;
    watchReads();
    setOpen(true);
    setOpenError(false);
    return true;
}

void SqlCipherDriver::close()
{
    if (!m_db)
        return;
    const auto results = m_results;
    for (SqlCipherResult *r : results)
        r->detachFromDriver();
    m_results.clear();
    unwatchReads();
    if (sqlite3_close_v2(m_db) != SQLITE_OK)
        setLastError(makeError(m_db, QStringLiteral("Error closing database"), QSqlError::ConnectionError));
    m_db = nullptr;
    setOpen(false);
    setOpenError(false);
}

void SqlCipherDriver::setLastError(const QSqlError &error)
{
    const QSqlError told = toldFailure(error);
    QSqlDriver::setLastError(told);
    noteFailure(told);
}

void SqlCipherDriver::statementBegins()
{
    if (m_watch)
        m_watch->failure = 0;
}

// A statement that failed while a read of the file failed failed for the
// disk, whatever SQLite answers: it answers a read that the system failed
// with EIO as a damaged file (SQLITE_IOERR_CORRUPTFS becomes SQLITE_CORRUPT
// on the way out), which no caller could tell from damage. The failure
// carries the read's own code and text instead.
QSqlError SqlCipherDriver::toldFailure(const QSqlError &error)
{
    QSqlError told = error;
    if (m_watch && m_watch->failure != 0) {
        const int code = m_watch->failure;
        m_watch->failure = 0;
        told = QSqlError(error.driverText(), QString::fromUtf8(sqlite3_errstr(code)), error.type(),
                         QString::number(code));
    }
    bool known = false;
    const int code = told.nativeErrorCode().toInt(&known);
    if (known && (code & 0xff) == SQLITE_IOERR)
        emit diskFailed(told);
    return told;
}

// Every read of the main file passes the connection's watch: SQLite opens
// that file with the connection and keeps it open until it closes.
void SqlCipherDriver::watchReads()
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return; // a database in memory reads no disk
    m_watch = std::make_unique<ReadWatch>();
    m_watch->file = file;
    m_watch->original = file->pMethods;
    m_watch->methods = *file->pMethods;
    m_watch->methods.xRead = &watchedRead;
    m_watch->methods.xWrite = &watchedWrite;
    m_watch->methods.xTruncate = &watchedTruncate;
    m_watch->methods.xUnlock = &watchedUnlock;
    file->pMethods = &m_watch->methods;
}

void SqlCipherDriver::unwatchReads()
{
    if (m_watch && m_watch->file->pMethods == &m_watch->methods)
        m_watch->file->pMethods = m_watch->original;
    m_watch.reset();
}

QSqlResult *SqlCipherDriver::createResult() const
{
    return new SqlCipherResult(this);
}

bool SqlCipherDriver::runSimple(const char *sql, QSqlError::ErrorType type, const QString &what)
{
    if (!m_db) {
        setLastError(QSqlError(what, QStringLiteral("the connection is closed"), type));
        return false;
    }
    statementBegins();
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        setLastError(QSqlError(what, QString::fromUtf8(message ? message : sqlite3_errstr(rc)), type,
                               QString::number(rc)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

void SqlCipherDriver::noteFailure(const QSqlError &error)
{
    constexpr qsizetype Kept = 16;
    if (m_watching && error.isValid() && m_watched.size() < Kept)
        m_watched.append(error);
}

void SqlCipherDriver::watchFailures()
{
    m_watching = true;
    m_watched.clear();
}

QList<QSqlError> SqlCipherDriver::watchedFailures()
{
    m_watching = false;
    return std::exchange(m_watched, {});
}

bool SqlCipherDriver::beginTransaction()
{
    return runSimple("BEGIN", QSqlError::TransactionError, QStringLiteral("Unable to begin transaction"));
}

bool SqlCipherDriver::commitTransaction()
{
    return runSimple("COMMIT", QSqlError::TransactionError, QStringLiteral("Unable to commit transaction"));
}

bool SqlCipherDriver::rollbackTransaction()
{
    return runSimple("ROLLBACK", QSqlError::TransactionError, QStringLiteral("Unable to roll back transaction"));
}

QStringList SqlCipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!m_db)
        return names;
    QString filter;
    if (type & QSql::Tables)
        filter += QStringLiteral("(type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\')");
    if (type & QSql::Views)
        filter += QString(filter.isEmpty() ? "" : " OR ") + QStringLiteral("type = 'view'");
    if (filter.isEmpty() && !(type & QSql::SystemTables))
        return names;
    if (!filter.isEmpty()) {
        const QByteArray sql = QStringLiteral("SELECT name FROM sqlite_master WHERE %1 ORDER BY name;")
                                   .arg(filter).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        }
        sqlite3_finalize(stmt);
    }
    if (type & QSql::SystemTables)
        names.append(QStringLiteral("sqlite_master"));
    return names;
}

QSqlRecord SqlCipherDriver::record(const QString &tableName) const
{
    QSqlRecord rec;
    if (!m_db)
        return rec;
    const QByteArray sql = QStringLiteral("PRAGMA table_info(%1);")
                               .arg(escapeIdentifier(tableName, TableName)).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
        // cid, name, type, notnull, dflt_value, pk
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
            const char *declared = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
            QSqlField field(name, typeOfDeclared(declared, SQLITE_NULL), tableName);
            field.setRequiredStatus(sqlite3_column_int(stmt, 3) ? QSqlField::Required : QSqlField::Optional);
            if (sqlite3_column_type(stmt, 4) != SQLITE_NULL)
                field.setDefaultValue(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4))));
            rec.append(field);
        }
    }
    sqlite3_finalize(stmt);
    return rec;
}

QString SqlCipherDriver::escapeIdentifier(const QString &identifier, IdentifierType) const
{
    if (identifier.size() > 1 && identifier.startsWith(u'"') && identifier.endsWith(u'"'))
        return identifier;
    QString quoted = identifier;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QVariant SqlCipherDriver::handle() const
{
    return QVariant::fromValue<void *>(m_db);
}

namespace SqlCipher {

void registerDriver()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QSqlDatabase::registerSqlDriver(QString::fromLatin1(DriverName),
                                        new QSqlDriverCreator<SqlCipherDriver>);
    });
}

bool isReadOnly(const QSqlDatabase &db)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    return driver && driver->connection() && sqlite3_db_readonly(driver->connection(), "main") == 1;
}

void boundReads(const QSqlDatabase &db, int milliseconds)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    ReadWatch *watch = driver ? driver->readWatch() : nullptr;
    if (!watch)
        return;
    watch->bounded = milliseconds >= 0;
    watch->deadline.setRemainingTime(std::max(0, milliseconds));
    watch->refused = false;
    watch->boundFailure = 0;
}

void retryFailedReads(const QSqlDatabase &db, int times)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    if (ReadWatch *watch = driver ? driver->readWatch() : nullptr)
        watch->retries = std::max(0, times);
}

void readAhead(const QSqlDatabase &db, int bytes)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    if (ReadWatch *watch = driver ? driver->readWatch() : nullptr) {
        letGoOfWhatWasReadAhead(watch);
        watch->aheadBytes = std::max(0, bytes);
    }
}

int readsAhead(const QSqlDatabase &db)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    const ReadWatch *watch = driver ? driver->readWatch() : nullptr;
    return watch ? watch->aheadReads : 0;
}

int readsRecovered(const QSqlDatabase &db)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    const ReadWatch *watch = driver ? driver->readWatch() : nullptr;
    return watch ? watch->recovered : 0;
}

void boundStatements(const QSqlDatabase &db, int milliseconds)
{
    auto *driver = qobject_cast<SqlCipherDriver *>(db.driver());
    if (!driver || !driver->connection())
        return;
    ReadWatch *watch = driver->readWatch();
    boundReads(db, milliseconds);
    if (milliseconds < 0) {
        sqlite3_progress_handler(driver->connection(), 0, nullptr, nullptr);
        return;
    }
    if (watch) {
        sqlite3_progress_handler(driver->connection(), 1000, &pastDeadline, &watch->deadline);
    } else {
        // A database in memory reads no disk: its statements alone are bounded.
        thread_local QDeadlineTimer deadline;
        deadline.setRemainingTime(milliseconds);
        sqlite3_progress_handler(driver->connection(), 1000, &pastDeadline, &deadline);
    }
}

BoundReads boundedReads(const QSqlDatabase &db)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    const ReadWatch *watch = driver ? driver->readWatch() : nullptr;
    return watch ? BoundReads{watch->refused, watch->boundFailure} : BoundReads{};
}

void watchFailures(const QSqlDatabase &db)
{
    if (auto *driver = qobject_cast<SqlCipherDriver *>(db.driver()))
        driver->watchFailures();
}

QList<QSqlError> watchedFailures(const QSqlDatabase &db)
{
    auto *driver = qobject_cast<SqlCipherDriver *>(db.driver());
    return driver ? driver->watchedFailures() : QList<QSqlError>();
}

bool inTransaction(const QSqlDatabase &db)
{
    const auto *driver = qobject_cast<const SqlCipherDriver *>(db.driver());
    return driver && driver->connection() && sqlite3_get_autocommit(driver->connection()) == 0;
}

} // namespace SqlCipher
