// What the PDF page view asks of the document service when a 1280 x 800
// window shows the 14-page paper in Fill_Width, measured from the requests to
// the answers on the GUI thread through PdfStore:
// - every page as the view's whole-page image (capped to 2^21 pixels);
// - at a device-pixel ratio of 2, each page's first screen of tiles;
// beside `mutool draw -F pnm -o /dev/null` at the same pixel sizes (whole
// pages at the tiles' page size; PNM, so no image encoding is timed), and
// QtPdf's own render time at those sizes, so that a gap shows whether it lies
// in PDFium or in our pipeline.
//
// The page images are timed on a freshly opened document, as a reader meets
// them on opening a book, on both sides: PDFium reads each page's fonts on
// the first drawing, which a document drawn before skips. They are timed
// again on a document open and drawn before, each pass at a size not drawn
// yet (so that no cache of ours answers), QtPdf at the same sizes. The tiles'
// floor is QtPdf drawing, once a page, the rows the tiles lie in, with the
// margin and clip our tiles are cut from; QtPdf drawing each tile alone is
// shown beside it.

#include "AppStorage/pdf/pdfstore.h"
#include "asyncpdfpageimage.h"

#include <leafworktesting.h>

#include <QtCore/QEventLoop>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

const QString kPaper = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf");
constexpr int kPages = 14;
const QSizeF kWindow(1280, 800);
constexpr qreal kRatio = 2;

using Clock = std::chrono::steady_clock;

double storePagesSeconds = 0, mutoolPagesSeconds = 0, qtPdfPagesSeconds = 0;
double storeOpenPagesSeconds = 0, qtPdfOpenPagesSeconds = 0;
double storeTilesSeconds = 0, mutoolTilesSeconds = 0, qtPdfTilesSeconds = 0, qtPdfTileRowsSeconds = 0;
int tilesPerPass = 0;
double tileRendersPerPass = 0, tileMegapixelsPerPass = 0;

QUrl paperUrl()
{
    return QUrl::fromLocalFile(kPaper);
}

// Every page of the paper is 612 x 792 points; in Fill_Width with one column
// it is fitted to the window's width.
QSizeF pageItemSize()
{
    const qreal scale = kWindow.width() / 612.0;
    return QSizeF(612, 792) * scale;
}

QSize pageImageSize()
{
    return cappedPageImageSize(pageItemSize());
}

// The sizes of the passes on an open document: a size per pass, none of
// them the size of the warming pass.
QSize openPassSize(int pass)
{
    return pageImageSize() - QSize(pass + 1, pass + 1);
}

QSize tilePageSize()
{
    return (pageItemSize() * kRatio).toSize();
}

// The tiles of the first screen of a page, as the page tiles cut them.
QList<QRect> firstScreenTiles()
{
    const QSize pixels = tilePageSize();
    const int edge = qRound(256 * kRatio);
    const int lastColumn = (int(std::ceil(kWindow.width() * kRatio)) - 1) / edge;
    const int lastRow = (int(std::ceil(kWindow.height() * kRatio)) - 1) / edge;
    QList<QRect> tiles;
    for (int row = 0; row <= lastRow; ++row)
        for (int column = 0; column <= lastColumn; ++column)
            tiles << (QRect(column * edge, row * edge, edge, edge) & QRect(QPoint(), pixels));
    return tiles;
}

bool openPaper(PdfStore &store)
{
    bool ready = false;
    QObject context;
    QObject::connect(&store, &PdfStore::documentReady, &context,
                     [&](const QUrl &, const QVariantMap &, PdfStore::Status status) {
                         ready = status == PdfStore::Status::Ready;
                     });
    store.requestDocument(-1, -1, paperUrl());
    return runUntil([&] { return ready; });
}

// A store started with the paper open, as a view has it once the book shows.
bool startWithPaper(PdfStore &store, benchmark::State &state)
{
    store.init();
    if (openPaper(store))
        return true;
    state.SkipWithError("cannot open the paper");
    return false;
}

// Counts the page images the store answers, in `answered`.
void countPages(PdfStore &store, QObject *context, int &answered)
{
    QObject::connect(&store, &PdfStore::pageRendered, context,
                     [&answered](const QUrl &, int, const QSize &, const QImage &image, qlonglong) {
                         benchmark::DoNotOptimize(image.constBits());
                         ++answered;
                     });
}

