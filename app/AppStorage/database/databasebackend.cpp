#include "databasebackend.h"

#include "appcapabilities.h"
#include "bookmarkkey.h"
#include "databasenames.h"
#include "sqlcipherdriver.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QSignalBlocker>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

Q_LOGGING_CATEGORY(lcDataBase, "paperloom.database")

using namespace DbNames;

namespace {

QMutex keyMutex;
DataBaseKeys &keys()
{
    static DataBaseKeys instance;
    return instance;
}

const QString NotInitialised = QStringLiteral("DB is not initialized");
const QString KeyUnavailableText = QStringLiteral("The database key could not be read");

QString keyStatement(const char *pragma, const QByteArray &key)
{
    return QStringLiteral("PRAGMA %1=\"x'%2'\";").arg(QLatin1String(pragma), QString::fromLatin1(key.toHex()));
}

bool isMemoryPath(const QString &path)
{
    return path.compare(QLatin1String(":memory:"), Qt::CaseInsensitive) == 0;
}

QByteArray compactJson(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compactJson(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QJsonArray arrayOf(const QByteArray &bytes)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    return doc.isArray() ? doc.array() : QJsonArray();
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
    bool probed = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverName, probe);
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(keyStatement("key", key)) && query.exec(QStringLiteral("PRAGMA cipher_integrity_check;"))) {
                probed = true;
                while (query.next()) {
                    if (query.value(0).toString().startsWith(QLatin1String("HMAC verification failed for page")))
                        ++failed;
                }
            }
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(probe);
    if (!probed)
        return OpenFailure::Other; // nothing proves the key wrong
    if (pages > 0 && failed < pages) {
        qCWarning(lcDataBase).noquote() << "The database file is damaged:" << failed << "of" << pages
                                        << "pages do not verify under its key";
        return OpenFailure::Damaged;
    }
    return OpenFailure::WrongKey;
}

bool DataBase::createConnection(bool createNewKey)
{
    m_openFailure = OpenFailure::None;
    m_openError.clear();
    if (QSqlDatabase::contains(m_connectionName))
        return failOpen(QStringLiteral("DB connection already exists"), OpenFailure::Other);

    // SQLite keeps only the lower-case spelling in memory; any other would
    // become a file of that name in the working folder.
    QString name = QStringLiteral(":memory:");
    if (!isMemoryPath(m_storagePath)) {
        QDir().mkpath(m_storagePath);
        name = databaseFilePath();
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
        return failOpen(failed.text(), causeOf(failed, {}));
    }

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
    if (failure.isValid()) {
        dropConnection(true);
        return failOpen(failure.text(), causeOf(failure, *key));
    }
    return true;
}

bool DataBase::tryMigrateFrom_1_2_1()
{
    if (m_keyUnavailable)
        return false;
    const DataBaseKeys source = keySource();
    const QByteArray legacy = source.legacy ? source.legacy() : QByteArray();
    if (legacy.isEmpty()) {
        qCDebug(lcDataBase).noquote() << "No legacy key available (non-Windows platform or CredManager error) — skipping migration";
        return false;
    }
    const QString file = databaseFilePath();
    if (!QFileInfo(file).isFile()) {
        qCDebug(lcDataBase).noquote() << "No existing database file found — nothing to migrate";
        return false;
    }

    SqlCipher::registerDriver();
    m_db = QSqlDatabase::addDatabase(DriverName, m_connectionName);
    m_searchRecords = {};
    if (!m_db.isValid()) {
        dropConnection(false);
        return false;
    }
    m_db.setDatabaseName(file);
    if (!m_db.open()) {
        dropConnection(false);
        return false;
    }
    {
        QSqlQuery query(m_db);
        if (!query.exec(keyStatement("key", legacy))) {
            query.finish();
            dropConnection(true);
            return false;
        }
        if (!query.exec(QStringLiteral("SELECT * FROM sqlite_master;"))) {
            qCDebug(lcDataBase).noquote() << "Legacy key did not decrypt database — cannot migrate";
            const QSqlError failed = query.lastError();
            query.finish();
            dropConnection(true);
            m_openFailure = causeOf(failed, legacy);
            if (m_openFailure != OpenFailure::WrongKey)
                m_openError = failed.text();
            return false;
        }
        query.finish();
    }
    const std::optional<QByteArray> current = keyBytes(false);
    if (!current) {
        qCWarning(lcDataBase).noquote() << KeyUnavailableText;
        m_keyUnavailable = true;
        dropConnection(true);
        return false;
    }
    bool rekeyed = false;
    {
        QSqlQuery query(m_db);
        rekeyed = query.exec(keyStatement("rekey", *current));
        if (!rekeyed)
            qCWarning(lcDataBase).noquote() << "Migration: PRAGMA rekey failed:" << query.lastError().text();
    }
    dropConnection(true);
    if (!rekeyed)
        return false;
    qCDebug(lcDataBase).noquote() << "Database successfully rekeyed to new encryption key";
    return createConnection(false);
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

bool DataBase::checkInitialised()
{
    if (m_initialised)
        return true;
    emit error(NotInitialised);
    return false;
}

bool DataBase::accountUsed()
{
    if (!checkInitialised())
        return true;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1) OR EXISTS (SELECT 1 FROM %2 WHERE %3 != :guest);")
                      .arg(UserMetadata, Books, UserId));
    query.bindValue(QStringLiteral(":guest"), GuestUserId);
    if (query.exec() && query.next())
        return query.value(0).toBool();
    qCWarning(lcDataBase).noquote() << "Could not tell whether an account was used:" << query.lastError().text();
    return true;
}

