#include "../../../childrun.h"
#include "AppStorage/database/databasebackend.h"

#include "faultvfs.h"
#include "sqlcipherdriver.h"

#include <sqlite3.h>

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using Hash = QHash<QString, QVariant>;

namespace {

const QByteArray KeyA(32, '\x21');
const QByteArray KeyLegacy(32, '\x42');
const QByteArray KeyOther(32, '\x17');

// The keys the database thread is given; each case sets them before it starts
// the thread (the start orders these writes before the worker's reads).
struct Keys
{
    std::optional<QByteArray> current = KeyA;
    std::optional<QByteArray> fresh = KeyA;
    QByteArray legacy;
    int newKeysMade = 0;
    // The key that was current when each backup was made, by its file name.
    QHash<QString, QByteArray> keptForBackup;
};
Keys keys;

// A side connection to a database file, for looking at it behind the
// thread's back.
QVariant scalarOf(const QString &file, const QByteArray &key, const QString &sql)
{
    SqlCipher::registerDriver();
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), QStringLiteral("look"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(key.toHex()))) && q.exec(sql)
                && q.next())
                result = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return result;
}

// Writes an initialised database file into dir with the given key.
bool makeFile(const QString &dir, const QByteArray &key)
{
    const Keys saved = keys;
    keys.current = key;
    bool ok = false;
    {
        DataBase db(dir);
        ok = db.createConnection(false);
        if (ok)
            db.init();
        ok = ok && db.isInitialised();
    }
    keys = saved;
    return ok;
}

// The folder made and an initialised library written into it with KeyA.
bool makeLibrary(const QString &dir)
{
    return QDir().mkpath(dir) && makeFile(dir, KeyA);
}

QStringList backupsIn(const QString &dir)
{
    return QDir(dir).entryList({"settings.db_old_*"}, QDir::Files);
}

} // namespace

