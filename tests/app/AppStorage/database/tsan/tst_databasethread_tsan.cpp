// The database thread under ThreadSanitizer: producers on several threads,
// jobs queuing jobs, answers relayed to this thread, then a stop while work is
// still queued, and destruction with jobs left unrun.
#include "databasebackend.h"

#include <QtTest/QtTest>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

// Runs as one Qt Test case with a single database thread shared by two producer threads. The jobs
// capture locals by reference, so all of those locals are declared outside the scope that destroys
// the database thread.
class TestDataBaseThreadTsan : public QObject
{
    Q_OBJECT

private slots:
    void cleanStop()
    {
        DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x21')); },
                                [] { return std::optional<QByteArray>(QByteArray(32, '\x21')); },
                                [] { return QByteArray(); }});
        QTemporaryDir dir;
        // Atomic because jobs add to it on the database thread while this thread reads it. The
        // cover count is a plain int, since its slot has this object as context and so runs on
        // this thread.
        std::atomic<int> ran{0};
        int covers = 0;
        {
            DataBaseThread thread;
            connect(&thread, &DataBaseThread::coverReady, this, [&](const QString &, const QByteArray &) { ++covers; });
            thread.setDbPath(dir.path());
            thread.startThread();
            thread.init();
            auto produce = [&](int base) {
                for (int i = 0; i < 40; ++i) {
                    // Bases 0 and 1000 keep the two producers' ids apart: 0 to 39 and 1000 to
                    // 1039.
                    const QString id = QString::number(base + i);
                    thread.storeCover(id, id.toUtf8());
                    thread.requestCover(id);
                    thread.call([&](DataBase *db) {
                        ran.fetch_add(1);
                        thread.call([&](DataBase *) { ran.fetch_add(1); });
                        emit db->bookUpated(QJsonObject{{"local_id", 1}});
                    });
                }
            };
            std::thread a(produce, 0);
            std::thread b(produce, 1000);
            QTRY_VERIFY_WITH_TIMEOUT(covers > 5, 20000);
            a.join();
            b.join();
            thread.stopThread();
            for (int i = 0; i < 50; ++i)
                thread.call([&](DataBase *) { ran.fetch_add(1000000); });
        } // destroyed with the late jobs unrun
        QVERIFY(ran.load() > 0);
        // The producers can add at most 2 × 40 × 2 = 160, so a single late job would push the
        // total over this limit.
        QVERIFY(ran.load() < 1000000);
    }
};

QTEST_GUILESS_MAIN(TestDataBaseThreadTsan)
#include "tst_databasethread_tsan.moc"
