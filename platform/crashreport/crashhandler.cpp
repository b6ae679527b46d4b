/*
 * Turns a fatal signal into a text dump and, on a later start, that dump into a JSON event.
 * install() fixes the dump's path, saves the earlier signal actions and sets onFatalSignal, which
 * works on static buffers and system calls and then hands the signal back. Naming functions needs
 * memory and library code, so it waits for readDumps() in an ordinary process: eventFromDump()
 * makes module offsets of the raw addresses with the dumped memory map and looks them up in its
 * own copy of the modules. Writer and parser share the line format and must change together.
 */
#include "crashhandler_p.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>

#include <boost/stacktrace/frame.hpp>
#include <boost/stacktrace/safe_dump_to.hpp>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <link.h>
#include <ucontext.h>
#include <unistd.h>

namespace CrashHandler {

namespace {

constexpr int handledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int MaxFrames = 128;

// Everything the handler touches is laid out before a crash: no allocation,
// no locks, no library state in the handler.
char dumpPath[PATH_MAX];
// Both arrays are indexed by signal number. install() fills an entry of previous in the same call
// that sets the new action; the handler and remove() put it back from there.
struct sigaction previous[NSIG];
bool installed[NSIG];
std::atomic<bool> handling{false};
void *frames[MaxFrames];
alignas(16) char alternateStack[64 * 1024];

// A short write goes on from where it stopped. An error or a zero result ends the writing, and the
// parser later takes whatever lines got through.
void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void writeText(int fd, const char *text) { writeAll(fd, text, strlen(text)); }

// The printf family is not async-signal-safe, so the digits are made by hand, last one first, and
// turned round in the second loop: 26 in base 16 gives 'a', then '1', and goes out as 0x1a. A
// 64-bit value needs at most 20 digits in base 10, and out has two places more than digits for the
// prefix. Zero still yields one digit, as the loop tests at its end.
void writeNumber(int fd, unsigned long long value, unsigned base)
{
    char digits[32];
    int n = 0;
    do {
        const unsigned d = unsigned(value % base);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value && n < 32);
    char out[34];
    int o = 0;
    if (base == 16) {
        out[o++] = '0';
        out[o++] = 'x';
    }
    while (n > 0)
        out[o++] = digits[--n];
    writeAll(fd, out, size_t(o));
}

// Where the fault happened: the one frame whose address is no return address.
uintptr_t faultAddress(void *context)
{
    const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
    return uc ? uintptr_t(uc->uc_mcontext.gregs[REG_RIP]) : 0;
#elif defined(__aarch64__)
    return uc ? uintptr_t(uc->uc_mcontext.pc) : 0;
#else
    // With no known register layout the address is 0. eventFromDump() then finds no frame equal to
    // it and treats them all as return addresses.
    Q_UNUSED(uc);
    return 0;
#endif
}

void onFatalSignal(int sig, siginfo_t *, void *context)
{
    // A second fault while the first is written (another thread, or the
    // writing itself) goes straight on to the earlier handler.
    if (!handling.exchange(true)) {
        const int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // The frames go into the static array. The loop below ends at the count returned or at
            // a null frame, which marks the end of the stack.
            const size_t count = boost::stacktrace::safe_dump_to(0, frames, sizeof frames);
            writeText(fd, "paperloom-crash 1\nsignal ");
            writeNumber(fd, unsigned(sig), 10);
            writeText(fd, "\npc ");
            writeNumber(fd, faultAddress(context), 16);
            writeText(fd, "\ntime ");
            writeNumber(fd, (unsigned long long)(::time(nullptr)), 10);
            writeText(fd, "\nframes\n");
            for (size_t i = 0; i < count && i < size_t(MaxFrames) && frames[i]; ++i) {
                writeNumber(fd, reinterpret_cast<uintptr_t>(frames[i]), 16);
                writeText(fd, "\n");
            }
            // The raw addresses mean little in another process, where modules load elsewhere; the
            // map lets the parser turn them into a file and an offset. As it comes last, the
            // signal and the frames are already written should copying it fail.
            writeText(fd, "maps\n");
            const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
            if (maps >= 0) {
                char buffer[4096];
                ssize_t n;
                while ((n = ::read(maps, buffer, sizeof buffer)) > 0)
                    writeAll(fd, buffer, size_t(n));
                ::close(maps);
            }
            ::fsync(fd);
            ::close(fd);
        }
    }
    // End as the process would have: the earlier disposition, signal raised
    // again (a fault repeats itself when the handler returns anyway).
    sigaction(sig, &previous[sig], nullptr);
    installed[sig] = false;
    // The signal is blocked while its own handler runs, since install() does not set SA_NODEFER.
    // So raise() only leaves it pending, and it reaches the restored action once this function
    // returns.
    raise(sig);
}

QString signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGABRT: return QStringLiteral("SIGABRT");
    default: return QStringLiteral("signal %1").arg(sig);
    }
}

