// The PDF reader view as the reader meets it, in a 1280 x 800 offscreen
// window over a generated 200-page document:
// - from the view's creation with its `source` to the first page drawn
//   (`tableView.pagesDrawn()`), a fresh open of the document each time;
// - in the paged layout, from a Page Down key press to the next row drawn,
//   once the rows either side have had time to be drawn ahead;
// beside `mutool draw -F pnm -o /dev/null` of one page of the same document at
// the size the view draws it (PNM: no image encoding is timed; the peer's time
// includes starting the process, as the view's includes opening the file).
// - scrolling the paper and the generated document a screen at a time, from
//   the top to the end, in two ways: one screen per frame (the pages passed
//   are cancelled; timed until the last screen is drawn), and the next screen
//   as soon as the one shown is drawn (timed until every page passed has been
//   drawn). Each prints the frames that took over 20 ms and what the view
//   asked of the document service (pages, of them from its cache, tiles, page
//   data, and cancellations), beside mutool drawing every page passed at the
//   same pixel size, and beside QtPdf alone drawing every page at the size of
//   the view's page images (what the PDF library itself takes for the pages
//   passed), and the least any pass drawn in software takes (the window's
//   device pixels copied once a screen). At device-pixel ratios 1 and 2,
//   each in a run of the program of its own (--scroll-only;
//   QT_SCALE_FACTOR=2 for the second).
//   There frames are drawn as soon as they are asked for, not on the
//   platform's 5 ms timer (QT_QPA_UPDATE_IDLE_TIME=0 unless set), and
//   waiting for a screen to be drawn asks for no frames of its own. Run it
//   under xvfb-run with QT_QPA_PLATFORM=xcb to scroll on an X server;
//   offscreen otherwise.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "AppStorage/pdf/pdfstore.h"
#include "qmltesthost.h"
#include "testpdf.h"

#include <leafworktesting.h>

#include "bench_pdfdocview_imports.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtPdf/QPdfDocument>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int kPages = 200;
const QSize kWindow(1280, 800);

using Clock = std::chrono::steady_clock;

struct Fixture
{
    QTemporaryDir dir;
    QString pdf;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQmlComponent> component;
    QObject *panels = nullptr;
    QObject *highlights = nullptr;
    QObject *colors = nullptr;
    // The document service the views use (the QML engine's singleton).
    PdfStore *store = nullptr;
    QSize drawnPage;
};

Fixture *fixture = nullptr;
double firstPageSeconds = 0, mutoolFirstSeconds = 0;
double turnSeconds = 0, mutoolTurnSeconds = 0;
const QString kPaper = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf");

// A page of text per page: a title and a column of lines, as a report is.
QString writeDocument(const QString &dir)
{
    QVariantList sizes;
    for (int i = 0; i < kPages; ++i)
        sizes.append(QSizeF(612, 792));
    TestPdf writer;
    return writer.write(dir + QStringLiteral("/generated-200.pdf"), sizes).toLocalFile();
}

bool pagesDrawn(QObject *view)
{
    auto *table = view->property("tableView").value<QObject *>();
    QVariant drawn;
    QMetaObject::invokeMethod(table, "pagesDrawn", Q_RETURN_ARG(QVariant, drawn));
    return drawn.toBool();
}

QVariantList toList(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return value.value<QJSValue>().toVariant().toList();
    return value.toList();
}

