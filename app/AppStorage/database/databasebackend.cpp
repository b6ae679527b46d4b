// The local database's connection: the file opened with its key (the
// program's own, or one a test hands in), what made an opening fail (a
// wrong key, a damaged, locked or unreadable file, a key that cannot be
// read), and a file no key opens set aside with its key for a fresh one.
// The rest of DataBase is in database*.cpp: the migration from the old
// library (databasemigration.cpp), the tables made at start
// (databaseschema.cpp), settings and accounts (databasesettings.cpp),
// bookmarks (databasebookmarks.cpp), the cover cache (databasecovers.cpp),
// each table's operations in a file of its own, and DataBaseThread in
// databasethread*.cpp.
// Takes: the storage folder and the key source. Gives: createConnection(),
// backupFileAndReconnect(), openFailure() and openError(), the key source
// the migration reads, checkInitialised().

#include "databasebackend.h"

#include "appcapabilities.h"
#include "databasenames.h"
#include "databaseopening_p.h"
#include "sqlcipherdriver.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <algorithm>

using namespace DbNames;
using namespace DataBaseOpening;

Q_LOGGING_CATEGORY(lcDataBase, "paperloom.database")

namespace {

QMutex keyMutex;

DataBaseKeys &keys()
{
    static DataBaseKeys instance;
    return instance;
}

bool isMemoryPath(const QString &path)
{
    return path.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0;
}

// How long each of the checks of a whole file may take as the library opens;
// a library too large to be read through in that time opens unchecked.
constexpr int CheckMilliseconds = 5000;
// SQLCipher's check of every page runs as its statement is prepared, which
// no bound of statements reaches: a file larger than this gets SQLite's
// check of its tables alone, which reads (and so verifies) every page they
// use.
constexpr qint64 PageCheckBytes = 512LL * 1024 * 1024;
// While the library opens, a read the disk fails is tried again this many
// times before it counts: a disk that fails a read once is not a failing
// disk, and one failure among the thousands of reads of the checks would
// otherwise refuse the whole library.
constexpr int StartReadRetries = 2;
// The most memory the connection's cache of pages takes (KiB; SQLite's own
// default is 2000), however large the file.
constexpr qint64 PageCacheKibibytes = 64 * 1024;
// Once the start's check is done, a read of a page of the file reads the
// piece of this size it lies in: a check cut short by its bound on a slow
// disk leaves most pages unread, and the first search of every book then
// reads them in a few dozen reads, not one read a page.
constexpr int ReadAheadBytes = 128 * 1024;

int primaryCode(const QSqlError &error)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    return known ? code : -1;
}

// Whether a failure is the disk failing to give the file back: SQLITE_IOERR
// with any extended code but those of writing (which say the library could
// not be written) and of memory. An extended code SQLite adds later counts
// as the disk.
bool isReadFailure(int code)
{
    if ((code & 0xff) != 10) // SQLITE_IOERR
        return false;
    switch (code) {
    case 10 | (3 << 8):  // SQLITE_IOERR_WRITE
    case 10 | (4 << 8):  // SQLITE_IOERR_FSYNC
    case 10 | (5 << 8):  // SQLITE_IOERR_DIR_FSYNC
    case 10 | (6 << 8):  // SQLITE_IOERR_TRUNCATE
    case 10 | (12 << 8): // SQLITE_IOERR_NOMEM
        return false;
    default:
        return true;
    }
}

bool isReadFailure(const QSqlError &error)
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known);
    return known && isReadFailure(code);
}

