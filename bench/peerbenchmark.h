#pragma once

// What the benchmarks that measure our code beside a peer share: the line that
// prints one comparison, and, for the programs built on Qt, a console reporter
// that keeps each run's time so the ratios can be printed after the table, and
// the loop that runs the peer tool itself.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

// One comparison on one line: "ratio: <what>: ours <figure>, <peer> <figure>,
// ours/peer <ratio>". scripts/bench gathers these lines from every program and
// repeats them at the end, so each comparison is printed through here. For
// times a ratio below 1 means ours is faster, for rates above 1. A figure of 0
// or less could not be measured (a peer tool missing or failing): the line
// says so in place of a ratio.
inline void printComparison(const std::string &what, double ours, const std::string &peer, double theirs,
                            const char *unit)
{
    auto figure = [unit](double value) {
        if (value <= 0)
            return std::string("not measured");
        char text[64];
        std::snprintf(text, sizeof text, value >= 100 ? "%.0f %s" : value >= 1 ? "%.2f %s" : "%.3g %s", value, unit);
        return std::string(text);
    };
    if (ours > 0 && theirs > 0)
        std::printf("ratio: %s: ours %s, %s %s, ours/peer %.3f\n", what.c_str(), figure(ours).c_str(), peer.c_str(),
                    figure(theirs).c_str(), ours / theirs);
    else
        std::printf("ratio: %s: ours %s, %s %s, no ratio\n", what.c_str(), figure(ours).c_str(), peer.c_str(),
                    figure(theirs).c_str());
    std::fflush(stdout);
}

#ifdef QT_CORE_LIB

#include "../tests/samplebooks.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <functional>

// Runs the event loop until done() holds, as the GUI thread receives a
// worker's answers; false after a minute without it. The wait sleeps until an
// event comes: polling in a loop would take a core from the worker it waits
// for, which the program's own GUI thread never does.
inline bool runUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(60000);
    QTimer wake; // looks at the deadline now and then
    wake.start(1000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// A sample book by its path below the sample books' folder
// ("epub/moby-dick.epub"); empty when it is not there.
inline QString corpusFile(const QString &relative)
{
    const QString path = SampleBooks::path(relative);
    return QFileInfo::exists(path) ? path : QString();
}

// The largest EPUB of the sample books, else of `fallbackDir`; empty when
// neither has one.
inline QString largestCorpusEpub(const QString &fallbackDir = {})
{
    for (const QString &dir : {SampleBooks::path(QStringLiteral("epub")), fallbackDir}) {
        if (dir.isEmpty())
            continue;
        const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.epub")}, QDir::Files, QDir::Size);
        if (!files.isEmpty())
            return files.first().absoluteFilePath();
    }
    return {};
}

// Keeps the time per iteration of every run, by benchmark name.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[QString::fromStdString(run.benchmark_name())] = run.GetAdjustedRealTime();
    }
    QMap<QString, double> times;
};

// Runs the installed tool once per iteration with its output thrown away;
// the run is skipped with an error when the tool is missing or fails.
inline void runPeerTool(benchmark::State &state, const QString &tool, const QStringList &arguments,
                        const char *missingText)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        state.SkipWithError(missingText);
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(program, arguments);
        if (!p.waitForFinished(-1) || p.exitCode() != 0) {
            state.SkipWithError(qPrintable(tool + QStringLiteral(" failed")));
            return;
        }
    }
}

#endif // QT_CORE_LIB
