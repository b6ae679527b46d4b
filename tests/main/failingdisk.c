// A disk that fails or slows the reads of one file, for the tests of the
// running program: preloaded into it (LD_PRELOAD) by the test alone, the
// program itself has no switch for it. It stands in front of the C
// library's read calls, and while the control file the test writes says so,
// the reads of that one file fail as a failing disk fails them (EIO) or wait
// first, as on a slow disk. Everything else passes untouched.
//
// FAILING_DISK_FILE: the file whose reads are faulted (its path; the file is
// found by its device and inode, whatever name it is opened by).
// FAILING_DISK_CONTROL: the control file. Its first word is "fail" (every
// read fails) or "slow" followed by milliseconds per read; absent, empty or
// anything else: reads pass; "every" followed by N fails one read in N of
// that file (the N-th, the 2N-th, ... counted from when it was set), as a
// disk that fails now and then. A last number is the byte from which reads are
// faulted: a read that ends before it passes, as on a disk whose bad place
// lies past the file's first pages ("fail 0", "slow 30 65536"). "failone"
// followed by a number n fails one read in n as "every" does, and says so on
// the standard error ("failingdisk: a read failed"). "slowsay" slows the
// reads as "slow" does and says each on the standard error ("failingdisk: a
// slow read"), for a test that counts the reads a stretch of the program's
// work made, by its own words around them. The file is read again at most
// every 50 ms.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { Pass, Fail, Slow, Every };

typedef ssize_t (*ReadFunction)(int, void *, size_t);
typedef ssize_t (*PreadFunction)(int, void *, size_t, off_t);

static ReadFunction realRead;
static PreadFunction realPread;
static PreadFunction realPread64;

static const char *target;
static const char *control;
static atomic_int mode;
static atomic_long delayMicroseconds;
static atomic_llong faultFrom;
static atomic_llong checkedAt = -1000000;
static atomic_ullong targetDevice;
static atomic_ullong targetInode;
static atomic_long everyN;
static atomic_llong readsCounted;
static atomic_int sayEach;

// Resolved at the first call too: a library's constructor may read before
// this one has run.
static void setUp(void)
{
    if (realRead)
        return;
    realPread = (PreadFunction)dlsym(RTLD_NEXT, "pread");
    realPread64 = (PreadFunction)dlsym(RTLD_NEXT, "pread64");
    target = getenv("FAILING_DISK_FILE");
    control = getenv("FAILING_DISK_CONTROL");
    realRead = (ReadFunction)dlsym(RTLD_NEXT, "read");
}

__attribute__((constructor)) static void setUpAtLoad(void)
{
    setUp();
}

static long long nowMilliseconds(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// The control file read again when it was last read 50 ms ago or more.
static void refresh(void)
{
    if (!target || !control || !realRead)
        return;
    const long long now = nowMilliseconds();
    long long last = atomic_load(&checkedAt);
    if (now - last < 50 || !atomic_compare_exchange_strong(&checkedAt, &last, now))
        return;
    char words[64] = {0};
    const int fd = open(control, O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const ssize_t got = realRead(fd, words, sizeof(words) - 1);
        close(fd);
        if (got < 0)
            words[0] = 0;
    }
    int next = Pass;
    long delay = 0;
    long long from = 0;
    long n = 0;
    int said = 0;
    char *rest = words + 4;
    if (strncmp(words, "every", 5) == 0) {
        n = strtol(words + 5, &rest, 10);
        from = strtoll(rest, NULL, 10);
        next = n > 0 ? Every : Pass;
    } else if (strncmp(words, "failone", 7) == 0) {
        n = strtol(words + 7, &rest, 10);
        if (n < 1)
            n = 1;
        next = Every;
        said = 1;
    } else if (strncmp(words, "fail", 4) == 0) {
        next = Fail;
        from = strtoll(rest, NULL, 10);
    } else if (strncmp(words, "slowsay", 7) == 0) {
        next = Slow;
        rest = words + 7;
        delay = strtol(rest, &rest, 10) * 1000;
        from = strtoll(rest, NULL, 10);
        said = 1;
    } else if (strncmp(words, "slow", 4) == 0) {
        next = Slow;
        delay = strtol(rest, &rest, 10) * 1000;
        from = strtoll(rest, NULL, 10);
    }
    struct stat file;
    if (next != Pass && stat(target, &file) == 0) {
        atomic_store(&targetDevice, (unsigned long long)file.st_dev);
        atomic_store(&targetInode, (unsigned long long)file.st_ino);
    } else {
        next = Pass;
    }
    atomic_store(&delayMicroseconds, delay);
    atomic_store(&faultFrom, from);
    // Counted afresh when the disk begins to fail now and then.
    if (next == Every && (atomic_load(&mode) != Every || atomic_load(&everyN) != n))
        atomic_store(&readsCounted, 0);
    atomic_store(&everyN, n);
    atomic_store(&sayEach, said);
    atomic_store(&mode, next);
}

// What to do with a read of `count` bytes of fd at `offset` (-1: where the
// file stands): Pass, Fail or Slow. A read that passes finds errno as its
// caller left it.
static int faultOf(int fd, size_t count, off_t offset)
{
    setUp();
    const int saved = errno;
    refresh();
    const int now = atomic_load(&mode);
    struct stat file;
    if (now == Pass || fstat(fd, &file) != 0 || (unsigned long long)file.st_dev != atomic_load(&targetDevice)
        || (unsigned long long)file.st_ino != atomic_load(&targetInode)) {
        errno = saved;
        return Pass;
    }
    if (offset < 0)
        offset = lseek(fd, 0, SEEK_CUR);
    if (offset >= 0 && (long long)offset + (long long)count <= atomic_load(&faultFrom)) {
        errno = saved;
        return Pass;
    }
    if (now == Every) {
        const long n = atomic_load(&everyN);
        if (n <= 0 || (atomic_fetch_add(&readsCounted, 1) + 1) % n != 0) {
            errno = saved;
            return Pass;
        }
        if (atomic_load(&sayEach)) {
            static const char words[] = "failingdisk: a read failed\n";
            if (write(2, words, sizeof(words) - 1) < 0) {
            }
        }
        return Fail;
    }
    if (now == Slow) {
        const long delay = atomic_load(&delayMicroseconds);
        struct timespec wait = {delay / 1000000, (delay % 1000000) * 1000};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        if (atomic_load(&sayEach)) {
            static const char words[] = "failingdisk: a slow read\n";
            if (write(2, words, sizeof(words) - 1) < 0) {
            }
        }
        errno = saved;
        return Slow;
    }
    return Fail;
}

ssize_t read(int fd, void *buffer, size_t count)
{
    if (faultOf(fd, count, -1) == Fail) {
        errno = EIO;
        return -1;
    }
    return realRead(fd, buffer, count);
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset)
{
    if (faultOf(fd, count, offset) == Fail) {
        errno = EIO;
        return -1;
    }
    return realPread(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void *buffer, size_t count, off_t offset)
{
    if (faultOf(fd, count, offset) == Fail) {
        errno = EIO;
        return -1;
    }
    return realPread64(fd, buffer, count, offset);
}
