// Renders every page of the 14-page paper at 150 dpi through Leafwork and
// through pdftoppm (poppler) at the same pixel size, and prints both times
// per pass over the document and their ratio.
#include "pdfdocument.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const QString kPaper = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf");
constexpr double kDpi = 150;

// Seconds per pass, left here by the two benchmarks for main to compare once the library has
// finished. A benchmark that is filtered out or stops with an error on its first call leaves 0,
// which printComparison shows as "not measured".
double leafworkSeconds = 0;
double popplerSeconds = 0;

QSize pixelSize(QSizeF points)
{
    // A point is 1/72 inch, so a page of 612 x 792 points becomes 1275 x 1650 pixels at 150 dpi.
    return (points * kDpi / 72.0).toSize();
}

void BM_LeafworkRenderAllPages(benchmark::State &state)
{
    // Loaded once, before the clock starts: our time covers rendering alone, while a pdftoppm pass
    // also includes starting the process, opening the file and writing the images.
    PdfDocument doc;
    if (doc.load(kPaper) != PdfDocument::Error::None) {
        state.SkipWithError("cannot open the paper");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int page = 0; page < doc.pageCount(); ++page) {
            QImage image = doc.render(page, pixelSize(doc.pagePointSize(page)));
            // Nothing else reads the pixels, so this keeps the compiler from dropping the work.
            benchmark::DoNotOptimize(image.constBits());
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    leafworkSeconds = total / double(state.iterations());
    state.counters["pages"] = doc.pageCount();
}

void BM_PdftoppmRenderAllPages(benchmark::State &state)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftoppm"_qs);
    // Takes pdftoppm's page images. Each pass writes the same names again, and the folder goes
    // when the function returns.
    QTemporaryDir out;
    if (tool.isEmpty() || !out.isValid()) {
        state.SkipWithError("pdftoppm (poppler-utils) is not installed");
        return;
    }
    // Every page of the paper is 612 x 792 points: one pixel size for all.
    const QSize size = pixelSize(QSizeF(612, 792));
    const QStringList args{u"-scale-to-x"_qs, QString::number(size.width()),
                           u"-scale-to-y"_qs, QString::number(size.height()),
                           kPaper, out.filePath(u"page"_qs)};
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess process;
        process.start(tool, args);
        // -1 waits without limit; the default would give up after 30 seconds and count a slow pass
        // as a failure.
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    popplerSeconds = total / double(state.iterations());
}

BENCHMARK(BM_LeafworkRenderAllPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdftoppmRenderAllPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printComparison("rendering 14 pages at 150 dpi", leafworkSeconds * 1000, "pdftoppm", popplerSeconds * 1000, "ms");
    return 0;
}
