#pragma once

// A disk that fails or slows for the database file of a test, switched by
// the test while the library is open: an SQLite VFS registered over the
// default one (so every connection the driver opens goes through it), which
// passes everything to the real one except what the test asks to fail.
//
//   FaultVfs::install();                     // once, before the first open
//   FaultVfs::failReads(dir + "/settings.db");   // from now on, as a disk
//                                                // that answers EIO
//   FaultVfs::failReads(file, 40960);        // reads reaching past a byte
//   FaultVfs::failOneReadIn(file, 200);      // the 200th, the 400th, ...
//   FaultVfs::slowReads(file, std::chrono::milliseconds(20)); // each read
//   FaultVfs::clear();                       // the disk is well again
//
// The read faults apply to the main database file only (not its journal),
// at every read from the moment they are set, on connections already open
// too (those opened after install(): a file opened before it never passes
// through it). The faults of opening (refused, read-only, its journal refused) apply
// to the connections opened while they are set.
// Include it in a test that links the `sqlcipher` target (for sqlite3.h).

#include <sqlite3.h>

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace FaultVfs {

enum class Reads { Pass, Fail, Slow };
enum class Opening { Pass, Refused, ReadOnly, NoJournal };

namespace Detail {

struct State
{
    std::mutex mutex;
    // The file as the test named it and as SQLite names it (SQLite resolves
    // links in the path it opens).
    QByteArray named;
    QByteArray canonical;
    std::atomic<Reads> reads{Reads::Pass};
    std::atomic<Opening> opening{Opening::Pass};
    std::atomic<long long> delayMicroseconds{0};
    std::atomic<long long> failFrom{0};
    std::atomic<int> failCode{SQLITE_IOERR_READ};
    std::atomic<int> failedReads{0};
    // While reads fail: only every failEvery-th read of the file does (1:
    // every read), counted in seen.
    std::atomic<int> failEvery{1};
    std::atomic<long long> seen{0};
    std::atomic<int> slowedReads{0};
    sqlite3_vfs vfs{};
    sqlite3_vfs *real = nullptr;
    sqlite3_io_methods methods{};
};

inline State &state()
{
    static State instance;
    return instance;
}

inline bool isTarget(const char *name)
{
    if (!name)
        return false;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return (!s.named.isEmpty() && s.named == name) || (!s.canonical.isEmpty() && s.canonical == name);
}

inline void target(const QString &file)
{
    const QFileInfo info(file);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.named = QFile::encodeName(QDir::toNativeSeparators(info.absoluteFilePath()));
    // The folder exists when the file does not yet.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    s.canonical = folder.isEmpty() ? QByteArray()
                                   : QFile::encodeName(QDir::toNativeSeparators(folder + u'/' + info.fileName()));
}

struct File
{
    sqlite3_file base;
    sqlite3_file *real;
    const char *name; // SQLite keeps it valid until the file is closed
    bool mainDb;
};

inline sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file)->real;
}

inline Reads readFaultOf(sqlite3_file *file, sqlite3_int64 end = -1)
{
    const auto *f = reinterpret_cast<File *>(file);
    const Reads now = state().reads.load();
    if (now == Reads::Pass || !f->mainDb || !isTarget(f->name))
        return Reads::Pass;
    // A read that ends before the first failing byte passes (-1: a mapping,
    // of anywhere).
    if (now == Reads::Fail && end >= 0 && end <= state().failFrom.load())
        return Reads::Pass;
    // A mapping is refused while any read may fail; only reads count.
    if (now == Reads::Fail && end >= 0 && state().failEvery.load() > 1
        && ++state().seen % state().failEvery.load() != 0)
        return Reads::Pass;
    return now;
}

inline int xClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    file->pMethods = nullptr;
    return rc;
}

inline int xRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    switch (readFaultOf(file, offset + amount)) {
    case Reads::Fail:
        ++state().failedReads;
        return state().failCode.load();
    case Reads::Slow:
        ++state().slowedReads;
        std::this_thread::sleep_for(std::chrono::microseconds(state().delayMicroseconds.load()));
        break;
    case Reads::Pass:
        break;
    }
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}

// Every other call of a file goes to the real one as it is: the method of
// the real file's methods the call names, with the same arguments.
template<typename>
struct Forward;

template<typename Result, typename... Args>
struct Forward<Result (*)(sqlite3_file *, Args...)>
{
    template<Result (*sqlite3_io_methods::*Method)(sqlite3_file *, Args...)>
    static Result call(sqlite3_file *file, Args... args)
    {
        sqlite3_file *real = realOf(file);
        return (real->pMethods->*Method)(real, args...);
    }
};

inline int xFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **out)
{
    // A page read through a mapping would pass the fault by: while reads
    // are faulted, SQLite is told to read instead.
    if (readFaultOf(file) != Reads::Pass) {
        *out = nullptr;
        return SQLITE_OK;
    }
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFetch(real, offset, amount, out);
}

inline int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    State &s = state();
    auto *f = reinterpret_cast<File *>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file *>(f + 1);
    f->name = name;
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const Opening opening = s.opening.load();
    if (opening != Opening::Pass && name) {
        if (opening == Opening::NoJournal && (flags & SQLITE_OPEN_MAIN_JOURNAL)) {
            // A folder that cannot be written, though its file can: the
            // journal SQLite makes beside the file for a change.
            const QByteArray journal(name);
            if (journal.endsWith("-journal") && isTarget(journal.chopped(8).constData()))
                return SQLITE_CANTOPEN;
        }
        if (f->mainDb && isTarget(name)) {
            if (opening == Opening::Refused)
                return SQLITE_CANTOPEN;
            if (opening == Opening::ReadOnly)
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
    }
    const int rc = s.real->xOpen(s.real, name, f->real, flags, outFlags);
    if (f->real->pMethods) {
        // Only as far as the real file goes: SQLite asks for the shared
        // memory and mapping calls by the version.
        static std::once_flag once;
        std::call_once(once, [&] { s.methods.iVersion = std::min(f->real->pMethods->iVersion, 3); });
        f->base.pMethods = &s.methods;
    }
    return rc;
}

} // namespace Detail