// The pages of the rows on screen (between the table's top and bottom rows)
// shown without their picture: a row without its holder, or whose holder
// shows other pages, counts with all its pages. Answers false when the table
// has no rows on screen.
bool blankPagesOnScreen(QObject *view, QList<int> *blank, bool stopAtFirst)
{
    auto *table = view->property("tableView").value<QObject *>();
    const int top = table->property("topRow").toInt();
    const int bottom = table->property("bottomRow").toInt();
    if (top < 0 || bottom < top)
        return false;
    for (int row = top; row <= bottom; ++row) {
        QVariant wanted;
        QMetaObject::invokeMethod(table, "_rowPageIndices", Q_RETURN_ARG(QVariant, wanted), Q_ARG(QVariant, row));
        const QVariantList pages = toList(wanted);
        QQuickItem *holder = nullptr;
        QMetaObject::invokeMethod(table, "itemAtCell", Q_RETURN_ARG(QQuickItem *, holder), Q_ARG(QPoint, QPoint(0, row)));
        const bool rowShown = holder && pages == toList(holder->property("pageIndices"));
        for (const QVariant &page : pages) {
            if (page.toInt() < 0)
                continue;
            QObject *item = nullptr;
            if (rowShown) {
                QVariant image;
                QMetaObject::invokeMethod(holder, "pageImageFor", Q_RETURN_ARG(QVariant, image), Q_ARG(QVariant, page));
                item = image.value<QObject *>();
            }
            if (!item || item->property("status").toInt() != 1) {  // Image.Ready
                blank->append(page.toInt());
                if (stopAtFirst)
                    return true;
            }
        }
    }
    return true;
}

// Every row on screen drawn: each holder between the table's top and bottom
// rows has its row's pages, and each of their images is ready. (The table's
// own pagesDrawn() looks at row 0 only, which is the row on screen in the
// paged layout but the document's first row when scrolling.)
bool screenDrawn(QObject *view)
{
    QList<int> blank;
    return blankPagesOnScreen(view, &blank, true) && blank.isEmpty();
}

int paginatedRow(QObject *view)
{
    auto *table = view->property("tableView").value<QObject *>();
    QVariant row;
    QMetaObject::invokeMethod(table, "paginatedRow", Q_RETURN_ARG(QVariant, row));
    return row.toInt();
}

QObject *createView(const QString &pdf = {})
{
    QVariantMap properties{{QStringLiteral("source"), QUrl::fromLocalFile(pdf.isEmpty() ? fixture->pdf : pdf)},
                           {QStringLiteral("remoteId"), 1},
                           {QStringLiteral("localId"), 2},
                           {QStringLiteral("title"), QStringLiteral("Generated")},
                           {QStringLiteral("languageCode"), QStringLiteral("en")},
                           {QStringLiteral("highlightsModel"), QVariant::fromValue(fixture->highlights)},
                           {QStringLiteral("highlightColorsModel"), QVariant::fromValue(fixture->colors)},
                           {QStringLiteral("remoteVoicesModel"), QVariant()},
                           {QStringLiteral("filteredVoicesModel"), QVariant()},
                           {QStringLiteral("hasTtsCapability"), false},
                           {QStringLiteral("panels"), QVariant::fromValue(fixture->panels)}};
    QObject *object = fixture->component->createWithInitialProperties(properties);
    if (!object) {
        qWarning() << fixture->component->errors();
        return nullptr;
    }
    auto *item = qobject_cast<QQuickItem *>(object);
    item->setParentItem(fixture->window->contentItem());
    item->setSize(kWindow);
    return object;
}

void dispose(QObject *view)
{
    delete view;
    // The document closes on the service's thread; let it go before the next open.
    QTest::qWait(50);
}

void setPdfSettings(const QJsonObject &settings)
{
    DataStore::instance()->settings()->setPdfSettings(settings);
}

void BM_ViewFirstPage(benchmark::State &state)
{
    setPdfSettings({});
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        QObject *view = createView();
        if (!view || !runUntil([view] { return pagesDrawn(view); })) {
            state.SkipWithError("the first page was never drawn");
            delete view;
            return;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        dispose(view);
    }
    firstPageSeconds = total / double(state.iterations());
}

void BM_ViewPagedTurn(benchmark::State &state)
{
    setPdfSettings({{QStringLiteral("scrolling_view"), false}, {QStringLiteral("page_animation"), QStringLiteral("none")},
                    {QStringLiteral("two_columns"), false}});
    QObject *view = createView();
    if (!view || !runUntil([view] { return pagesDrawn(view); })) {
        state.SkipWithError("the first page was never drawn");
        delete view;
        return;
    }
    fixture->window->requestActivate();
    qobject_cast<QQuickItem *>(view)->forceActiveFocus();
    double total = 0;
    int turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Time for the rows either side to be drawn ahead, as a reader
        // takes to read a page.
        QTest::qWait(400);
        const int row = paginatedRow(view);
        state.ResumeTiming();
        const auto start = Clock::now();
        QTest::keyClick(fixture->window.get(), Qt::Key_PageDown);
        if (!runUntil([view, row] { return paginatedRow(view) == row + 1 && pagesDrawn(view); })) {
            state.SkipWithError("the next row was never drawn");
            break;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        ++turns;
    }
    turnSeconds = turns > 0 ? total / turns : 0;
    dispose(view);
    setPdfSettings({});
}

