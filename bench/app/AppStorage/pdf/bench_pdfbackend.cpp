// The PDF worker on the 14-page paper, measured from the request to the
// answer on the GUI thread, beside poppler's command-line tools on the same
// file, and their ratio:
// - every page rendered at 150 dpi through the job queue, beside pdftoppm at
//   the same pixel size;
// - a whole search in batches (20 hits or 150 ms each), once on a freshly
//   opened document (page texts read from the file) and once on an open one
//   (page texts from the worker's cache), beside `pdftotext | grep -c -i`.
// The tools start a process and open the file each time; the cached pass does
// neither, the first pass opens the document.

#include "AppStorage/pdf/pdfbackend.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

const QString kPaper = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf");
constexpr double kDpi = 150;
constexpr int kPages = 14;
constexpr int kBatchHits = 20;
// A rare word of the paper and a common one: the second shows what placing
// many hits on their pages costs.
const QStringList kQueries{QStringLiteral("TraceMonkey"), QStringLiteral("trace")};

using Clock = std::chrono::steady_clock;

// Seconds per pass, filled in by the benchmarks and printed at the end.
double renderSeconds = 0;
double pdftoppmSeconds = 0;
double firstPassSeconds[2] = {0, 0};
double cachedPassSeconds[2] = {0, 0};
double grepSeconds[2] = {0, 0};
int hitCounts[2] = {0, 0};
int grepCounts[2] = {0, 0};

QUrl paperUrl()
{
    return QUrl::fromLocalFile(kPaper);
}

QSize pixelSize(QSizeF points)
{
    return (points * kDpi / 72.0).toSize();
}

bool openPaper(PdfBackend &backend)
{
    bool ready = false;
    QObject context;
    QObject::connect(&backend, &PdfBackend::documentReady, &context,
                     [&](const QUrl &, const QVariantMap &, int status) { ready = status == 2; });
    backend.requestDocument(paperUrl());
    return runUntil([&] { return ready; });
}

// One search through all its batches; answers the number of hits, -1 on failure.
int searchAll(PdfBackend &backend, const QString &query)
{
    const QString folded = TextSearch::normalize(query);
    int hits = 0;
    int nextPage = 0;
    bool answered = false;
    qulonglong requestId = 0;
    QObject context;
    QObject::connect(&backend, &PdfBackend::searchResultsReady, &context,
                     [&](const QUrl &, qulonglong id, const QList<TextSearch::Hit> &batch, int next) {
                         if (id != requestId)
                             return;
                         hits += int(batch.size());
                         nextPage = next;
                         answered = true;
                     });
    while (nextPage >= 0) {
        answered = false;
        backend.search(paperUrl(), ++requestId, folded, nextPage, kBatchHits);
        if (!runUntil([&] { return answered; }))
            return -1;
    }
    return hits;
}

// Seconds per run of a peer tool over the benchmark's iterations, with the
// last run's output; a negative time when the tool failed.
double timeTool(benchmark::State &state, const QString &program, const QStringList &args, QByteArray *output)
{
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QProcess process;
        process.start(program, args);
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return -1;
        total += std::chrono::duration<double>(Clock::now() - start).count();
        *output = process.readAllStandardOutput();
    }
    return total / double(state.iterations());
}

void BM_PdfBackendRenderAllPages(benchmark::State &state)
{
    PdfBackend backend;
    backend.startThread();
    if (!openPaper(backend)) {
        state.SkipWithError("cannot open the paper");
        return;
    }
    int rendered = 0;
    QObject context;
    QObject::connect(&backend, &PdfBackend::pageRendered, &context,
                     [&](const QUrl &, int, const QSize &, const QImage &image, qlonglong) {
                         benchmark::DoNotOptimize(image.constBits());
                         ++rendered;
                     });
    // Every page of the paper is 612 x 792 points.
    const QSize size = pixelSize(QSizeF(612, 792));
    double total = 0;
    qlonglong stamp = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rendered = 0;
        for (int page = 0; page < kPages; ++page)
            backend.requestPage(paperUrl(), page, size, ++stamp);
        if (!runUntil([&] { return rendered == kPages; })) {
            state.SkipWithError("pages were not rendered");
            return;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    renderSeconds = total / double(state.iterations());
    backend.stopThread();
}

void BM_PdftoppmRenderAllPages(benchmark::State &state)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    QTemporaryDir out;
    if (tool.isEmpty() || !out.isValid()) {
        state.SkipWithError("pdftoppm (poppler-utils) is not installed");
        return;
    }
    const QSize size = pixelSize(QSizeF(612, 792));
    const QStringList args{QStringLiteral("-scale-to-x"), QString::number(size.width()),
                           QStringLiteral("-scale-to-y"), QString::number(size.height()),
                           kPaper, out.filePath(QStringLiteral("page"))};
    QByteArray output;
    pdftoppmSeconds = timeTool(state, tool, args, &output);
    if (pdftoppmSeconds < 0)
        state.SkipWithError("pdftoppm failed");
}

