#pragma once

// Processes as /proc tells them now, for tests that watch a program and the
// helpers it starts (the web engine's above all).

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstring>
#include <unistd.h>

namespace ProcessTree {

// A process: its id and name (the first 15 characters of its program's file
// name, "QtWebEngineProc" for the web engine's helpers).
struct ProcessEntry
{
    qint64 pid = 0;
    QString name;
};

// The process and those started from it in turn, the process first; empty
// when it is gone.
inline QList<ProcessEntry> processTree(qint64 pid)
{
    // Every process's parent, from /proc/<id>/stat: "id (name) state parent
    // ..."; the name may hold blanks and parentheses, so it is read up to
    // the last closing one.
    QHash<qint64, QList<qint64>> children;
    QHash<qint64, QString> names;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 id = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(id));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 2)
            continue;
        names.insert(id, QString::fromUtf8(line.mid(open + 1, close - open - 1)));
        children[fields.at(1).toLongLong()].append(id);
    }
    QList<ProcessEntry> tree;
    if (!names.contains(pid))
        return tree;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 id = pending.takeFirst();
        tree.append({id, names.value(id)});
        pending += children.value(id);
    }
    return tree;
}

// The resident memory of the process alone, in bytes; 0 when it is gone.
inline qint64 ownResidentMemory(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:     12345 kB"
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

// The processor time the process has taken so far, its own and the
// kernel's on its behalf, in milliseconds; 0 when it is gone.
inline qint64 ownProcessorMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "id (name) state parent ...": user and system time are the 12th and
    // 13th fields after the name, in clock ticks.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    static const qint64 tick = qMax<qint64>(1, ::sysconf(_SC_CLK_TCK));
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / tick;
}

// The resident memory of the process and of every process below it, in
// bytes: what the program holds in memory, summed over its processes. 0 when
// the process is gone.
inline qint64 residentMemory(qint64 pid)
{
    qint64 bytes = 0;
    for (const ProcessEntry &entry : processTree(pid))
        bytes += ownResidentMemory(entry.pid);
    return bytes;
}

// The memory the process and every process below it hold, each page
// counted once however many of them map it, in bytes; 0 when the process is
// gone. What they made (anonymous memory, and the shared memory the program
// and its helpers hand frames through) is counted by proportional share,
// shared among them alone; the pages of the files they map (their
// libraries above all) are counted by the frame of memory each resident
// page is in. The files' proportional share would charge the processes
// less while other programs map the same libraries and more once those end
// (the web engine's library is mapped by every test that shows a page),
// and moved the figure by 100 MB with what else ran on the machine. Where
// frames cannot be read (they read as 0 without the privilege), the files'
// proportional share stands in. `proportional`, when given, is told the
// sum of the processes' proportional sets, files and all, from the same
// reading; `files`, when given, the part of the figure that is the files'
// pages.
inline qint64 treeMemory(qint64 pid, qint64 *proportional = nullptr, qint64 *files = nullptr)
{
    if (proportional)
        *proportional = 0;
    if (files)
        *files = 0;
    const QList<ProcessEntry> tree = processTree(pid);
    if (tree.isEmpty())
        return 0;
    const auto field = [](const QByteArray &line, const char *name) -> qint64 {
        // "Pss_Anon:          12345 kB"
        return line.startsWith(name) ? line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024
                                     : 0;
    };
    qint64 made = 0;
    qint64 filesShared = 0;
    QSet<quint64> frames;
    bool framesKnown = false;
    for (const ProcessEntry &entry : tree) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(entry.pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            made += field(line, "Pss_Anon:") + field(line, "Pss_Shmem:");
            filesShared += field(line, "Pss_File:");
        }
        QFile maps(QStringLiteral("/proc/%1/maps").arg(entry.pid));
        QFile pagemap(QStringLiteral("/proc/%1/pagemap").arg(entry.pid));
        if (!maps.open(QIODevice::ReadOnly) || !pagemap.open(QIODevice::ReadOnly))
            continue;
        const qint64 page = ::sysconf(_SC_PAGESIZE);
        for (const QByteArray &line : maps.readAll().split('\n')) {
            // "start-end perms offset dev inode path": files only, not the
            // shared memory counted above.
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 6 || !fields.at(5).startsWith('/') || fields.at(5).startsWith("/dev/")
                || fields.at(5).startsWith("/memfd:") || fields.at(5).startsWith("/SYSV"))
                continue;
            const QList<QByteArray> range = fields.at(0).split('-');
            const quint64 start = range.value(0).toULongLong(nullptr, 16);
            const quint64 end = range.value(1).toULongLong(nullptr, 16);
            if (end <= start || !pagemap.seek(qint64(start / page) * 8))
                continue;
            const QByteArray entries = pagemap.read(qint64((end - start) / page) * 8);
            for (qsizetype at = 0; at + 8 <= entries.size(); at += 8) {
                quint64 value;
                memcpy(&value, entries.constData() + at, 8);
                // Present (bit 63), a page of a file (bit 61): its frame.
                if (!(value >> 63) || !((value >> 61) & 1))
                    continue;
                const quint64 frame = value & ((quint64(1) << 55) - 1);
                if (frame) {
                    framesKnown = true;
                    frames.insert(frame);
                }
            }
        }
    }
    if (proportional)
        *proportional = made + filesShared;
    const qint64 filePages = framesKnown ? qint64(frames.size()) * ::sysconf(_SC_PAGESIZE) : filesShared;
    if (files)
        *files = filePages;
    return made + filePages;
}

} // namespace ProcessTree