inline void install();

namespace Detail {
// The VFS installed and turned on the file, for a fault to be set.
inline State &aim(const QString &file)
{
    install();
    target(file);
    return state();
}
} // namespace Detail

// Registers the VFS as the process's default, over the one that was the
// default; safe to call any number of times.
inline void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace Detail;
        State &s = state();
        s.real = sqlite3_vfs_find(nullptr);
        s.vfs = *s.real;
        s.vfs.zName = "paperloom-test-faults";
        s.vfs.szOsFile = int(sizeof(File)) + s.real->szOsFile;
        s.vfs.xOpen = &Detail::xOpen;
        sqlite3_io_methods &m = s.methods;
        m.iVersion = 3;
        m.xClose = &Detail::xClose;
        m.xRead = &Detail::xRead;
        m.xWrite = &Forward<decltype(m.xWrite)>::call<&sqlite3_io_methods::xWrite>;
        m.xTruncate = &Forward<decltype(m.xTruncate)>::call<&sqlite3_io_methods::xTruncate>;
        m.xSync = &Forward<decltype(m.xSync)>::call<&sqlite3_io_methods::xSync>;
        m.xFileSize = &Forward<decltype(m.xFileSize)>::call<&sqlite3_io_methods::xFileSize>;
        m.xLock = &Forward<decltype(m.xLock)>::call<&sqlite3_io_methods::xLock>;
        m.xUnlock = &Forward<decltype(m.xUnlock)>::call<&sqlite3_io_methods::xUnlock>;
        m.xCheckReservedLock = &Forward<decltype(m.xCheckReservedLock)>::call<&sqlite3_io_methods::xCheckReservedLock>;
        m.xFileControl = &Forward<decltype(m.xFileControl)>::call<&sqlite3_io_methods::xFileControl>;
        m.xSectorSize = &Forward<decltype(m.xSectorSize)>::call<&sqlite3_io_methods::xSectorSize>;
        m.xDeviceCharacteristics = &Forward<decltype(m.xDeviceCharacteristics)>::call<&sqlite3_io_methods::xDeviceCharacteristics>;
        m.xShmMap = &Forward<decltype(m.xShmMap)>::call<&sqlite3_io_methods::xShmMap>;
        m.xShmLock = &Forward<decltype(m.xShmLock)>::call<&sqlite3_io_methods::xShmLock>;
        m.xShmBarrier = &Forward<decltype(m.xShmBarrier)>::call<&sqlite3_io_methods::xShmBarrier>;
        m.xShmUnmap = &Forward<decltype(m.xShmUnmap)>::call<&sqlite3_io_methods::xShmUnmap>;
        m.xFetch = &Detail::xFetch;
        m.xUnfetch = &Forward<decltype(m.xUnfetch)>::call<&sqlite3_io_methods::xUnfetch>;
        sqlite3_vfs_register(&s.vfs, 1);
    });
}

// Every read of the file fails from now on with SQLITE_IOERR_READ; from
// `fromByte` on, reads of what lies before it pass, as a disk with a bad
// place beyond its first pages. `code` is what the read answers: SQLite's
// own VFS answers a read the system failed with EIO as
// SQLITE_IOERR_CORRUPTFS, which SQLite hands on as SQLITE_CORRUPT.
inline void failReads(const QString &file, qint64 fromByte = 0, int code = SQLITE_IOERR_READ)
{
    Detail::State &s = Detail::aim(file);
    s.failFrom = fromByte;
    s.failCode = code;
    s.reads = Reads::Fail;
}

// One read of the file in `n` fails from now on (the n-th, the 2n-th, ...),
// with SQLITE_IOERR_READ, as a disk that fails a read now and then.
inline void failOneReadIn(const QString &file, int n)
{
    Detail::State &s = Detail::aim(file);
    s.failFrom = 0;
    s.failCode = SQLITE_IOERR_READ;
    s.seen = 0;
    s.failEvery = std::max(1, n);
    s.reads = Reads::Fail;
}

// Every read of the file waits this long first, as a slow disk.
inline void slowReads(const QString &file, std::chrono::microseconds perRead)
{
    Detail::State &s = Detail::aim(file);
    s.delayMicroseconds = perRead.count();
    s.reads = Reads::Slow;
}

// Opening the file, while this holds: refused (SQLITE_CANTOPEN), for reading
// only (as a file that cannot be written), or with its journal refused (as a
// folder that cannot be written).
inline void faultOpening(const QString &file, Opening opening)
{
    Detail::aim(file).opening = opening;
}

// The disk is well again.
inline void clear()
{
    Detail::State &s = Detail::state();
    s.reads = Reads::Pass;
    s.opening = Opening::Pass;
    s.delayMicroseconds = 0;
    s.failFrom = 0;
    s.failCode = SQLITE_IOERR_READ;
    s.failEvery = 1;
}

// How many reads of the file were failed, and slowed, since the program began.
inline int failedReads()
{
    return Detail::state().failedReads.load();
}

inline int slowedReads()
{
    return Detail::state().slowedReads.load();
}

} // namespace FaultVfs