struct Mapping
{
    quintptr start = 0;
    quintptr end = 0;
    QString path;
};

// Where each module is loaded in this process, by path.
QHash<QString, quintptr> loadedModules()
{
    QHash<QString, quintptr> modules;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    std::pair<QHash<QString, quintptr> *, const QString *> context{&modules, &self};
    // The callback must be a plain function, so the lambda captures nothing and gets the map and
    // the program's own path through data. The main program is listed with an empty name, for
    // which self stands in.
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *out = static_cast<std::pair<QHash<QString, quintptr> *, const QString *> *>(data);
            const QString name = info->dlpi_name && *info->dlpi_name ? QFileInfo(QString::fromLocal8Bit(info->dlpi_name)).canonicalFilePath()
                                                                      : *out->second;
            // A name that is no file on disk has an empty canonical path and is passed over. For a
            // path seen twice the first base stays.
            if (!name.isEmpty() && !out->first->contains(name))
                out->first->insert(name, quintptr(info->dlpi_addr));
            return 0;
        },
        &context);
    return modules;
}

// Copes with a dump that was cut short: a missing header line leaves its zero, and without a map
// the stack lines hold bare addresses.
QJsonObject eventFromDump(const QString &path, const QByteArray &text)
{
    int sig = 0;
    qint64 time = 0;
    quintptr pc = 0;
    QList<quintptr> addresses;
    QList<Mapping> mappings;
    enum { Header, Frames, Maps } part = Header;
    // Lines are read by the section they stand in, and only the marker lines change it. The first
    // line, the format's name, fits no branch and is passed over.
    for (const QByteArray &line : text.split('\n')) {
        if (line == "frames") {
            part = Frames;
        } else if (line == "maps") {
            part = Maps;
        } else if (part == Header && line.startsWith("signal ")) {
            sig = line.mid(7).toInt();
        } else if (part == Header && line.startsWith("pc ")) {
            pc = quintptr(line.mid(3).toULongLong(nullptr, 16));
        } else if (part == Header && line.startsWith("time ")) {
            time = line.mid(5).toLongLong();
        } else if (part == Frames && !line.isEmpty()) {
            bool ok = false;
            // Base 16 accepts the 0x that writeNumber() puts in front.
            const quintptr address = quintptr(line.toULongLong(&ok, 16));
            if (ok)
                addresses.append(address);
        } else if (part == Maps && !line.isEmpty()) {
            // start-end perms offset dev inode path
            const QList<QByteArray> fields = line.simplified().split(' ');
            const QList<QByteArray> range = fields.value(0).split('-');
            // Only mappings of files are kept: anonymous memory has no sixth field, and names such
            // as [heap] do not begin with a slash.
            if (fields.size() >= 6 && range.size() == 2 && fields.at(5).startsWith('/')) {
                Mapping m;
                m.start = quintptr(range.at(0).toULongLong(nullptr, 16));
                m.end = quintptr(range.at(1).toULongLong(nullptr, 16));
                // Taken from the raw line, because a path with spaces is spread over several
                // fields: for "/opt/my app/lib.so", fields.at(5) holds just "/opt/my".
                m.path = QString::fromLocal8Bit(line.mid(line.indexOf(fields.at(5))));
                mappings.append(m);
            }
        }
    }

    // Each address as its module and offset there, and, when this process
    // has the same module loaded, the function's name found at the same
    // offset here.
    QHash<QString, quintptr> crashedBase;
    // A module usually has several mappings, and offsets count from the lowest one. With mappings
    // at 0x7000 and 0x9000, the address 0x9345 has the offset 0x2345, not 0x345.
    for (const Mapping &m : std::as_const(mappings)) {
        auto it = crashedBase.find(m.path);
        if (it == crashedBase.end() || m.start < *it)
            crashedBase.insert(m.path, m.start);
    }
    const QHash<QString, quintptr> loaded = loadedModules();
    QJsonArray stack;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const quintptr address = addresses.at(i);
        QString line = QStringLiteral("#%1 0x%2").arg(i).arg(address, 0, 16);
        for (const Mapping &m : std::as_const(mappings)) {
            if (address < m.start || address >= m.end)
                continue;
            const quintptr offset = address - crashedBase.value(m.path);
            const QString module = QFileInfo(m.path).canonicalFilePath();
            QString function;
            if (loaded.contains(module)) {
                // A return address may lie past its function's end (after a
                // call that does not return): look one byte before it. The
                // address of the fault itself is exact.
                const quintptr back = address != pc && offset > 0 ? 1 : 0;
                // Carries the offset over to this process: with the module at 0x50000 here, a
                // return address at offset 0x2345 is looked up at 0x52344. The printed offset
                // stays 0x2345.
                const quintptr here = loaded.value(module) + offset - back;
                const boost::stacktrace::frame frame(reinterpret_cast<void *>(here));
                function = QString::fromStdString(frame.name());
            }
            if (!function.isEmpty())
                line += QStringLiteral(" in ") + function;
            line += QStringLiteral(" (%1+0x%2)").arg(m.path).arg(offset, 0, 16);
            break;
        }
        // An address outside the kept mappings still gets its line, with number and address only,
        // so the numbering has no gaps.
        stack.append(line);
    }

    QJsonObject event;
    event.insert(QStringLiteral("event_id"), QFileInfo(path).completeBaseName());
    event.insert(QStringLiteral("level"), QStringLiteral("fatal"));
    event.insert(QStringLiteral("logger"), QStringLiteral("crash"));
    // Without a usable time line, the date of the dump file serves instead.
    const QDateTime when = time > 0 ? QDateTime::fromSecsSinceEpoch(time, Qt::UTC)
                                    : QFileInfo(path).lastModified().toUTC();
    event.insert(QStringLiteral("timestamp"), when.toString(Qt::ISODateWithMs));
    QJsonObject message;
    message.insert(QStringLiteral("formatted"),
                   QStringLiteral("The program ended on fatal signal %1 (%2)").arg(sig).arg(signalName(sig)));
    event.insert(QStringLiteral("message"), message);
    event.insert(QStringLiteral("signal"), sig);
    event.insert(QStringLiteral("signal_name"), signalName(sig));
    event.insert(QStringLiteral("stack"), stack);
    return event;
}

} // namespace