// Whether the books folder holds a file: the sign that a library was kept
// here, which an empty database file cannot be taken for a first start.
bool booksFolderHoldsFiles()
{
    QDirIterator files(DataBase::booksFolder(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    return files.hasNext();
}

} // namespace

DataBase::DataBase(const QString &storagePath, QObject *parent)
    : QObject(parent), m_storagePath(storagePath), m_connectionName(ConnectionName)
{
}

DataBase::~DataBase()
{
    qCDebug(lcDataBase).noquote() << "Destroying DB: " << m_storagePath;
    m_initialised = false;
    if (m_db.isValid())
        dropConnection(true);
}

void DataBase::setKeySource(const DataBaseKeys &source)
{
    QMutexLocker lock(&keyMutex);
    keys() = source;
}

DataBaseKeys DataBase::keySource()
{
    {
        QMutexLocker lock(&keyMutex);
        if (keys().current)
            return keys();
    }
    // The program's own keys; an empty key means the stored secret could not
    // be read.
    return DataBaseKeys{
        [] { return std::optional<QByteArray>(AppCapabilities::instance()->decryptionKey()); },
        [] { return std::optional<QByteArray>(AppCapabilities::instance()->createAndReturnNewKey()); },
        [] { return AppCapabilities::instance()->decryptionKey_1_2_1(); },
        [](const QString &backup) { return AppCapabilities::instance()->keepKeyForBackup(backup); },
    };
}

std::optional<QByteArray> DataBase::keyBytes(bool createNewKey)
{
    const DataBaseKeys source = keySource();
    const auto &get = createNewKey ? source.createNew : source.current;
    std::optional<QByteArray> key = get ? get() : std::nullopt;
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

QString DataBase::databaseFilePath() const
{
    if (isMemoryPath(m_storagePath))
        return m_storagePath;
    return QDir::toNativeSeparators(QDir(m_storagePath).filePath(FileName));
}

void DataBase::dropConnection(bool close)
{
    if (close && m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    // A new connection counts its changes from nought again, and another
    // file has rows of its own.
    m_searchRecords = {};
    m_foldedBooks.clear();
}

bool DataBase::failOpen(const QString &text, OpenFailure failure)
{
    m_openFailure = failure;
    m_openError = text;
    emit error(text);
    return false;
}

// SQLCipher answers "file is not a database" both for a wrong key and for a
// damaged first page. Under the right key the other pages still verify, so
// the file is given up for a wrong key only when no page of it does.
DataBase::OpenFailure DataBase::causeOf(const QSqlError &error, const QByteArray &key) const
{
    bool known = false;
    const int code = error.nativeErrorCode().toInt(&known) & 0xff;
    if (!known)
        return OpenFailure::Other;
    if (isReadFailure(error))
        return OpenFailure::DiskFailing;
    switch (code) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return OpenFailure::Busy;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 10: // SQLITE_IOERR
    case 13: // SQLITE_FULL
    case 14: // SQLITE_CANTOPEN
    case 23: // SQLITE_AUTH
        return OpenFailure::Unreadable;
    case 11: // SQLITE_CORRUPT
        return OpenFailure::Damaged;
    case 26: // SQLITE_NOTADB
        break;
    default:
        return OpenFailure::Other;
    }
    if (isMemoryPath(m_storagePath))
        return OpenFailure::WrongKey;
    const QString file = databaseFilePath();
    const qint64 size = QFileInfo(file).size();
    constexpr qint64 PageSize = 4096;
    const qint64 pages = (size + PageSize - 1) / PageSize;
    const QString probe = m_connectionName + QStringLiteral("Probe");
    int failed = 0;
    int unread = 0;
    bool probed = false;
    SqlCipher::BoundReads reads;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, probe);
        db.setDatabaseName(file);
        if (db.open()) {
            // Within the bound of the start's checks, its reads: the page
            // check makes a line of each page it could not read, which all
            // come through, so that every page is counted.
            SqlCipher::boundReads(db, CheckMilliseconds);
            QSqlQuery query(db);
            if (query.exec(keyStatement("key", key)) && query.exec(QStringLiteral("PRAGMA cipher_integrity_check;"))) {
                probed = true;
                while (query.next()) {
                    const QString line = query.value(0).toString();
                    if (line.startsWith(QLatin1String("HMAC verification failed for page")))
                        ++failed;
                    else if (line.startsWith(QLatin1String("error reading")))
                        ++unread;
                }
            }
            query.finish();
            reads = SqlCipher::boundedReads(db);
            SqlCipher::boundReads(db, -1);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(probe);
    if (!probed)
        return OpenFailure::Other; // nothing proves the key wrong
    if (reads.failure != 0)
        return OpenFailure::DiskFailing;
    // A page read and verified proves the key right; a page not read (past
    // the bound) proves nothing either way.
    if (pages - failed - unread > 0) {
        qCWarning(lcDataBase).noquote() << "The database file is damaged:" << failed << "of" << pages
                                        << "pages do not verify under its key";
        return OpenFailure::Damaged;
    }
    if (failed == 0 && reads.refused)
        return OpenFailure::Other; // out of time before the first page
    return OpenFailure::WrongKey;
}

bool DataBase::createConnection(bool createNewKey)
{
    m_openFailure = OpenFailure::None;
    m_openError.clear();
    m_openMayPass = false;
    if (QSqlDatabase::contains(m_connectionName))
        return failOpen(QStringLiteral("DB connection already exists"), OpenFailure::Other);

    // SQLite keeps only the lower-case spelling in memory; any other would
    // become a file of that name in the working folder.
    QString name = QStringLiteral(":memory:");
    if (!isMemoryPath(m_storagePath)) {
        QDir().mkpath(m_storagePath);
        name = databaseFilePath();
        // SQLite takes an empty file for a new database. That is what a
        // first start killed before its first write leaves; where the books
        // folder holds books, it is a library that lost its contents, and
        // nothing is made over it.
        const QFileInfo file(name);
        if (file.isFile() && file.size() == 0 && booksFolderHoldsFiles()) {
            qCWarning(lcDataBase).noquote() << "The database file is empty while the books folder holds files";
            return failOpen(QStringLiteral("the file is empty, while the books folder holds the library's books"),
                            OpenFailure::Damaged);
        }
    }

    SqlCipher::registerDriver();
    m_db = QSqlDatabase::addDatabase(DriverName, m_connectionName);
    m_searchRecords = {};
    if (!m_db.isValid()) {
        const QString text = m_db.lastError().text();
        dropConnection(false);
        return failOpen(text, OpenFailure::Other);
    }
    m_db.setDatabaseName(name);
    if (!m_db.open()) {
        const QSqlError failed = m_db.lastError();
        dropConnection(false);
        return failOpen(failed, {});
    }
    // Until the start has read what it needs (init).
    SqlCipher::retryFailedReads(m_db, StartReadRetries);

    const std::optional<QByteArray> key = keyBytes(createNewKey);
    if (!key) {
        // Without the key nothing can be said about the file: it is neither
        // backed up nor replaced, the start-up stops here.
        qCWarning(lcDataBase).noquote() << KeyUnavailableText;
        m_keyUnavailable = true;
        dropConnection(true);
        return failOpen(KeyUnavailableText, OpenFailure::KeyUnavailable);
    }

    QSqlError failure;
    {
        QSqlQuery query(m_db);
        if (!query.exec(keyStatement("key", *key))) {
            failure = query.lastError();
            qCDebug(lcDataBase).noquote() << "Failed to set PRAGMA key:" << failure.text();
        }
    }
    if (!failure.isValid()) {
        QSqlQuery query(m_db);
        // The whole file fits in the connection's cache of pages: a page
        // read once, by the start or a search of every book, is not read
        // from the disk again while the library is unchanged.
        const qint64 kibibytes = isMemoryPath(m_storagePath) ? 0 : QFileInfo(name).size() / 1024;
        if (!query.exec(QStringLiteral("PRAGMA cache_size = -%1;")
                            .arg(std::clamp<qint64>(kibibytes + kibibytes / 4, 2000, PageCacheKibibytes))))
            qCDebug(lcDataBase).noquote() << "could not size the page cache";
        if (!query.exec(QStringLiteral("PRAGMA synchronous = FULL;")))
            qCDebug(lcDataBase).noquote() << "could not setup full sync connection";
        if (!query.exec(QStringLiteral("PRAGMA foreign_keys = ON;"))) {
            failure = query.lastError();
            qCDebug(lcDataBase).noquote() << "query failed:" << failure.text();
        } else if (!query.exec(QStringLiteral("SELECT * FROM sqlite_master;"))) {
            failure = query.lastError();
            qCDebug(lcDataBase).noquote() << "Failed to decrypt database:" << failure.text();
        }
    }
    if (!failure.isValid() && SqlCipher::isReadOnly(m_db)) {
        // Opened for reading only: every change would fail later, one by one.
        failure = QSqlError(QString(), QStringLiteral("attempt to write a readonly database"),
                            QSqlError::ConnectionError, QStringLiteral("8"));
        qCWarning(lcDataBase).noquote() << "The database file can only be read";
    }
    // The test of writing first: a change taken back empties the cache of
    // pages, which then keeps what the check reads for the start.
    if (!failure.isValid() && !isMemoryPath(m_storagePath))
        failure = writeProbe();
    if (!failure.isValid() && !isMemoryPath(m_storagePath)) {
        if (m_startStep)
            m_startStep("checking");
        failure = checkedFile();
    }
    if (failure.isValid()) {
        dropConnection(true);
        return failOpen(failure, *key);
    }
    // The check read page by page, each read within its bound.
    SqlCipher::readAhead(m_db, ReadAheadBytes);
    // From here on a read the disk fails is the user's to hear of, once:
    // what the screen shows may then lack what the library holds.
    m_readFailureSaid = false;
    if (const auto *driver = qobject_cast<const SqlCipherDriver *>(m_db.driver())) {
        connect(driver, &SqlCipherDriver::diskFailed, this, [this](const QSqlError &failed) {
            if (!isReadFailure(failed) || m_readFailureSaid)
                return;
            m_readFailureSaid = true;
            qCWarning(lcDataBase).noquote() << "The library could not be read from the disk:" << failed.text();
            emit readFailed();
        });
    }
    return true;
}

bool DataBase::failOpen(const QSqlError &failure, const QByteArray &key)
{
    const OpenFailure cause = causeOf(failure, key);
    // A lock or a failing read may pass; the rest is said at once.
    m_openMayPass = cause == OpenFailure::Busy || cause == OpenFailure::DiskFailing;
    return failOpen(failure.text(), cause);
}

// SQLite's own checks of the whole file: every page's HMAC under the key,
// then the structure of every table and index, within one bound of time for
// both. A library is taken for damaged only on what they find; a check that
// runs out of time proves nothing of the pages it did not read (but what it
// found in those it read stands), and one during which the disk
// failed a read found the disk failing, whatever it says of the pages (the
// page check reports a page it could not read as a line of its findings).
QSqlError DataBase::checkedFile()
{
    QStringList found;
    QSqlError failed;
    SqlCipher::BoundReads reads;
    SqlCipher::boundStatements(m_db, CheckMilliseconds);
    {
        QSqlQuery query(m_db);
        QStringList checks{QStringLiteral("PRAGMA quick_check;")};
        if (QFileInfo(databaseFilePath()).size() <= PageCheckBytes)
            checks.prepend(QStringLiteral("PRAGMA cipher_integrity_check;"));
        for (const QString &check : std::as_const(checks)) {
            if (query.exec(check)) {
                while (query.next()) {
                    const QString line = query.value(0).toString();
                    if (line != QLatin1String("ok"))
                        found << line;
                }
            }
            const QSqlError stepFailed = query.lastError();
            query.finish();
            reads = SqlCipher::boundedReads(m_db);
            if (reads.failure != 0)
                break;
            if (reads.refused || primaryCode(stepFailed) == 9) { // SQLITE_INTERRUPT: out of time
                // The page check makes a line of each page the bound kept
                // it from reading, and what it found in the pages it read
                // stands; the table check, cut short, takes the pages it
                // could not read for pages lost.
                if (check.startsWith(QLatin1String("PRAGMA cipher_")))
                    found.removeIf([](const QString &line) { return line.startsWith(QLatin1String("error reading")); });
                else
                    found.clear();
                if (found.isEmpty())
                    qCWarning(lcDataBase).noquote() << "The library was opened unchecked: its check ran out of time";
                else
                    qCWarning(lcDataBase).noquote() << "The check of the library ran out of time after it had found"
                                                       " damage";
                break;
            }
            if (stepFailed.isValid())
                failed = stepFailed;
            if (failed.isValid() || !found.isEmpty())
                break;
        }
    }
    SqlCipher::boundStatements(m_db, -1);
    if (reads.failure != 0) {
        qCWarning(lcDataBase).noquote() << "The disk failed to read the database file during its check, error"
                                        << reads.failure;
        return QSqlError(QString(), QStringLiteral("a read of the file failed"), QSqlError::ConnectionError,
                         QString::number(reads.failure));
    }
    if (failed.isValid()) {
        qCWarning(lcDataBase).noquote() << "The check of the database file failed:" << failed.text();
        return failed;
    }
    if (found.isEmpty())
        return {};
    qCWarning(lcDataBase).noquote() << "The check of the database file found:" << found.mid(0, 5).join(QStringLiteral("; "));
    QString text = QStringLiteral("its check found: %1").arg(found.first());
    if (found.size() > 1)
        text += QStringLiteral(" and %1 more").arg(found.size() - 1);
    return QSqlError(QString(), text, QSqlError::ConnectionError, QStringLiteral("11")); // SQLITE_CORRUPT
}

// A change begun and taken back: SQLite makes its journal beside the file
// for it, which a folder that cannot be written refuses, though the file
// itself could be written. Such a library would take no change at all.
QSqlError DataBase::writeProbe()
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("PRAGMA user_version;")) || !query.next())
        return isReadFailure(query.lastError()) ? query.lastError() : QSqlError();
    const int version = query.value(0).toInt();
    query.finish();
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE;"))) {
        const QSqlError failed = query.lastError();
        return primaryCode(failed) == 5 || primaryCode(failed) == 6 || isReadFailure(failed) ? failed : QSqlError();
    }
    const bool wrote = query.exec(QStringLiteral("PRAGMA user_version = %1;").arg(version));
    const QSqlError failed = query.lastError();
    query.finish();
    if (!query.exec(QStringLiteral("ROLLBACK;")))
        qCWarning(lcDataBase).noquote() << "Could not take back the test of writing:" << query.lastError().text();
    if (wrote)
        return {};
    switch (primaryCode(failed)) {
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN
        qCWarning(lcDataBase).noquote() << "The library's folder cannot be written:" << failed.text();
        return QSqlError(QString(), QStringLiteral("its folder cannot be written: %1").arg(failed.databaseText()),
                         QSqlError::ConnectionError, failed.nativeErrorCode());
    default:
        // A full disk still lets the library be read; each change that
        // fails is said where it is made.
        qCWarning(lcDataBase).noquote() << "A test of writing the library failed:" << failed.text();
        return {};
    }
}