double timeMutool(benchmark::State &state, int page)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (tool.isEmpty()) {
        state.SkipWithError("mutool (mupdf-tools) is not installed");
        return 0;
    }
    const QSize size = fixture->drawnPage;
    const QStringList args{QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("pnm"),
                           QStringLiteral("-o"), QStringLiteral("/dev/null"),
                           QStringLiteral("-w"), QString::number(size.width()),
                           QStringLiteral("-h"), QString::number(size.height()), fixture->pdf, QString::number(page)};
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

void BM_MutoolFirstPage(benchmark::State &state)
{
    mutoolFirstSeconds = timeMutool(state, 1);
}

void BM_MutoolMiddlePage(benchmark::State &state)
{
    mutoolTurnSeconds = timeMutool(state, kPages / 2);
}


struct ScrollRun
{
    double seconds = 0;
    int frames = 0;
    int slowFrames = 0;
    int screens = 0;
    QSize drawnPage;
    // The size of the page images the view asked the service for.
    QSize imageSize;
    PdfStore::RequestCounts counts;
    quint64 renders = 0;
    // The longest a page was shown blank, in ms: from the first frame that
    // showed it on screen without its picture to the first that showed it
    // with it, or no longer showed it (a screen per frame only).
    double longestBlankMs = 0;
};

PdfStore::RequestCounts operator-(const PdfStore::RequestCounts &a, const PdfStore::RequestCounts &b)
{
    PdfStore::RequestCounts d;
    d.pages = a.pages - b.pages;
    d.cachedPages = a.cachedPages - b.cachedPages;
    d.tiles = a.tiles - b.tiles;
    d.pageData = a.pageData - b.pageData;
    d.pageRects = a.pageRects - b.pageRects;
    d.pageCancels = a.pageCancels - b.pageCancels;
    d.tileCancels = a.tileCancels - b.tileCancels;
    d.pageDataCancels = a.pageDataCancels - b.pageDataCancels;
    return d;
}

// The size a page of the view's first row is drawn at, in device pixels.
QSize drawnPageSize(QObject *view, const QSizeF &points)
{
    auto *table = view->property("tableView").value<QObject *>();
    const qreal scale = table->property("renderScale").toReal();
    QVariant effective;
    QMetaObject::invokeMethod(table, "effectiveRenderScalesForRow", Q_RETURN_ARG(QVariant, effective),
                              Q_ARG(QVariant, 0));
    const QVariantList scales = effective.toList();
    const qreal pageScale = scales.isEmpty() || scales.first().toReal() <= 0 ? scale : scales.first().toReal();
    const qreal ratio = fixture->window->effectiveDevicePixelRatio();
    return QSize(qRound(points.width() * pageScale * ratio), qRound(points.height() * pageScale * ratio));
}

// What waits on the document service's thread, by kind, and what the views
// asked for so far: printed when a pass stops short, to see what held it up.
void printServiceState(const char *when)
{
    int renders = 0, tiles = 0, shownData = 0, otherData = 0, opens = 0, closes = 0, other = 0;
    for (const auto &job : fixture->store->backend()->queuedJobs()) {
        switch (job->type) {
        case PdfBackend::RenderPage: ++renders; break;
        case PdfBackend::RenderTile: ++tiles; break;
        case PdfBackend::OpenDoc: ++opens; break;
        case PdfBackend::CloseDoc: ++closes; break;
        case PdfBackend::RequestPageParagraphData:
            if (static_cast<const PdfBackend::JobRequestPageParagraphData &>(*job).shownPage)
                ++shownData;
            else
                ++otherData;
            break;
        default: ++other; break;
        }
    }
    const PdfStore::RequestCounts counts = fixture->store->requestCounts();
    std::fprintf(stderr,
                 "%s: waiting: %d renders, %d tiles, %d page data of pages shown, %d other page data, %d opens, "
                 "%d closes, %d other; asked so far: %llu pages (%llu from the cache), %llu tiles, %llu page data; "
                 "cancelled %llu pages, %llu tiles\n",
                 when, renders, tiles, shownData, otherData, opens, closes, other, qulonglong(counts.pages),
                 qulonglong(counts.cachedPages), qulonglong(counts.tiles), qulonglong(counts.pageData),
                 qulonglong(counts.pageCancels), qulonglong(counts.tileCancels));
}

