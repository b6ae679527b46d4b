#pragma once

// Runs one function of the running test program in a process of its own, for
// what must be measured apart from the test's own process (the time a small
// hostile file keeps a parser busy, the memory it makes a process hold): the
// child gets the environment given, is ended when the deadline passes, and
// tells what it found on its output.

#include "processtree.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include <signal.h>

namespace ChildRun {

struct Result
{
    bool finished = false;  // within the deadline, of its own accord
    int exitCode = -1;
    qint64 ms = -1;         // wall time from start to end (or to the deadline)
    QByteArray output;      // its standard output
    QByteArray errors;      // its standard error
};

// Runs the test function `function` of this program, with `environment`
// added to this process's own, for at most `deadlineMs`; `started`, when
// given, is told the child's process id as it starts.
inline Result runFunction(const QString &function, const QProcessEnvironment &environment, int deadlineMs,
                          const std::function<void(qint64)> &started = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : environment.keys())
        env.insert(key, environment.value(key));
    child.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {function});
    Result result;
    if (!child.waitForStarted(30000))
        return result;
    if (started)
        started(child.processId());
    result.finished = child.waitForFinished(deadlineMs);
    result.ms = timer.elapsed();
    if (!result.finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.output = child.readAllStandardOutput();
    result.errors = child.readAllStandardError();
    return result;
}

// The same, with the resident memory of the child and of every process it
// starts sampled on a thread of its own until it ends: `peakBytes` is the
// most seen, `ownPeakBytes` the most the child alone held. Past
// `ceilingBytes` the child is ended: the run has failed, and the machine is
// not taken to the gigabytes that it once cost. `busyMs` is the processor
// time they took, summed over the processes as last seen: what the run cost,
// which a busy machine does not lengthen as it does the wall time.
struct WatchedResult : Result
{
    qint64 peakBytes = 0;
    qint64 ownPeakBytes = 0;
    qint64 busyMs = 0;
};

inline WatchedResult runWatched(const QString &function, const QProcessEnvironment &environment, int deadlineMs,
                                qint64 ceilingBytes, int sampleMs = 50)
{
    std::atomic<qint64> childPid{0};
    std::atomic<bool> ended{false};
    std::atomic<qint64> peak{0};
    std::atomic<qint64> ownPeak{0};
    // Written by the watcher only, read once it has ended.
    QHash<qint64, qint64> busy;
    std::thread watcher([&] {
        while (!ended) {
            if (const qint64 pid = childPid) {
                qint64 resident = 0;
                for (const ProcessTree::ProcessEntry &entry : ProcessTree::processTree(pid)) {
                    const qint64 own = ProcessTree::ownResidentMemory(entry.pid);
                    if (entry.pid == pid)
                        ownPeak = std::max<qint64>(ownPeak, own);
                    resident += own;
                    if (const qint64 ms = ProcessTree::ownProcessorMs(entry.pid))
                        busy.insert(entry.pid, ms);
                }
                peak = std::max<qint64>(peak, resident);
                if (peak > ceilingBytes)
                    ::kill(pid_t(pid), SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(sampleMs));
        }
    });
    WatchedResult result;
    static_cast<Result &>(result) =
        runFunction(function, environment, deadlineMs, [&](qint64 pid) { childPid = pid; });
    ended = true;
    watcher.join();
    result.peakBytes = peak;
    result.ownPeakBytes = ownPeak;
    for (const qint64 ms : std::as_const(busy))
        result.busyMs += ms;
    return result;
}

// The value of the first line of `output` that starts with `key` and a
// blank ("pages 3" for "pages"); empty when there is none.
inline QByteArray valueOf(const QByteArray &output, const QByteArray &key)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(key + ' '))
            return line.mid(key.size() + 1).trimmed();
    }
    return {};
}

} // namespace ChildRun