class TestDataBaseThread : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DataBase::setKeySource({[] { return keys.current; },
                                [] {
                                    ++keys.newKeysMade;
                                    if (keys.fresh)
                                        keys.current = keys.fresh;
                                    return keys.fresh;
                                },
                                [] { return keys.legacy; },
                                [](const QString &backup) {
                                    keys.keptForBackup.insert(backup, keys.current.value_or(QByteArray()));
                                    return true;
                                }});
        // One attempt each: the cases below would otherwise wait for the
        // retries of a real start.
        DataBaseThread::setOpenRetryTime(0);
        FaultVfs::install();
    }

    void init() { keys = Keys(); }

    // Runs first: nothing in this process has used these types yet, so each
    // arrives through the meta-type information of the signal alone.
    void containersArriveOnFirstEmission()
    {
        QVERIFY(!QMetaType::fromName("HighlightEntry").isValid());
        QVERIFY(!QMetaType::fromName("QList<HighlightEntry>").isValid());

        HighlightEntry entry;
        entry.localId = 7;
        entry.remoteId = 70;
        entry.syncStatus = 2;
        entry.timestamp = 1700000000123;
        entry.addedAt = 1700000000000;
        entry.localBookId = 3;
        entry.metadata = {{"color", "#fed000"}};
        const QList<HighlightEntry> entries{entry, HighlightEntry()};
        const QList<int> ids{5, 1, 9};
        const QHash<int, QJsonObject> forSync{{7, {{"text", "a"}}}, {8, {{"text", "b"}}}};
        const QMap<int, int> toRemove{{4, 40}, {5, 50}};
        const QVariantMap position{{"local_id", 3}, {"timestamp", qlonglong(1700000000000)}};
        const QStringList colors{"#fed000", "#79cf76"};
        const Hash settings{{"appearance", "dark"}, {"token", "t"}};

        QTemporaryDir dir;
        DataBaseThread thread;
        QStringList got;
        connect(&thread, &DataBaseThread::downloadedBookIdsReady, this, [&](int u, const QList<int> &r) {
            got << "ids";
            QCOMPARE(u, 1);
            QCOMPARE(r, ids);
        });
        connect(&thread, &DataBaseThread::highlightsReady, this, [&](int b, const QList<HighlightEntry> &list) {
            got << "highlights";
            QCOMPARE(b, 3);
            QCOMPARE(list.size(), 2);
            QCOMPARE(list[0].localId, 7);
            QCOMPARE(list[0].remoteId, 70);
            QCOMPARE(list[0].syncStatus, 2);
            QCOMPARE(list[0].timestamp, 1700000000123);
            QCOMPARE(list[0].addedAt, 1700000000000);
            QCOMPARE(list[0].localBookId, 3);
            QCOMPARE(list[0].metadata, entry.metadata);
            QCOMPARE(list[1].localId, 0);
        });
        connect(&thread, &DataBaseThread::highlightAddedSuccessfully, this, [&](int, const HighlightEntry &h) {
            got << "added";
            QCOMPARE(h.timestamp, entry.timestamp);
            QCOMPARE(h.metadata, entry.metadata);
        });
        connect(&thread, &DataBaseThread::highlightsForSyncFound, this,
                [&](int, const QHash<int, QJsonObject> &h, const QMap<int, int> &r) {
                    got << "forSync";
                    QCOMPARE(h, forSync);
                    QCOMPARE(r, toRemove);
                });
        connect(&thread, &DataBaseThread::readingPositionForBookUpdated, this, [&](int, const QVariantMap &p) {
            got << "position";
            QCOMPARE(p, position);
        });
        connect(&thread, &DataBaseThread::localHighlightColorsReady, this, [&](int, const QStringList &c) {
            got << "colors";
            QCOMPARE(c, colors);
        });
        connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &h) {
            got << "settings";
            QCOMPARE(h, settings);
        });
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.call([=](DataBase *db) {
            emit db->downloadedBookIdsReady(1, ids);
            emit db->highlightsReady(3, entries);
            emit db->highlightAddedSuccessfully(3, entry);
            emit db->highlightsForSyncFound(3, forSync, toRemove);
            emit db->readingPositionForBookUpdated(3, position);
            emit db->localHighlightColorsReady(1, colors);
            emit db->settingsReady(settings);
        });
        const QStringList expected{"ids", "highlights", "added", "forSync", "position", "colors", "settings"};
        QTRY_COMPARE(got, expected);
    }

    // Requests are answered on the owner's thread, in the order they were made,
    // and one made before the thread starts waits for it.
    void requestsAndAnswersInOrder()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        QStringList order;
        connect(&thread, &DataBaseThread::error, this, [&](const QString &e) { order << "error:" + e; });
        connect(&thread, &DataBaseThread::userMetadataError, this, [&] { order << "userMetadataError"; });
        connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &h) {
            QVERIFY(QThread::currentThread() == thread.thread());
            order << QStringLiteral("settingsReady:%1").arg(h.size());
        });
        connect(&thread, &DataBaseThread::coverReady, this, [&](const QString &id, const QByteArray &b) {
            order << QStringLiteral("coverReady:%1:%2").arg(id, QString::fromLatin1(b));
        });
        connect(&thread, &DataBaseThread::userMetadataReady, this, [&](int id, const QString &token, const QJsonObject &) {
            order << QStringLiteral("userMetadataReady:%1:%2").arg(id).arg(token);
        });
        connect(&thread, &DataBaseThread::readerSettingsReady, this,
                [&](int userId, const QJsonObject &pdf, const QJsonObject &, const QJsonObject &, const QJsonObject &comic) {
                    order << QStringLiteral("readerSettingsReady:%1:%2:%3").arg(userId).arg(pdf.size()).arg(comic.size());
                });

        thread.requestUserMetadata("early"); // before init: refused
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.init();
        thread.pushGlobalSettings({{"appearance", "dark"}});
        thread.storeCover("u1", "img");
        thread.requestCover("u1");
        thread.storeUserMetadata(4, "Tok", {});
        thread.requestUserMetadata("tok");
        thread.storeReaderSettings(Utils::Comic, 4, {{"scale", 2}});
        thread.requestReaderSettings(4);
        thread.call([](DataBase *db) { db->loadSettings(); });

        const QStringList expected = {
            "error:DB is not initialized", "userMetadataError", "settingsReady:0", "coverReady:u1:img",
            "userMetadataReady:4:Tok", "readerSettingsReady:4:0:1", "settingsReady:1",
        };
        QTRY_COMPARE(order, expected);
    }

    void bookSignalIsRelayedUnderItsName()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        QSignalSpy updated(&thread, &DataBaseThread::bookUpdated);
        thread.setDbPath(dir.path());
        thread.startThread();
        const QJsonObject book{{"local_id", 3}, {"title", "A"}};
        thread.call([book](DataBase *db) { emit db->bookUpated(book); });
        QTRY_COMPARE(updated.count(), 1);
        QCOMPARE(updated.at(0).at(0).toJsonObject(), book);
    }

    // Typed book jobs reach their operations; the second of two positions
    // queued back to back sees what the first stored.
    void bookJobsRunInOrder()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        QStringList got;
        connect(&thread, &DataBaseThread::readingPositionForBookUpdated, this,
                [&](int id, const QVariantMap &p) { got << QStringLiteral("position:%1:%2").arg(id).arg(p.value("timestamp").toLongLong()); });
        connect(&thread, &DataBaseThread::downloadedBookIdsReady, this,
                [&](int, const QList<int> &ids) { got << QStringLiteral("ids:%1").arg(ids.size()); });
        connect(&thread, &DataBaseThread::booksToSyncReady, this,
                [&](int, const QList<int> &ids) { got << QStringLiteral("sync:%1").arg(ids.size()); });
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.init();
        thread.call([](DataBase *db) {
            QSqlQuery(db->connection())
                .exec("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (1, 10, 5, '/b.epub', '{}');");
        });
        thread.storeReadingPosition(1, 1, {{"updated_at", "2024-05-01T10:00:02Z"}});
        thread.storeReadingPosition(1, 1, {{"updated_at", "2024-05-01T10:00:01Z"}}); // older: dropped
        thread.requestDownloadedBookIds(5);
        thread.requestBooksToSync(5, 1);
        QTRY_COMPARE(got, (QStringList{"position:1:1714557602000", "ids:1", "sync:1"}));
    }

    // The typed jobs of the book rows reach their operations in queue order.
    void bookRowJobsReachTheirOperations()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        QStringList got;
        connect(&thread, &DataBaseThread::booksFromSearchReady, this, [&](const QJsonArray &books, qlonglong id) {
            got << QStringLiteral("page:%1:%2").arg(books.at(0).toObject().value("local_id").toInt()).arg(id);
        });
        connect(&thread, &DataBaseThread::bookUpdated, this, [&](const QJsonObject &book) {
            got << QStringLiteral("updated:%1:%2").arg(book.value("local_id").toInt()).arg(book.value("path").toString());
        });
        connect(&thread, &DataBaseThread::localBooksFound, this,
                [&](const QJsonArray &, int, int, int total, qlonglong id) { got << QStringLiteral("found:%1:%2").arg(total).arg(id); });
        connect(&thread, &DataBaseThread::localFacetsReady, this, [&](int user) { got << QStringLiteral("facets:%1").arg(user); });
        connect(&thread, &DataBaseThread::readingPositionForBookDoesNotExist, this,
                [&](int id) { got << QStringLiteral("no position:%1").arg(id); });
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.init();
        thread.storeBooksFromSearch({QJsonObject{{"id", 10}}, QJsonObject{{"id", 11}}}, 5, 7);  // 8
        thread.addLocalBookPath(10, 5, "/elsewhere/b.epub", {{"title", "B"}});                 // 4
        thread.searchLocalBooks(5, {}, 1, 8);                                                   // 9
        thread.requestLocalFacets(5);                                                           // 10
        thread.requestReadingPositionForBook(1);                                                // 14
        thread.removeLocalBookPath(1, {{"title", "B"}}, false);                                 // 5
        thread.removeBooksNotFound(5, {10, 11}, {10});                                          // 13
        QTRY_COMPARE(got, (QStringList{"page:1:7", "updated:1:/elsewhere/b.epub", "found:1:8", "facets:5",
                                       "no position:1", "updated:1:", "updated:-1:"}));
        thread.call([&got](DataBase *db) {
            QSqlQuery q(db->connection());
            q.exec("SELECT GROUP_CONCAT(remote_id || ':' || path) FROM books;");
            q.next();
            got = QStringList{q.value(0).toString()};
        });
        QTRY_COMPARE(got, QStringList{"10:"});
    }

    // Two producers append at once; the worker runs the jobs in the order the
    // appends happened, one at a time.
    void fifoAcrossProducers()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        thread.startThread();

        constexpr int PerProducer = 400;
        std::mutex appendMutex;
        std::vector<int> appended;
        std::vector<int> ran; // touched by the worker only, read after the stop
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false};
        auto produce = [&](int base) {
            for (int i = 0; i < PerProducer; ++i) {
                const int id = base + i;
                std::lock_guard<std::mutex> lock(appendMutex);
                appended.push_back(id);
                thread.call([&, id](DataBase *) {
                    if (inside.fetch_add(1) != 0)
                        overlapped = true;
                    ran.push_back(id);
                    inside.fetch_sub(1);
                });
            }
        };
        std::thread a(produce, 0);
        std::thread b(produce, 10000);
        a.join();
        b.join();
        std::atomic<bool> last{false};
        thread.call([&](DataBase *) { last = true; });
        QTRY_VERIFY(last.load());
        thread.stopThread();
        QCOMPARE(ran.size(), appended.size());
        QVERIFY(ran == appended);
        QVERIFY(!overlapped.load());
    }

    // A job queued from inside a job runs behind every job of the batch the
    // worker had already taken.
    void jobQueuedFromAJobRunsAfterItsBatch()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        QStringList ran;
        std::atomic<bool> done{false};
        thread.call([&](DataBase *) {
            ran << "a";
            thread.call([&](DataBase *) {
                ran << "d";
                done = true;
            });
        });
        thread.call([&](DataBase *) { ran << "b"; });
        thread.call([&](DataBase *) { ran << "c"; });
        thread.startThread(); // all three are taken as one batch
        QTRY_VERIFY(done.load());
        thread.stopThread();
        QCOMPARE(ran, (QStringList{"a", "b", "c", "d"}));
    }

    // A stop asked for while a batch runs lets that batch finish; what was
    // queued after the batch was taken never runs.
    void stopDuringBatch()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        std::atomic<bool> started{false};
        std::atomic<bool> go{false};
        std::atomic<bool> secondRan{false};
        std::atomic<bool> lateRan{false};
        thread.call([&](DataBase *) {
            started = true;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        thread.call([&](DataBase *) { secondRan = true; });
        thread.startThread();
        QTRY_VERIFY(started.load());

        std::thread stopper([&] { thread.stopThread(); });
        // the stop has taken the lock and cleared the flag long before this
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        thread.call([&](DataBase *) { lateRan = true; });
        go = true;
        stopper.join(); // returns once the thread has finished
        QVERIFY(thread.isFinished());
        QVERIFY(secondRan.load());
        QVERIFY(!lateRan.load());

        thread.call([&](DataBase *) { lateRan = true; }); // after the stop: stays queued
        QTest::qWait(20);
        QVERIFY(!lateRan.load());
    }

    // The end of the program: every job queued before the thread is told to
    // finish runs (the last writes), in order, whether the worker was still
    // busy or already waiting, and the thread has ended when the call
    // returns; stopThread would have dropped the queued ones.
    void finishRunsTheQueuedJobs_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("worker busy with a job") << true;
        QTest::newRow("worker waiting") << false;
    }

    void finishRunsTheQueuedJobs()
    {
        QFETCH(bool, busy);
        QTemporaryDir dir;
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        std::atomic<bool> started{false};
        std::atomic<bool> go{!busy};
        QStringList ran;
        thread.call([&](DataBase *) {
            started = true;
            while (!go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ran << "first";
        });
        thread.startThread();
        QTRY_VERIFY(started.load());
        if (!busy)
            QTest::qWait(50);
        thread.call([&](DataBase *) { ran << "second"; });
        thread.call([&](DataBase *) { ran << "third"; });
        std::thread finisher([&] { thread.finishQueuedJobsAndStop(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        go = true;
        finisher.join();
        QVERIFY(thread.isFinished());
        QCOMPARE(ran, (QStringList{"first", "second", "third"}));
    }

    void finishWithoutStart()
    {
        bool ran = false;
        DataBaseThread thread;
        thread.call([&](DataBase *) { ran = true; });
        QElapsedTimer timer;
        timer.start();
        thread.finishQueuedJobsAndStop();
        QVERIFY(timer.elapsed() < 1000);
        QVERIFY(!ran);
    }

    void stopWithoutStart()
    {
        bool ran = false;
        {
            DataBaseThread thread;
            thread.call([&](DataBase *) { ran = true; });
            QElapsedTimer timer;
            timer.start();
            thread.stopThread();
            QVERIFY(timer.elapsed() < 1000);
        }
        QVERIFY(!ran);
    }

    void unknownAndNullJobs_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("above the table") << 26;
        QTest::newRow("negative") << -1;
        QTest::newRow("gap in the table") << 21;
    }

    void unknownAndNullJobs()
    {
        QFETCH(int, code);
        QTemporaryDir dir;
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Not supported operation type: %1").arg(code)));
        QTest::ignoreMessage(QtWarningMsg, "Job is null");
        QSignalSpy errors(&thread, &DataBaseThread::error);
        thread.pushJob(std::make_shared<DataBaseThread::DBJob>(code));
        thread.pushJob(nullptr);
        thread.requestCover("x"); // runs after both
        thread.startThread();
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("DB is not initialized"));
    }

    // How the thread opens its file: the current key, else the legacy key
    // (re-keying the file), else a backup and a fresh file; when the key source
    // itself fails or nothing can be opened, it serves nothing.
    void startUp_data()
    {
        QTest::addColumn<QByteArray>("fileKey"); // empty: no file
        QTest::addColumn<bool>("currentAvailable");
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<bool>("blockedFolder");
        QTest::addColumn<bool>("served");
        QTest::addColumn<int>("backups");
        QTest::addColumn<bool>("fileUnchanged");

        QTest::newRow("current key") << KeyA << true << KeyLegacy << false << true << 0 << false;
        QTest::newRow("no file yet") << QByteArray() << true << QByteArray() << false << true << 0 << false;
        QTest::newRow("legacy key") << KeyLegacy << true << KeyLegacy << false << true << 0 << false;
        QTest::newRow("backup and fresh") << KeyOther << true << KeyLegacy << false << true << 1 << false;
        QTest::newRow("key source failed") << KeyOther << false << KeyLegacy << false << false << 0 << true;
        QTest::newRow("nothing opens") << QByteArray() << true << QByteArray() << true << false << 0 << true;
    }

    void startUp()
    {
        QFETCH(QByteArray, fileKey);
        QFETCH(bool, currentAvailable);
        QFETCH(QByteArray, legacy);
        QFETCH(bool, blockedFolder);
        QFETCH(bool, served);
        QFETCH(int, backups);
        QFETCH(bool, fileUnchanged);

        QTemporaryDir root;
        QString path = root.filePath("data");
        if (blockedFolder) {
            // a plain file where the folder should be
            QFile blocker(path);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        const QString file = path + "/settings.db";
        if (!fileKey.isEmpty())
            QVERIFY(makeFile(path, fileKey));
        QFile f(file);
        const QByteArray before = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();

        if (!currentAvailable)
            keys.current.reset();
        keys.legacy = legacy;

        DataBaseThread thread;
        QStringList events;
        connect(&thread, &DataBaseThread::error, this, [&](const QString &e) {
            QVERIFY(QThread::currentThread() == thread.thread());
            events << (e == "Failed to create DB connection" ? "failed" : "error");
        });
        connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &) { events << "settings"; });
        std::atomic<bool> jobRan{false};
        thread.call([&](DataBase *) { jobRan = true; });
        thread.setDbPath(path);
        if (!served)
            QTest::ignoreMessage(QtWarningMsg, "Failed to create DB connection");
        thread.startThread();
        thread.init();

        if (served) {
            QTRY_VERIFY(events.contains("settings"));
            QCOMPARE(events.last(), QStringLiteral("settings"));
            QVERIFY(!events.contains("failed"));
            // the first key's failure reaches the owner when a fallback was needed
            QCOMPARE(events.contains("error"), fileKey != KeyA && !fileKey.isEmpty());
            QVERIFY(jobRan.load());
            thread.stopThread();
            // the file now opens with the current key
            QVERIFY(makeFile(path, KeyA));
        } else {
            QTRY_VERIFY(events.contains("failed"));
            QVERIFY(thread.wait(5000));
            QCoreApplication::processEvents();
            QCOMPARE(events.last(), QStringLiteral("failed"));
            QCOMPARE(events.count("failed"), 1);
            QVERIFY(!events.contains("settings"));
            QVERIFY(!jobRan.load());
        }
        QCOMPARE(backupsIn(path).size(), backups);
        if (fileUnchanged) {
            const QByteArray after = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            QCOMPARE(after, before);
        }
    }
    // Only a key that opens no page of the file makes a fresh database. A
    // file that is locked, read-only, unreadable, failing to read or damaged
    // is reported and left with its key; afterwards it opens with the key
    // the program still holds.
    void onlyAWrongKeyMakesAFreshDatabase_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QString>("told");
        QTest::newRow("locked by another connection") << "locked" << false << "in use by another program";
        QTest::newRow("read-only") << "readonly" << false << "cannot be read or written";
        QTest::newRow("unreadable") << "unreadable" << false << "cannot be read or written";
        QTest::newRow("read error") << "readerror" << false << "could not be read from the disk";
        QTest::newRow("damaged first page") << "damaged" << false << "is damaged";
        QTest::newRow("wrong key") << "wrongkey" << true << "file is not a database";
    }

    void onlyAWrongKeyMakesAFreshDatabase()
    {
        QFETCH(QString, cause);
        QFETCH(bool, fresh);
        QFETCH(QString, told);

        QTemporaryDir root;
        const QString path = root.filePath("data");
        QVERIFY(QDir().mkpath(path));
        const QString file = path + "/settings.db";
        const QByteArray fileKey = cause == "wrongkey" ? KeyOther : KeyA;
        QVERIFY(makeFile(path, fileKey));
        QCOMPARE(scalarOf(file, fileKey, "SELECT COUNT(*) FROM books;").toInt(), 0);
        // Enough tables that the file has pages beyond the first.
        for (int i = 0; i < 30; ++i)
            QVERIFY(scalarOf(file, fileKey, QStringLiteral("CREATE TABLE kept%1 (v TEXT);").arg(i)).isNull());
        QVERIFY(!scalarOf(file, fileKey, "SELECT COUNT(*) FROM kept29;").isNull());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        std::unique_ptr<QSqlDatabase> holder;
        if (cause == "locked") {
            SqlCipher::registerDriver();
            holder = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase("QSQLCIPHER", "holder"));
            holder->setDatabaseName(file);
            QVERIFY(holder->open());
            QSqlQuery q(*holder);
            QVERIFY(q.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(KeyA.toHex()))));
            QVERIFY2(q.exec("BEGIN EXCLUSIVE;"), qPrintable(q.lastError().text()));
        } else if (cause == "damaged") {
            QByteArray damaged = before;
            damaged.replace(200, 64, QByteArray(64, '\xff'));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
            f.close();
        } else if (cause != "wrongkey") {
            if (cause == "readerror")
                FaultVfs::failReads(file);
            else
                FaultVfs::faultOpening(file, cause == "readonly" ? FaultVfs::Opening::ReadOnly
                                                                 : FaultVfs::Opening::Refused);
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray atStart = f.readAll();
        f.close();

        QStringList errors;
        setAside.clear();
        startDatabase(path, fresh, errors);
        FaultVfs::clear();
        holder.reset();
        QSqlDatabase::removeDatabase("holder");
        if (QTest::currentTestFailed())
            return;

        QVERIFY2(errors.join('\n').contains(told), qPrintable(errors.join('\n')));
        const QStringList backups = backupsIn(path);
        QCOMPARE(backups.size(), fresh ? 1 : 0);
        QCOMPARE(keys.newKeysMade, fresh ? 1 : 0);
        // The user hears of a library set aside, once, with where it is
        // kept; of nothing else.
        QCOMPARE(setAside, fresh ? QStringList{QFileInfo(path + "/" + backups.value(0)).absoluteFilePath()}
                                 : QStringList());
        if (fresh) {
            // The secret that was current goes with the backup, which is the
            // old file as it was.
            QCOMPARE(keys.keptForBackup.keys(), backups);
            QCOMPARE(keys.keptForBackup.value(backups.first()), KeyA);
            QFile backup(path + "/" + backups.first());
            QVERIFY(backup.open(QIODevice::ReadOnly));
            QCOMPARE(backup.readAll(), before);
            QVERIFY(!scalarOf(path + "/" + backups.first(), KeyOther, "SELECT COUNT(*) FROM kept29;").isNull());
            return;
        }
        QVERIFY(keys.keptForBackup.isEmpty());
        QCOMPARE(keys.current, std::optional<QByteArray>(KeyA));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), atStart);
        f.close();
        if (cause == "damaged") {
            // Repaired, it opens with the key the program kept.
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
            f.close();
        }
        QVERIFY(!scalarOf(file, *keys.current, "SELECT COUNT(*) FROM kept29;").isNull());
    }

    // A library whose file is damaged (a page overwritten, cut short, or
    // emptied while the books folder still holds its books), read-only, or
    // in a folder that cannot be written is said at once, long before the
    // start's patience for a lock runs out, and left as it is with its key:
    // nothing is written into it. An empty file with no books beside it is
    // what a first start killed before its first write leaves: it becomes
    // the library.
    void damagedLibraryIsSaidAtOnce_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("told"); // empty: the library opens
        QTest::newRow("a page overwritten") << "page" << "is damaged";
        QTest::newRow("cut short") << "cut" << "is damaged";
        QTest::newRow("empty, its books beside it") << "empty" << "is damaged";
        QTest::newRow("read-only") << "readonly" << "cannot be read or written";
        QTest::newRow("folder cannot be written") << "nojournal" << "cannot be read or written";
        // The disk failing is said as such, never as damage, and as soon.
        QTest::newRow("every read fails") << "allreads" << "could not be read from the disk";
        QTest::newRow("reads past its first pages fail") << "laterreads" << "could not be read from the disk";
        // As SQLite's own VFS answers a read the system failed with EIO.
        QTest::newRow("every read fails, EIO") << "allreads eio" << "could not be read from the disk";
        QTest::newRow("reads past its first pages fail, EIO") << "laterreads eio" << "could not be read from the disk";
        QTest::newRow("empty, nothing beside it") << "emptyfresh" << "";
        // A read the disk fails now and then is read when tried again: the
        // library opens.
        QTest::newRow("one read in 200 fails") << "oneread" << "";
    }

    void damagedLibraryIsSaidAtOnce()
    {
        QFETCH(QString, damage);
        QFETCH(QString, told);

        QTemporaryDir root;
        const QString path = root.filePath("data");
        QVERIFY(QDir().mkpath(path));
        const QString books = root.filePath("books");
        QVERIFY(QDir().mkpath(books + "/7"));
        DataBase::setBooksFolder(books);
        const QString file = path + "/settings.db";
        QVERIFY(makeFile(path, KeyA));
        // Rows over many pages, as a library that has been used.
        for (int i = 0; i < 40; ++i) {
            QVERIFY(scalarOf(file, KeyA, QStringLiteral("INSERT INTO settings (key, metadata) VALUES ('k%1', '%2');")
                                             .arg(i)
                                             .arg(QString(3000, QChar('a' + i % 26))))
                        .isNull());
        }
        QCOMPARE(scalarOf(file, KeyA, "SELECT COUNT(*) FROM settings WHERE key LIKE 'k%';").toInt(), 40);
        if (damage == "oneread") {
            // Pages enough for the start's checks to make thousands of reads.
            QVERIFY(scalarOf(file, KeyA,
                             "INSERT INTO settings (key, metadata) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                             "SELECT i + 1 FROM n WHERE i < 2000) SELECT 'm' || i, randomblob(3000) FROM n;")
                        .isNull());
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        QVERIFY(bytes.size() > 20 * 4096);
        if (damage == "page") {
            // A page in the middle of the file, as a disk that lost it.
            QRandomGenerator noise(7);
            for (int i = 0; i < 4096; ++i)
                bytes[10 * 4096 + i] = char(noise.bounded(256));
        } else if (damage == "cut") {
            bytes.chop(1000);
        } else if (damage == "empty" || damage == "emptyfresh") {
            bytes.clear();
        }
        if (damage == "empty") {
            QFile book(books + "/7/kept.epub");
            QVERIFY(book.open(QIODevice::WriteOnly));
            book.write("a book");
        }
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        if (damage == "readonly" || damage == "nojournal") {
            FaultVfs::faultOpening(file, damage == "readonly" ? FaultVfs::Opening::ReadOnly
                                                              : FaultVfs::Opening::NoJournal);
        } else if (damage == "oneread") {
            FaultVfs::failOneReadIn(file, 200);
        } else if (damage.contains("reads")) {
            // Past the first pages, the schema's among them, the library
            // opens and its check reads on into the failing place.
            FaultVfs::failReads(file, damage.startsWith("allreads") ? 0 : 10 * 4096,
                                damage.endsWith("eio") ? SQLITE_IOERR_CORRUPTFS : SQLITE_IOERR_READ);
        }

        // The start's patience for a lock, as in the program.
        DataBaseThread::setOpenRetryTime(30000);
        QElapsedTimer clock;
        clock.start();
        QStringList errors;
        setAside.clear();
        const int failedBefore = FaultVfs::failedReads();
        startDatabase(path, told.isEmpty(), errors);
        const qint64 took = clock.elapsed();
        const int failed = FaultVfs::failedReads() - failedBefore;
        DataBaseThread::setOpenRetryTime(0);
        FaultVfs::clear();
        DataBase::setBooksFolder({});
        if (QTest::currentTestFailed())
            return;

        QVERIFY(backupsIn(path).isEmpty());
        QVERIFY(setAside.isEmpty());
        QCOMPARE(keys.newKeysMade, 0);
        QCOMPARE(keys.current, std::optional<QByteArray>(KeyA));
        if (told.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
            if (damage == "oneread")
                QVERIFY2(failed >= 10, qPrintable(QStringLiteral("%1 reads failed").arg(failed)));
            QVERIFY(!scalarOf(file, KeyA, "SELECT COUNT(*) FROM books;").isNull());
            return;
        }
        QVERIFY2(errors.join('\n').contains(told), qPrintable(errors.join('\n')));
        if (!told.contains("damaged"))
            QVERIFY2(!errors.join('\n').contains("damaged"), qPrintable(errors.join('\n')));
        QVERIFY2(took < 15000, qPrintable(QStringLiteral("said after %1 ms").arg(took)));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        f.close();
        QVERIFY(!QFileInfo::exists(file + "-journal"));
    }

    // The disk failing reads of the library while it is open: the first
    // failure is said once, as the disk, and every change made meanwhile is
    // said as not kept for that reason; nothing of it reaches the file.
    void readsFailingWhileOpenAreSaidAsTheDisk_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("read error") << SQLITE_IOERR_READ;
        // As SQLite's own VFS answers a read the system failed with EIO.
        QTest::newRow("EIO") << SQLITE_IOERR_CORRUPTFS;
    }

    void readsFailingWhileOpenAreSaidAsTheDisk()
    {
        QFETCH(int, code);
        QTemporaryDir root;
        const QString path = root.filePath("data");
        const QString file = path + "/settings.db";
        QVERIFY(makeLibrary(path));

        DataBaseThread thread;
        bool settings = false;
        QStringList notKept;
        int readFailed = 0;
        connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &) { settings = true; });
        connect(&thread, &DataBaseThread::changeNotKept, this,
                [&](const QString &what, const QString &why) { notKept << what + ": " + why; });
        connect(&thread, &DataBaseThread::libraryReadFailed, this, [&] { ++readFailed; });
        thread.setDbPath(path);
        thread.startThread();
        thread.init();
        QTRY_VERIFY_WITH_TIMEOUT(settings, 10000);

        FaultVfs::failReads(file, 0, code);
        const auto healed = qScopeGuard([] { FaultVfs::clear(); });
        const int failedBefore = FaultVfs::failedReads();
        bool done = false;
        thread.requestLocalFacets(0);
        thread.pushGlobalSettings({{"appearance", "dark"}});
        thread.requestLocalFacets(0);
        thread.pushGlobalSettings({{"appearance", "light"}});
        thread.call([&](DataBase *) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCoreApplication::processEvents();
        QVERIFY(FaultVfs::failedReads() > failedBefore);
        QCOMPARE(readFailed, 1);
        QCOMPARE(notKept, QStringList({"settings: disk", "settings: disk"}));
        thread.stopThread();
        FaultVfs::clear();
        QVERIFY(!scalarOf(file, KeyA, "SELECT COUNT(*) FROM settings;").isNull());
        QCOMPARE(scalarOf(file, KeyA, "SELECT COUNT(*) FROM settings WHERE metadata LIKE '%dark%';").toInt(), 0);
    }

    // The checks of the whole file on a disk that answers each read slowly:
    // each ends within its bound and one read, however long the whole file
    // would take (each of them alone; the start's check, which opens the
    // library unchecked, as when its check ran out of time; and the proof
    // of a key that SQLCipher refused, which still tells a wrong key from a
    // damaged first page).
    void checksEndWithinTheirBoundOnASlowDisk_data()
    {
        QTest::addColumn<QString>("check"); // empty: the start's, as the library opens
        QTest::addColumn<QString>("state"); // of the file the start finds: "whole", "wrong key", "first page damaged"
        QTest::addColumn<int>("boundMs");
        QTest::newRow("page check") << "PRAGMA cipher_integrity_check;" << "whole" << 2000;
        QTest::newRow("table check") << "PRAGMA quick_check;" << "whole" << 2000;
        QTest::newRow("the start's check") << QString() << "whole" << 5000;
        QTest::newRow("the proof of a wrong key") << QString() << "wrong key" << 5000;
        QTest::newRow("the proof of a damaged first page") << QString() << "first page damaged" << 5000;
        // What the start's check found before its time ran out stands.
        QTest::newRow("the start's check, a page damaged") << QString() << "page damaged" << 5000;
    }

    void checksEndWithinTheirBoundOnASlowDisk()
    {
        QFETCH(QString, check);
        QFETCH(QString, state);
        QFETCH(int, boundMs);

        QTemporaryDir root;
        const QString path = root.filePath("data");
        const QString file = path + "/settings.db";
        QVERIFY(makeLibrary(path));
        // Three thousand pages: at 5 ms a read, a check of them all would
        // take 15 s, and SQLite asks whether to go on only every thousand.
        QVERIFY(scalarOf(file, KeyA,
                         "INSERT INTO settings (key, metadata) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                         "FROM n WHERE i < 3000) SELECT 'k' || i, randomblob(3000) FROM n;")
                    .isNull());
        QVERIFY(QFileInfo(file).size() > 3000 * 4096);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        if (state == "first page damaged") {
            f.seek(200);
            f.write(QByteArray(64, '\xff'));
        } else if (state == "page damaged") {
            // Among the pages the check reads within its time.
            f.seek(40 * 4096 + 100);
            f.write(QByteArray(64, '\xff'));
        }
        f.seek(0);
        const QByteArray before = f.readAll();
        f.close();

        QElapsedTimer clock;
        if (check.isEmpty()) {
            if (state == "wrong key")
                keys.current = KeyOther;
            DataBase db(path);
            FaultVfs::slowReads(file, std::chrono::milliseconds(5));
            const auto healed = qScopeGuard([] { FaultVfs::clear(); });
            if (state == "whole")
                QTest::ignoreMessage(QtWarningMsg, "The library was opened unchecked: its check ran out of time");
            clock.start();
            QCOMPARE(db.createConnection(false), state == "whole");
            const qint64 took = clock.elapsed();
            QVERIFY2(took < boundMs + 1000, qPrintable(QStringLiteral("answered after %1 ms").arg(took)));
            QCOMPARE(db.openFailure(), state == "whole"       ? DataBase::OpenFailure::None
                                       : state == "wrong key" ? DataBase::OpenFailure::WrongKey
                                                              : DataBase::OpenFailure::Damaged);
            if (state == "page damaged")
                QVERIFY2(db.openError().contains("HMAC verification failed for page 41"), qPrintable(db.openError()));
        } else {
            SqlCipher::registerDriver();
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLCIPHER", "checked");
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(KeyA.toHex()))));
                QVERIFY(q.exec("SELECT COUNT(*) FROM sqlite_master;"));
                q.finish();
                FaultVfs::slowReads(file, std::chrono::milliseconds(5));
                const auto healed = qScopeGuard([] { FaultVfs::clear(); });
                SqlCipher::boundStatements(db, boundMs);
                clock.start();
                q.exec(check);
                while (q.next()) {
                }
                const qint64 took = clock.elapsed();
                q.finish();
                const SqlCipher::BoundReads reads = SqlCipher::boundedReads(db);
                SqlCipher::boundStatements(db, -1);
                FaultVfs::clear();
                QVERIFY2(took < boundMs + 1000, qPrintable(QStringLiteral("ended after %1 ms").arg(took)));
                QVERIFY(reads.refused);
                QCOMPARE(reads.failure, 0);
                // Unbounded, the connection reads on as before.
                QVERIFY(q.exec("SELECT COUNT(*) FROM settings;"));
                QVERIFY(q.next());
                QVERIFY(q.value(0).toInt() >= 3000);
                q.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase("checked");
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // A library of thousands of books on a slow disk: after the start's
    // check has read every page, what the start and the first shelf page
    // read (the schema and settings, the account, a search of every book
    // and its facets, and a search again after a change) comes from what
    // was read already, not from the disk page by page again.
    void theStartReadsEveryPageOnce()
    {
        QTemporaryDir root;
        const QString path = root.filePath("data");
        const QString file = path + "/settings.db";
        QVERIFY(makeLibrary(path));
        const QString books = root.filePath("books");
        QVERIFY(QDir().mkpath(books + "/0"));
        DataBase::setBooksFolder(books);
        const auto restore = qScopeGuard([] {
            FaultVfs::clear();
            DataBase::setBooksFolder({});
        });
        {
            // Its books folder noted, as after any start.
            DataBase db(path);
            QVERIFY(db.createConnection(false));
            db.init();
            QVERIFY(db.isInitialised());
        }
        QVERIFY(scalarOf(file, KeyA,
                         QStringLiteral("INSERT INTO books (user_id, path, metadata) WITH RECURSIVE n(i) AS (SELECT 1 "
                                        "UNION ALL SELECT i + 1 FROM n WHERE i < 3003) SELECT 0, '%1/0/book' || i || "
                                        "'.epub', json_object('title', 'Title ' || i, 'authors', json_array('Author ' "
                                        "|| (i % 50)), 'format', 'epub', 'description', hex(randomblob(600))) FROM n;")
                             .arg(books))
                    .isNull());
        const qint64 pages = QFileInfo(file).size() / 4096;
        QVERIFY(pages > 1000);

        DataBase db(path);
        QSignalSpy found(&db, &DataBase::localBooksFound);
        QSignalSpy facets(&db, &DataBase::localFacetsReady);
        // Slow, but not so slow that the check runs out of its time.
        FaultVfs::slowReads(file, std::chrono::microseconds(500));
        int before = FaultVfs::slowedReads();
        QVERIFY(db.createConnection(false));
        const int checked = FaultVfs::slowedReads() - before;
        QVERIFY2(checked >= pages, qPrintable(QStringLiteral("the check read %1 of %2 pages").arg(checked).arg(pages)));
        before = FaultVfs::slowedReads();
        db.init();
        QVERIFY(db.isInitialised());
        db.accountUsed();
        db.requestUserMetadata(QString());
        db.searchLocalBooks(0, {}, 0, 1);
        db.requestLocalFacets(0);
        db.saveGlobalSettings({{"appearance", "dark"}});
        db.searchLocalBooks(0, {}, 0, 2);
        const int after = FaultVfs::slowedReads() - before;
        qInfo("the check read %d pages, the start after it %d, of a file of %lld", checked, after, pages);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).at(3).toInt(), 3003);
        QCOMPARE(facets.size(), 1);
        QVERIFY2(after < 100, qPrintable(QStringLiteral("%1 reads after the check, of a file of %2 pages")
                                             .arg(after)
                                             .arg(pages)));
    }

    // Another program holding the library's file locked (as SQLite's own
    // lock, taken by another process): the start waits for it, opens the
    // library once the lock is let go, and only past its patience says so,
    // with the file and its key as they were.
    void lockHeldByAnotherProgram_data()
    {
        QTest::addColumn<int>("retryMs");
        QTest::addColumn<int>("releaseAfterMs");
        QTest::addColumn<bool>("opens");
        // Let go after the first attempt has given up (SQLite waits 5 s for
        // a lock at each of its two first statements, 10 s in all): only the
        // start's own retries open the library.
        QTest::newRow("let go while the start waits") << 30000 << 13000 << true;
        QTest::newRow("held past the start's patience") << 1000 << -1 << false;
    }

    void lockHeldByAnotherProgram()
    {
        QFETCH(int, retryMs);
        QFETCH(int, releaseAfterMs);
        QFETCH(bool, opens);

        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY2(!python.isEmpty(), "python3 is needed to hold the lock from another process");
        QTemporaryDir root;
        const QString path = root.filePath("data");
        QVERIFY(QDir().mkpath(path));
        const QString file = path + "/settings.db";
        QVERIFY(makeFile(path, KeyA));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        // SQLite's writer lock: the whole range of its shared-lock bytes,
        // which lie 1 GiB + 2 into the file whatever its size.
        QProcess holder;
        holder.setProcessChannelMode(QProcess::MergedChannels);
        holder.start(python, {QStringLiteral("-c"), QStringLiteral(
            "import fcntl, os, sys\n"
            "fd = os.open(sys.argv[1], os.O_RDWR)\n"
            "fcntl.lockf(fd, fcntl.LOCK_EX, 510, 0x40000002)\n"
            "print('held', flush=True)\n"
            "sys.stdin.read()\n"), file});
        QVERIFY(holder.waitForStarted());
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += holder.readAll()).contains("held"), said.constData(), 10000);

        DataBaseThread::setOpenRetryTime(retryMs);
        QStringList errors;
        startDatabase(path, opens, errors, [&](const bool &opened) {
            if (releaseAfterMs < 0)
                return;
            QTest::qWait(releaseAfterMs);
            QVERIFY2(!opened, "opened while another program held the lock");
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
        });
        DataBaseThread::setOpenRetryTime(0);
        if (holder.state() != QProcess::NotRunning) {
            holder.closeWriteChannel();
            QVERIFY(holder.waitForFinished(10000));
        }
        if (QTest::currentTestFailed())
            return;

        if (opens)
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        else
            QVERIFY2(errors.join('\n').contains("in use by another program"), qPrintable(errors.join('\n')));
        QVERIFY(backupsIn(path).isEmpty());
        QCOMPARE(keys.newKeysMade, 0);
        QCOMPARE(keys.current, std::optional<QByteArray>(KeyA));
        if (!opens) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
            f.close();
        }
        QVERIFY(!scalarOf(file, KeyA, "SELECT COUNT(*) FROM books;").isNull());
    }

