// Processes as /proc tells of them, for the watch over a book's renderer:
// a process's parent, busy time, start and resident memory, the time its
// threads were kept waiting for a processor, its arguments, whether it is a
// web engine renderer of this program, what it is for the log, and its
// signalling through a process handle, so that a signal never reaches
// another process that took its id.
// Takes: /proc. Gives: readStat(), ThreadWaits, readSmallFile(),
// isOwnRenderer(), describeProcess(), openProcessHandle(), signalThroughHandle()
// (renderprocesswatch_p.h), to the sampler (renderprocesssampler.cpp) and
// the ledger (renderwatchledger.cpp).

#include "renderprocesswatch_p.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

#include <sys/syscall.h>
#include <unistd.h>

namespace RenderWatch {

ProcessStat readStat(qint64 pid)
{
    ProcessStat stat;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return stat;
    const QByteArray line = file.read(4096);
    // "pid (name) state ppid ...": the name may hold blanks and
    // parentheses, so the fields are read after the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return stat;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 22)
        return stat;
    stat.parent = fields.at(1).toLongLong();
    stat.busyTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    stat.startTicks = fields.at(19).toLongLong();
    stat.residentPages = fields.at(21).toLongLong();
    stat.valid = true;
    return stat;
}

qint64 ThreadWaits::totalNs(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    QHash<qint64, qint64> seen;
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // "run time, time waiting to run, times run", in ns.
        const QList<QByteArray> fields = readSmallFile(tasks + QLatin1Char('/') + task + QStringLiteral("/schedstat"))
                                             .trimmed()
                                             .split(' ');
        bool ok = false;
        const qint64 waited = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
        if (!ok)
            continue;
        const qint64 tid = task.toLongLong();
        // A thread not seen at the last look counts from this one: what it
        // waited before is never counted at once (a renderer's threads live
        // as long as it does; one read that failed between two looks must
        // not bring all a thread ever waited into the sample).
        const auto last = m_lastByThread.constFind(tid);
        if (last != m_lastByThread.cend())
            m_total += qMax<qint64>(0, waited - *last);
        seen.insert(tid, waited);
    }
    m_lastByThread = std::move(seen);
    return m_total;
}

void ThreadWaits::clear()
{
    m_lastByThread.clear();
    m_total = 0;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(4096);
}

namespace {

// The arguments a process was started with. The engine's helpers set their
// title over their arguments (one string, its words apart by blanks), so
// both NULs and blanks part them.
QList<QByteArray> processArguments(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> arguments;
    for (const QByteArray &part : cmdline.read(1 << 16).split('\0'))
        arguments << part.split(' ');
    return arguments;
}

} // namespace

// Whether `pid` is a web engine renderer started (through the engine's
// helpers) by this program: a process of the engine's helper program below
// this one, either told to be a renderer or forked as one from the engine's
// zygote (whose command line it keeps: the zygotes are this program's own
// children, what they fork lies a level further down).
bool isOwnRenderer(qint64 pid)
{
    if (readSmallFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() != "QtWebEngineProc")
        return false;
    const QList<QByteArray> arguments = processArguments(pid);
    const bool renderer = arguments.contains(QByteArrayLiteral("--type=renderer"));
    if (!renderer && !arguments.contains(QByteArrayLiteral("--type=zygote")))
        return false;
    const qint64 self = qint64(::getpid());
    qint64 at = pid;
    for (int depth = 1; depth <= 8; ++depth) {
        const ProcessStat stat = readStat(at);
        if (!stat.valid || stat.parent <= 1)
            return false;
        if (stat.parent == self)
            return renderer || depth >= 2;
        at = stat.parent;
    }
    return false;
}

// What a process is, for the log: its name, its kind, and the processes it
// descends from.
QString describeProcess(qint64 pid)
{
    QStringList parts;
    qint64 at = pid;
    for (int depth = 0; depth < 8 && at > 1; ++depth) {
        const QByteArray comm = readSmallFile(QStringLiteral("/proc/%1/comm").arg(at)).trimmed();
        QByteArray type;
        for (const QByteArray &argument : processArguments(at)) {
            if (argument.startsWith("--type="))
                type = argument.mid(7);
        }
        parts << QStringLiteral("%1 %2%3").arg(at).arg(QString::fromUtf8(comm),
                                                   type.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromUtf8(type)));
        at = readStat(at).parent;
    }
    parts << QStringLiteral("this program %1").arg(qint64(::getpid()));
    return parts.join(QStringLiteral(" < "));
}

int openProcessHandle(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

bool signalThroughHandle(int handle, int signal)
{
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
#else
    Q_UNUSED(handle);
    Q_UNUSED(signal);
    return false;
#endif
}

} // namespace RenderWatch