void BM_StorePages(benchmark::State &state)
{
    PdfStore store(nullptr);
    store.init();
    int answered = 0;
    QObject context;
    countPages(store, &context, answered);
    double total = 0;
    qlonglong stamp = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A freshly opened document: nothing in the store's recent renders.
        store.closeDocument(paperUrl());
        if (!openPaper(store)) {
            state.SkipWithError("cannot open the paper");
            return;
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        answered = 0;
        for (int page = 0; page < kPages; ++page)
            store.requestPage(paperUrl(), page, pageImageSize(), ++stamp);
        if (!runUntil([&] { return answered == kPages; })) {
            state.SkipWithError("pages were not rendered");
            return;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    storePagesSeconds = total / double(state.iterations());
    store.shutdown();
}

// The pages on a document open and drawn before.
void BM_StoreOpenPages(benchmark::State &state)
{
    PdfStore store(nullptr);
    if (!startWithPaper(store, state))
        return;
    int answered = 0;
    QObject context;
    countPages(store, &context, answered);
    qlonglong stamp = 0;
    const auto pass = [&](QSize size) {
        answered = 0;
        for (int page = 0; page < kPages; ++page)
            store.requestPage(paperUrl(), page, size, ++stamp);
        return runUntil([&] { return answered == kPages; });
    };
    if (!pass(pageImageSize())) {
        state.SkipWithError("pages were not rendered");
        return;
    }
    double total = 0;
    int passes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!pass(openPassSize(passes++))) {
            state.SkipWithError("pages were not rendered");
            return;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    storeOpenPagesSeconds = total / double(state.iterations());
    store.shutdown();
}

void BM_StoreTiles(benchmark::State &state)
{
    PdfStore store(nullptr);
    if (!startWithPaper(store, state))
        return;
    int answered = 0;
    QObject context;
    QObject::connect(&store, &PdfStore::tileRendered, &context, [&](const QUrl &, int, int, const QImage &image) {
        benchmark::DoNotOptimize(image.constBits());
        ++answered;
    });
    const QList<QRect> tiles = firstScreenTiles();
    tilesPerPass = int(tiles.size()) * kPages;
    double total = 0;
    int id = 0;
    Leafwork::Testing::resetPageRenders();
    for (auto _ : state) {
        const auto start = Clock::now();
        answered = 0;
        for (int page = 0; page < kPages; ++page)
            for (const QRect &rect : tiles)
                store.requestTile(paperUrl(), page, tilePageSize(), rect, ++id);
        if (!runUntil([&] { return answered == tilesPerPass; })) {
            state.SkipWithError("tiles were not rendered");
            return;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    storeTilesSeconds = total / double(state.iterations());
    tileRendersPerPass = double(Leafwork::Testing::pageRenders()) / double(state.iterations());
    tileMegapixelsPerPass = double(Leafwork::Testing::renderedPixels()) / 1e6 / double(state.iterations());
    store.shutdown();
}

double timeMutool(benchmark::State &state, QSize size)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (tool.isEmpty()) {
        state.SkipWithError("mutool (mupdf-tools) is not installed");
        return 0;
    }
    const QStringList args{QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("pnm"),
                           QStringLiteral("-o"), QStringLiteral("/dev/null"),
                           QStringLiteral("-w"), QString::number(size.width()),
                           QStringLiteral("-h"), QString::number(size.height()), kPaper};
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QProcess process;
        process.start(tool, args);
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            state.SkipWithError("mutool failed");
            return 0;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    return total / double(state.iterations());
}

void BM_MutoolPages(benchmark::State &state)
{
    mutoolPagesSeconds = timeMutool(state, pageImageSize());
}

void BM_MutoolTilePages(benchmark::State &state)
{
    mutoolTilesSeconds = timeMutool(state, tilePageSize());
}

void renderPages(QPdfDocument &document, QSize size)
{
    for (int page = 0; page < kPages; ++page) {
        const QImage image = document.render(page, size);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// As the store's pass: a freshly opened document each time.
void BM_QtPdfPages(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QPdfDocument document;
        document.load(kPaper);
        state.ResumeTiming();
        const auto start = Clock::now();
        renderPages(document, pageImageSize());
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    qtPdfPagesSeconds = total / double(state.iterations());
}

void BM_QtPdfOpenPages(benchmark::State &state)
{
    QPdfDocument document;
    document.load(kPaper);
    renderPages(document, pageImageSize());
    double total = 0;
    int passes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        renderPages(document, openPassSize(passes++));
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    qtPdfOpenPagesSeconds = total / double(state.iterations());
}

void BM_QtPdfTiles(benchmark::State &state)
{
    QPdfDocument document;
    document.load(kPaper);
    const QList<QRect> tiles = firstScreenTiles();
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int page = 0; page < kPages; ++page) {
            for (const QRect &rect : tiles) {
                QPdfDocumentRenderOptions options;
                options.setScaledSize(tilePageSize());
                options.setScaledClipRect(rect);
                const QImage image = document.render(page, rect.size(), options);
                benchmark::DoNotOptimize(image.constBits());
            }
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    qtPdfTilesSeconds = total / double(state.iterations());
}

// The rows of tiles of each page drawn once, as the store's tiles are cut
// from: the least QtPdf can draw for the same pixels.
void BM_QtPdfTileRows(benchmark::State &state)
{
    QPdfDocument document;
    document.load(kPaper);
    const QList<QRect> tiles = firstScreenTiles();
    QRect rows;
    for (const QRect &rect : tiles)
        rows |= rect;
    const QRect drawn = rows.adjusted(-16, -16, 16, 16) & QRect(QPoint(), tilePageSize());
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int page = 0; page < kPages; ++page) {
            QPdfDocumentRenderOptions options;
            options.setScaledSize(tilePageSize());
            options.setScaledClipRect(QRect(drawn.topLeft(), drawn.size() + QSize(1, 1)));
            const QImage image = document.render(page, drawn.size(), options);
            benchmark::DoNotOptimize(image.constBits());
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    qtPdfTileRowsSeconds = total / double(state.iterations());
}

BENCHMARK(BM_StorePages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MutoolPages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QtPdfPages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoreOpenPages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QtPdfOpenPages)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StoreTiles)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MutoolTilePages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QtPdfTileRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QtPdfTiles)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    char what[200];
    const QSize pages = pageImageSize();
    std::snprintf(what, sizeof what, "%d page images of a 1280x800 Fill_Width window (%dx%d)", kPages,
                  pages.width(), pages.height());
    printComparison(what, storePagesSeconds * 1000, "mutool draw -F pnm", mutoolPagesSeconds * 1000, "ms");
    printComparison(std::string(what) + ", QtPdf alone", qtPdfPagesSeconds * 1000, "mutool draw -F pnm",
                    mutoolPagesSeconds * 1000, "ms");
    printComparison(what, storePagesSeconds * 1000, "QtPdf alone", qtPdfPagesSeconds * 1000, "ms");
    printComparison(std::string(what) + " on an open document", storeOpenPagesSeconds * 1000, "QtPdf alone",
                    qtPdfOpenPagesSeconds * 1000, "ms");
    const QSize tilesPage = tilePageSize();
    std::snprintf(what, sizeof what, "first screen of tiles at ratio 2 on %d pages (%d tiles of a %dx%d page)",
                  kPages, tilesPerPass, tilesPage.width(), tilesPage.height());
    printComparison(what, storeTilesSeconds * 1000, "mutool draw -F pnm (whole pages)", mutoolTilesSeconds * 1000,
                    "ms");
    printComparison(std::string(what) + ", QtPdf alone", qtPdfTilesSeconds * 1000,
                    "mutool draw -F pnm (whole pages)", mutoolTilesSeconds * 1000, "ms");
    printComparison(std::string(what) + ", QtPdf drawing their rows once a page", qtPdfTileRowsSeconds * 1000,
                    "mutool draw -F pnm (whole pages)", mutoolTilesSeconds * 1000, "ms");
    printComparison(what, storeTilesSeconds * 1000, "QtPdf drawing their rows once a page",
                    qtPdfTileRowsSeconds * 1000, "ms");
    std::printf("  our tiles: %.1f renders, %.1f megapixels drawn a pass (the pages whole: %.1f)\n",
                tileRendersPerPass, tileMegapixelsPerPass,
                kPages * double(tilesPage.width()) * tilesPage.height() / 1e6);
    return 0;
}