bool DataBase::backupFileAndReconnect()
{
    if (m_keyUnavailable) {
        qCWarning(lcDataBase).noquote() << "Not replacing the database: its key could not be read";
        return false;
    }
    if (m_openFailure != OpenFailure::None && m_openFailure != OpenFailure::WrongKey) {
        // Locked, unreadable or damaged is not a wrong key: the file and its
        // key stay as they are.
        qCWarning(lcDataBase).noquote() << "Not replacing the database: it failed for another reason than its key:"
                                        << m_openError;
        return false;
    }
    if (QSqlDatabase::contains(m_connectionName))
        dropConnection(true);

    if (!isMemoryPath(m_storagePath)) {
        const QString file = databaseFilePath();
        if (QFileInfo::exists(file) || QFileInfo(file).isSymLink()) {
            const QString backup = file + QStringLiteral("_old_")
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
            if (!QFileInfo(file).isFile() || !QFile::copy(file, backup)) {
                // Without a copy the file is the only one left: keep it.
                qCDebug(lcDataBase).noquote() << "Could not copy db file to backup location" << file;
                return false;
            }
            // The new key replaces the stored secret: the secret goes with
            // the backup first, or nothing is replaced.
            const DataBaseKeys source = keySource();
            if (source.keepForBackup && !source.keepForBackup(QFileInfo(backup).fileName())) {
                qCWarning(lcDataBase).noquote() << "Not replacing the database: the key of its backup could not be kept";
                QFile::remove(backup);
                return false;
            }
            QFile old(file);
            if (!old.remove()) {
                qCDebug(lcDataBase).noquote() << "Could not remove file: " << file << "   error: " << old.errorString();
                return false;
            }
            m_setAsideFile = QFileInfo(backup).absoluteFilePath();
        }
    }
    qCDebug(lcDataBase).noquote() << "trying to reconnect";
    return createConnection(true);
}

void DataBase::notKept(const QString &what, const QSqlError &failure)
{
    QString why = QStringLiteral("failed");
    switch (primaryCode(failure)) {
    case 13: // SQLITE_FULL
        why = QStringLiteral("full");
        break;
    case 3:  // SQLITE_PERM
    case 8:  // SQLITE_READONLY
    case 14: // SQLITE_CANTOPEN: the journal beside the file cannot be made
        why = QStringLiteral("unwritable");
        break;
    default:
        break;
    }
    if (isReadFailure(failure))
        why = QStringLiteral("disk");
    qCWarning(lcDataBase).noquote() << "Not kept:" << what << "-" << failure.text();
    refused(what, why);
}

void DataBase::startRead()
{
    if (!m_db.isOpen())
        return;
    SqlCipher::retryFailedReads(m_db, 0);
    if (const int recovered = SqlCipher::readsRecovered(m_db); recovered > 0)
        qCWarning(lcDataBase).noquote() << "The disk failed" << recovered
                                        << "reads of the library as it opened; each was read when tried again";
}

bool DataBase::checkInitialised()
{
    if (m_initialised)
        return true;
    emit error(NotInitialised);
    return false;
}