bool DataBase::execStep(QSqlQuery &query, const QString &sql, const QString &failureText, bool emitError)
{
    if (query.exec(sql))
        return true;
    const QString text = query.lastError().text();
    qCWarning(lcDataBase).noquote() << failureText << text;
    if (emitError)
        emit error(text);
    return false;
}

void DataBase::init()
{
    if (m_initialised) {
        qCDebug(lcDataBase).noquote() << "DB already initialized";
        return;
    }
    const QStringList tables = m_db.tables(QSql::Tables);
    const auto absent = [&tables](const QString &name) { return !tables.contains(name); };
    const QString createFailed = QStringLiteral("Failed to create table:");
    const QString indexFailed = QStringLiteral("Failed to create index:");
    const QString columnFailed = QStringLiteral("Failed to add column:");

    QSqlQuery query(m_db);

    // 3, 4: the version
    if (absent(Version)
        && !execStep(query, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER PRIMARY KEY NOT NULL);")
                                .arg(Version, CurrentVersion), createFailed, true))
        return;
    int storedVersion = -1;
    if (!execStep(query, QStringLiteral("SELECT %1 FROM %2 LIMIT 1;").arg(CurrentVersion, Version),
                  QStringLiteral("Failed to select version:"), true))
        return;
    if (query.next()) {
        storedVersion = query.value(0).toInt();
        qCDebug(lcDataBase).noquote() << "db version:" << storedVersion;
        query.finish();
    } else {
        query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (:value);").arg(Version, CurrentVersion));
        query.bindValue(QStringLiteral(":value"), SchemaVersion);
        if (!query.exec()) {
            const QString text = query.lastError().text();
            qCWarning(lcDataBase).noquote() << "Failed to insert version:" << text;
            emit error(text);
            return;
        }
    }

    // 5, 6, 7: settings, the cover cache, accounts
    if (absent(Settings)
        && !execStep(query, QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY NOT NULL, %3 BLOB);")
                                .arg(Settings, Key, Metadata), createFailed, true))
        return;
    if (absent(CoverImage)) {
        if (!execStep(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                            "%3 TEXT NOT NULL UNIQUE, %4 DATETIME DEFAULT CURRENT_TIMESTAMP, "
                                            "%5 DATETIME DEFAULT CURRENT_TIMESTAMP, %6 BLOB);")
                                 .arg(CoverImage, Id, Url, CreatedAt, AccessedAt, Cover), createFailed, true))
            return;
        execStep(query, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(UrlIndex, CoverImage, Url),
                 indexFailed, true);
    }
    if (absent(UserMetadata)) {
        execStep(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY NOT NULL, %3 TEXT NOT NULL UNIQUE, %4 BLOB);")
                            .arg(UserMetadata, UserId, Token, Metadata), createFailed, true);
        execStep(query, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(UserIdByToken, UserMetadata, Token),
                 indexFailed, true);
    }

    // 8: the other tables, in this order
    const QList<QPair<QString, QString>> created = {
        {Books, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, %3 INTEGER, %4 INTEGER NOT NULL, "
                               "%5 TEXT, %6 TEXT, %7 INTEGER, %8 TEXT, UNIQUE (%3, %4));")
                    .arg(Books, LocalId, RemoteId, UserId, Path, Metadata, SyncedAt, HighlightsSince)},
        {ReadingPositions, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 INTEGER NOT NULL, %4 INTEGER, "
                                          "%5 TEXT, FOREIGN KEY (%2) REFERENCES %6 (%2));")
                               .arg(ReadingPositions, LocalId, Timestamp, SyncStatus, Metadata, Books)},
        {Highlights, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 INTEGER, %4 INTEGER, %5 INTEGER, "
                                    "%6 INTEGER, %7 INTEGER NOT NULL, %8 TEXT, FOREIGN KEY (%7) REFERENCES %9 (%2));")
                         .arg(Highlights, LocalId, RemoteId, Timestamp, AddedAt, SyncStatus, LocalBookId, Metadata, Books)},
        {Reviews, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3 INTEGER, %4 INTEGER NOT NULL, "
                                 "%5 INTEGER NOT NULL, %6 TEXT, FOREIGN KEY (%2) REFERENCES %7 (%2));")
                      .arg(Reviews, LocalId, RemoteId, Timestamp, SyncStatus, Metadata, Books)},
        {HighlightColors, QStringLiteral("CREATE TABLE %1 (%2 INTEGER, %3 INTEGER, %4 TEXT);")
                              .arg(HighlightColors, UserId, Timestamp, Color)},
        {Bookmarks, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, %4 TEXT NOT NULL, "
                                   "PRIMARY KEY (%2, %3));")
                        .arg(Bookmarks, UserId, LocalBookId, BookmarksColumn)},
        {ReaderSettings, QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, %4 TEXT, "
                                        "PRIMARY KEY (%2, %3));")
                             .arg(ReaderSettings, UserId, ReaderType, Metadata)},
        {ReadingTime, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, %3 INTEGER NOT NULL, "
                                     "%4 INTEGER NOT NULL, %5 TEXT NOT NULL, %6 INTEGER NOT NULL, %7 INTEGER NOT NULL, "
                                     "%8 INTEGER NOT NULL, %9 TEXT);")
                          .arg(ReadingTime, Id, UserId, LocalBookId, LoggedAt, Duration, Online, Foreground, Listening)},        // The files the program wrote for a book row, by their clean absolute
        // path: what may go with the row.
        {MadeFiles, QStringLiteral("CREATE TABLE %1 (%2 TEXT PRIMARY KEY NOT NULL, %3 INTEGER NOT NULL);")
                        .arg(MadeFiles, Path, LocalBookId)},
    };
    for (const auto &[table, sql] : created) {
        if (absent(table))
            execStep(query, sql, createFailed, true);
    }

    // 9, 10: shelves and series
    createShelvesTable(tables);
    const bool seriesWasAbsent = absent(Series);
    if (seriesWasAbsent)
        execStep(query, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, %3 INTEGER NOT NULL, "
                                       "%4 INTEGER, %5 TEXT NOT NULL, %6 INTEGER NOT NULL DEFAULT 0, %7 INTEGER);")
                            .arg(Series, LocalId, UserId, RemoteId, Metadata, SyncStatus, SyncedAt),
                 createFailed, true);

    // 11 to 14: columns and layouts of older versions
    if (!m_db.record(Books).contains(SyncedAt))
        execStep(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER;").arg(Books, SyncedAt), columnFailed, true);
    execStep(query, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);").arg(HighlightsByBook, Highlights, LocalBookId),
             indexFailed, false);
    if (!m_db.record(Books).contains(HighlightsSince))
        execStep(query, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT;").arg(Books, HighlightsSince), columnFailed, true);
    if (m_db.record(Bookmarks).contains(BookId)) {
        query.finish();
        if (!keepBookmarksByLocalId(m_db))
            emit error(m_db.lastError().text());
    }

    // 15: books named their series before the series had rows
    if (seriesWasAbsent)
        keepNamedSeries();

    // 16: the version, for the record
    if (storedVersion != -1 && storedVersion < SchemaVersion) {
        query.prepare(QStringLiteral("UPDATE %1 SET %2 = :value;").arg(Version, CurrentVersion));
        query.bindValue(QStringLiteral(":value"), SchemaVersion);
        if (!query.exec())
            qCWarning(lcDataBase).noquote() << "Failed to update version:" << query.lastError().text();
    }
    query.finish();

    // 17
    m_initialised = true;
    followBooksFolder();
    sweepUnfinishedImports();
    mendBlackCovers();
    if (m_initialised)
        loadSettings();
    else
        emit error(NotInitialised);
}

