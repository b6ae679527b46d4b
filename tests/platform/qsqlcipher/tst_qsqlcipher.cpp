/*
 * Tests an SQL driver through Qt's own QSqlDatabase and QSqlQuery, along with the extra calls in
 * the SqlCipher namespace for watching failures and reading ahead. The driver is registered once
 * before the first test, since no connection can be made under its name earlier. Each test then
 * opens one or more named connections through openDb, which also gives the key, and after every
 * test cleanup closes and removes whatever is left. Most tests work in memory; those on encryption
 * and on reading ahead use a file in a temporary folder, because they depend on what is really on
 * disk.
 */
#include "sqlcipherdriver.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>
#include <QtCore/QFileInfo>
#include <QTemporaryDir>

namespace {
// 32 bytes written as 64 hexadecimal digits. The x'...' form hands them to SQLCipher as the key
// itself and not as a passphrase to derive one from.
const QString Key = QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString(QByteArray(32, '\x5a').toHex()));
}

class TestSqlCipherDriver : public QObject
{
    Q_OBJECT

private:
    // If opening fails, the closed connection is returned for the caller to check. The key has to
    // be the first statement on a connection, before anything reads the file; an empty
    // keyStatement leaves it out.
    QSqlDatabase openDb(const QString &name, const QString &file, const QString &keyStatement = Key)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(SqlCipher::DriverName), name);
        db.setDatabaseName(file);
        if (!db.open())
            return db;
        if (!keyStatement.isEmpty())
            QSqlQuery(db).exec(keyStatement);
        return db;
    }

