// The HTML arena's bounds on one parse: its processor time holds whatever
// the shape of the parse's allocations (a parse of few large blocks runs
// for long stretches without taking one), and what a parse leaves behind
// after it is abandoned.

#include "gumboarena.h"

#include <QtCore/QByteArray>
#include <QtCore/QThread>
#include <QtTest/QtTest>

#include <ctime>
#include <functional>

namespace {

long threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return long(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// `depth` open elements of `tag`, then `text` bytes of text in the
// innermost: the parser grows one buffer for the text a few times over, and
// does the work of every character between.
QByteArray textUnder(const QByteArray &tag, int depth, qsizetype text)
{
    QByteArray html = "<html><body>" + ("<" + tag + ">").repeated(depth);
    html += QByteArray("lorem ipsum dolor sit amet ").repeated(text / 27);
    return html;
}

} // namespace

class TestGumboArena : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void processorBound_data();
    void processorBound();
    void withinBounds();
    void manyParsesOnOneThread();
};

void TestGumboArena::processorBound_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<long>("boundMs");
    // Few blocks, each a long stretch of work apart.
    QTest::newRow("4 MiB of text under 253 <b>") << textUnder("b", 253, 4 << 20) << 50L;
    QTest::newRow("16 MiB of text under one <p>") << textUnder("p", 1, 16 << 20) << 30L;
    // Blocks all along.
    QTest::newRow("200,000 paragraphs") << QByteArray("<p>a</p>").repeated(200000) << 30L;
}

void TestGumboArena::processorBound()
{
    QFETCH(QByteArray, html);
    QFETCH(long, boundMs);
    GumboArena::Arena arena(std::size_t(1) << 30, boundMs);
    const long before = threadCpuMs();
    const GumboOutput *output = arena.parse(html.constData(), std::size_t(html.size()));
    const long spent = threadCpuMs() - before;
    qInfo() << "abandoned after" << spent << "ms of processor time, bound" << boundMs;
    QVERIFY(!output);
    QCOMPARE(arena.outcome(), GumboArena::Outcome::TooLong);
    // Past its bound by no more than a fraction of it, and a tick of the
    // system's clock, on which processor timers expire.
    QVERIFY2(spent <= boundMs + boundMs / 2 + 10, qPrintable(QStringLiteral("%1 ms").arg(spent)));
    QCOMPARE(arena.liveBytes(), std::size_t(0));
}

void TestGumboArena::withinBounds()
{
    // The same shapes, smaller, parse whole, again and again on one arena.
    GumboArena::Arena arena(std::size_t(64) << 20, 5000);
    for (int i = 0; i < 3; ++i) {
        const QByteArray html = textUnder("b", 253, 64 << 10);
        const GumboOutput *output = arena.parse(html.constData(), std::size_t(html.size()));
        QVERIFY(output);
        QCOMPARE(arena.outcome(), GumboArena::Outcome::Parsed);
        const GumboArena::TreeSize size = GumboArena::measure(output->document, 1000, 100000);
        QVERIFY(size.depth >= 253);
    }
}

void TestGumboArena::manyParsesOnOneThread()
{
    // Short parses leave no timer behind to end a later one, and a parse
    // abandoned by its timer leaves the thread able to parse again; threads
    // parse side by side, each timed by its own clock.
    const auto parseMany = [] {
        GumboArena::Arena small(std::size_t(1) << 20, 1000);
        for (int i = 0; i < 2000; ++i) {
            if (!small.parse("<p>a</p>", 8))
                return false;
        }
        const QByteArray html = textUnder("b", 253, 4 << 20);
        GumboArena::Arena bounded(std::size_t(1) << 30, 20);
        if (bounded.parse(html.constData(), std::size_t(html.size())) || bounded.outcome() != GumboArena::Outcome::TooLong)
            return false;
        return small.parse("<p>b</p>", 8) != nullptr;
    };
    bool results[3] = {false, false, false};
    QList<QThread *> threads;
    for (bool &result : results)
        threads.append(QThread::create([&result, parseMany] { result = parseMany(); }));
    for (QThread *t : std::as_const(threads))
        t->start();
    for (QThread *t : std::as_const(threads)) {
        QVERIFY(t->wait());
        delete t;
    }
    QVERIFY(parseMany());
    for (bool result : results)
        QVERIFY(result);
}

QTEST_GUILESS_MAIN(TestGumboArena)
#include "tst_gumboarena.moc"
