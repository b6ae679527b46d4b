#pragma once

// What the benchmarks that measure our code beside a peer tool share: a
// console reporter that keeps each run's time so the ratios can be printed
// after the table, and the loop that runs the peer tool itself.

#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <benchmark/benchmark.h>

#include <vector>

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