void BM_PdfBackendSearchFirstPass(benchmark::State &state)
{
    const int q = int(state.range(0));
    PdfBackend backend;
    backend.startThread();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // A fresh document: nothing of its text has been read yet.
        if (!openPaper(backend)) {
            state.SkipWithError("cannot open the paper");
            return;
        }
        hitCounts[q] = searchAll(backend, kQueries.at(q));
        total += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        backend.closeDocument(paperUrl());
        state.ResumeTiming();
    }
    firstPassSeconds[q] = total / double(state.iterations());
    state.counters["hits"] = hitCounts[q];
    backend.stopThread();
}

void BM_PdfBackendSearchCached(benchmark::State &state)
{
    const int q = int(state.range(0));
    PdfBackend backend;
    backend.startThread();
    if (!openPaper(backend) || searchAll(backend, kQueries.at(q)) < 0) {
        state.SkipWithError("cannot search the paper");
        return;
    }
    double total = 0;
    int hits = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        hits = searchAll(backend, kQueries.at(q));
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    cachedPassSeconds[q] = total / double(state.iterations());
    state.counters["hits"] = hits;
    backend.stopThread();
}

void BM_PdftotextGrep(benchmark::State &state)
{
    const int q = int(state.range(0));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() || shell.isEmpty()) {
        state.SkipWithError("pdftotext (poppler-utils) is not installed");
        return;
    }
    // The file and the word reach the pipeline as arguments, never as script.
    const QStringList args{QStringLiteral("-c"), QStringLiteral("pdftotext \"$1\" - | grep -o -i -F -e \"$2\" | wc -l"),
                           QStringLiteral("sh"), kPaper, kQueries.at(q)};
    QByteArray output;
    grepSeconds[q] = timeTool(state, shell, args, &output);
    if (grepSeconds[q] < 0) {
        state.SkipWithError("pdftotext | grep failed");
        return;
    }
    grepCounts[q] = output.trimmed().toInt();
    state.counters["hits"] = grepCounts[q];
}

BENCHMARK(BM_PdfBackendRenderAllPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdftoppmRenderAllPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdfBackendSearchFirstPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdfBackendSearchCached)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdftotextGrep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    char what[160];
    std::snprintf(what, sizeof what, "rendering %d pages at %.0f dpi", kPages, kDpi);
    printComparison(what, renderSeconds * 1000, "pdftoppm", pdftoppmSeconds * 1000, "ms");
    for (int q = 0; q < int(kQueries.size()); ++q) {
        std::snprintf(what, sizeof what, "search \"%s\" over %d pages (%d hits; grep counts %d), %s",
                      qPrintable(kQueries.at(q)), kPages, hitCounts[q], grepCounts[q], "first pass");
        printComparison(what, firstPassSeconds[q] * 1000, "pdftotext | grep", grepSeconds[q] * 1000, "ms");
        std::snprintf(what, sizeof what, "search \"%s\" over %d pages (%d hits; grep counts %d), %s",
                      qPrintable(kQueries.at(q)), kPages, hitCounts[q], grepCounts[q], "cached pass");
        printComparison(what, cachedPassSeconds[q] * 1000, "pdftotext | grep", grepSeconds[q] * 1000, "ms");
    }
    return 0;
}