bool DataBase::keepBookmarksByLocalId(QSqlDatabase &db)
{
    db.transaction();
    const QStringList statements = {
        QStringLiteral("CREATE TABLE %1 (%2 INTEGER NOT NULL, %3 INTEGER NOT NULL, %4 TEXT NOT NULL, PRIMARY KEY (%2, %3));")
            .arg(BookmarksByBook, UserId, LocalBookId, BookmarksColumn),
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT o.%2, b.%5, o.%4 FROM %6 o JOIN %7 b "
                       "ON b.%8 = o.%9 AND b.%2 = o.%2;")
            .arg(BookmarksByBook, UserId, LocalBookId, BookmarksColumn, LocalId, Bookmarks, Books, RemoteId, BookId),
        QStringLiteral("DROP TABLE %1;").arg(Bookmarks),
        QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(BookmarksByBook, Bookmarks),
    };
    for (const QString &sql : statements) {
        QSqlQuery query(db);
        if (!query.exec(sql)) {
            qCWarning(lcDataBase).noquote() << "Failed to keep the bookmarks by the books' local ids:" << query.lastError().text();
            query.finish();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        qCWarning(lcDataBase).noquote() << "Failed to keep the bookmarks by the books' local ids:" << db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

void DataBase::createShelvesTable(const QStringList &tables)
{
    QSqlQuery query(m_db);
    if (tables.contains(SmartShelves) && !tables.contains(Shelves)) {
        if (!query.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(SmartShelves, Shelves))) {
            const QString text = query.lastError().text();
            qCWarning(lcDataBase).noquote() << "Failed to rename table:" << text;
            emit error(text);
        }
        return;
    }
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "%3 INTEGER NOT NULL, %4 INTEGER, %5 TEXT NOT NULL, "
                                   "%6 INTEGER NOT NULL DEFAULT 0, %7 INTEGER);")
                        .arg(Shelves, LocalId, UserId, RemoteId, Metadata, SyncStatus, SyncedAt))) {
        const QString text = query.lastError().text();
        qCWarning(lcDataBase).noquote() << "Failed to create table:" << text;
        emit error(text);
    }
}

// ---- settings, accounts and reader settings ----

void DataBase::loadSettings()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id;").arg(Metadata, Settings, Key));
    query.bindValue(QStringLiteral(":id"), GlobalSettingsKey);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving global settings: " << query.lastError().text();
        emit settingsReady({});
        return;
    }
    if (!query.next()) {
        emit settingsReady({});
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(query.value(0).toString().toUtf8(), &parseError);
    query.finish();
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
        emit settingsReady({});
        return;
    }
    if (!doc.isObject()) {
        qCWarning(lcDataBase).noquote() << "Error: json is not an object";
        emit settingsReady({});
        return;
    }
    const QJsonObject object = doc.object();
    QHash<QString, QVariant> settings;
    for (auto it = object.begin(); it != object.end(); ++it)
        settings.insert(it.key(), it.value().toVariant());
    emit settingsReady(settings);
}

void DataBase::saveGlobalSettings(const QHash<QString, QVariant> &settings)
{
    if (!checkInitialised())
        return;
    QJsonObject object;
    for (auto it = settings.begin(); it != settings.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:key, :value);").arg(Settings, Key, Metadata));
    query.bindValue(QStringLiteral(":key"), GlobalSettingsKey);
    query.bindValue(QStringLiteral(":value"), compactJson(object));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not store global settings: " << query.lastError().text();
}

