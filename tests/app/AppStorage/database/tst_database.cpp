/*
 * Checks the encrypted settings database by calling DataBase directly on the test's own thread,
 * with files built and inspected through separate raw connections. The key callbacks read one
 * shared state, which is reset before each case along with a new temporary folder. A typical case
 * writes a file with RawDb, opens it with createConnection, calls init, then compares emitted
 * signals, table contents or raw file bytes. DataBase registers one fixed connection name, so an
 * instance has to be destroyed before another can connect and before cleanup checks for leftovers.
 */
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/database/databasenames.h"
#include "sqlcipherdriver.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>
#include <QTemporaryDir>

#include <memory>

using SettingsHash = QHash<QString, QVariant>;

namespace {

// The three keys differ and are 32 bytes each, so a file written with one of them cannot be read
// with another. Cases pick the writing key and the offered key separately to produce a match, a
// legacy file or a stranger's file.
const QByteArray CurrentKey = QByteArray::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
const QByteArray LegacyKey = QByteArray(32, '\x42');
const QByteArray OtherKey = QByteArray(32, '\x17');

// The keys the database is given; tests change them per case.
struct KeyState
{
    // Empty means the key could not be fetched at all, which the tests keep apart from a key that
    // is present but wrong.
    std::optional<QByteArray> current = CurrentKey;
    // Differs from the three constants above, so a database made with a replaced key cannot be
    // confused with a fixture's.
    std::optional<QByteArray> fresh = QByteArray(32, '\x33');
    // Empty by default, which the migration treats as having no legacy key; cases that need one
    // set it before the call.
    QByteArray legacy;
    // Lets a case prove that a failed or refused step did not replace the key, since a new key
    // would lock the old file out.
    int newKeysMade = 0;
    bool canKeep = true;
    // Holds the backup names passed to the fourth callback, recorded only when that callback
    // agrees.
    QStringList kept;
};
// The callbacks capture nothing and read this object at the time of the call. A case can therefore
// change a key between two calls on the same DataBase without installing anything again.
KeyState keyState;

// Fills the four callbacks by position: the current key, making a new key, the legacy key, and
// keeping the old key for a named backup. Swapping two of them would still compile where the types
// agree.
void installKeys()
{
    DataBase::setKeySource({
        [] { return keyState.current; },
        [] {
            // Counted before looking at the result, so an attempt that yields no key is counted
            // too. In that case the current key stays as it was.
            ++keyState.newKeysMade;
            if (keyState.fresh)
                keyState.current = keyState.fresh;
            return keyState.fresh;
        },
        [] { return keyState.legacy; },
        [](const QString &backup) {
            // A refusal records nothing and returns false, which must stop the database from
            // replacing its file.
            if (keyState.canKeep)
                keyState.kept << backup;
            return keyState.canKeep;
        },
    });
}

// The x'...' form hands SQLCipher the raw key instead of a passphrase to derive one from. It takes
// 64 hex digits for 32 bytes: the key of 0x42 bytes becomes "42" written 32 times. It must run
// before the connection touches any table.
QString keyPragma(const QByteArray &key)
{
    return QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(key.toHex()));
}

// A side connection, opened with the given key, for building fixtures and
// looking at the file behind the database's back.
class RawDb
{
public:
    // The running number gives every instance its own connection name, raw1, raw2 and so on.
    // Several can then be open together, beside the connection of DataBase, as the encryption case
    // needs.
    RawDb(const QString &file, const QByteArray &key)
        : m_name(QStringLiteral("raw%1").arg(++counter))
    {
        // The driver has to be known before addDatabase looks it up by name, and a fixture may
        // well be built before any DataBase exists.
        SqlCipher::registerDriver();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), m_name);
        db.setDatabaseName(file);
        m_ok = db.open() && QSqlQuery(db).exec(keyPragma(key));
        // fixtures need no durability; this keeps the suite fast on busy disks
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = OFF;"));
    }
    ~RawDb()
    {
        // The false argument stops database() from opening the connection again. The handle is a
        // temporary that is gone at the end of this statement, because removeDatabase must not
        // find one still in use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }
    // Prints the failing statement with its error, since the caller's QVERIFY would show only the
    // expression and not which SQL of a list broke.
    bool exec(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql)) {
            qWarning() << "fixture failed:" << sql << q.lastError().text();
            return false;
        }
        return true;
    }
    // Gives the first column of the first row. A failed query and an empty result both come back
    // as an invalid QVariant, so callers that care about the difference need a query that always
    // yields a row.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    // COUNT(*) returns one row even for an empty schema, so an invalid value can only mean that
    // the read failed. That makes this the real test of whether the key fits.
    bool readable() { return scalar("SELECT COUNT(*) FROM sqlite_master;").isValid(); }
    bool ok() const { return m_ok; }

private:
    static inline int counter = 0;
    QString m_name;
    bool m_ok = false;
};

