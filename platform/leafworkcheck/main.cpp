// paperloom-pdfcheck <file> <processor-ms> <address-space-bytes>
// paperloom-pdfcheck --serve <processor-ms> <address-space-bytes>
//
// Runs the PDF structure check (Leafwork's readDocumentStructure) and writes
// its answer to standard output, for the program (pdfstructureprocess.cpp).
// The first form checks one file. The second checks file after file as the
// program asks on standard input ("<request> <length>\n" and the file's
// name), so that a check costs no process start; it ends when its input
// does.
//
// Before anything of a file is read, this process holds itself to its
// limits, so that the system ends it past them whatever the file makes qpdf
// and zlib do: its address space (a failed allocation ends it), and each
// check's processor time (a profiling timer whose signal ends it at the
// bound, and the system's processor limit a second later, should that
// signal ever be caught). Nothing it writes counts as an answer unless it
// is whole. A check that ended it is not run again by the program.

#include "pdfstructure.h"
#include "pdfstructureanswer.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <malloc.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Exit codes of a check that could not finish; the program refuses the
// file for any of them.
constexpr int kUsage = Leafwork::kStructureCheckUsage;
constexpr int kOutOfMemory = Leafwork::kStructureCheckOutOfMemory;
constexpr int kFailed = Leafwork::kStructureCheckFailed;

// A serving process whose check grew it past this ends after answering, so
// that what one large file left behind (its heap, fragmented) never counts
// against the next one's address space.
constexpr qint64 kServeGrowthKb = 128 * 1024;

[[noreturn]] void outOfMemory()
{
    _exit(kOutOfMemory);
}

qint64 processorMsUsed()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

bool holdAddressSpace(long long addressSpace)
{
    const rlimit memory{rlim_t(addressSpace), rlim_t(addressSpace)};
    return setrlimit(RLIMIT_AS, &memory) == 0;
}

// Arms the bound of one check: `processorMs` more of this process's time.
bool holdProcessorTime(long processorMs)
{
    // Whole seconds past what the process has used, rounded up, and one
    // more: the timer below ends the check at its bound; this holds should
    // its signal ever be caught.
    const rlim_t seconds = rlim_t((processorMsUsed() + processorMs + 999) / 1000 + 1);
    rlimit processor{};
    getrlimit(RLIMIT_CPU, &processor);
    processor.rlim_cur = processor.rlim_max == RLIM_INFINITY ? seconds : std::min(seconds, processor.rlim_max);
    if (setrlimit(RLIMIT_CPU, &processor) != 0)
        return false;
    itimerval timer{};
    timer.it_value.tv_sec = processorMs / 1000;
    timer.it_value.tv_usec = (processorMs % 1000) * 1000;
    return setitimer(ITIMER_PROF, &timer, nullptr) == 0;
}

void releaseProcessorTime()
{
    itimerval none{};
    setitimer(ITIMER_PROF, &none, nullptr);
}

bool writeAll(const QByteArray &bytes)
{
    const char *at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(STDOUT_FILENO, at, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// Each answer goes out framed by its length, so that answers can follow
// each other on one stream.
bool writeAnswer(const Leafwork::StructureAnswer &answer)
{
    const QByteArray bytes = Leafwork::encodeStructureAnswer(answer);
    return writeAll(QByteArray::number(bytes.size()) + '\n' + bytes);
}

// This process's own peak resident memory, as the system keeps it.
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts the count of the peak anew, so that it is the next check's own.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

bool check(const QString &fileName, long processorMs, quint64 request, bool serving)
{
    if (!holdProcessorTime(processorMs))
        return false;
    const qint64 startedMs = processorMsUsed();
    Leafwork::StructureAnswer answer;
    answer.request = request;
    try {
        answer.structure = Leafwork::readDocumentStructure(fileName);
    } catch (const std::bad_alloc &) {
        outOfMemory();
    } catch (...) {
        _exit(kFailed);
    }
    releaseProcessorTime();
    answer.processTotalMs = processorMsUsed();
    answer.processorMs = answer.processTotalMs - startedMs;
    answer.peakKb = peakKb();
    answer.closing = !serving || answer.peakKb > kServeGrowthKb;
    if (!writeAnswer(answer) || (serving && answer.closing))
        return false;
    // What the check took of the heap goes back to the system while the
    // process waits for the next one.
    if (serving)
        malloc_trim(0);
    return true;
}

bool readExactly(char *into, size_t size)
{
    while (size > 0) {
        const ssize_t got = read(STDIN_FILENO, into, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        size -= size_t(got);
    }
    return true;
}

// Requests until the input ends: "<request> <length>\n" and the name.
int serve(long processorMs)
{
    for (;;) {
        char line[64];
        size_t used = 0;
        for (;;) {
            if (used == sizeof line || !readExactly(line + used, 1))
                return used == 0 ? 0 : kUsage;
            if (line[used] == '\n')
                break;
            ++used;
        }
        line[used] = '\0';
        char *end = nullptr;
        const unsigned long long request = std::strtoull(line, &end, 10);
        const long length = std::strtol(end, &end, 10);
        if (*end || request == 0 || length <= 0 || length > PATH_MAX * 4)
            return kUsage;
        QByteArray name(length, Qt::Uninitialized);
        if (!readExactly(name.data(), size_t(length)))
            return kUsage;
        resetPeak();
        if (!check(QFile::decodeName(name), processorMs, request, true))
            return 0;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return kUsage;
    const bool serving = qstrcmp(argv[1], "--serve") == 0;
    char *end = nullptr;
    const long processorMs = std::strtol(argv[2], &end, 10);
    if (*end || processorMs <= 0)
        return kUsage;
    const long long addressSpace = std::strtoll(argv[3], &end, 10);
    if (*end || addressSpace <= 0)
        return kUsage;
    if (!holdAddressSpace(addressSpace))
        return kFailed;
    // Running out of memory is no verdict on the file: it ends the check,
    // wherever qpdf would have caught it.
    std::set_new_handler(outOfMemory);
    if (serving)
        return serve(processorMs);
    return check(QFile::decodeName(argv[1]), processorMs, 0, false) ? 0 : kFailed;
}