void DataBase::requestUserMetadata(const QString &token)
{
    if (!checkInitialised()) {
        emit userMetadataError();
        return;
    }
    qCDebug(lcDataBase).noquote() << "Requesting user metadata";
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %2 = :token COLLATE NOCASE;")
                      .arg(UserId, Token, Metadata, UserMetadata));
    query.bindValue(QStringLiteral(":token"), token);
    if (!query.exec()) {
        // Answered all the same: the program waits for this lookup before it
        // shows any window.
        qCWarning(lcDataBase).noquote() << "error: in retrieving user id: " << query.lastError().text();
        emit userMetadataError();
        return;
    }
    if (!query.next()) {
        emit userMetadataError();
        return;
    }
    qCDebug(lcDataBase).noquote() << "parsing user id from local cache";
    bool ok = false;
    const int userId = query.value(0).toInt(&ok);
    if (!ok) {
        qCWarning(lcDataBase).noquote() << "Could not get user id";
        emit userMetadataError();
        return;
    }
    const QString storedToken = query.value(1).toString();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(query.value(2).toByteArray(), &parseError);
    query.finish();
    if (parseError.error != QJsonParseError::NoError) {
        qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
        emit userMetadataError();
        return;
    }
    emit userMetadataReady(userId, storedToken, doc.object());
}

void DataBase::storeUserMetadata(int userId, const QString &token, const QJsonObject &metadata)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:userId, :token, :metadata);")
                      .arg(UserMetadata, UserId, Token, Metadata));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":token"), token);
    query.bindValue(QStringLiteral(":metadata"), compactJson(metadata));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in storing user metadata: " << query.lastError().text();
}

void DataBase::requestReaderSettings(int userId)
{
    if (!checkInitialised())
        return;
    QJsonObject byType[4];
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = :userId;").arg(Metadata, ReaderType, ReaderSettings, UserId));
    query.bindValue(QStringLiteral(":userId"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving reader settings: " << query.lastError().text();
        emit readerSettingsReady(userId, {}, {}, {}, {});
        return;
    }
    while (query.next()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(query.value(0).toString().toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            qCWarning(lcDataBase).noquote() << "Error parsing json: " << parseError.errorString();
            continue;
        }
        if (!doc.isObject()) {
            qCWarning(lcDataBase).noquote() << "Error: json is not an object";
            continue;
        }
        const int type = query.value(1).toInt();
        if (type < 0 || type > 3) {
            qCWarning(lcDataBase).noquote() << "Unknown reader type: " + QString::number(type);
            continue;
        }
        byType[type] = doc.object();
    }
    emit readerSettingsReady(userId, byType[0], byType[1], byType[2], byType[3]);
}

void DataBase::storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:userId, :readerType, :metadata);")
                      .arg(ReaderSettings, UserId, ReaderType, Metadata));
    query.bindValue(QStringLiteral(":userId"), userId);
    query.bindValue(QStringLiteral(":readerType"), int(readerType));
    query.bindValue(QStringLiteral(":metadata"), QString::fromUtf8(compactJson(settings)));
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in storing reader settings: " << query.lastError().text();
}

void DataBase::adoptGuestData(int userId)
{
    if (!checkInitialised())
        return;
    const QString failure = QStringLiteral("Could not give the user what was kept without an account:");
    m_db.transaction();
    for (const QString &table : {Books, ReadingTime, ReaderSettings, HighlightColors, Bookmarks, Series, Shelves}) {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("UPDATE %1 SET %2 = :userId WHERE %2 = :guest;").arg(table, UserId));
        query.bindValue(QStringLiteral(":userId"), userId);
        query.bindValue(QStringLiteral(":guest"), GuestUserId);
        if (!query.exec()) {
            qCWarning(lcDataBase).noquote() << failure << query.lastError().text();
            query.finish();
            m_db.rollback();
            return;
        }
    }
    if (!m_db.commit()) {
        qCWarning(lcDataBase).noquote() << failure << m_db.lastError().text();
        m_db.rollback();
    }
}

// ---- bookmarks and the cover cache ----

void DataBase::loadAllBookmarks(int userId)
{
    QJsonObject result;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT m.%1, IFNULL(b.%2, -1), m.%3 FROM %4 m LEFT JOIN %5 b ON b.%6 = m.%1 "
                                 "WHERE m.%7 = :user;")
                      .arg(LocalBookId, RemoteId, BookmarksColumn, Bookmarks, Books, LocalId, UserId));
    query.bindValue(QStringLiteral(":user"), userId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not load bookmarks:" << query.lastError().text();
    } else {
        while (query.next()) {
            result.insert(QString::number(query.value(0).toLongLong()),
                          QJsonObject{{QStringLiteral("remote_id"), query.value(1).toInt()},
                                      {QStringLiteral("bookmarks"), arrayOf(query.value(2).toByteArray())}});
        }
    }
    emit allBookmarksLoaded(userId, result);
}

void DataBase::loadBookmarks(int userId, int localBookId)
{
    if (const std::optional<QJsonArray> bookmarks = storedBookmarks(userId, localBookId))
        emit bookmarksLoaded(userId, localBookId, *bookmarks);
    else
        emit bookmarksNotLoaded(userId, localBookId);
}

std::optional<QJsonArray> DataBase::storedBookmarks(int userId, int localBookId)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :user AND %4 = :book;")
                      .arg(BookmarksColumn, Bookmarks, UserId, LocalBookId));
    query.bindValue(QStringLiteral(":user"), userId);
    query.bindValue(QStringLiteral(":book"), localBookId);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "Could not load bookmarks:" << query.lastError().text();
        return std::nullopt;
    }
    return query.next() ? arrayOf(query.value(0).toByteArray()) : QJsonArray();
}