// From the top to the end, a screen at a time: one per frame shown, or, with
// `eachDrawn`, the next one in the first frame after the screen shown has
// been drawn; then until the last screen is drawn.
std::optional<ScrollRun> scrollThrough(const QString &pdf, const QSizeF &pagePoints, bool eachDrawn)
{
    setPdfSettings({{QStringLiteral("scrolling_view"), true}, {QStringLiteral("two_columns"), false},
                    {QStringLiteral("page_animation"), QStringLiteral("none")}});
    QObject *view = createView(pdf);
    if (!view || !runUntil([view] { return pagesDrawn(view); })) {
        printServiceState("the first screen was never drawn");
        delete view;
        return std::nullopt;
    }
    ScrollRun run;
    run.drawnPage = drawnPageSize(view, pagePoints);
    auto *table = view->property("tableView").value<QObject *>();
    PdfStore *store = fixture->store;
    const QMetaObject::Connection rendered = QObject::connect(
        store, &PdfStore::pageRendered, store,
        [&run](const QUrl &, int, const QSize &size, const QImage &, qlonglong) { run.imageSize = size; });
    const PdfStore::RequestCounts before = store->requestCounts();
    const quint64 rendersBefore = Leafwork::Testing::pageRenders();
    QQuickWindow *window = fixture->window.get();

    QElapsedTimer clock;
    qint64 lastFrame = -1;
    bool atEnd = false;
    // Whether the screen shown is drawn, worked out again only once
    // something it reads may have changed: the rows on screen, a holder's
    // pages or a page image's status (the table's pageImagesChanged), or a
    // step. While a page is on its way its ring asks for frame after frame,
    // and looking through every row at each of them cost the benchmark up
    // to half of the paper's pass. At the latest every 20 ms it looks anyway.
    QSignalSpy imagesChanged(table, SIGNAL(pageImagesChanged()));
    QSignalSpy topChanged(table, SIGNAL(topRowChanged()));
    QSignalSpy bottomChanged(table, SIGNAL(bottomRowChanged()));
    qsizetype signalsSeen = -1;
    bool stepped = true;
    bool lastScreenDrawn = false;
    qint64 lastLook = -1;
    const auto drawnNow = [&] {
        const qint64 now = clock.elapsed();
        const qsizetype seen = imagesChanged.size() + topChanged.size() + bottomChanged.size();
        if (stepped || seen != signalsSeen || now - lastLook >= 20) {
            stepped = false;
            signalsSeen = seen;
            lastLook = now;
            lastScreenDrawn = screenDrawn(view);
        }
        return lastScreenDrawn;
    };
    const auto step = [&] {
        const qreal height = table->property("height").toReal();
        const qreal end = table->property("contentHeight").toReal() - height
                          + table->property("originY").toReal();
        const qreal next = std::min(table->property("contentY").toReal() + height, end);
        table->setProperty("contentY", next);
        stepped = true;
        ++run.screens;
        atEnd = next >= end - 0.5;
    };
    // Since when each page shown blank has been, by the frames' clock.
    QHash<int, qint64> blankSince;
    const auto lookForBlankPages = [&] {
        const qint64 now = clock.nsecsElapsed();
        QList<int> blank;
        blankPagesOnScreen(view, &blank, false);
        for (auto it = blankSince.begin(); it != blankSince.end();) {
            if (blank.contains(it.key())) {
                ++it;
                continue;
            }
            run.longestBlankMs = std::max(run.longestBlankMs, double(now - it.value()) / 1e6);
            it = blankSince.erase(it);
        }
        for (const int page : std::as_const(blank)) {
            if (!blankSince.contains(page))
                blankSince.insert(page, now);
        }
    };
    // Queued to the GUI thread when a threaded render loop swaps on its own
    // thread (X11 with OpenGL); direct on the GUI thread otherwise.
    const QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
        if (!eachDrawn)
            lookForBlankPages();
        const qint64 now = clock.elapsed();
        if (lastFrame >= 0) {
            ++run.frames;
            run.slowFrames += now - lastFrame > 20;
        }
        lastFrame = now;
        // Waiting for a screen to be drawn asks for no frames of its own:
        // the view asks for one when a page's image comes (and keeps
        // drawing while a page's ring turns), and that frame steps on.
        if (!atEnd && (!eachDrawn || drawnNow()))
            step();
    });
    clock.start();
    step();
    window->update();
    const bool done = runUntil([&] { return atEnd && screenDrawn(view); });
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    // The last screen's pages, drawn now, were blank since their first frame.
    if (!eachDrawn)
        lookForBlankPages();
    QObject::disconnect(swapped);
    QObject::disconnect(rendered);
    run.counts = store->requestCounts() - before;
    run.renders = Leafwork::Testing::pageRenders() - rendersBefore;
    if (!done)
        std::fprintf(stderr, "scrolling stopped: %s after %d screens, last screen %s\n",
                     atEnd ? "at the end" : "short of the end", run.screens,
                     screenDrawn(view) ? "drawn" : "not drawn");
    if (!done)
        printServiceState("when scrolling stopped");
    dispose(view);
    setPdfSettings({});
    if (!done)
        return std::nullopt;
    return run;
}

