/*
 * Drives DataBaseThread through its public calls and checks the signals it sends back, with each
 * test working on its own temporary directory. Calls such as storeCover() or call() queue a job,
 * the thread runs the jobs in order, and the answers arrive on the thread that owns the object, so
 * a test has to keep its event loop turning, which QTRY_COMPARE does. setDbPath() comes before
 * startThread(), and init() is itself one of the queued steps. The key comes from a process-wide
 * source that reads m_key at each call.
 */
#include "AppStorage/databasebackend.h"

#include <QtTest/QtTest>
#include <QTemporaryDir>

using Hash = QHash<QString, QVariant>;

class TestDataBaseThread : public QObject
{
    Q_OBJECT

    std::optional<QByteArray> m_key;

private slots:
    // Runs before each test function, so a test that empties m_key, as the last one does, leaves
    // nothing behind for another.
    void init()
    {
        m_key = QByteArray(32, '\x21');
        DataBase::setKeySource({[this] { return m_key; }, [this] { return m_key; }, [] { return QByteArray(); }});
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

        // The job waits in the queue until startThread(), then runs ahead of init(), so its two
        // refusals head the expected list.
        thread.requestUserMetadata("early"); // before init: refused
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.init();
        thread.pushGlobalSettings({{"appearance", "dark"}});
        thread.storeCover("u1", "img");
        thread.requestCover("u1");
        thread.storeUserMetadata(4, "Tok", {});
        // Stored as "Tok" and asked for as "tok": the answer carries the stored spelling, so the
        // lookup ignores case.
        thread.requestUserMetadata("tok");
        thread.storeReaderSettings(Utils::Comic, 4, {{"scale", 2}});
        thread.requestReaderSettings(4);
        // init() has already answered settingsReady with 0 entries. This second load answers with
        // 1, which shows that the pushed setting was stored.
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

    void unknownAndNullJobs()
    {
        QTemporaryDir dir;
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        // QtTest fails a test whose announced message doesn't appear, so both warnings are checked
        // here too.
        QTest::ignoreMessage(QtWarningMsg, "Not supported operation type: 26");
        QTest::ignoreMessage(QtWarningMsg, "Job is null");
        QSignalSpy errors(&thread, &DataBaseThread::error);
        thread.pushJob(std::make_shared<DataBaseThread::DBJob>(26));
        thread.pushJob(nullptr);
        thread.requestCover("x"); // runs after both
        thread.startThread();
        // A single error, the one from requestCover(), shows that neither odd job raised an error
        // signal or ended the thread.
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("DB is not initialized"));
    }

    // When the key cannot be had, the thread stops before touching the file.
    void keyUnavailableStopsStartUp()
    {
        QTemporaryDir dir;
        {
            DataBase db(dir.path());
            QVERIFY(db.createConnection(false));
            db.init();
        }
        const QString file = dir.filePath("settings.db");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();

        // The key source reads m_key when asked, so from here on it answers that there is no key,
        // while the file was made with one.
        m_key.reset();
        DataBaseThread thread;
        QSignalSpy errors(&thread, &DataBaseThread::error);
        QSignalSpy settings(&thread, &DataBaseThread::settingsReady);
        thread.setDbPath(dir.path());
        QTest::ignoreMessage(QtWarningMsg, "Failed to create DB connection");
        thread.startThread();
        thread.init();
        // Opening without a key reports two errors. The second is the general one checked below.
        QTRY_COMPARE(errors.count(), 2);
        QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("Failed to create DB connection"));
        QVERIFY(thread.wait(5000));
        QCOMPARE(settings.count(), 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // No journal or other side file may be left next to the untouched database.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.db"});
    }
};

QTEST_GUILESS_MAIN(TestDataBaseThread)
#include "tst_databasethread.moc"