void DataBase::storeBookmarks(int userId, int localBookId, const QJsonArray &written)
{
    QJsonArray bookmarks = written;
    // The array of a row that a link folded away holds that row's bookmarks
    // only; the row that took its place holds the others of the book too,
    // which stay beside them. The array written wins for a bookmark in both.
    if (const int inPlace = bookInPlaceOf(localBookId, "bookmarks"); inPlace != localBookId) {
        const std::optional<QJsonArray> stored = storedBookmarks(userId, inPlace);
        if (!stored)
            return;
        QSet<QString> keys;
        for (const QJsonValue &bookmark : written)
            keys.insert(bookmarkKey(bookmark.toObject()));
        for (const QJsonValue &bookmark : *stored) {
            if (!keys.contains(bookmarkKey(bookmark.toObject())))
                bookmarks.append(bookmark);
        }
        localBookId = inPlace;
    }
    QSqlQuery query(m_db);
    // A book whose last bookmark was removed keeps no row.
    if (bookmarks.isEmpty()) {
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :user AND %3 = :book;")
                          .arg(Bookmarks, UserId, LocalBookId));
    } else {
        query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3, %4) VALUES (:user, :book, :bookmarks);")
                          .arg(Bookmarks, UserId, LocalBookId, BookmarksColumn));
        query.bindValue(QStringLiteral(":bookmarks"), QString::fromUtf8(compactJson(bookmarks)));
    }
    query.bindValue(QStringLiteral(":user"), userId);
    query.bindValue(QStringLiteral(":book"), localBookId);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not store bookmarks:" << query.lastError().text();
}

void DataBase::requestCover(const QString &url)
{
    // Whoever waits for the cover is answered also when it cannot be read:
    // with no bytes, as for a missing row, so the image is fetched instead.
    if (!checkInitialised()) {
        emit coverReady(url, QByteArray());
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id;").arg(Cover, CoverImage, Url));
    query.bindValue(QStringLiteral(":id"), url);
    if (!query.exec()) {
        qCWarning(lcDataBase).noquote() << "error: in retrieving cover: " << query.lastError().text();
        emit coverReady(url, QByteArray());
        return;
    }
    QByteArray bytes;
    if (query.next()) {
        bytes = query.value(0).toByteArray();
        query.finish();
        QSqlQuery touch(m_db);
        touch.prepare(QStringLiteral("UPDATE %1 SET %2 = CURRENT_TIMESTAMP WHERE %3 = :id;").arg(CoverImage, AccessedAt, Url));
        touch.bindValue(QStringLiteral(":id"), url);
        if (!touch.exec())
            qCWarning(lcDataBase).noquote() << "error: in updating accessed_at: " << touch.lastError().text();
    }
    emit coverReady(url, bytes);
}

void DataBase::storeCover(const QString &url, const QByteArray &image)
{
    if (!checkInitialised())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) VALUES (:url, :cover);").arg(CoverImage, Url, Cover));
    query.bindValue(QStringLiteral(":url"), url);
    query.bindValue(QStringLiteral(":cover"), image);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "error: in storing cover: " << query.lastError().text();
}

void DataBase::removeCachedCover(const QString &url)
{
    if (url.isEmpty())
        return;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :url;").arg(CoverImage, Url));
    query.bindValue(QStringLiteral(":url"), url);
    if (!query.exec())
        qCWarning(lcDataBase).noquote() << "Could not remove a cover:" << query.lastError().text();
}

// ---- the database thread ----

DataBaseThread::DataBaseThread(QObject *parent)
    : QThread(parent)
{
    // The argument types of the relayed signals need no registration here:
    // the meta-object carries them and queued delivery registers each on its
    // first use.
    setObjectName(QStringLiteral("DataBaseThreadedStorage"));
}

DataBaseThread::~DataBaseThread()
{
    stopThread();
}

void DataBaseThread::setDbPath(const QString &path)
{
    dbPath = path;
}

void DataBaseThread::startThread()
{
    running = true;
    start(QThread::InheritPriority);
}

void DataBaseThread::stopThread()
{
    qDebug() << "Stopping DB thread";
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        running = false;
    }
    jobsCondition.notify_all();
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void DataBaseThread::finishQueuedJobsAndStop()
{
    qDebug() << "Finishing the DB thread's jobs";
    // The last job ends the loop: what was queued before it runs first, in
    // order. A thread that never started or stopped already has nothing to
    // run them, and the wait returns at once.
    call([this](DataBase *) {
        std::lock_guard<std::mutex> lock(jobsMutex);
        running = false;
    });
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void DataBaseThread::pushJob(std::shared_ptr<DBJob> job)
{
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        jobs.push_back(std::move(job));
    }
    jobsCondition.notify_all();
}