// mutool drawing every page of the document at the size the view drew them.
double mutoolAllPages(const QString &pdf, int pages, const QSize &size)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (tool.isEmpty())
        return 0;
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(tool, {QStringLiteral("draw"), QStringLiteral("-F"), QStringLiteral("pnm"), QStringLiteral("-o"),
                         QStringLiteral("/dev/null"), QStringLiteral("-w"), QString::number(size.width()),
                         QStringLiteral("-h"), QString::number(size.height()), pdf,
                         QStringLiteral("1-%1").arg(pages)});
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return 0;
    return double(clock.nsecsElapsed()) / 1e9;
}

// QtPdf alone drawing every page of the document at the size of the view's
// page images, on a document freshly loaded (as the view's is): the least
// the PDF library itself takes for the pages a scroll passes.
double qtPdfAllPages(const QString &pdf, const QSize &size)
{
    if (size.isEmpty())
        return 0;
    QPdfDocument document;
    QElapsedTimer clock;
    clock.start();
    document.load(pdf);
    for (int page = 0; page < document.pageCount(); ++page) {
        const QImage image = document.render(page, size);
        if (image.isNull())
            return 0;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// The least a pass drawn in software can take, whatever is drawn: a window
// of `size` device pixels copied once for each screen (a plain memory copy,
// no scaling or blending), in seconds.
double windowCopies(const QSize &size, int screens)
{
    QImage from(size, QImage::Format_ARGB32_Premultiplied);
    from.fill(Qt::white);
    QImage to(size, QImage::Format_ARGB32_Premultiplied);
    to.fill(Qt::black);
    QElapsedTimer clock;
    clock.start();
    for (int screen = 0; screen < screens; ++screen) {
        std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
        benchmark::DoNotOptimize(to.constBits());
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// Scrolls both documents and prints two comparison lines each, against
// mutool and against QtPdf alone, with what the view asked for.
void printScrolls()
{
    const qreal ratio = fixture->window->effectiveDevicePixelRatio();
    struct Document
    {
        const char *name;
        QString path;
        int pages;
        QSizeF points;
    };
    for (const Document &document : {Document{"the 14-page paper", kPaper, 14, QSizeF(612, 792)},
                                     Document{"the generated 200-page PDF", fixture->pdf, kPages, QSizeF(612, 792)}}) {
        for (const bool eachDrawn : {false, true}) {
            const char *how = eachDrawn ? "a screen at a time, each drawn before the next, until every page passed "
                                          "is drawn"
                                        : "a screen per frame, until the last screen is drawn";
            const std::optional<ScrollRun> run = scrollThrough(document.path, document.points, eachDrawn);
            char what[400];
            if (!run) {
                std::printf("ratio: scrolling %s %s at ratio %g: the view never drew its last screen, no ratio\n",
                            document.name, how, ratio);
                continue;
            }
            const double peer = mutoolAllPages(document.path, document.pages, run->drawnPage);
            std::snprintf(what, sizeof what, "scrolling %s %s at ratio %g (%dx%d pages)", document.name, how, ratio,
                          run->drawnPage.width(), run->drawnPage.height());
            printComparison(what, run->seconds * 1000, "mutool draw -F pnm (every page)", peer * 1000, "ms");
            const double library = qtPdfAllPages(document.path, run->imageSize);
            char floor[200];
            std::snprintf(floor, sizeof floor, "QtPdf alone (every page at the view's %dx%d page images)",
                          run->imageSize.width(), run->imageSize.height());
            printComparison(std::string(what) + ", against the PDF library", run->seconds * 1000, floor,
                            library * 1000, "ms");
            if (!eachDrawn && library > 0) {
                // Two of QtPdf's own renders of a page: the longest a page
                // should wait on screen, one render for the page ahead of it.
                const double twoRenders = 2 * library * 1000 / document.pages;
                if (run->longestBlankMs > 0) {
                    printComparison(std::string(what) + ", the longest a page was shown blank", run->longestBlankMs,
                                    "two renders of a page by QtPdf alone", twoRenders, "ms");
                } else {
                    // Every page came with its picture: a figure of 0, which
                    // printComparison would take for one not measured.
                    std::printf("ratio: %s, the longest a page was shown blank: ours 0 ms (no page was), two renders "
                                "of a page by QtPdf alone %.2f ms, ours/peer 0.000\n",
                                what, twoRenders);
                }
            }
            std::printf("  %d screens, %d frames, %d over 20 ms; asked: %llu pages (%llu from the cache), %llu tiles, "
                        "%llu page data, %llu page text rectangles; cancelled: %llu pages, %llu tiles, %llu page "
                        "data of pages drawn; the service drew %llu times\n",
                        run->screens, run->frames, run->slowFrames, qulonglong(run->counts.pages),
                        qulonglong(run->counts.cachedPages), qulonglong(run->counts.tiles),
                        qulonglong(run->counts.pageData), qulonglong(run->counts.pageRects),
                        qulonglong(run->counts.pageCancels),
                        qulonglong(run->counts.tileCancels), qulonglong(run->counts.pageDataCancels),
                        qulonglong(run->renders));
            const QSize window = fixture->window->size() * ratio;
            std::printf("  the window's %dx%d device pixels copied once a screen, %d times: %.0f ms\n", window.width(),
                        window.height(), run->screens, windowCopies(window, run->screens) * 1000);
            std::fflush(stdout);
        }
    }
}

// A scrolling pass in a process of its own (the ratio and the frame timer
// are fixed when the application starts), at ratio 2 with `ratio2`; its
// lines are passed on as they are.
void printScrollsInChild(const QString &program, bool ratio2)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (ratio2)
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--scroll-only")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::printf("ratio: scrolling%s: the pass failed, no ratio\n", ratio2 ? " at ratio 2" : "");
        return;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("ratio: scrolling") || line.startsWith("  "))
            std::printf("%s\n", line.constData());
    }
    std::fflush(stdout);
}

BENCHMARK(BM_ViewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MutoolFirstPage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ViewPagedTurn)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_MutoolMiddlePage)->Unit(benchmark::kMillisecond)->Iterations(10);