// Returns an empty array when the file cannot be opened, so comparing before and after also works
// for a file that was absent both times.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Folders are listed as well as files, so an empty list means that nothing at all carries a backup
// name. The entries are bare names without the folder.
QStringList backupsIn(const QString &dir)
{
    return QDir(dir).entryList({"settings.db_old_*"}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

// Kept in alphabetical order because the lists are compared element by element after sorting. A
// table added to the schema must go in at its sorted place here.
const QStringList AllTables = {"bookmarks", "books", "cover_image", "highlight_colors", "highlights",
                               "made_files", "reader_settings", "reading_positions", "reading_time", "reviews",
                               "series", "settings", "shelves", "user_metadata", "version"};

} // namespace

class TestDataBase : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString dir() const { return m_dir->path(); }
    QString file() const { return m_dir->filePath("settings.db"); }

    // Returns null when either step fails, so callers check the pointer before using it. The
    // signals sent by init are over before the caller can attach a spy, which is why cases that
    // look at them construct DataBase themselves.
    std::unique_ptr<DataBase> openInitialised(const QString &path)
    {
        auto db = std::make_unique<DataBase>(path);
        if (!db->createConnection(false))
            return nullptr;
        db->init();
        if (!db->isInitialised())
            return nullptr;
        return db;
    }

    // Builds an encrypted file at an older layout with the current key.
    void buildLayout(const QStringList &statements)
    {
        // The raw connection closes when this function returns, so the file is complete before
        // DataBase opens it. A failing QVERIFY leaves only this function: the test is marked as
        // failed, but its caller carries on.
        RawDb raw(file(), CurrentKey);
        QVERIFY(raw.ok());
        for (const QString &sql : statements)
            QVERIFY(raw.exec(sql));
    }

private slots:
    void initTestCase()
    {
        // Once is enough for the whole run, since the callbacks look up keyState anew on each
        // call.
        installKeys();
    }

    void init()
    {
        // Puts back the default keys and zeroes the counters, so that a case that swapped a key or
        // forbade keeping it does not affect the next.
        keyState = KeyState();
        // A memory-backed folder where there is one: the database syncs every
        // write to disk, which makes the suite slow on a busy machine.
        const bool shm = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
        m_dir = shm ? std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/tst_database-XXXXXX"))
                    : std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        // By now the locals of the case are destroyed, so a name still registered means that
        // DataBase did not take its connection down. The next case would then be refused with
        // "already exists".
        QVERIFY2(!QSqlDatabase::contains(DbNames::ConnectionName), "a connection was left registered");
        m_dir.reset();
    }

    // ---- connection and file ----

    void freshDatabaseAndReopen()
    {
        {
            DataBase db(dir());
            QVERIFY(db.createConnection(false));
            // Attached before init, because init itself reports the loaded settings. A fresh file
            // still sends the signal once, with an empty hash, so a listener waiting for settings
            // is not left hanging.
            QSignalSpy settings(&db, &DataBase::settingsReady);
            db.init();
            QVERIFY(db.isInitialised());
            QCOMPARE(settings.count(), 1);
            QVERIFY(settings.at(0).at(0).value<SettingsHash>().isEmpty());

            QStringList tables = db.connection().tables();
            tables.sort();
            QCOMPARE(tables, AllTables);
            QSqlQuery q(db.connection());
            // The NOT LIKE filter drops the indexes that SQLite makes by itself for UNIQUE and
            // PRIMARY KEY columns, leaving the three that the schema creates by name.
            QVERIFY(q.exec("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name;"));
            QStringList indexes;
            while (q.next())
                indexes << q.value(0).toString();
            QCOMPARE(indexes, (QStringList{"highlights_by_book", "url_index", "user_id_by_token"}));
            QVERIFY(q.exec("SELECT current_version FROM version;"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 9);
            // There must be exactly one version row. Finishing the query afterwards releases its
            // read on the table before the settings are written.
            QVERIFY(!q.next());
            q.finish();

            db.saveGlobalSettings({{"ui_language", "de"}, {"tts_speed", 1.5}});
        }
        QVERIFY(QFileInfo(file()).isFile());
        // A missing file alone is no reason to make a new key: the one already available is used
        // for the fresh database.
        QCOMPARE(keyState.newKeysMade, 0);

        // The first instance ended with the block above, which frees the connection name and
        // closes the file. What is read here therefore comes from disk.
        DataBase db(dir());
        QVERIFY(db.createConnection(false));
        QSignalSpy settings(&db, &DataBase::settingsReady);
        db.init();
        QCOMPARE(settings.count(), 1);
        const auto loaded = settings.at(0).at(0).value<SettingsHash>();
        QCOMPARE(loaded.value("ui_language").toString(), QStringLiteral("de"));
        QCOMPARE(loaded.value("tts_speed").toDouble(), 1.5);
        // Exactly the two saved values come back; init adds no defaults of its own.
        QCOMPARE(loaded.size(), 2);
    }

    void fileIsEncrypted()
    {
        {
            auto db = openInitialised(dir());
            QVERIFY(db);
            db->saveGlobalSettings({{"token", "a-very-visible-token"}});
        }
        const QByteArray bytes = fileBytes(file());
        // Guards the two checks below: an empty or unreadable file would contain neither the
        // header nor the token and would pass them for the wrong reason.
        QVERIFY(bytes.size() > 1024);
        // An unencrypted SQLite file starts with this text, while SQLCipher encrypts the first
        // page along with the rest.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("a-very-visible-token"));

        {   // no key at all
            SqlCipher::registerDriver();
            QSqlDatabase plain = QSqlDatabase::addDatabase("QSQLCIPHER", "plain");
            plain.setDatabaseName(file());
            // Opening works even without a key, because nothing is read yet. The refusal comes
            // with the first query.
            QVERIFY(plain.open());
            QSqlQuery q(plain);
            QVERIFY(!q.exec("SELECT * FROM sqlite_master;"));
            q.finish();
            plain.close();
        }
        // Placed after the block so that the query and the handle are gone. Qt warns and breaks
        // off their work if a connection is removed while they live.
        QSqlDatabase::removeDatabase("plain");

        RawDb other(file(), OtherKey);
        QVERIFY(!other.readable());
        RawDb right(file(), CurrentKey);
        QVERIFY(right.readable());
    }

    void memoryPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("lower") << ":memory:";
        QTest::newRow("upper") << ":MEMORY:";
    }

    void memoryPath()
    {
        QFETCH(QString, path);
        const QString cwd = QDir::currentPath();
        // Moves into the empty test folder, so that a path wrongly taken as a file name would
        // leave a visible file there. The upper-case row checks that the special name is
        // recognised whatever its case.
        QDir::setCurrent(dir());
        {
            auto db = openInitialised(path);
            QVERIFY(db);
            QCOMPARE(db->databaseFilePath(), path);
        }
        // Restored before the check, since cleanup deletes the folder and the process should not
        // be standing in it.
        QDir::setCurrent(cwd);
        QVERIFY(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    void storageFolderIsMade()
    {
        // None of the three levels exists, so createConnection has to make the whole path before
        // the file can be created.
        const QString nested = dir() + "/a/b/c";
        DataBase db(nested);
        QVERIFY(db.createConnection(false));
        QVERIFY(QFileInfo(nested + "/settings.db").isFile());
    }

    void secondConnectionRefused()
    {
        DataBase first(dir());
        QVERIFY(first.createConnection(false));
        DataBase second(dir());
        QSignalSpy errors(&second, &DataBase::error);
        QVERIFY(!second.createConnection(false));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("DB connection already exists"));
        // The refused instance must leave the registered connection alone, as it belongs to the
        // first one, which is still using it.
        QVERIFY(QSqlDatabase::contains(DbNames::ConnectionName));
    }

    void wrongKeyFailsAndUnregisters()
    {
        buildLayout({"CREATE TABLE x (v INTEGER);"});
        keyState.current = OtherKey;
        DataBase db(dir());
        QSignalSpy errors(&db, &DataBase::error);
        // Has to be announced before the call that logs it. Qt Test also fails the case if the
        // message never arrives, so this is a check as well as a filter.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Failed to decrypt database:"));
        QVERIFY(!db.createConnection(false));
        QCOMPARE(errors.count(), 1);
        // SQLite's wording for a file whose first page makes no sense, which is what a wrong key
        // produces.
        QVERIFY(errors.at(0).at(0).toString().contains("not a database"));
        QVERIFY(!QSqlDatabase::contains(DbNames::ConnectionName));
    }

    // ---- legacy key ----

    void rekeyFromLegacyKey()
    {
        {
            // Written with the legacy key but already at version 9, so the case is about the key
            // and not about layout steps. The tables missing from it are left for init to create.
            RawDb raw(file(), LegacyKey);
            QVERIFY(raw.exec("CREATE TABLE version (current_version INTEGER PRIMARY KEY NOT NULL);"));
            QVERIFY(raw.exec("INSERT INTO version VALUES (9);"));
            QVERIFY(raw.exec("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, metadata BLOB);"));
            QVERIFY(raw.exec("INSERT INTO settings VALUES ('global', '{\"ui_language\":\"fr\"}');"));
        }
        keyState.legacy = LegacyKey;
        DataBase db(dir());
        // The current key must fail first; the migration is then tried on the same object, as a
        // caller recovering from the failure would do.
        QVERIFY(!db.createConnection(false));
        QVERIFY(db.tryMigrateFrom_1_2_1());
        QVERIFY(QSqlDatabase::contains(DbNames::ConnectionName));
        QSignalSpy settings(&db, &DataBase::settingsReady);
        db.init();
        QCOMPARE(settings.count(), 1);
        QCOMPARE(settings.at(0).at(0).value<SettingsHash>().value("ui_language").toString(), QStringLiteral("fr"));
        // Changing the key in place keeps the data and needs neither a backup nor a new key. The
        // check below shows that the legacy key no longer opens the file, so it was really
        // encrypted anew.
        QVERIFY(backupsIn(dir()).isEmpty());
        QCOMPARE(keyState.newKeysMade, 0);

        RawDb legacy(file(), LegacyKey);
        QVERIFY(!legacy.readable());
    }

    // Each row stops the migration at a different point: no key to try, no file to try it on, and
    // a key that does not fit. The expected log text tells the three apart, as all of them return
    // false.
    void legacyMigrationRefusals_data()
    {
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("message");
        QTest::newRow("no legacy key") << QByteArray() << true
                                       << "No legacy key available (non-Windows platform or CredManager error) — skipping migration";
        QTest::newRow("no file") << LegacyKey << false << "No existing database file found — nothing to migrate";
        QTest::newRow("legacy key does not open it") << LegacyKey << true << "Legacy key did not decrypt database — cannot migrate";
    }

    void legacyMigrationRefusals()
    {
        QFETCH(QByteArray, legacy);
        QFETCH(bool, withFile);
        QFETCH(QString, message);
        if (withFile) {
            // Written with a third key, so neither the current nor the legacy key can open it.
            RawDb raw(file(), OtherKey);
            QVERIFY(raw.exec("CREATE TABLE x (v INTEGER);"));
        }
        // In the row without a file this is empty, and it must still be empty after the refusal.
        const QByteArray before = fileBytes(file());
        keyState.legacy = legacy;
        DataBase db(dir());
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
        QVERIFY(!db.tryMigrateFrom_1_2_1());
        QVERIFY(!QSqlDatabase::contains(DbNames::ConnectionName));
        QCOMPARE(fileBytes(file()), before);
    }

    // ---- failure paths: the original file is never lost ----

    void wrongKeyIsBackedUpAndReplaced()
    {
        {
            RawDb raw(file(), OtherKey);
            QVERIFY(raw.exec("CREATE TABLE precious (v TEXT);"));
            QVERIFY(raw.exec("INSERT INTO precious VALUES ('keep me');"));
        }
        // Read after the fixture's connection has closed, so the bytes are the complete file.
        const QByteArray original = fileBytes(file());
        DataBase db(dir());
        QVERIFY(!db.createConnection(false));
        QVERIFY(!db.tryMigrateFrom_1_2_1());
        // The last resort after both keys have failed. It copies the file aside, gets a new key
        // and connects to a new database, so exactly one new key is counted.
        QVERIFY(db.backupFileAndReconnect());
        QCOMPARE(keyState.newKeysMade, 1);

        const QStringList backups = backupsIn(dir());
        QCOMPARE(backups.size(), 1);
        // The callback receives the bare file name, not the full path, and is asked once for the
        // one backup.
        QCOMPARE(keyState.kept, backups);
        QVERIFY(QRegularExpression("^settings\\.db_old_\\d{8}_\\d{6}$").match(backups.first()).hasMatch());
        QCOMPARE(fileBytes(dir() + "/" + backups.first()), original);
        // The backup is still encrypted with its old key. This is why that key has to be kept:
        // without it the copy could not be read again.
        RawDb old(dir() + "/" + backups.first(), OtherKey);
        QCOMPARE(old.scalar("SELECT v FROM precious;").toString(), QStringLiteral("keep me"));

        // Reconnecting only opens the new file; the schema is still built by init, as after an
        // ordinary createConnection.
        db.init();
        QVERIFY(db.isInitialised());
        QVERIFY(!db.connection().tables().contains("precious"));
    }

    void secretThatCannotBeKeptKeepsTheFile()
    {
        {
            RawDb raw(file(), OtherKey);
            QVERIFY(raw.exec("CREATE TABLE precious (v TEXT);"));
        }
        const QByteArray original = fileBytes(file());
        // A backup whose key is lost would be worthless, so this refusal has to stop the
        // replacement altogether.
        keyState.canKeep = false;
        DataBase db(dir());
        QVERIFY(!db.createConnection(false));
        QCOMPARE(db.openFailure(), DataBase::OpenFailure::WrongKey);
        QTest::ignoreMessage(QtWarningMsg, "Not replacing the database: the key of its backup could not be kept");
        QVERIFY(!db.backupFileAndReconnect());
        QCOMPARE(fileBytes(file()), original);
        QVERIFY(backupsIn(dir()).isEmpty());
        // Zero shows the order inside the backup step: keeping the old key is settled before a new
        // one is made. The other way round, the original would be left with its key already
        // replaced.
        QCOMPARE(keyState.newKeysMade, 0);
    }

    void unreadableFileIsKept()
    {
        // A folder where the file should be: it cannot be opened, read or copied.
        QVERIFY(QDir(dir()).mkpath("settings.db/inside"));
        DataBase db(dir());
        QSignalSpy errors(&db, &DataBase::error);
        QVERIFY(!db.createConnection(false));
        // At least one error is enough; the exact number is left open for this case.
        QVERIFY(errors.count() >= 1);
        QVERIFY(!db.tryMigrateFrom_1_2_1());
        QVERIFY(!db.backupFileAndReconnect());
        QVERIFY(QFileInfo(file()).isDir());
        // The inner folder shows that the contents survived too, and not just that something of
        // the same name is there.
        QVERIFY(QFileInfo(file() + "/inside").isDir());
        QVERIFY(!QSqlDatabase::contains(DbNames::ConnectionName));
        QCOMPARE(keyState.newKeysMade, 0);
    }

    void failedCopyKeepsOriginal()
    {
        {
            RawDb raw(file(), OtherKey);
            QVERIFY(raw.exec("CREATE TABLE precious (v TEXT);"));
        }
        const QByteArray original = fileBytes(file());
        // Every backup name of the next seconds is taken, so the copy fails.
        const QDateTime now = QDateTime::currentDateTime();
        // Takes eleven names, from one second before now to nine seconds after. The backup name
        // carries the time in seconds, so the attempt below has to happen within that span to hit
        // one of them.
        for (int s = -1; s < 10; ++s)
            QVERIFY(QDir(dir()).mkpath("settings.db_old_" + now.addSecs(s).toString("yyyyMMdd_hhmmss")));
        DataBase db(dir());
        QVERIFY(!db.createConnection(false));
        QVERIFY(!db.tryMigrateFrom_1_2_1());
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Could not copy db file to backup location"));
        QVERIFY(!db.backupFileAndReconnect());
        QCOMPARE(fileBytes(file()), original);
        // The copy comes before the new key, so a failed copy leaves the original with the key
        // situation unchanged.
        QCOMPARE(keyState.newKeysMade, 0);
        QVERIFY(!QSqlDatabase::contains(DbNames::ConnectionName));
    }

    void unavailableKeyTouchesNothing()
    {
        buildLayout({"CREATE TABLE precious (v TEXT);"});
        const QByteArray original = fileBytes(file());
        keyState.current.reset();
        // A legacy key is offered on purpose. Even so, the migration must refuse while the current
        // key cannot be fetched, because there would be nothing to change the file over to.
        keyState.legacy = LegacyKey;
        DataBase db(dir());
        QSignalSpy errors(&db, &DataBase::error);
        QVERIFY(!db.createConnection(false));
        QVERIFY(db.keyUnavailable());
        QCOMPARE(errors.count(), 1);
        QVERIFY(!db.tryMigrateFrom_1_2_1());
        // Not knowing the key is no proof that the file is unusable, so it is neither copied nor
        // replaced. The same file may open normally once the key can be fetched again.
        QVERIFY(!db.backupFileAndReconnect());
        QCOMPARE(fileBytes(file()), original);
        QVERIFY(backupsIn(dir()).isEmpty());
        QCOMPARE(keyState.newKeysMade, 0);
    }

    // ---- schema and migrations ----

    void migrateOlderLayouts_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QStringList>("layout");

        // Each list is the one before it plus the statements of the next version, so a layout is a
        // complete database of that age. The bookmarks table must stay last here, because the
        // version 6 list finds it through v1.last().
        const QStringList v1 = {
            "CREATE TABLE version (current_version INTEGER PRIMARY KEY NOT NULL);",
            "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, metadata BLOB);",
            "CREATE TABLE cover_image (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL UNIQUE, "
            "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, accessed_at DATETIME DEFAULT CURRENT_TIMESTAMP, cover BLOB);",
            "CREATE UNIQUE INDEX url_index ON cover_image (url);",
            "CREATE TABLE user_metadata (user_id INTEGER PRIMARY KEY NOT NULL, token TEXT NOT NULL UNIQUE, metadata BLOB);",
            "CREATE UNIQUE INDEX user_id_by_token ON user_metadata (token);",
            "CREATE TABLE books (local_id INTEGER PRIMARY KEY AUTOINCREMENT, remote_id INTEGER, user_id INTEGER NOT NULL, "
            "path TEXT, metadata TEXT, UNIQUE (remote_id, user_id));",
            "CREATE TABLE bookmarks (user_id INTEGER NOT NULL, book_id INTEGER NOT NULL, bookmarks TEXT NOT NULL, "
            "PRIMARY KEY (user_id, book_id));",
        };
        const QStringList v2 = v1 + QStringList{
            "CREATE TABLE reading_positions (local_id INTEGER PRIMARY KEY, timestamp INTEGER NOT NULL, sync_status INTEGER, "
            "metadata TEXT, FOREIGN KEY (local_id) REFERENCES books (local_id));",
            "CREATE TABLE highlights (local_id INTEGER PRIMARY KEY, remote_id INTEGER, timestamp INTEGER, added_at INTEGER, "
            "sync_status INTEGER, local_book_id INTEGER NOT NULL, metadata TEXT, "
            "FOREIGN KEY (local_book_id) REFERENCES books (local_id));",
        };
        const QStringList v3 = v2 + QStringList{
            "ALTER TABLE books ADD COLUMN synced_at INTEGER;",
            "CREATE TABLE reviews (local_id INTEGER PRIMARY KEY, remote_id INTEGER, timestamp INTEGER NOT NULL, "
            "sync_status INTEGER NOT NULL, metadata TEXT, FOREIGN KEY (local_id) REFERENCES books (local_id));",
        };
        const QStringList v4 = v3 + QStringList{
            "CREATE TABLE highlight_colors (user_id INTEGER, timestamp INTEGER, color TEXT);",
            "CREATE TABLE reader_settings (user_id INTEGER NOT NULL, reader_type INTEGER NOT NULL, metadata TEXT, "
            "PRIMARY KEY (user_id, reader_type));",
        };
        const QStringList v5 = v4 + QStringList{
            "CREATE TABLE reading_time (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, "
            "local_book_id INTEGER NOT NULL, logged_at TEXT NOT NULL, duration INTEGER NOT NULL, online INTEGER NOT NULL, "
            "foreground INTEGER NOT NULL, listening TEXT);",
            "CREATE TABLE smart_shelves (local_id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, "
            "remote_id INTEGER, metadata TEXT NOT NULL, sync_status INTEGER NOT NULL DEFAULT 0, synced_at INTEGER);",
        };
        QStringList v6 = v5;
        // Swapped in place instead of appended, since creating a second table named bookmarks
        // would fail. From this version on, bookmarks refer to a book's local id instead of its
        // remote id.
        v6.replace(v6.indexOf(v1.last()),
                   "CREATE TABLE bookmarks (user_id INTEGER NOT NULL, local_book_id INTEGER NOT NULL, "
                   "bookmarks TEXT NOT NULL, PRIMARY KEY (user_id, local_book_id));");
        v6 << "CREATE INDEX highlights_by_book ON highlights (local_book_id);"
           << "ALTER TABLE books ADD COLUMN highlights_since TEXT;";
        QStringList v7 = v6;
        // Appending the rename leaves the statement that creates smart_shelves valid, and the
        // fixture ends up with shelves only.
        v7 << "ALTER TABLE smart_shelves RENAME TO shelves;";
        QStringList v8 = v7;
        v8 << "CREATE TABLE series (local_id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, remote_id INTEGER, "
              "metadata TEXT NOT NULL, sync_status INTEGER NOT NULL DEFAULT 0, synced_at INTEGER);";

        const QList<QStringList> layouts = {v1, v2, v3, v4, v5, v6, v7, v8};
        // Versions count from 1 and the list from 0, hence v - 1. The table made_files is in none
        // of the layouts, so init has to add it in every row.
        for (int v = 1; v <= 8; ++v)
            QTest::addRow("version %d", v) << v << layouts.at(v - 1);
    }

    void migrateOlderLayouts()
    {
        QFETCH(int, version);
        QFETCH(QStringList, layout);
        // Common contents for every version: user 7 has book 501 under local id 1, and user 8 has
        // book 502 under local id 2. The checks below rely on these pairs.
        layout << QStringLiteral("INSERT INTO version VALUES (%1);").arg(version)
               << "INSERT INTO settings VALUES ('global', '{\"appearance\":\"dark\"}');"
               << "INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (1, 501, 7, '/b/one.epub', '{}');"
               << "INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (2, 502, 8, '', '{}');";
        const bool oldBookmarks = version < 6;
        // Old bookmarks are matched by user and remote id together. The row (7, 501) finds local
        // book 1 and becomes (7, 1), while (9, 501) finds no book of user 9 and is dropped, so one
        // row is left.
        if (oldBookmarks) {
            // one of user 7's book 501, one of a book user 9 does not have
            layout << "INSERT INTO bookmarks VALUES (7, 501, '[{\"cfi\":\"a\"}]');"
                   << "INSERT INTO bookmarks VALUES (9, 501, '[{\"cfi\":\"lost\"}]');";
        } else {
            layout << "INSERT INTO bookmarks VALUES (7, 1, '[{\"cfi\":\"a\"}]');";
        }
        // Shelves exist from version 5 and carry their new name from version 7. The row has to
        // come through the rename with its metadata unchanged.
        if (version >= 5)
            layout << QStringLiteral("INSERT INTO %1 (user_id, metadata) VALUES (7, '{\"name\":\"Kept\"}');")
                          .arg(version >= 7 ? "shelves" : "smart_shelves");
        buildLayout(layout);

        auto db = openInitialised(dir());
        QVERIFY(db);
        QStringList tables = db->connection().tables();
        tables.sort();
        QStringList expected = AllTables;
        QCOMPARE(tables, expected);
        QVERIFY(db->connection().record("books").contains("synced_at"));
        QVERIFY(db->connection().record("books").contains("highlights_since"));
        QVERIFY(db->connection().record("bookmarks").contains("local_book_id"));
        QVERIFY(!db->connection().record("bookmarks").contains("book_id"));

        // A second connection sees only what was committed, so this checks the file itself while
        // the database is still open.
        RawDb raw(file(), CurrentKey);
        QCOMPARE(raw.scalar("SELECT current_version FROM version;").toInt(), 9);
        // The version number is the table's primary key, so inserting the new one beside the old
        // would be accepted. Counting the rows proves that it was replaced.
        QCOMPARE(raw.scalar("SELECT COUNT(*) FROM version;").toInt(), 1);
        QCOMPARE(raw.scalar("SELECT COUNT(*) FROM books;").toInt(), 2);
        QCOMPARE(raw.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = 'highlights_by_book';").toInt(), 1);
        QCOMPARE(raw.scalar("SELECT COUNT(*) FROM bookmarks;").toInt(), 1);
        QCOMPARE(raw.scalar("SELECT local_book_id FROM bookmarks WHERE user_id = 7;").toInt(), 1);
        if (version >= 5)
            QCOMPARE(raw.scalar("SELECT metadata FROM shelves WHERE user_id = 7;").toString(), QStringLiteral("{\"name\":\"Kept\"}"));

        QSignalSpy bookmarks(db.get(), &DataBase::bookmarksLoaded);
        // The call runs on this thread and emits before returning, so the spy can be read at once.
        // It shows that the moved bookmark is found by the local id 1.
        db->loadBookmarks(7, 1);
        QCOMPARE(bookmarks.at(0).at(2).toJsonArray(), QJsonArray({QJsonObject{{"cfi", "a"}}}));
    }

    void versionEdgeCases_data()
    {
        QTest::addColumn<QString>("versionRows");
        QTest::addColumn<int>("expected");
        // A file from a newer program keeps its 12 instead of being lowered to 9. An empty version
        // table is filled with 9.
        QTest::newRow("newer version kept") << "INSERT INTO version VALUES (12);" << 12;
        QTest::newRow("no version row") << "" << 9;
    }

    void versionEdgeCases()
    {
        QFETCH(QString, versionRows);
        QFETCH(int, expected);
        QStringList layout{"CREATE TABLE version (current_version INTEGER PRIMARY KEY NOT NULL);"};
        if (!versionRows.isEmpty())
            layout << versionRows;
        buildLayout(layout);
        auto db = openInitialised(dir());
        QVERIFY(db);
        RawDb raw(file(), CurrentKey);
        QCOMPARE(raw.scalar("SELECT current_version FROM version;").toInt(), expected);
        QCOMPARE(raw.scalar("SELECT COUNT(*) FROM version;").toInt(), 1);
    }

    void existingTablesKeepTheirIndexes()
    {
        // Tables that exist without their indexes do not get them.
        buildLayout({
            "CREATE TABLE cover_image (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL UNIQUE, "
            "created_at DATETIME DEFAULT CURRENT_TIMESTAMP, accessed_at DATETIME DEFAULT CURRENT_TIMESTAMP, cover BLOB);",
            "CREATE TABLE user_metadata (user_id INTEGER PRIMARY KEY NOT NULL, token TEXT NOT NULL UNIQUE, metadata BLOB);",
        });
        auto db = openInitialised(dir());
        QVERIFY(db);
        RawDb raw(file(), CurrentKey);
        // The UNIQUE columns do have indexes made by SQLite, but under other names, so they are
        // not counted here.
        QCOMPARE(raw.scalar("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('url_index', 'user_id_by_token');").toInt(), 0);
    }

    void failedBookmarkRebuildKeepsOldTable()
    {
        buildLayout({
            "CREATE TABLE books (local_id INTEGER PRIMARY KEY AUTOINCREMENT, remote_id INTEGER, user_id INTEGER NOT NULL, "
            "path TEXT, metadata TEXT, UNIQUE (remote_id, user_id));",
            "CREATE TABLE bookmarks (user_id INTEGER NOT NULL, book_id INTEGER NOT NULL, bookmarks TEXT NOT NULL);",
            "INSERT INTO bookmarks VALUES (7, 501, '[]');",
            // in the way of the rebuild
            "CREATE TABLE bookmarks_by_book (x INTEGER);",
        });
        DataBase db(dir());
        QVERIFY(db.createConnection(false));
        // Attached after connecting and before init, so the single error counted is the one from
        // the failed rebuild.
        QSignalSpy errors(&db, &DataBase::error);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Failed to keep the bookmarks by the books' local ids:"));
        db.init();
        // The failure is reported but does not stop the start. The old column and the row are
        // still there, which shows that the half-done rebuild was undone or never touched the old
        // table.
        QVERIFY(db.isInitialised());
        QCOMPARE(errors.count(), 1);
        QVERIFY(db.connection().record("bookmarks").contains("book_id"));
        QSqlQuery q(db.connection());
        QVERIFY(q.exec("SELECT COUNT(*) FROM bookmarks;"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void initTwiceChangesNothing()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        // The spies are attached after the first init, so their counts belong to the second call
        // alone. It has to return without loading or reporting anything.
        QSignalSpy settings(db.get(), &DataBase::settingsReady);
        QSignalSpy errors(db.get(), &DataBase::error);
        QTest::ignoreMessage(QtDebugMsg, "DB already initialized");
        db->init();
        QCOMPARE(settings.count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    // ---- the guard ----

    void requestsBeforeInit()
    {
        // Connected but without init, so every request below has to be turned away by the guard
        // and not by a missing connection.
        DataBase db(dir());
        QVERIFY(db.createConnection(false));
        QSignalSpy errors(&db, &DataBase::error);
        QSignalSpy userError(&db, &DataBase::userMetadataError);
        QSignalSpy readerSettings(&db, &DataBase::readerSettingsReady);
        QSignalSpy cover(&db, &DataBase::coverReady);
        db.requestUserMetadata("t");
        // Without a readable database the answer is true, the cautious one, so a caller does not
        // take an existing user for a newcomer. The call reports an error like the others.
        QVERIFY(db.accountUsed());
        db.requestReaderSettings(1);
        db.requestCover("http://x/c.jpg");
        db.saveGlobalSettings({{"a", 1}});
        // Five calls give five errors: the user's metadata, accountUsed, the reader settings, the
        // cover and the saving of settings.
        QCOMPARE(errors.count(), 5);
        for (const auto &e : errors)
            QCOMPARE(e.at(0).toString(), QStringLiteral("DB is not initialized"));
        QCOMPARE(userError.count(), 1);
        QCOMPARE(readerSettings.count(), 0);
        // The cover's reader is answered all the same, with no bytes.
        QCOMPARE(cover.count(), 1);
        QCOMPARE(cover.at(0).at(0).toString(), QStringLiteral("http://x/c.jpg"));
        QCOMPARE(cover.at(0).at(1).toByteArray(), QByteArray());
    }

    // ---- settings, accounts, reader settings ----

    void globalSettingsRoundTrip()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        QSignalSpy settings(db.get(), &DataBase::settingsReady);
        // The nested map has to survive the way through JSON as a map, with its key "7" still a
        // string.
        db->saveGlobalSettings({{"a", "x"}, {"b", QVariantMap{{"7", "http://a"}}}});
        db->loadSettings();
        auto loaded = settings.takeLast().at(0).value<SettingsHash>();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded.value("b").toMap().value("7").toString(), QStringLiteral("http://a"));
        // Saving replaces the stored object as a whole and does not merge: "b" is missing from
        // this hash, so it is gone after the next load.
        db->saveGlobalSettings({{"a", "y"}});
        db->loadSettings();
        loaded = settings.takeLast().at(0).value<SettingsHash>();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.value("a").toString(), QStringLiteral("y"));
    }

    void globalSettingsNotAnObject()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        QSqlQuery q(db->connection());
        // Valid JSON, but an array where an object belongs. Loading warns and still sends the
        // signal with an empty hash, so the listener gets its answer.
        QVERIFY(q.exec("INSERT OR REPLACE INTO settings VALUES ('global', '[1,2]');"));
        QSignalSpy settings(db.get(), &DataBase::settingsReady);
        QTest::ignoreMessage(QtWarningMsg, "Error: json is not an object");
        db->loadSettings();
        QCOMPARE(settings.count(), 1);
        QVERIFY(settings.at(0).at(0).value<SettingsHash>().isEmpty());
    }

    void userMetadata()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        db->storeUserMetadata(42, "AbCdToken", QJsonObject{{"name", "Ada"}});
        QSignalSpy ready(db.get(), &DataBase::userMetadataReady);
        QSignalSpy failed(db.get(), &DataBase::userMetadataError);
        // The lookup ignores case, yet the signal carries the token as it was stored, "AbCdToken".
        // An unknown token is answered by the error signal and no ready signal.
        db->requestUserMetadata("abcdtoken");
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toInt(), 42);
        QCOMPARE(ready.at(0).at(1).toString(), QStringLiteral("AbCdToken"));
        QCOMPARE(ready.at(0).at(2).toJsonObject().value("name").toString(), QStringLiteral("Ada"));
        db->requestUserMetadata("unknown");
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ready.count(), 1);
    }

    void readerSettingsRows()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        db->storeReaderSettings(Utils::Pdf, 5, QJsonObject{{"scale", 1.5}});
        // Another user's row for the same reader; its scale of 3 must not show up in the answer
        // for user 5.
        db->storeReaderSettings(Utils::Pdf, 6, QJsonObject{{"scale", 3}});
        QSqlQuery q(db->connection());
        // Written directly, because these two rows could not come from an ordinary store call: one
        // has a reader type that is not known, the other has metadata that is not JSON.
        QVERIFY(q.exec("INSERT INTO reader_settings VALUES (5, 7, '{}');"));
        QVERIFY(q.exec("INSERT INTO reader_settings VALUES (5, 2, 'not json');"));
        q.finish();
        QSignalSpy ready(db.get(), &DataBase::readerSettingsReady);
        QTest::ignoreMessage(QtWarningMsg, "Unknown reader type: 7");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Error parsing json: "));
        db->requestReaderSettings(5);
        // All rows of the user are gathered into one signal. The two bad rows are skipped with a
        // warning and do not spoil the good one; readers without usable settings get an empty
        // object.
        QCOMPARE(ready.count(), 1);
        const auto args = ready.at(0);
        QCOMPARE(args.at(0).toInt(), 5);
        QCOMPARE(args.at(1).toJsonObject(), (QJsonObject{{"scale", 1.5}}));
        QVERIFY(args.at(2).toJsonObject().isEmpty());
        QVERIFY(args.at(3).toJsonObject().isEmpty());
        QVERIFY(args.at(4).toJsonObject().isEmpty());
    }

    void adoptGuestData()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        QSqlQuery q(db->connection());
        // User id 0 marks what was kept without an account. One row goes into each of three
        // tables, so the count after the hand-over is 1 + 1 + 1 = 3.
        QVERIFY(q.exec("INSERT INTO books (remote_id, user_id, path, metadata) VALUES (NULL, 0, '/g.epub', '{}');"));
        QVERIFY(q.exec("INSERT INTO bookmarks VALUES (0, 1, '[]');"));
        QVERIFY(q.exec("INSERT INTO reader_settings VALUES (0, 1, '{}');"));
        db->adoptGuestData(9);
        QVERIFY(q.exec("SELECT (SELECT COUNT(*) FROM books WHERE user_id = 9) + (SELECT COUNT(*) FROM bookmarks WHERE user_id = 9)"
                       " + (SELECT COUNT(*) FROM reader_settings WHERE user_id = 9);"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 3);

        // A clash on reader_settings undoes the whole hand-over.
        QVERIFY(q.exec("INSERT INTO books (remote_id, user_id, path, metadata) VALUES (NULL, 0, '/h.epub', '{}');"));
        // User 9 already owns a row for reader type 1 from the first hand-over, so moving this one
        // breaks the primary key of user and reader type. The book of the same attempt must then
        // stay with user 0, hence the count of 1.
        QVERIFY(q.exec("INSERT INTO reader_settings VALUES (0, 1, '{}');"));
        q.finish();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not give the user what was kept without an account:"));
        db->adoptGuestData(9);
        QVERIFY(q.exec("SELECT COUNT(*) FROM books WHERE user_id = 0;"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    void accountUsed()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        QVERIFY(!db->accountUsed());
        QSqlQuery q(db->connection());
        QVERIFY(q.exec("INSERT INTO books (remote_id, user_id, path, metadata) VALUES (NULL, 0, '/g.epub', '{}');"));
        // A book kept without an account does not count as one. Only storing metadata for a user
        // turns the answer to true.
        QVERIFY(!db->accountUsed());
        db->storeUserMetadata(3, "tok", {});
        QVERIFY(db->accountUsed());
    }

    // ---- bookmarks and covers ----

    void bookmarks()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        QSignalSpy all(db.get(), &DataBase::allBookmarksLoaded);
        QSignalSpy one(db.get(), &DataBase::bookmarksLoaded);
        db->loadAllBookmarks(3);
        // Taking the entry out of the spy leaves it empty, so the next load is again the first
        // entry. A user without bookmarks gets an empty object, not silence.
        QCOMPARE(all.takeFirst().at(1).toJsonObject(), QJsonObject());

        QSqlQuery q(db->connection());
        QVERIFY(q.exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (4, 77, 3, '', '{}');"));
        // Local book 5 has no remote id. Its bookmarks are stored below as an empty array, which
        // keeps no row.
        QVERIFY(q.exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (5, NULL, 3, '/l.epub', '{}');"));
        q.finish();
        db->storeBookmarks(3, 4, QJsonArray{QJsonObject{{"cfi", "x"}}});
        db->storeBookmarks(3, 5, QJsonArray{});
        db->storeBookmarks(3, 6, QJsonArray{1});
        // Written past the store call, since storeBookmarks accepts only arrays. Reading it has to
        // yield an empty list.
        QVERIFY(q.exec("INSERT INTO bookmarks VALUES (3, 8, '{\"not\":\"an array\"}');"));
        q.finish();

        db->loadAllBookmarks(3);
        const QJsonObject byBook = all.takeFirst().at(1).toJsonObject();
        // Books 4, 6 and 8 remain. Book 4 carries its remote id 77, while 6 and 8 have no row in
        // books and so report -1.
        QCOMPARE(byBook.size(), 3);
        QCOMPARE(byBook["4"].toObject(), (QJsonObject{{"remote_id", 77}, {"bookmarks", QJsonArray{QJsonObject{{"cfi", "x"}}}}}));
        QVERIFY(!byBook.contains("5")); // an empty array keeps no row
        QCOMPARE(byBook["6"].toObject().value("remote_id").toInt(), -1);
        QCOMPARE(byBook["8"].toObject().value("bookmarks").toArray(), QJsonArray());

        db->loadBookmarks(3, 8);
        QCOMPARE(one.takeFirst().at(2).toJsonArray(), QJsonArray());
        // A book with no bookmarks is answered with an empty array, the same as one whose stored
        // value is not an array.
        db->loadBookmarks(3, 99);
        QCOMPARE(one.takeFirst().at(2).toJsonArray(), QJsonArray());
        db->loadBookmarks(3, 6);
        QCOMPARE(one.takeFirst().at(2).toJsonArray(), QJsonArray{1});
    }

    void coverCache()
    {
        auto db = openInitialised(dir());
        QVERIFY(db);
        const QString url = "https://covers.example/1.jpg";
        // The length is given because the data holds a zero byte after "PNG". Without it the array
        // would end after four bytes, and the test could not show that covers are stored as binary
        // data.
        const QByteArray image("\x89PNG\0\1\2", 7);
        db->storeCover(url, image);
        QSqlQuery q(db->connection());
        // Puts the last access far back, so that the request below has a visible effect. The times
        // are text with the year first, which lets the later check compare them as strings.
        QVERIFY(q.exec("UPDATE cover_image SET accessed_at = '2001-01-01 00:00:00';"));
        q.finish();

        QSignalSpy ready(db.get(), &DataBase::coverReady);
        db->requestCover(url);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(ready.at(0).at(0).toString(), url);
        QCOMPARE(ready.at(0).at(1).toByteArray(), image);
        QVERIFY(q.exec("SELECT accessed_at FROM cover_image;"));
        QVERIFY(q.next());
        QVERIFY(q.value(0).toString() > QStringLiteral("2020"));
        q.finish();

        // A cover that is not stored is still answered, with empty bytes, so whoever asked can go
        // on to fetch it.
        db->requestCover("https://covers.example/unknown.jpg");
        QCOMPARE(ready.count(), 2);
        QVERIFY(ready.at(1).at(1).toByteArray().isEmpty());

        db->removeCachedCover(QString());
        db->removeCachedCover(url);
        db->requestCover(url);
        // The third answer is empty although the first for the same url held the image, which
        // proves that the row was removed.
        QVERIFY(ready.at(2).at(1).toByteArray().isEmpty());
    }
};

// Runs the slots under a QCoreApplication, so the suite needs no display.
QTEST_GUILESS_MAIN(TestDataBase)
#include "tst_database.moc"
