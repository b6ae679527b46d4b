// A race planted on purpose between the database thread and the main thread,
// built and run like the clean-stop check: the check must report it, or it
// could not see a real one either.
#include "databasebackend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <atomic>

namespace {

int unguarded = 0;

// Kept out of line, so that the report names it.
__attribute__((noinline)) void touchUnguardedCounter()
{
    unguarded = unguarded + 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x22')); },
                            [] { return std::optional<QByteArray>(QByteArray(32, '\x22')); },
                            [] { return QByteArray(); }});
    QTemporaryDir dir;
    std::atomic<bool> ran{false};
    {
        DataBaseThread thread;
        thread.setDbPath(dir.path());
        thread.startThread();
        thread.init();
        thread.call([&](DataBase *) {
            QThread::msleep(50);
            touchUnguardedCounter();
            ran.store(true, std::memory_order_relaxed);
        });
        touchUnguardedCounter(); // not ordered with the job's write
        while (!ran.load(std::memory_order_relaxed))
            QThread::msleep(1);
        thread.stopThread();
    }
    return 0;
}
