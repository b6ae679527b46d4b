#pragma once

// A disk that fills while the library writes: the process's default SQLite
// VFS, which passes everything to the real one but lets the database file of
// one folder grow no larger than a bound, refusing the write that would as
// a full disk refuses it (SQLITE_FULL). The journal is written before that
// file grows, as the statements run; the file grows as the rows are kept,
// so it is the commit that fails.

#include <QtCore/QByteArray>

#include <sqlite3.h>

#include <atomic>

namespace FullDisk {

// The size in bytes the database file `file` may reach; negative: no bound.
// `file` is set before that file opens.
inline std::atomic<qint64> size{-1};
inline QByteArray file;
// True: the folder of `file` cannot be written, though the file itself can:
// the journal SQLite makes beside it for a change cannot be created.
inline std::atomic<bool> noJournal{false};
// True: the disk is full for the journal of `file`, the first thing a change
// writes: every change fails as on a disk with no room left.
inline std::atomic<bool> journalFull{false};

namespace Detail {
inline sqlite3_vfs vfs;
inline sqlite3_vfs *real = nullptr;
inline sqlite3_io_methods methods;
inline const sqlite3_io_methods *realMethods = nullptr;

inline sqlite3_io_methods journalMethods;
inline const sqlite3_io_methods *realJournalMethods = nullptr;

inline int writeJournal(sqlite3_file *handle, const void *data, int amount, sqlite3_int64 offset)
{
    if (journalFull.load())
        return SQLITE_FULL;
    return realJournalMethods->xWrite(handle, data, amount, offset);
}

inline int write(sqlite3_file *handle, const void *data, int amount, sqlite3_int64 offset)
{
    const qint64 bound = size.load();
    if (bound >= 0 && offset + amount > bound)
        return SQLITE_FULL;
    return realMethods->xWrite(handle, data, amount, offset);
}

inline int open(sqlite3_vfs *, const char *name, sqlite3_file *handle, int flags, int *outFlags)
{
    if (noJournal.load() && name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && file + "-journal" == name) {
        handle->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    const int rc = real->xOpen(real, name, handle, flags, outFlags);
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && file + "-journal" == name
        && handle->pMethods) {
        if (!realJournalMethods) {
            realJournalMethods = handle->pMethods;
            journalMethods = *realJournalMethods;
            journalMethods.xWrite = &writeJournal;
        }
        if (handle->pMethods == realJournalMethods)
            handle->pMethods = &journalMethods;
        return rc;
    }
    if (rc != SQLITE_OK || !name || !(flags & SQLITE_OPEN_MAIN_DB) || file != name || !handle->pMethods)
        return rc;
    if (!realMethods) {
        realMethods = handle->pMethods;
        methods = *realMethods;
        methods.xWrite = &write;
    }
    if (handle->pMethods == realMethods)
        handle->pMethods = &methods;
    return rc;
}
} // namespace Detail

// Made the default VFS once, before any database opens.
inline void install()
{
    if (Detail::real)
        return;
    Detail::real = sqlite3_vfs_find(nullptr);
    Detail::vfs = *Detail::real;
    Detail::vfs.zName = "full-disk";
    Detail::vfs.xOpen = &Detail::open;
    sqlite3_vfs_register(&Detail::vfs, 1);
}

} // namespace FullDisk
