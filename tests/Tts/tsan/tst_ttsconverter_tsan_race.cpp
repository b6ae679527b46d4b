// A race planted on purpose between two QThreads, built with the same flags
// and run with the same suppressions as the voice's race checks: the check
// must report it, or it could not see a real one either. Every frame of a
// QThread's stack below the thread's own function lies in Qt Core, as the
// stream converter's does.
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>
#include <memory>

namespace {

int unguarded = 0;
// Relaxed: it lets both threads go at once without ordering them.
std::atomic<bool> go{false};

// Kept out of line, so that the report names it.
__attribute__((noinline)) void touchUnguardedCounter()
{
    unguarded = unguarded + 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto writer = [] {
        while (!go.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        for (int i = 0; i < 1000; ++i)
            touchUnguardedCounter();
    };
    std::unique_ptr<QThread> first(QThread::create(writer));
    std::unique_ptr<QThread> second(QThread::create(writer));
    first->start();
    second->start();
    go.store(true, std::memory_order_relaxed);
    first->wait();
    second->wait();
    return 0;
}