void DataBaseThread::init() { pushJob(std::make_shared<DBJob>(0)); }
void DataBaseThread::pushGlobalSettings(QHash<QString, QVariant> settings)
{
    pushJob(std::make_shared<DBJobSetGlobalSettings>(std::move(settings)));
}
void DataBaseThread::storeCover(const QString &id, const QByteArray &buffer)
{
    pushJob(std::make_shared<DBJobStoreCover>(id, buffer));
}
void DataBaseThread::requestCover(const QString &id) { pushJob(std::make_shared<DBJobRequestCover>(id)); }
void DataBaseThread::addLocalBookPath(int remoteBookId, int userId, const QString &localPath,
                                      const QJsonObject &metadata)
{
    pushJob(std::make_shared<DBJobStoreLocalBooksPath>(remoteBookId, userId, localPath, metadata));
}
void DataBaseThread::removeLocalBookPath(int localBookId, const QJsonObject &metadata, bool deleted)
{
    pushJob(std::make_shared<DBJobRemoveLocalBooksPath>(metadata, localBookId, deleted));
}
void DataBaseThread::storeBooksFromSearch(const QJsonArray &books, int userId, qint64 requestId)
{
    pushJob(std::make_shared<DBJobStoreBooksFromSearch>(books, userId, requestId));
}
void DataBaseThread::searchLocalBooks(int userId, const QVariantMap &query, int page, qint64 requestId)
{
    pushJob(std::make_shared<DBJobSearchLocalBooks>(userId, query, page, requestId));
}
void DataBaseThread::requestLocalFacets(int userId) { pushJob(std::make_shared<DBJobRequestLocalFacets>(userId)); }
void DataBaseThread::requestDownloadedBookIds(int userId)
{
    pushJob(std::make_shared<DBJobRequestDownloadedBookIds>(userId));
}
void DataBaseThread::requestBooksToSync(int userId, qint64 syncedBefore)
{
    pushJob(std::make_shared<DBJobRequestBooksToSync>(userId, syncedBefore));
}
void DataBaseThread::removeBooksNotFound(int userId, const QList<int> &remoteIds, const QList<int> &foundRemoteIds)
{
    pushJob(std::make_shared<DBJobRemoveBooksNotFound>(userId, remoteIds, foundRemoteIds));
}
void DataBaseThread::requestReadingPositionForBook(int localBookId)
{
    pushJob(std::make_shared<DBJobRequestReadingPositionForBook>(localBookId));
}
void DataBaseThread::storeReadingPosition(int localBookId, int syncStatus, const QJsonObject &readingPosition)
{
    pushJob(std::make_shared<DBJobStoreReadingPosition>(localBookId, syncStatus, readingPosition));
}
void DataBaseThread::storeHighlightColors(int userId, const QJsonArray &colors)
{
    pushJob(std::make_shared<DBJobStoreHighlightColors>(userId, colors));
}
void DataBaseThread::addNewHighlight(int localBookId, int syncStatus, const QJsonObject &highlight)
{
    pushJob(std::make_shared<DBJobAddNewHighlight>(localBookId, syncStatus, highlight));
}
void DataBaseThread::updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus,
                                          const QJsonObject &highlightDelta)
{
    pushJob(std::make_shared<DBJobUpdateHighlightEntry>(localBookId, localHighlightId, syncStatus, highlightDelta));
}
void DataBaseThread::markHighlightAsDeleted(int localBookId, int localHighlightId, int syncStatus)
{
    pushJob(std::make_shared<DBJobMarkHighlightLocallyRemoved>(localBookId, localHighlightId, syncStatus));
}
void DataBaseThread::removeHighlightEntry(int localHighlightId)
{
    pushJob(std::make_shared<DBJobRemoveHighlightEntry>(localHighlightId));
}
void DataBaseThread::storeUserMetadata(int id, const QString &token, const QJsonObject &metadata)
{
    pushJob(std::make_shared<DBJobStoreUserMetadata>(id, token, metadata));
}
void DataBaseThread::requestUserMetadata(const QString &token)
{
    pushJob(std::make_shared<DBJobRequestUserMetadata>(token));
}
void DataBaseThread::requestReaderSettings(int userId)
{
    pushJob(std::make_shared<DBJobRequestReaderSettings>(userId));
}
void DataBaseThread::storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings)
{
    pushJob(std::make_shared<DBJobStoreReaderSettings>(readerType, userId, settings));
}
void DataBaseThread::call(std::function<void(DataBase *)> function)
{
    pushJob(std::make_shared<DBJobCall>(std::move(function)));
}