private:
    // Starts the database thread on the folder as the program does, runs
    // `meanwhile` (given whether the library opened yet), and waits until
    // the library opened or the start gave up. What the thread told goes
    // to `errors`.
    // What the database thread said it set aside.
    QStringList setAside;

    void startDatabase(const QString &path, bool opens, QStringList &errors,
                       const std::function<void(const bool &)> &meanwhile = {})
    {
        bool settings = false;
        DataBaseThread thread;
        connect(&thread, &DataBaseThread::error, this, [&](const QString &e) { errors << e; });
        connect(&thread, &DataBaseThread::librarySetAside, this, [this](const QString &kept) { setAside << kept; });
        connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &) { settings = true; });
        thread.setDbPath(path);
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, "Failed to create DB connection");
        thread.startThread();
        thread.init();
        if (meanwhile)
            meanwhile(settings);
        if (opens) {
            QTRY_VERIFY_WITH_TIMEOUT(settings, 30000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(errors.contains("Failed to create DB connection"), 30000);
            QVERIFY(thread.wait(5000));
        }
        QCoreApplication::processEvents();
        thread.stopThread();
    }

private slots:
    // A program ended by exit() while its database thread runs (Qt ends it
    // so when the X connection breaks), the thread's owner a static as the
    // data store is: what was queued is written and the connection closed
    // before the SQL module's statics go, and the program ends as asked,
    // rather than crashing as the thread closed its connection after them.
    // The first time and again, on the same library.
    void queuedWritesKeptWhenEndedByExit()
    {
        QTemporaryDir dir;
        for (int time = 1; time <= 3; ++time) {
            const QString appearance = QStringLiteral("dark-%1").arg(time);
            QProcessEnvironment env;
            env.insert(QStringLiteral("PAPERLOOM_EXIT_WITH_WRITES_QUEUED"), dir.path());
            env.insert(QStringLiteral("PAPERLOOM_APPEARANCE_WRITTEN"), appearance);
            const ChildRun::Result run = ChildRun::runFunction(QStringLiteral("exitWithWritesQueued"), env, 60000);
            QVERIFY2(run.finished, qPrintable(QStringLiteral("time %1: still running").arg(time)));
            QVERIFY2(run.exitCode == 3 && ChildRun::valueOf(run.output, "queued") == "1",
                     qPrintable(QStringLiteral("time %1: exit code %2, %3")
                                    .arg(time)
                                    .arg(run.exitCode)
                                    .arg(QString::fromLocal8Bit(run.errors.right(400)))));

            DataBaseThread thread;
            Hash settings;
            bool ready = false;
            connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &got) {
                settings = got;
                ready = true;
            });
            thread.setDbPath(dir.path());
            thread.startThread();
            thread.init();
            thread.call([](DataBase *db) { db->loadSettings(); });
            QTRY_VERIFY_WITH_TIMEOUT(ready && settings.value(QStringLiteral("appearance")) == appearance, 30000);
            thread.stopThread();
        }
    }

    // The child's part of the case above; skipped in an ordinary run.
    void exitWithWritesQueued()
    {
        const QString path = qEnvironmentVariable("PAPERLOOM_EXIT_WITH_WRITES_QUEUED");
        if (path.isEmpty())
            QSKIP("run by queuedWritesKeptWhenEndedByExit in a process of its own");
        static DataBaseThread thread;
        bool ready = false;
        connect(&thread, &DataBaseThread::settingsReady, this, [&](const Hash &) { ready = true; });
        thread.setDbPath(path);
        thread.startThread();
        thread.init();
        QTRY_VERIFY_WITH_TIMEOUT(ready, 30000);
        thread.pushGlobalSettings({{QStringLiteral("appearance"), qEnvironmentVariable("PAPERLOOM_APPEARANCE_WRITTEN")}});
        std::printf("queued 1\n");
        std::fflush(stdout);
        std::exit(3);
    }
};

QTEST_GUILESS_MAIN(TestDataBaseThread)
#include "tst_databasethread.moc"
