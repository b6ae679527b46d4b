#pragma once

// Processes as /proc tells them now, for tests that watch a program and the
// helpers it starts (the web engine's above all).

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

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

} // namespace ProcessTree