void DataBaseThread::relaySignals(DataBase *db)
{
    connect(db, &DataBase::error, this, &DataBaseThread::error);
    connect(db, &DataBase::settingsReady, this, &DataBaseThread::settingsReady);
    connect(db, &DataBase::coverReady, this, &DataBaseThread::coverReady);
    connect(db, &DataBase::userMetadataError, this, &DataBaseThread::userMetadataError);
    connect(db, &DataBase::userMetadataReady, this, &DataBaseThread::userMetadataReady);
    connect(db, &DataBase::booksFromSearchReady, this, &DataBaseThread::booksFromSearchReady);
    connect(db, &DataBase::localBooksFound, this, &DataBaseThread::localBooksFound);
    connect(db, &DataBase::localGroupsFound, this, &DataBaseThread::localGroupsFound);
    connect(db, &DataBase::localFacetsReady, this, &DataBaseThread::localFacetsReady);
    connect(db, &DataBase::highlightsPageReady, this, &DataBaseThread::highlightsPageReady);
    connect(db, &DataBase::localHighlightColorsReady, this, &DataBaseThread::localHighlightColorsReady);
    connect(db, &DataBase::localHighlightFacetsReady, this, &DataBaseThread::localHighlightFacetsReady);
    connect(db, &DataBase::reviewsPageReady, this, &DataBaseThread::reviewsPageReady);
    connect(db, &DataBase::booksReviewsReady, this, &DataBaseThread::booksReviewsReady);
    connect(db, &DataBase::reviewsToSendReady, this, &DataBaseThread::reviewsToSendReady);
    connect(db, &DataBase::downloadedBookIdsReady, this, &DataBaseThread::downloadedBookIdsReady);
    connect(db, &DataBase::booksToSyncReady, this, &DataBaseThread::booksToSyncReady);
    connect(db, &DataBase::highlightsToSyncReady, this, &DataBaseThread::highlightsToSyncReady);
    connect(db, &DataBase::bookUpated, this, &DataBaseThread::bookUpdated);
    connect(db, &DataBase::bookFileAdded, this, &DataBaseThread::bookFileAdded);
    connect(db, &DataBase::bookFileNotAdded, this, &DataBaseThread::bookFileNotAdded);
    connect(db, &DataBase::pendingUploadsReady, this, &DataBaseThread::pendingUploadsReady);
    connect(db, &DataBase::readingPositionForBookUpdated, this, &DataBaseThread::readingPositionForBookUpdated);
    connect(db, &DataBase::readingPositionForBookDoesNotExist, this, &DataBaseThread::readingPositionForBookDoesNotExist);
    connect(db, &DataBase::readingPositionForSyncFound, this, &DataBaseThread::readingPositionForSyncFound);
    connect(db, &DataBase::bookChangesForSyncFound, this, &DataBaseThread::bookChangesForSyncFound);
    connect(db, &DataBase::localShelvesReady, this, &DataBaseThread::localShelvesReady);
    connect(db, &DataBase::seriesReady, this, &DataBaseThread::seriesReady);
    connect(db, &DataBase::seriesAdded, this, &DataBaseThread::seriesAdded);
    connect(db, &DataBase::seriesForSyncFound, this, &DataBaseThread::seriesForSyncFound);
    connect(db, &DataBase::seriesLinked, this, &DataBaseThread::seriesLinked);
    connect(db, &DataBase::shelvesReady, this, &DataBaseThread::shelvesReady);
    connect(db, &DataBase::shelfAdded, this, &DataBaseThread::shelfAdded);
    connect(db, &DataBase::shelvesForSyncFound, this, &DataBaseThread::shelvesForSyncFound);
    connect(db, &DataBase::readingTimeForSyncFound, this, &DataBaseThread::readingTimeForSyncFound);
    connect(db, &DataBase::highlightsReady, this, &DataBaseThread::highlightsReady);
    connect(db, &DataBase::highlightAddedSuccessfully, this, &DataBaseThread::highlightAddedSuccessfully);
    connect(db, &DataBase::highlightsForSyncFound, this, &DataBaseThread::highlightsForSyncFound);
    connect(db, &DataBase::highlightReadyForUpdate, this, &DataBaseThread::highlightReadyForUpdate);
    connect(db, &DataBase::highlightUpdated, this, &DataBaseThread::highlightUpdated);
    connect(db, &DataBase::highlightReadyForRemoval, this, &DataBaseThread::highlightReadyForRemoval);
    connect(db, &DataBase::highlightColorsReady, this, &DataBaseThread::highlightColorsReady);
    connect(db, &DataBase::bookmarksLoaded, this, &DataBaseThread::bookmarksLoaded);
    connect(db, &DataBase::bookmarksNotLoaded, this, &DataBaseThread::bookmarksNotLoaded);
    connect(db, &DataBase::allBookmarksLoaded, this, &DataBaseThread::allBookmarksLoaded);
    connect(db, &DataBase::bookFolded, this, &DataBaseThread::bookFolded);
    connect(db, &DataBase::readerSettingsReady, this, &DataBaseThread::readerSettingsReady);
}

namespace {

std::atomic<int> openRetryMilliseconds{30000};

// What the user reads when the library is left alone; the detail is SQLite's.
QString plainOpenFailure(DataBase::OpenFailure failure, const QString &detail)
{
    switch (failure) {
    case DataBase::OpenFailure::Busy:
        return QStringLiteral("The library is in use by another program (%1). Nothing was changed: close the other "
                              "program and start again.").arg(detail);
    case DataBase::OpenFailure::Unreadable:
        return QStringLiteral("The library file cannot be read or written (%1). Nothing was changed: check the file "
                              "and its folder, then start again.").arg(detail);
    case DataBase::OpenFailure::Damaged:
        return QStringLiteral("The library file is damaged (%1). It was left as it is, with its key.").arg(detail);
    default:
        return detail;
    }
}

} // namespace

void DataBaseThread::setOpenRetryTime(int milliseconds)
{
    openRetryMilliseconds = std::max(0, milliseconds);
}

// Opens the file with the current key. Only when SQLCipher says that no key
// it knows opens the file does the start-up go on to the legacy key and then
// to a backup and a fresh file. A file that is locked, unreadable or damaged
// is tried again for a while and then reported, left as it is with its key.
bool DataBaseThread::openDatabase(DataBase *db)
{
    using Failure = DataBase::OpenFailure;
    const auto tryAgain = [](Failure failure) {
        return failure != Failure::None && failure != Failure::WrongKey && failure != Failure::KeyUnavailable;
    };
    QElapsedTimer clock;
    clock.start();
    bool connected = false;
    {
        // The attempts stay quiet: the owner hears how the start-up ends.
        const QSignalBlocker quiet(db);
        connected = db->createConnection(false);
        while (!connected && tryAgain(db->openFailure()) && clock.elapsed() < openRetryMilliseconds.load()) {
            std::unique_lock<std::mutex> lock(jobsMutex);
            if (jobsCondition.wait_for(lock, std::chrono::milliseconds(500), [this] { return !running; }))
                break;
            lock.unlock();
            connected = db->createConnection(false);
        }
    }
    if (connected)
        return true;
    if (db->openFailure() != Failure::WrongKey) {
        qWarning().noquote() << "The database was left as it is:" << db->openError();
        emit error(plainOpenFailure(db->openFailure(), db->openError()));
        return false;
    }
    emit error(db->openError());
    qDebug() << "Current key failed — attempting legacy key migration";
    if (db->tryMigrateFrom_1_2_1())
        return true;
    if (db->keyUnavailable())
        return false;
    if (db->openFailure() != Failure::WrongKey) {
        emit error(plainOpenFailure(db->openFailure(), db->openError()));
        return false;
    }
    qDebug() << "Migration failed. Backing up and creating a fresh database";
    const bool fresh = db->backupFileAndReconnect();
    if (fresh && !db->setAsideFile().isEmpty())
        emit librarySetAside(db->setAsideFile());
    return fresh;
}

