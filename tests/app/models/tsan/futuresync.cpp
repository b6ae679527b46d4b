// What ThreadSanitizer cannot see of Qt Core, told to it at the edges of a
// future, for this small build only.
//
// Qt Core is not instrumented. A job given to QtConcurrent::run goes through
// the thread pool's queue under Qt's own mutex (a futex the sanitizer does not
// see), so every argument a batch reads on the pool would look unordered with
// the GUI thread that wrote it; the same holds for the result the batch leaves
// in its future and for the future's shared state freed by whichever side lets
// go of it last. Qt orders these; the sanitizer only has to be told.
//
// The program defines the few exported QFutureInterfaceBase functions through
// which the inline QtConcurrent and QFuture code passes at those moments, and
// each hands the call on to Qt Core's own function (found with RTLD_NEXT),
// adding one release or acquire:
// - reportStarted (the job is fully built, on the thread that starts it)
//   releases on the job's promise, and isCanceled on that same promise (the
//   first thing the job does on the pool) acquires;
// - reportFinished (the job has stored its result) releases on the future's
//   shared result store, and reading a result (the const resultStoreBase,
//   through which result() passes) acquires on it;
// - derefT (a holder lets go of the shared state) releases on the store, and
//   the last holder, which then frees the results, acquires.
// These are the orderings Qt's locks and reference count give; everything
// else either side does stays checked.
#include <QtCore/QFutureInterfaceBase>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

namespace {

template<typename Function>
Function qtCore(const char *symbol)
{
    void *function = dlsym(RTLD_NEXT, symbol);
    if (!function) {
        // Another Qt whose future no longer passes here: the check would
        // be blind, so it stops instead.
        std::fprintf(stderr, "futuresync: Qt Core has no %s\n", symbol);
        std::abort();
    }
    return reinterpret_cast<Function>(function);
}

using ConstStore = const QtPrivate::ResultStoreBase &(*)(const QFutureInterfaceBase *);

// One address per shared state, the same for every copy of the future.
void *syncKey(const QFutureInterfaceBase *future)
{
    static const auto store = qtCore<ConstStore>("_ZNK20QFutureInterfaceBase15resultStoreBaseEv");
    return const_cast<QtPrivate::ResultStoreBase *>(&store(future));
}

} // namespace

void QFutureInterfaceBase::reportStarted()
{
    static const auto real = qtCore<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase13reportStartedEv");
    __tsan_release(this);
    real(this);
}

bool QFutureInterfaceBase::isCanceled() const
{
    static const auto real = qtCore<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase10isCanceledEv");
    __tsan_acquire(const_cast<QFutureInterfaceBase *>(this));
    return real(this);
}

void QFutureInterfaceBase::reportFinished()
{
    static const auto real = qtCore<void (*)(QFutureInterfaceBase *)>("_ZN20QFutureInterfaceBase14reportFinishedEv");
    __tsan_release(syncKey(this));
    real(this);
}

const QtPrivate::ResultStoreBase &QFutureInterfaceBase::resultStoreBase() const
{
    static const auto real = qtCore<ConstStore>("_ZNK20QFutureInterfaceBase15resultStoreBaseEv");
    const QtPrivate::ResultStoreBase &store = real(this);
    __tsan_acquire(const_cast<QtPrivate::ResultStoreBase *>(&store));
    return store;
}

bool QFutureInterfaceBase::derefT() const noexcept
{
    static const auto real = qtCore<bool (*)(const QFutureInterfaceBase *)>("_ZNK20QFutureInterfaceBase6derefTEv");
    void *key = syncKey(this);
    __tsan_release(key);
    const bool others = real(this);
    if (!others)
        __tsan_acquire(key);
    return others;
}