const char *kHost = R"(
import QtQuick
import Controls
import PaperloomDesktop
Item {
    readonly property QtObject store: PdfStore
    property alias panels: panels
    property alias highlights: highlights
    property alias colors: colors
    ReaderPanels { id: panels; viewportWidth: 1280 }
    ListModel { id: highlights }
    ListModel { id: colors }
}
)";

void startDatabase(const QString &dir)
{
    static const QByteArray key(32, '\x5a');
    DataBase::setKeySource({[] { return std::optional<QByteArray>(key); },
                            [] { return std::optional<QByteArray>(key); }, [] { return QByteArray(); }});
    DataStore::instance()->openDatabase(dir);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool scrollOnly = false;
    for (int i = 1; i < argc; ++i)
        scrollOnly = scrollOnly || qstrcmp(argv[i], "--scroll-only") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a display to pace them, a window's frames come on a timer of
    // the platform's, 5 ms after each is asked for: scrolling a screen per
    // frame through 291 screens then timed that timer (1.5 s) and not the
    // view. The scrolling passes draw frames as soon as they are asked for
    // (a display's refresh would pace every program alike); the first page
    // and the paged turn keep the platform's timer, as they were measured.
    if (scrollOnly && !qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication app(argc, argv);
    PaperloomQmlTestSetup setup;
    setup.applicationAvailable();

    Fixture state;
    fixture = &state;
    startDatabase(state.dir.path());
    state.pdf = writeDocument(state.dir.path());
    state.engine = std::make_unique<QQmlEngine>();
    setup.qmlEngineAvailable(state.engine.get());
    QQmlComponent host(state.engine.get());
    host.setData(kHost, QUrl::fromLocalFile(state.dir.path() + QStringLiteral("/host.qml")));
    std::unique_ptr<QObject> hostObject(host.create());
    if (!hostObject) {
        qWarning() << host.errors();
        return 1;
    }
    // The engine's own document service, started as the program starts it.
    auto *store = qobject_cast<PdfStore *>(hostObject->property("store").value<QObject *>());
    if (!store) {
        std::fprintf(stderr, "no PdfStore\n");
        return 1;
    }
    store->init();
    state.store = store;
    state.panels = hostObject->property("panels").value<QObject *>();
    state.highlights = hostObject->property("highlights").value<QObject *>();
    state.colors = hostObject->property("colors").value<QObject *>();

    state.window = std::make_unique<QQuickWindow>();
    state.window->resize(kWindow);
    state.window->show();
    state.component = std::make_unique<QQmlComponent>(state.engine.get());
    state.component->setData("import Controls\nPdfDocView {}\n",
                             QUrl::fromLocalFile(state.dir.path() + QStringLiteral("/view.qml")));
    runUntil([&state] { return !state.component->isLoading(); });
    if (!state.component->isReady()) {
        qWarning() << state.component->errors();
        return 1;
    }

    // The size the view draws a page at, for the peer.
    {
        QObject *view = createView();
        if (!view || !runUntil([view] { return pagesDrawn(view); })) {
            std::fprintf(stderr, "the view never drew its first page\n");
            return 1;
        }
        state.drawnPage = drawnPageSize(view, QSizeF(612, 792));
        dispose(view);
    }

    if (!scrollOnly) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    if (scrollOnly) {
        printScrolls();
    } else {
    char what[200];
    std::snprintf(what, sizeof what, "first page of a %d-page PDF from source to drawn (%dx%d)", kPages,
                  state.drawnPage.width(), state.drawnPage.height());
    printComparison(what, firstPageSeconds * 1000, "mutool draw -F pnm (page 1)", mutoolFirstSeconds * 1000, "ms");
    std::snprintf(what, sizeof what, "paged turn, key press to next row drawn, neighbours cached (%dx%d)",
                  state.drawnPage.width(), state.drawnPage.height());
    printComparison(what, turnSeconds * 1000, "mutool draw -F pnm (one page)", mutoolTurnSeconds * 1000, "ms");
    printScrollsInChild(QCoreApplication::applicationFilePath(), false);
    printScrollsInChild(QCoreApplication::applicationFilePath(), true);
    }

    state.window.reset();
    hostObject.reset();
    state.component.reset();
    state.engine.reset();
    store->shutdown();
    DataStore::instance()->databaseThread()->stopThread();
    return 0;
}