void install(const QString &eventsDir, const QString &eventId)
{
    const QByteArray path = QFile::encodeName(QDir(eventsDir).filePath(eventId + QLatin1String(dumpSuffix)));
    // The path must fit together with its closing zero, so at a PATH_MAX of 4096 the longest is
    // 4095 bytes. A longer one leaves everything as it was.
    if (path.size() >= qsizetype(sizeof dumpPath))
        return;
    // Must come before the new actions are set. Otherwise a second install() would save
    // onFatalSignal as its own predecessor, and a fatal signal would keep coming back to it.
    remove();
    memcpy(dumpPath, path.constData(), size_t(path.size()) + 1);
    handling = false;

    // A stack overflow leaves no stack to run the handler on.
    stack_t alternate{};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = sizeof alternateStack;
    sigaltstack(&alternate, nullptr);

    struct sigaction action{};
    action.sa_sigaction = onFatalSignal;
    // SA_SIGINFO passes the context that faultAddress() reads, and SA_ONSTACK makes the handler
    // run on the stack set above.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : handledSignals)
        installed[sig] = sigaction(sig, &action, &previous[sig]) == 0;
}

// Undoes only what install() marked and clears the mark, so a second call, or one before
// install(), changes nothing.
void remove()
{
    for (int sig : handledSignals) {
        if (installed[sig]) {
            sigaction(sig, &previous[sig], nullptr);
            installed[sig] = false;
        }
    }
}

// Only reads. Files that do not open, are too large or lack the format's first line are passed
// over and stay in the folder.
QList<Dump> readDumps(const QString &eventsDir)
{
    QList<Dump> dumps;
    const QDir dir(eventsDir);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + QLatin1String(dumpSuffix)}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // A dump is a few hundred kilobytes at most; anything else is not ours.
        if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(16) << 20))
            continue;
        const QByteArray text = file.readAll();
        if (!text.startsWith("paperloom-crash 1\n"))
            continue;
        dumps.append({path, eventFromDump(path, text)});
    }
    return dumps;
}

} // namespace CrashHandler