void DataBaseThread::run()
{
    QString path;
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        path = dbPath;
    }
    auto *db = new DataBase(path);
    relaySignals(db);

    if (!openDatabase(db)) {
        qWarning() << "Failed to create DB connection";
        // Emitted here, on the worker: receivers on the owner's thread get it
        // queued behind the relayed errors of the attempts.
        emit error(QStringLiteral("Failed to create DB connection"));
        std::lock_guard<std::mutex> lock(jobsMutex);
        running = false;
    }

    for (;;) {
        std::deque<std::shared_ptr<DBJob>> batch;
        {
            std::unique_lock<std::mutex> lock(jobsMutex);
            jobsCondition.wait(lock, [this] { return !jobs.empty() || !running; });
            if (!running)
                break;
            batch.swap(jobs);
        }
        while (!batch.empty()) {
            std::shared_ptr<DBJob> job = std::move(batch.front());
            batch.pop_front();
            runJob(db, job);
        }
    }
    qDebug() << "DB thread finished";
    delete db;
}

namespace {

// The record of a job, from the code its constructor set.
template<typename Record>
const Record &as(const std::shared_ptr<DataBaseThread::DBJob> &job)
{
    return *std::static_pointer_cast<Record>(job);
}

} // namespace

void DataBaseThread::runJob(DataBase *db, const std::shared_ptr<DBJob> &job)
{
    if (!job) {
        qWarning() << "Job is null";
        return;
    }
    switch (job->type) {
    case 0:
        db->init();
        return;
    case 1:
        db->saveGlobalSettings(as<DBJobSetGlobalSettings>(job).settings);
        return;
    case 2: {
        const auto &j = as<DBJobStoreCover>(job);
        db->storeCover(j.id, j.buffer);
        return;
    }
    case 3:
        db->requestCover(as<DBJobRequestCover>(job).id);
        return;
    case 6: {
        const auto &j = as<DBJobStoreUserMetadata>(job);
        db->storeUserMetadata(j.id, j.token, j.metadata);
        return;
    }
    case 7:
        db->requestUserMetadata(as<DBJobRequestUserMetadata>(job).token);
        return;
    case 4: {
        const auto &j = as<DBJobStoreLocalBooksPath>(job);
        db->storeLocalBookPath(j.remoteBookId, j.userId, j.localPath, j.metadata);
        return;
    }
    case 5: {
        const auto &j = as<DBJobRemoveLocalBooksPath>(job);
        db->removeLocalBookPath(j.localBookId, j.metadata, j.deleted);
        return;
    }
    case 8: {
        const auto &j = as<DBJobStoreBooksFromSearch>(job);
        db->storeBooksFromSearch(j.books, j.userId, j.requestId);
        return;
    }
    case 9: {
        const auto &j = as<DBJobSearchLocalBooks>(job);
        db->searchLocalBooks(j.userId, j.query, j.page, j.requestId);
        return;
    }
    case 10:
        db->requestLocalFacets(as<DBJobRequestLocalFacets>(job).userId);
        return;
    case 11:
        db->requestDownloadedBookIds(as<DBJobRequestDownloadedBookIds>(job).userId);
        return;
    case 12: {
        const auto &j = as<DBJobRequestBooksToSync>(job);
        db->requestBooksToSync(j.userId, j.syncedBefore);
        return;
    }
    case 13: {
        const auto &j = as<DBJobRemoveBooksNotFound>(job);
        db->removeBooksNotFound(j.userId, j.remoteIds, j.foundRemoteIds);
        return;
    }
    case 14:
        db->requestReadingPositionForBook(as<DBJobRequestReadingPositionForBook>(job).localBookId);
        return;
    case 15: {
        const auto &j = as<DBJobStoreReadingPosition>(job);
        db->storeReadingPosition(j.localBookId, j.syncStatus, j.readingPosition);
        return;
    }
    case 16: {
        const auto &j = as<DBJobStoreHighlightColors>(job);
        db->storeHighlightColors(j.userId, j.colors);
        return;
    }
    case 17: {
        const auto &j = as<DBJobAddNewHighlight>(job);
        db->addNewHighlight(j.localBookId, j.syncStatus, j.highlight);
        return;
    }
    case 18: {
        const auto &j = as<DBJobUpdateHighlightEntry>(job);
        db->updateHighlightEntry(j.localBookId, j.localHighlightId, j.syncStatus, j.highlightDelta);
        return;
    }
    case 19: {
        const auto &j = as<DBJobMarkHighlightLocallyRemoved>(job);
        db->markHighlightAsDeleted(j.localBookId, j.localHighlightId, j.syncStatus);
        return;
    }
    case 20:
        db->removeHighlightEntry(as<DBJobRemoveHighlightEntry>(job).localHighlightId);
        return;
    case 23:
        db->requestReaderSettings(as<DBJobRequestReaderSettings>(job).userId);
        return;
    case 24: {
        const auto &j = as<DBJobStoreReaderSettings>(job);
        db->storeReaderSettings(j.readerType, j.userId, j.settings);
        return;
    }
    case 25:
        as<DBJobCall>(job).function(db);
        return;
    default:
        qWarning().noquote() << "Not supported operation type: " + QString::number(job->type);
        return;
    }
}
