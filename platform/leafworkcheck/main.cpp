// paperloom-pdfcheck <file> <processor-ms> <address-space-bytes>
//
// Runs the PDF structure check (Leafwork's readDocumentStructure) on one
// file and writes its answer to standard output, for the program, which
// starts one of these per check (pdfstructureprocess.cpp). Before anything
// of the file is read, this process holds itself to the limits it is
// given, so that the system ends it past them whatever the file makes qpdf
// and zlib do: its address space (a failed allocation ends it), its
// processor time (a profiling timer whose signal ends it at the bound, and
// the system's processor limit a second later, should that signal ever be
// caught). Nothing it writes counts as an answer unless it is whole.

#include "pdfstructure.h"
#include "pdfstructureanswer.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Exit codes of a check that could not finish; the program refuses the
// file for any of them.
constexpr int kUsage = 2;
constexpr int kOutOfMemory = 3;
constexpr int kFailed = 4;

[[noreturn]] void outOfMemory()
{
    _exit(kOutOfMemory);
}

bool holdTo(long processorMs, long long addressSpace)
{
    const rlimit memory{rlim_t(addressSpace), rlim_t(addressSpace)};
    if (setrlimit(RLIMIT_AS, &memory) != 0)
        return false;
    // Whole seconds, rounded up, and one more: the timer below ends the
    // check at its bound; this holds should its signal ever be caught.
    const rlim_t seconds = rlim_t((processorMs + 999) / 1000);
    const rlimit processor{seconds, seconds + 1};
    if (setrlimit(RLIMIT_CPU, &processor) != 0)
        return false;
    itimerval timer{};
    timer.it_value.tv_sec = processorMs / 1000;
    timer.it_value.tv_usec = (processorMs % 1000) * 1000;
    return setitimer(ITIMER_PROF, &timer, nullptr) == 0;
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return kUsage;
    char *end = nullptr;
    const long processorMs = std::strtol(argv[2], &end, 10);
    if (*end || processorMs <= 0)
        return kUsage;
    const long long addressSpace = std::strtoll(argv[3], &end, 10);
    if (*end || addressSpace <= 0)
        return kUsage;
    if (!holdTo(processorMs, addressSpace))
        return kFailed;
    // Running out of memory is no verdict on the file: it ends the check,
    // wherever qpdf would have caught it.
    std::set_new_handler(outOfMemory);

    Leafwork::DocumentStructure structure;
    try {
        structure = Leafwork::readDocumentStructure(QFile::decodeName(argv[1]));
    } catch (const std::bad_alloc &) {
        outOfMemory();
    } catch (...) {
        return kFailed;
    }
    return writeAll(Leafwork::encodeStructureAnswer(structure, peakKb())) ? 0 : kFailed;
}
