// The database thread's queue against the plain Qt way of handing work to a
// worker thread (a queued QMetaObject::invokeMethod): jobs per second through
// the queue, and the time from posting a job to its answer signal arriving on
// the owner's thread. Both sides do no database work, so only the hand-over is
// measured.
#include "AppStorage/database/databasebackend.h"

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <map>

namespace {

// Jobs posted per iteration. Waiting once for 1000 jobs spreads the cost of that wait, so the rate
// mostly reflects posting and running them.
constexpr int Batch = 1000;

struct ThreadFixture
{
    // Declared before the thread so that it is destroyed after it: members go in reverse order,
    // and the folder must outlive the thread whose database path points into it.
    QTemporaryDir dir;
    DataBaseThread thread;
    ThreadFixture()
    {
        // The key source and the path are set before startThread, because from then on another
        // thread may be reading them.
        DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x21')); },
                                [] { return std::optional<QByteArray>(QByteArray(32, '\x21')); },
                                [] { return QByteArray(); }});
        thread.setDbPath(dir.path());
        thread.startThread();
    }
};

// The peer: a QThread running an event loop and an object living on it.
struct PeerFixture
{
    QThread thread;
    QObject worker;
    QObject owner;
    PeerFixture()
    {
        // Functors queued to the worker run on the thread the worker belongs to, so it is moved
        // before any are posted. The owner stays on the thread that built the fixture, which is
        // where answers must come back to.
        worker.moveToThread(&thread);
        thread.start();
    }
    ~PeerFixture()
    {
        // A QThread must not be destroyed while it runs. quit ends the event loop and wait blocks
        // until the thread is gone; only then are the members destroyed, the worker among them.
        thread.quit();
        thread.wait();
    }
};

// Spins until the counter reaches value. The acquire load pairs with the release increments in the
// jobs. It yields instead of processing events because the jobs report through the counter alone
// and send nothing back to this thread.
void waitFor(const std::atomic<int> &counter, int value)
{
    while (counter.load(std::memory_order_acquire) < value)
        std::this_thread::yield();
}

void BM_DataBaseThreadJobs(benchmark::State &state)
{
    ThreadFixture f;
    std::atomic<int> done{0};
    // The counter is never reset, so the target is cumulative: after the third iteration it is
    // 3000. Waiting for it in each iteration also means that no job still refers to done when the
    // function returns.
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            f.thread.call([&done](DataBase *) { done.fetch_add(1, std::memory_order_release); });
        expected += Batch;
        waitFor(done, expected);
    }
    // kIsRate divides the total by the elapsed time: 5 iterations in 10 ms are 5000 jobs / 0.01 s
    // = 500000 jobs/s.
    state.counters["jobs_per_second"] = benchmark::Counter(double(expected), benchmark::Counter::kIsRate);
}
// The jobs run on another thread, so this thread's CPU time would not measure them. UseRealTime
// also appends "/real_time" to the benchmark's name, and main looks the result up under that full
// name.
BENCHMARK(BM_DataBaseThreadJobs)->UseRealTime();

void BM_PeerInvokeMethodJobs(benchmark::State &state)
{
    PeerFixture f;
    std::atomic<int> done{0};
    int expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i)
            QMetaObject::invokeMethod(&f.worker, [&done] { done.fetch_add(1, std::memory_order_release); },
                                      Qt::QueuedConnection);
        expected += Batch;
        waitFor(done, expected);
    }
    state.counters["jobs_per_second"] = benchmark::Counter(double(expected), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PeerInvokeMethodJobs)->UseRealTime();

// Post one job whose operation emits an answer; stop the clock when the
// relayed signal is delivered on this (the owner's) thread.
void BM_DataBaseThreadPostToSignal(benchmark::State &state)
{
    ThreadFixture f;
    bool arrived = false;
    // The context object lives on this thread, so the lambda runs here, inside processEvents. That
    // is why arrived can be a plain bool while the job counters above have to be atomic.
    QObject::connect(&f.thread, &DataBaseThread::seriesAdded, &f.thread, [&](int, int) { arrived = true; });
    for (auto _ : state) {
        arrived = false;
        f.thread.call([](DataBase *db) { emit db->seriesAdded(1, 2); });
        // processEvents returns at once when nothing is pending, so this loop polls and never
        // sleeps; the time to wake this thread stays out of the result. The peer below waits the
        // same way.
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
BENCHMARK(BM_DataBaseThreadPostToSignal)->UseRealTime();

void BM_PeerInvokeMethodPostToSignal(benchmark::State &state)
{
    PeerFixture f;
    bool arrived = false;
    for (auto _ : state) {
        arrived = false;
        QObject *owner = &f.owner;
        // Two queued calls make the round trip: the outer one runs on the worker's thread, the
        // inner one is posted back to owner and runs here. Only this thread touches arrived, and
        // it outlives both calls because the loop below waits for the inner one.
        QMetaObject::invokeMethod(
            &f.worker,
            [owner, &arrived] {
                QMetaObject::invokeMethod(owner, [&arrived] { arrived = true; }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
BENCHMARK(BM_PeerInvokeMethodPostToSignal)->UseRealTime();

// Prints like the console reporter and also keeps each run's figures by benchmark name, so main
// can compare the pairs once all have run.
class RateReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> rates;
    std::map<std::string, double> nanos;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            // The latency benchmarks set no such counter and so leave no entry in rates. The value
            // found here is already divided by the time.
            auto it = r.counters.find("jobs_per_second");
            if (it != r.counters.end())
                rates[r.benchmark_name()] = it->second.value;
            // The adjusted time is per iteration in the run's own unit, so it is scaled to
            // nanoseconds: 2.5 us is stored as 2500. The default unit is nanoseconds and keeps the
            // factor 1.
            if (r.iterations > 0)
                nanos[r.benchmark_name()] = r.GetAdjustedRealTime()
                    * (r.time_unit == benchmark::kMicrosecond ? 1e3 : r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a command-line filter has no entry, and operator[] then gives 0.
    const double ours = reporter.rates["BM_DataBaseThreadJobs/real_time"];
    const double peer = reporter.rates["BM_PeerInvokeMethodJobs/real_time"];
    printComparison("queued jobs through the database thread", ours, "invokeMethod to a worker", peer, "jobs/s");
    // The stored nanoseconds are divided by 1e3 below to print microseconds.
    const double ourLatency = reporter.nanos["BM_DataBaseThreadPostToSignal/real_time"];
    const double peerLatency = reporter.nanos["BM_PeerInvokeMethodPostToSignal/real_time"];
    printComparison("post to answer signal through the database thread", ourLatency / 1e3,
                    "invokeMethod round trip", peerLatency / 1e3, "us");
    benchmark::Shutdown();
    return 0;
}
