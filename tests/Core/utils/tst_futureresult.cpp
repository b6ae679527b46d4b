// A result of work done on a pool reaches its receiver once, on the
// receiver's thread, however the work's end and the waiting for it meet; not
// at all once the receiver has gone. And no code of the program waits for a
// future any other way.

#include <utils/futureresult.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>

class tst_FutureResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachResultOnceAsTheWorkEnds_data();
    void eachResultOnceAsTheWorkEnds();
    void nothingAfterTheReceiverWent();
    void nothingForWorkThatThrew();
    void handedOnAtOnceWhenAsked();
    void noOtherContinuationInTheProgram();
};

void tst_FutureResult::eachResultOnceAsTheWorkEnds_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("voidResult");
    // Work that is over before, while or after its end is waited for: the
    // first ends at once on many threads, so most ends meet the waiting.
    QTest::newRow("ending at once, 8 threads") << 40000 << 8 << false;
    QTest::newRow("ending at once, 2 threads") << 40000 << 2 << false;
    QTest::newRow("a void result") << 20000 << 8 << true;
}

void tst_FutureResult::eachResultOnceAsTheWorkEnds()
{
    QFETCH(int, count);
    QFETCH(int, threads);
    QFETCH(bool, voidResult);
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QObject receiver;
    std::vector<int> calls(count, 0);
    int total = 0;
    bool elsewhere = false;
    for (int i = 0; i < count; ++i) {
        if (voidResult) {
            whenFinished(QtConcurrent::run(&pool, [] {}), &receiver, [&, i] {
                ++calls[i];
                ++total;
                elsewhere |= QThread::currentThread() != receiver.thread();
            });
        } else {
            whenFinished(QtConcurrent::run(&pool, [i] { return i; }), &receiver, [&, i](int result) {
                ++calls[result];
                ++total;
                elsewhere |= result != i || QThread::currentThread() != receiver.thread();
            });
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(total, count, 60000);
    QVERIFY(pool.waitForDone(10000));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(total, count);
    QVERIFY(std::all_of(calls.begin(), calls.end(), [](int n) { return n == 1; }));
    QVERIFY(!elsewhere);
    // Nothing of the waiting is left behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(receiver.children().size(), 0);
}

void tst_FutureResult::nothingAfterTheReceiverWent()
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    QSemaphore go;
    std::atomic<int> calls = 0;
    auto held = std::make_shared<int>(0);
    {
        QObject receiver;
        for (int i = 0; i < 200; ++i) {
            whenFinished(QtConcurrent::run(&pool, [&go, i] {
                             go.acquire();
                             return i;
                         }),
                         &receiver, [&calls, held](int) { ++calls; });
        }
    }
    // What the receiver was to be given is let go with it.
    QCOMPARE(held.use_count(), 1);
    go.release(200);
    QVERIFY(pool.waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(calls.load(), 0);
}

void tst_FutureResult::nothingForWorkThatThrew()
{
    QObject receiver;
    int calls = 0;
    bool ended = false;
    QThreadPool pool;
    whenFinished(QtConcurrent::run(&pool, []() -> int { throw std::runtime_error("no"); }), &receiver,
                 [&calls](int) { ++calls; });
    whenFinished(QtConcurrent::run(&pool, [] {}), &receiver, [&ended] { ended = true; });
    QTRY_VERIFY(ended);
    QVERIFY(pool.waitForDone(10000));
    QCoreApplication::processEvents();
    QCOMPARE(calls, 0);
}

// A close that waits for its work hands the results on before it goes on,
// with no event loop: each, and the work each of them starts in turn.
void tst_FutureResult::handedOnAtOnceWhenAsked()
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QObject receiver;
    QStringList handed;
    for (int i = 0; i < 20; ++i) {
        whenFinished(QtConcurrent::run(&pool, [i] { return i; }), &receiver, [&](int first) {
            handed << QString::number(first);
            whenFinished(QtConcurrent::run(&pool, [first] { return first; }), &receiver,
                         [&handed](int second) { handed << QStringLiteral("then %1").arg(second); });
        });
    }
    for (int round = 0; round < 100 && handed.size() < 40; ++round) {
        pool.waitForDone();
        deliverFinishedResults();
    }
    QCOMPARE(handed.size(), 40);
    for (int i = 0; i < 20; ++i)
        QVERIFY(handed.indexOf(QString::number(i)) < handed.indexOf(QStringLiteral("then %1").arg(i)));
}

// A continuation attached to a future by QFuture::then can be run twice on
// this Qt (see futureresult.h): every C++ source of the program waits by
// whenFinished instead.
void tst_FutureResult::noOtherContinuationInTheProgram()
{
    const QString root = qEnvironmentVariable("PAPERLOOM_SOURCE_DIR");
    QVERIFY2(!root.isEmpty(), "PAPERLOOM_SOURCE_DIR names the checkout");
    const QRegularExpression then(QStringLiteral(R"(\.\s*then\s*\()"));
    QStringList found;
    int scanned = 0;
    for (const char *folder : {"app", "Core", "Tts", "platform", "smartquery", "segmenter", "ui", "PaperloomStyle",
                               "Themes", "main"}) {
        QDirIterator it(root + '/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            ++scanned;
            int line = 0;
            for (const QByteArray &text : file.readAll().split('\n')) {
                ++line;
                if (then.match(QString::fromUtf8(text)).hasMatch())
                    found << QStringLiteral("%1:%2: %3").arg(file.fileName()).arg(line).arg(QString::fromUtf8(text));
            }
        }
    }
    QVERIFY(scanned > 100);
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

QTEST_GUILESS_MAIN(tst_FutureResult)
#include "tst_futureresult.moc"