private slots:
    void initTestCase()
    {
        SqlCipher::registerDriver();
        // Registering again must not disturb the first registration.
        SqlCipher::registerDriver(); // twice is harmless
        QVERIFY(QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLCIPHER")));
    }

    void cleanup()
    {
        // QtTest calls this after every test, and encryptedFile calls it by hand between its
        // steps. Passing false fetches a connection without opening it again, and the handle is
        // gone by the end of that line, before the name is removed.
        for (const QString &name : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    void bindsAndReads()
    {
        {
            QSqlDatabase db = openDb("binds", ":memory:");
            QVERIFY(db.isOpen());
            QSqlQuery q(db);
            QVERIFY2(q.exec("CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, a INTEGER, b TEXT, c BLOB, d REAL);"),
                     qPrintable(q.lastError().text()));

            QVERIFY(q.prepare("INSERT INTO t (a, b, c, d) VALUES (:a, :b, :c, :d);"));
            // 1 shifted by 40 needs more than 32 bits, so a driver that binds or reads it as an
            // int would lose it.
            q.bindValue(":a", 1ll << 40);
            q.bindValue(":b", QStringLiteral("Grüße \u4e2d"));
            // The length is given because the first byte is zero, which would otherwise end the
            // text at once.
            q.bindValue(":c", QByteArray("\0\1\2", 3));
            q.bindValue(":d", 2.5);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QCOMPARE(q.numRowsAffected(), 1);
            QCOMPARE(q.lastInsertId().toLongLong(), 1ll);

            // positional, with nulls of every kind
            QVERIFY(q.prepare("INSERT INTO t (a, b, c, d) VALUES (?, ?, ?, ?);"));
            // An invalid variant, a null string and a null byte array must all be stored as NULL;
            // the isNull checks further down read them back. The bool goes into the REAL column
            // and is read as 1.
            q.addBindValue(QVariant());
            q.addBindValue(QString());
            q.addBindValue(QByteArray());
            q.addBindValue(true);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QCOMPARE(q.lastInsertId().toLongLong(), 2ll);

            // the same name twice
            QVERIFY(q.prepare("SELECT COUNT(*) FROM t WHERE a = :v OR id = :v;"));
            // One bindValue has to fill both places. Row 1 matches through a, row 2 has a NULL a
            // and the id 2, so the count is 1.
            q.bindValue(":v", 1ll << 40);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 1);

            QVERIFY(q.exec("SELECT id, a, b, c, d FROM t ORDER BY id;"));
            QVERIFY(q.isSelect());
            QCOMPARE(q.record().count(), 5);
            QCOMPARE(q.record().fieldName(2), QStringLiteral("b"));
            QVERIFY(q.next());
            QCOMPARE(q.value("a").toLongLong(), 1ll << 40);
            QCOMPARE(q.value("b").toString(), QStringLiteral("Grüße \u4e2d"));
            QCOMPARE(q.value("c").toByteArray(), QByteArray("\0\1\2", 3));
            QCOMPARE(q.value("d").toDouble(), 2.5);
            QVERIFY(q.next());
            QVERIFY(q.isNull(1));
            QVERIFY(q.isNull(2));
            QVERIFY(q.isNull(3));
            QVERIFY(q.value(1).isNull());
            QCOMPARE(q.value(4).toInt(), 1);
            QVERIFY(!q.next());
            // Asked twice on purpose: SQLite starts a finished statement over when it is stepped
            // again, so the driver has to remember that the rows have ended.
            QVERIFY(!q.next());

            // a statement with a result but no rows
            QVERIFY(q.exec("SELECT id FROM t WHERE id < 0;"));
            // A query without rows is still a select, and its column names are known although no
            // row was ever read.
            QVERIFY(q.isSelect());
            QVERIFY(!q.next());
            QCOMPARE(q.record().fieldName(0), QStringLiteral("id"));
        }
    }

    void upsertAndReturning()
    {
        QSqlDatabase db = openDb("upsert", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE kv (k TEXT PRIMARY KEY, v INTEGER, n INTEGER DEFAULT 0);"));
        QVERIFY(q.prepare("INSERT INTO kv (k, v) VALUES (:k, :v) ON CONFLICT (k) DO UPDATE SET v = excluded.v, n = n + 1 RETURNING n;"));
        // The first round inserts and returns the default n of 0; the second and third meet the
        // conflict and return 1 and 2, so n equals i each time. The same prepared statement is
        // bound and run again with its returned row still current.
        for (int i = 0; i < 3; ++i) {
            q.bindValue(":k", "one");
            q.bindValue(":v", i);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), i);
        }
        QVERIFY(q.exec("SELECT v FROM kv WHERE k = 'one';"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
    }

    void forwardNavigation()
    {
        QSqlDatabase db = openDb("nav", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE n (v INTEGER);"));
        for (int i = 0; i < 5; ++i) {
            q.prepare("INSERT INTO n VALUES (?);");
            q.addBindValue(i);
            QVERIFY(q.exec());
        }
        QVERIFY(q.exec("SELECT v FROM n ORDER BY v;"));
        // From before the first row this steps over 0 and 1 and stops on the third row, whose
        // value is 2.
        QVERIFY(q.seek(2));
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(q.last());
        QCOMPARE(q.value(0).toInt(), 4);
        QCOMPARE(q.at(), 4);
        // Rows can only be walked forwards, so going back fails even with rows behind.
        QVERIFY(!q.previous());
    }

    void transactions()
    {
        QSqlDatabase db = openDb("tx", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE x (v INTEGER UNIQUE);"));
        QVERIFY(db.transaction());
        QVERIFY(q.exec("INSERT INTO x VALUES (1);"));
        QVERIFY(db.rollback());
        QVERIFY(db.transaction());
        QVERIFY(q.exec("INSERT INTO x VALUES (2);"));
        QVERIFY(db.commit());
        QVERIFY(q.exec("SELECT v FROM x;"));
        QVERIFY(q.next());
        // Only 2 is left, since the insert of 1 was rolled back.
        QCOMPARE(q.value(0).toInt(), 2);
        QVERIFY(!q.next());
        QVERIFY(!db.commit()); // no transaction open
        QVERIFY(db.lastError().isValid());
    }

    void errorsCarryText_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("syntax") << "SELEC 1;" << "syntax error";
        QTest::newRow("no table") << "SELECT * FROM missing;" << "no such table";
        // A second statement in the same text is an error, so it cannot go unnoticed as skipped.
        QTest::newRow("two statements") << "SELECT 1; SELECT 2;" << "one statement";
        // Fails only because the test has already put a 1 into the unique column.
        QTest::newRow("constraint") << "INSERT INTO u VALUES (1);" << "UNIQUE constraint failed";
    }

    void errorsCarryText()
    {
        QFETCH(QString, sql);
        QFETCH(QString, fragment);
        QSqlDatabase db = openDb("errors", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE u (v INTEGER UNIQUE);"));
        QVERIFY(q.exec("INSERT INTO u VALUES (1);"));
        QVERIFY(!q.exec(sql));
        QVERIFY2(q.lastError().text().contains(fragment), qPrintable(q.lastError().text()));
        QCOMPARE(q.lastError().type(), QSqlError::StatementError);
    }

    // Every way a statement or a transaction can fail reaches the watch,
    // whatever code ran it; what succeeds and what ran before the watch or
    // after it ended does not.
    void failuresAreWatched_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"prepare", "step", "bind", "commit", "rollback", "begin"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    void failuresAreWatched()
    {
        QFETCH(QString, way);
        QSqlDatabase db = openDb("watched", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE u (v INTEGER UNIQUE);"));
        QVERIFY(q.exec("INSERT INTO u VALUES (1);"));
        QVERIFY(!q.exec("SELEC 1;")); // before the watch
        SqlCipher::watchFailures(db);
        // A success under the watch, which must not show up in the list.
        QVERIFY(q.exec("SELECT v FROM u;"));
        if (way == "prepare") {
            QVERIFY(!q.exec("SELECT * FROM missing;"));
        } else if (way == "step") {
            QVERIFY(!q.exec("INSERT INTO u VALUES (1);"));
        } else if (way == "bind") {
            QVERIFY(q.prepare("SELECT ?, ?;"));
            // One value for two places, so the statement fails when its values are bound.
            q.addBindValue(1);
            QVERIFY(!q.exec());
        } else if (way == "commit") {
            QVERIFY(!db.commit());
        } else if (way == "rollback") {
            QVERIFY(!db.rollback());
        } else {
            QVERIFY(db.transaction());
            // SQLite does not nest transactions, so the second begin fails. The first is still
            // open and its rollback succeeds, which leaves one failure to report.
            QVERIFY(!db.transaction());
            QVERIFY(db.rollback());
        }
        // Fetching the failures also ends the watch, which is why the failing statement below
        // leaves the next list empty.
        const QList<QSqlError> failures = SqlCipher::watchedFailures(db);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures.first().isValid());
        // A wrong number of values may be reported without a code of SQLite's own, so only that
        // way is let off.
        QVERIFY(!failures.first().nativeErrorCode().isEmpty() || way == "bind");
        // The watch has ended.
        QVERIFY(!q.exec("SELEC 1;"));
        QVERIFY(SqlCipher::watchedFailures(db).isEmpty());
    }

    void parameterCountMismatch()
    {
        QSqlDatabase db = openDb("mismatch", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.prepare("SELECT ?, ?;"));
        q.addBindValue(1);
        // The missing value must not be taken silently as NULL.
        QVERIFY(!q.exec());
        QVERIFY(q.lastError().isValid());
    }

    void tablesAndRecord()
    {
        QSqlDatabase db = openDb("meta", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("CREATE TABLE books (local_id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT NOT NULL, cover BLOB);"));
        QVERIFY(q.exec("CREATE VIEW v AS SELECT 1;"));
        // The view is left out, and so is the table SQLite makes for itself to serve
        // AUTOINCREMENT.
        QCOMPARE(db.tables(), QStringList{"books"});
        QVERIFY(db.tables(QSql::Views).contains("v"));
        const QSqlRecord rec = db.record("books");
        QCOMPARE(rec.count(), 3);
        QVERIFY(rec.contains("path"));
        QVERIFY(!rec.contains("synced_at"));
        // NOT NULL in the table's definition is what makes the field required.
        QCOMPARE(rec.field("path").requiredStatus(), QSqlField::Required);
        QVERIFY(db.record("missing").isEmpty());
    }

    void encryptedFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("enc.db");
        {
            QSqlDatabase db = openDb("enc", file);
            QSqlQuery q(db);
            QVERIFY2(q.exec("CREATE TABLE secret (v TEXT);"), qPrintable(q.lastError().text()));
            QVERIFY(q.exec("INSERT INTO secret VALUES ('plain words');"));
        }
        // The block above has let go of its query and connection, as removing a connection
        // requires. Closing it here comes before the file is read as plain bytes.
        cleanup();

        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // An unencrypted SQLite file begins with this text, and the inserted words would be
        // readable in it.
        QVERIFY(!bytes.startsWith("SQLite format 3"));
        QVERIFY(!bytes.contains("plain words"));

        {   // without a key
            // Opening succeeds even without the key, because SQLite does not read the file until a
            // statement needs it; the failure shows in the first query.
            QSqlDatabase db = openDb("nokey", file, QString());
            QSqlQuery q(db);
            QVERIFY(!q.exec("SELECT * FROM sqlite_master;"));
            QVERIFY(q.lastError().isValid());
        }
        cleanup();
        {   // with another key
            // A key of the right form but with other bytes, so it is the decrypting that fails and
            // not the key statement.
            QSqlDatabase db = openDb("wrong", file, QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString(QByteArray(32, '\x11').toHex())));
            QSqlQuery q(db);
            QVERIFY(!q.exec("SELECT * FROM sqlite_master;"));
            QVERIFY2(q.lastError().text().contains("not a database"), qPrintable(q.lastError().text()));
        }
        cleanup();
        {   // with the right key
            QSqlDatabase db = openDb("right", file);
            QSqlQuery q(db);
            QVERIFY2(q.exec("SELECT v FROM secret;"), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("plain words"));
        }
    }

    // A connection reading ahead answers every read as one that does not:
    // a pass over the whole file takes a read of each piece, and what it
    // read ahead is not answered once the file changed, through it or
    // through another connection (its cache of pages kept to two pages, so
    // that nearly every page is read from the file again).
    void readsAheadAnswerAsTheFileIs()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("ahead.db");
        QSqlDatabase writer = openDb("writer", file);
        QSqlQuery w(writer);
        QVERIFY2(w.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"), qPrintable(w.lastError().text()));
        QVERIFY(w.exec("INSERT INTO t (v) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                       "SELECT hex(randomblob(500)) FROM n;"));
        // The number of pieces is rounded up: a file of 700,000 bytes takes 6 pieces of 131,072.
        const qint64 pieces = (QFileInfo(file).size() + 128 * 1024 - 1) / (128 * 1024);
        // 600 rows of 1,000 hexadecimal digits make some 600,000 bytes, more than the 524,288
        // asked for here, so a full pass has to cross several pieces.
        QVERIFY(QFileInfo(file).size() > 4 * 128 * 1024);

        QSqlDatabase reader = openDb("reader", file);
        QSqlQuery r(reader);
        QVERIFY(r.exec("PRAGMA cache_size = 2;"));
        SqlCipher::readAhead(reader, 128 * 1024);
        // Joins all values into one string, so that comparing two strings compares the whole
        // table. finish ends the read and with it the lock, which would otherwise keep the other
        // connection from writing. A failed query gives an empty string.
        const auto whole = [](QSqlQuery &q) {
            if (!q.exec("SELECT group_concat(v, ',') FROM t;") || !q.next())
                return QString();
            const QString all = q.value(0).toString();
            q.finish();
            return all;
        };
        const QString before = whole(w);
        // Rules out that the comparison below holds merely because both passes failed.
        QVERIFY(!before.isEmpty());
        QCOMPARE(whole(r), before);
        // About one read for each piece, with two to spare. Reading page by page would take far
        // more.
        QVERIFY2(SqlCipher::readsAhead(reader) <= pieces + 2,
                 qPrintable(QStringLiteral("%1 reads of %2 pieces").arg(SqlCipher::readsAhead(reader)).arg(pieces)));

        // One row read, with the file's first piece (and the count of its
        // changes SQLite reads first), then changed by the other connection.
        const auto first = [](QSqlQuery &q) {
            const bool read = q.exec("SELECT v FROM t WHERE id = 1;") && q.next();
            const QString v = read ? q.value(0).toString() : QString();
            q.finish();
            return v;
        };
        // Leaves the reader holding the file's first piece, the very one that the next update
        // makes out of date.
        QCOMPARE(first(r), first(w));
        QVERIFY(w.exec("UPDATE t SET v = 'first changed' WHERE id = 1;"));
        QCOMPARE(first(r), QStringLiteral("first changed"));
        // Changed by the other connection all through, then through this one.
        QVERIFY(w.exec("UPDATE t SET v = 'changed elsewhere' WHERE id % 7 = 0;"));
        const QString elsewhere = whole(w);
        QVERIFY(elsewhere != before);
        QCOMPARE(whole(r), elsewhere);
        // Now the reading connection writes, and must drop what it had read ahead of its own
        // changes. The other connection's view serves as the measure.
        QVERIFY(r.exec("UPDATE t SET v = 'changed here' WHERE id % 5 = 0;"));
        const QString here = whole(w);
        QVERIFY(here != elsewhere);
        QCOMPARE(whole(r), here);
        QVERIFY(r.exec("DELETE FROM t WHERE id > 300;"));
        // Half of the rows are gone and VACUUM rewrites the file, so pages move and the file gets
        // shorter; anything kept from its old layout would be wrong.
        QVERIFY(r.exec("VACUUM;"));
        QCOMPARE(whole(r), whole(w));
        // Run through the reader, so a stale page would also show as damage to the structure.
        QVERIFY(r.exec("PRAGMA integrity_check;") && r.next());
        QCOMPARE(r.value(0).toString(), QStringLiteral("ok"));
        r.finish();
    }

    void openFailsWithText()
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLCIPHER", "bad");
        // SQLite can create a missing file but not the folders leading to it, so opening has to
        // fail.
        db.setDatabaseName("/nonexistent-folder/for/sure/x.db");
        QVERIFY(!db.open());
        QVERIFY(!db.lastError().text().isEmpty());
        // Failures to open are told apart from those of statements, which errorsCarryText expects
        // as StatementError.
        QCOMPARE(db.lastError().type(), QSqlError::ConnectionError);
    }

    void closeWithLiveQuery()
    {
        QSqlDatabase db = openDb("live", ":memory:");
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT 1 UNION SELECT 2;"));
        // The query stands on its first row with another still to come when the connection is
        // closed under it.
        QVERIFY(q.next());
        db.close();
        // The query outlives the connection's close, so both reading on and running anew must fail
        // cleanly and not reach for the closed database.
        QVERIFY(!q.next());
        QVERIFY(!q.exec("SELECT 1;"));
    }
};

// No window system is needed; the tests run with a core application only.
QTEST_GUILESS_MAIN(TestSqlCipherDriver)
#include "tst_qsqlcipher.moc"
